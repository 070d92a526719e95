#include "property_inspection_history_state.h"

#include "core/inspections/property_inspection_pdf_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_strings.h"
#include "core/page_work.h"
#include "core/pdf/pdf_worker.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "platform/app_error.h"
#include "platform/environment.h"
#include "platform/print/document_printer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

template <typename Visit> void forEachItem(const PropertyInspectionRecord& record, Visit visit)
{
    for (auto area = record.areas.begin(); area != record.areas.end(); ++area) {
        const QJsonArray items = area.value().toArray();
        for (const QJsonValue& item : items)
            visit(item.toObject());
    }
}

void writePdfFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::generic(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw AppError::generic(error);
    }
    if (!file.commit())
        throw AppError::generic(file.errorString());
}

} // namespace

PropertyInspectionHistoryState::PropertyInspectionHistoryState(QObject* parent) : QObject(parent) {}

PropertyInspectionHistoryState::~PropertyInspectionHistoryState() = default;

void PropertyInspectionHistoryState::componentComplete()
{
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{PropertyInspectionService::Table},
        OrganizationRealtimeWatch::reloadOf(this, &PropertyInspectionHistoryState::runLoad));
    m_watch->start();
    load();
}

void PropertyInspectionHistoryState::load()
{
    runLoad();
}

QCoro::Task<void> PropertyInspectionHistoryState::runLoad()
{
    QPointer<PropertyInspectionHistoryState> self(this);
    PropertyInspectionService::Listing listed;
    try {
        listed = co_await PropertyInspectionService::instance().listing();
    } catch (...) {
        listed = {};
    }
    if (!self)
        co_return;
    m_records = std::move(listed.records);
    m_cards.clear();
    for (const PropertyInspectionRecord& record : std::as_const(m_records))
        m_cards.append(card(record));
    m_sharingProblem = sharingProblemOf(m_records, listed.parked);
    m_loading = false;
    emit changed();
}

QString PropertyInspectionHistoryState::sharingProblemOf(const QList<PropertyInspectionRecord>& records,
                                                         const QMap<QString, QString>& parked)
{
    return notSharedSentences(records, parked, &PropertyInspectionHistoryState::notSharedSentence);
}

int PropertyInspectionHistoryState::issueCount(const PropertyInspectionRecord& record)
{
    int issues = 0;
    forEachItem(record, [&](const QJsonObject& item) {
        if (item.value(QStringLiteral("status")).toString() == PropertyInspectionRecord::Issue)
            ++issues;
    });
    return issues;
}

int PropertyInspectionHistoryState::photoCount(const PropertyInspectionRecord& record)
{
    int photos = 0;
    forEachItem(record, [&](const QJsonObject& item) {
        photos += int(item.value(QStringLiteral("photos")).toArray().size());
    });
    return photos;
}

QString PropertyInspectionHistoryState::dateText(const PropertyInspectionRecord& record)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    return QStringLiteral("%1/%2/%3").arg(eastern.month).arg(eastern.day).arg(eastern.year);
}

QString PropertyInspectionHistoryState::fileName(const PropertyInspectionRecord& record)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString name = record.propertyName;
    name.replace(unsafe, QStringLiteral("_"));
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    return QStringLiteral("Property_Inspection_%1_%2-%3-%4.pdf")
        .arg(name)
        .arg(eastern.year)
        .arg(eastern.month, 2, 10, QChar(u'0'))
        .arg(eastern.day, 2, 10, QChar(u'0'));
}

QVariantMap PropertyInspectionHistoryState::card(const PropertyInspectionRecord& record)
{
    const AppStrings strings = stringsOf();
    return {{QStringLiteral("title"), record.propertyName},
            {QStringLiteral("firstLine"),
             strings.propertyHistoryFirstLine().arg(dateText(record), record.inspector)},
            {QStringLiteral("secondLine"), strings.propertyHistorySecondLine()
                                               .arg(record.areas.size())
                                               .arg(issueCount(record))
                                               .arg(photoCount(record))}};
}

QString PropertyInspectionHistoryState::notSharedSentence(const PropertyInspectionRecord& record,
                                                          const QString& reason)
{
    // The date tells apart inspections of one property.
    const QString name =
        QStringLiteral("\"%1\" (%2)")
            .arg(record.propertyName.trimmed().isEmpty() ? record.id : record.propertyName, dateText(record));
    return stringsOf().piNotShared().arg(name, reason);
}

int PropertyInspectionHistoryState::moduleOfDestination(int position) const
{
    return position >= 0 && position < DestinationModules.size() ? DestinationModules[position] : 0;
}

void PropertyInspectionHistoryState::setBuilding(bool building)
{
    if (m_building == building)
        return;
    m_building = building;
    emit buildingChanged();
}

void PropertyInspectionHistoryState::savePdf(int index)
{
    if (!m_building && index >= 0 && index < m_records.size())
        runSavePdf(m_records[index]);
}

QCoro::Task<void> PropertyInspectionHistoryState::runSavePdf(PropertyInspectionRecord record)
{
    QPointer<PropertyInspectionHistoryState> self(this);
    QString written;
    const ReportWork work = [&]() -> QCoro::Task<void> {
        const QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        if (!self)
            co_return;
        SaveFileRequest request;
        request.title = stringsOf().propertyHistorySaveTitle();
        request.suggestedName = fileName(record);
        request.extensions = {QStringLiteral("pdf")};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (path && !path->isEmpty()) {
            const QString chosen = *path;
            std::function<QString()> write = [chosen, bytes] {
                writePdfFile(chosen, bytes);
                return QDir::toNativeSeparators(chosen);
            };
            written = co_await runDocumentWork<QString>(std::move(write));
        }
    };
    const FailureNotice failed = [](const QString& failure) {
        return stringsOf().propertyHistoryPdfFailed().arg(failure);
    };
    const bool done = co_await buildReport(work, failed);
    if (done && !written.isEmpty())
        emit notice(stringsOf().propertyHistoryPdfSaved() + QLatin1Char('\n') + written);
}

void PropertyInspectionHistoryState::share(int index)
{
    if (!m_building && index >= 0 && index < m_records.size())
        runShare(m_records[index]);
}

QCoro::Task<void> PropertyInspectionHistoryState::runShare(PropertyInspectionRecord record)
{
    const ReportWork work = [&]() -> QCoro::Task<void> {
        QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        QString name = fileName(record);
        co_await Environment::current().printer().share(bytes, name);
    };
    const FailureNotice failed = [](const QString& failure) {
        return stringsOf().propertyHistoryShareFailed() + QLatin1Char('\n') + failure;
    };
    co_await buildReport(work, failed);
}

QCoro::Task<bool> PropertyInspectionHistoryState::buildReport(const ReportWork& work, FailureNotice failed)
{
    PageWorkView<PropertyInspectionHistoryState> view;
    view.setBusy = &PropertyInspectionHistoryState::setBuilding;
    view.showError = [failed](PropertyInspectionHistoryState& page, const QString& failure) {
        emit page.notice(failed(failure));
    };
    view.otherFailure = QStringLiteral("an error of unknown type");
    const PageWorkOutcome outcome = co_await runPageWork(this, view, work);
    co_return outcome == PageWorkOutcome::Done;
}
