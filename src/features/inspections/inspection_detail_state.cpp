#include "inspection_detail_state.h"

#include "core/inspections/inspection_pdf_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/pdf_worker.h"
#include "core/store/json_text.h"
#include "platform/app_error.h"
#include "platform/environment.h"
#include "saved_inspection_presentation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

namespace {

QVariantMap pair(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Writes the whole file and makes it durable; the file system's sentence when it cannot.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Writing in place keeps a file that another program holds open from being swapped away.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

InspectionDetailPageState::InspectionDetailPageState(QObject* parent) : QObject(parent) {}

void InspectionDetailPageState::setRecordMap(const QVariantMap& map)
{
    m_recordMap = map;
    m_record = SavedInspectionPresentation::fromMap(map);
    emit recordChanged();
}

void InspectionDetailPageState::setRecord(const InspectionRecord& record)
{
    m_record = record;
    m_recordMap = SavedInspectionPresentation::toMap(record);
    emit recordChanged();
}

QString InspectionDetailPageState::title() const
{
    return stringsOf().inspectionDetailTitle().arg(m_record.apartmentNumber);
}

QVariantList InspectionDetailPageState::meta() const
{
    const AppStrings strings = stringsOf();
    return {
        pair(strings.inspectionDetailDate(),
             SavedInspectionPresentation::fullDate(m_record.inspectedAt, strings)),
        pair(strings.inspectionDetailType(), m_record.inspectionType),
        pair(strings.inspectionDetailInspector(), m_record.inspector),
        pair(strings.inspectionDetailResident(),
             m_record.residentName.isEmpty() ? strings.inspectionDetailVacant() : m_record.residentName),
    };
}

QVariantList InspectionDetailPageState::chips() const
{
    // The history card's chips without the type.
    QVariantList all =
        SavedInspectionPresentation::card(m_record, stringsOf()).value(QStringLiteral("chips")).toList();
    if (!all.isEmpty())
        all.removeFirst();
    return all;
}

QVariantList InspectionDetailPageState::sections() const
{
    const AppStrings strings = stringsOf();
    QList<QJsonValue> items;
    try {
        items = m_record.orderedItems();
    } catch (const std::exception&) {
        // Items that are no map show as none.
    }
    QStringList order;
    QHash<QString, QVariantList> groups;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        bool hasSection = false;
        QString section = jsonText(item.value(QStringLiteral("section")), &hasSection);
        if (!item.contains(QStringLiteral("section")))
            section = QStringLiteral("OTHER");
        bool hasStatus = false;
        const QString stored = jsonText(item.value(QStringLiteral("status")), &hasStatus);
        const QString status = hasStatus ? stored : strings.inspectionDetailNotCompleted();
        const bool defect = hasStatus && stored == QStringLiteral("Defect");
        const QString description = jsonText(item.value(QStringLiteral("description")));
        const QString action = jsonText(item.value(QStringLiteral("actionRequired")));
        QVariantList photos;
        const QJsonValue photoList = item.value(QStringLiteral("photos"));
        if (photoList.isArray()) {
            for (const QJsonValue& entry : photoList.toArray()) {
                const QString path = jsonText(entry);
                const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
                photos.append(
                    QVariantMap{{QStringLiteral("source"), exists ? QUrl::fromLocalFile(path) : QUrl()},
                                {QStringLiteral("exists"), exists}});
            }
        }
        const QVariantMap row{
            {QStringLiteral("item"), jsonText(item.value(QStringLiteral("item")))},
            {QStringLiteral("status"), status},
            {QStringLiteral("colour"),
             SavedInspectionPresentation::statusColour(hasStatus ? stored : QString())},
            {QStringLiteral("description"), defect && !description.isEmpty()
                                                ? strings.inspectionDetailDescription().arg(description)
                                                : QString()},
            {QStringLiteral("action"),
             defect && !action.isEmpty() ? strings.inspectionDetailAction().arg(action) : QString()},
            {QStringLiteral("photos"), photos},
        };
        if (!groups.contains(section))
            order.append(section);
        groups[section].append(row);
    }
    QVariantList sections;
    for (const QString& name : order)
        sections.append(
            QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("items"), groups.value(name)}});
    return sections;
}

void InspectionDetailPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QString InspectionDetailPageState::suggestedFileName(const InspectionRecord& record)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(eastern.year, 4, 10, QChar(u'0'))
                             .arg(eastern.month, 2, 10, QChar(u'0'))
                             .arg(eastern.day, 2, 10, QChar(u'0'));
    QString apartment = record.apartmentNumber;
    for (const QChar separator : {QChar(u'/'), QChar(u'\\'), QChar(u':')})
        apartment.replace(separator, u'-');
    return QStringLiteral("Inspection_Apt_%1_%2.pdf").arg(apartment, date);
}

QString InspectionDetailPageState::writeReport(const QString& chosen, const QByteArray& bytes)
{
    if (!writeWhole(chosen, bytes))
        return QDir::toNativeSeparators(chosen);
    // The chosen file is locked or cannot be replaced: a numbered file beside it.
    const QFileInfo info(chosen);
    QString base = info.fileName();
    if (base.endsWith(QStringLiteral(".pdf")))
        base.chop(4);
    if (base.isEmpty())
        base = QStringLiteral("Inspection_Report");
    const QDir folder = info.absoluteDir();
    for (int n = 2;; ++n) {
        const QString candidate = folder.filePath(QStringLiteral("%1_%2.pdf").arg(base).arg(n));
        if (QFileInfo::exists(candidate))
            continue;
        if (const std::optional<QString> error = writeWhole(candidate, bytes))
            throw AppError::generic(QStringLiteral("%1 could not be written: %2")
                                        .arg(QDir::toNativeSeparators(candidate), *error));
        return QDir::toNativeSeparators(candidate);
    }
}

void InspectionDetailPageState::savePdf()
{
    if (!m_busy)
        runSavePdf();
}

QCoro::Task<void> InspectionDetailPageState::runSavePdf()
{
    QPointer<InspectionDetailPageState> self(this);
    setBusy(true);
    const InspectionRecord record = m_record;
    bool cancelled = false;
    QString written;
    QString failure;
    try {
        const QByteArray bytes = co_await InspectionPdfService::buildPdf(record);
        SaveFileRequest request;
        request.title = stringsOf().inspectionDetailSaveTitle();
        request.suggestedName = suggestedFileName(record);
        request.extensions = {QStringLiteral("pdf")};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (!path || path->isEmpty()) {
            cancelled = true;
        } else {
            const QString chosen = *path;
            std::function<QString()> write = [chosen, bytes] { return writeReport(chosen, bytes); };
            written = co_await runDocumentWork<QString>(std::move(write));
        }
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        emit notice(stringsOf().inspectionDetailPdfFailed().arg(failure));
    else if (!cancelled)
        emit notice(stringsOf().inspectionDetailPdfSaved().arg(written));
    setBusy(false);
}

void InspectionDetailPageState::printReport()
{
    if (!m_busy)
        runPrint();
}

QCoro::Task<void> InspectionDetailPageState::runPrint()
{
    QPointer<InspectionDetailPageState> self(this);
    setBusy(true);
    const InspectionRecord record = m_record;
    QString failure;
    try {
        PrintJob job = co_await InspectionPdfService::printJob(record);
        co_await Environment::current().printer().print(job);
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        emit notice(stringsOf().inspectionDetailPrintFailed().arg(failure));
    setBusy(false);
}
