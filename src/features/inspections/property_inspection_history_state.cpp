/*
 * Reads the stored common-area inspections, turns them into cards for QML and makes a PDF of a
 * chosen one. componentComplete sets up a realtime watch on the inspection table and does the
 * first load; runLoad then replaces the records, the cards and the sharing sentence together and
 * emits changed once. Cards and records share their order, so the index of a card picks its record
 * in savePdf and share. The counting, date and naming helpers work on the record they are given
 * and keep no state of their own.
 */
#include "property_inspection_history_state.h"

#include "core/inspections/property_inspection_pdf_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "platform/environment.h"
#include "platform/print/document_printer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Malformed data does no harm to the counts: an area whose value is no JSON array gives no visits,
// and an entry that is no object is visited as an empty one, where lookups find nothing.
template <typename Visit> void forEachItem(const PropertyInspectionRecord& record, Visit visit)
{
    for (auto area = record.areas.begin(); area != record.areas.end(); ++area) {
        const QJsonArray items = area.value().toArray();
        for (const QJsonValue& item : items)
            visit(item.toObject());
    }
}

} // namespace

PropertyInspectionHistoryState::PropertyInspectionHistoryState(QObject* parent) : PageState(parent) {}

// Defined here because the header only forward-declares OrganizationRealtimeWatch, and the
// unique_ptr needs the complete type to delete it.
PropertyInspectionHistoryState::~PropertyInspectionHistoryState() = default;

void PropertyInspectionHistoryState::componentComplete()
{
    // Set up ahead of the first read; the other way round, a change between the two could leave
    // the list stale until the next one.
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        QStringList{PropertyInspectionService::Table},
        OrganizationRealtimeWatch::reloadOf(this, &PropertyInspectionHistoryState::runLoad));
    m_watch->start();
    load();
}

void PropertyInspectionHistoryState::load()
{
    // The task may be dropped: a QCoro task starts at once and runs on without its handle.
    runLoad();
}

QCoro::Task<void> PropertyInspectionHistoryState::runLoad()
{
    PropertyInspectionService::Listing listed;
    const auto read = [&]() -> QCoro::Task<void> {
        listed = co_await PropertyInspectionService::instance().listing();
    };
    // A failed read clears the former list instead of keeping it, so cards, records and sentence
    // still agree.
    const PageWork how{.ended = [&](bool done) {
        if (!done)
            listed = {};
        m_records = std::move(listed.records);
        m_cards.clear();
        for (const PropertyInspectionRecord& record : std::as_const(m_records))
            m_cards.append(card(record));
        // Uses m_records because listed.records has been moved from by now; listed.parked is a
        // separate member and still whole.
        m_sharingProblem = sharingProblemOf(m_records, listed.parked);
        emit changed();
    }};
    co_await work(read, how);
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

// An item without a "photos" array adds 0: items with 2, none and 3 photos give 5.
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
    // The day is the Eastern one, not the device's: 03:30 UTC on March 8, 2025 is still the
    // evening before, so the text is "3/7/2025".
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    return QStringLiteral("%1/%2/%3").arg(eastern.month).arg(eastern.day).arg(eastern.year);
}

QString PropertyInspectionHistoryState::fileName(const PropertyInspectionRecord& record)
{
    // A whole run of other characters becomes one underscore: "North Tower #2" turns into
    // "North_Tower_2". This also removes any percent sign, so the later arg calls cannot take part
    // of the name for a place marker.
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
    // Date and inspector go in through one arg call, so a "%1" typed into the inspector's name
    // stays plain text.
    return {{QStringLiteral("title"), record.propertyName},
            {QStringLiteral("firstLine"), strings.twoPartLine().arg(dateText(record), record.inspector)},
            {QStringLiteral("secondLine"), strings.propertyHistorySecondLine()
                                               .arg(record.areas.size())
                                               .arg(issueCount(record))
                                               .arg(photoCount(record))}};
}

// A blank property name is replaced by the record identifier, so the sentence still points to one
// inspection.
QString PropertyInspectionHistoryState::notSharedSentence(const PropertyInspectionRecord& record,
                                                          const QString& reason)
{
    // The date tells apart inspections of one property.
    const QString name =
        QStringLiteral("\"%1\" (%2)")
            .arg(record.propertyName.trimmed().isEmpty() ? record.id : record.propertyName, dateText(record));
    const AppStrings strings = stringsOf();
    return strings.piNotShared().arg(name, strings.failure(reason));
}

int PropertyInspectionHistoryState::moduleOfDestination(int position) const
{
    // Position and module number part ways at the end of the bar: position 5 opens module 7. A
    // position outside the list gives 0.
    return position >= 0 && position < DestinationModules.size() ? DestinationModules[position] : 0;
}

void PropertyInspectionHistoryState::savePdf(int index)
{
    // The record is passed by value, so a reload that replaces m_records while the PDF is being
    // made does not touch it.
    if (!busy() && index >= 0 && index < m_records.size())
        runSavePdf(m_records[index]);
}

QCoro::Task<void> PropertyInspectionHistoryState::runSavePdf(PropertyInspectionRecord record)
{
    const AppStrings strings = stringsOf();
    const auto build = [&] { return PropertyInspectionPdfService::buildPdf(record); };
    // Named: a braced temporary in the co_await would be destroyed twice (g++ 12).
    const PdfSave words{.title = strings.savePropertyInspectionPdfTitle(),
                        .suggestedName = fileName(record),
                        .saved = strings.pdfSaved() + QStringLiteral("\n%1"),
                        .failed = strings.pdfSaveFailed()};
    co_await PageState::savePdf(words, build);
}

void PropertyInspectionHistoryState::share(int index)
{
    if (!busy() && index >= 0 && index < m_records.size())
        runShare(m_records[index]);
}

QCoro::Task<void> PropertyInspectionHistoryState::runShare(PropertyInspectionRecord record)
{
    const auto share = [&]() -> QCoro::Task<void> {
        // Bytes and name are locals of the coroutine and so live until the awaited share ends.
        QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        QString name = fileName(record);
        co_await Environment::current().printer().share(bytes, name);
    };
    const PageWork how{.asNotice = true,
                       .failure = stringsOf().propertyHistoryShareFailed() + QStringLiteral("\n%1")};
    co_await work(share, how);
}
