/*
 * Turns one saved inspection into the lists a detail page shows, and into a PDF to save or print.
 * The record arrives as a map through setRecordMap() or directly through setRecord(); an entry
 * without its payload is completed by loadWhole(), which comes back through setRecord(). The
 * getters keep nothing: they build title, rows, chips and sections from m_record on each call, and
 * recordChanged() tells the page to ask again. The two report commands work on their own copy of
 * the record.
 */
#include "inspection_detail_state.h"

#include "core/inspections/inspection_pdf_service.h"
#include "core/inspections/inspection_terms.h"
#include "core/localization/app_strings.h"
#include "core/store/json_text.h"
#include "inspection_history_state.h"
#include "platform/environment.h"
#include "saved_inspection_presentation.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {

// Builds one row of meta(); the page finds the two texts under these keys.
QVariantMap pair(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

InspectionDetailPageState::InspectionDetailPageState(QObject* parent) : PageState(parent) {}

void InspectionDetailPageState::setRecordMap(const QVariantMap& map)
{
    m_recordMap = map;
    m_record = SavedInspectionPresentation::fromMap(map);
    emit recordChanged();
    // Comes after recordChanged(), so the page already shows what the list entry holds while the
    // rest is read. An entry without an id cannot be looked up and stays as given.
    if (m_record.payload.isEmpty() && !m_record.id.isEmpty())
        loadWhole();
}

QCoro::Task<void> InspectionDetailPageState::loadWhole()
{
    // Kept apart from m_record, which may be replaced while the read is waiting.
    const QString id = m_record.id;
    // A copy: the store's function outlives a page closed during the read.
    const auto read = SavedInspectionStore::current().whole;
    std::optional<InspectionRecord> whole;
    const auto readWhole = [&]() -> QCoro::Task<void> { whole = co_await read(id); };
    const PageWork how{.failure = stringsOf().savedInspectionLoadFailed(), .ended = [&](bool done) {
                           // The answer counts only if the same record is still shown: when B is
                           // set while A is being read, A's result is dropped. A record that is
                           // gone leaves the entry as it was.
                           if (done && whole && whole->id == m_record.id)
                               setRecord(*whole);
                       }};
    co_await work(readWhole, how);
}

void InspectionDetailPageState::setRecord(const InspectionRecord& record)
{
    // Both forms are replaced before the signal, so that record() and recordMap() agree when
    // listeners read them. Nothing is loaded from here, which ends the path from loadWhole().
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
        pair(strings.dateCaps(), SavedInspectionPresentation::fullDate(m_record.inspectedAt, strings)),
        pair(strings.inspectionTypeCaps(), InspectionTerms::shown(m_record.inspectionType, strings)),
        pair(strings.inspectionDetailInspector(), InspectionTerms::shown(m_record.inspector, strings)),
        pair(strings.residentCaps(),
             m_record.residentName.isEmpty() ? strings.vacant() : m_record.residentName),
    };
}

QVariantList InspectionDetailPageState::chips() const
{
    // The history card's chips without the type.
    QVariantList all =
        SavedInspectionPresentation::card(m_record, stringsOf()).value(QStringLiteral("chips")).toList();
    // removeFirst() must not be called on an empty list.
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
    // A QHash has no order of its own, so the section names are also listed as they first appear.
    // Items from KITCHEN, BATHROOM and KITCHEN again give two groups, KITCHEN first with two rows.
    QStringList order;
    QHash<QString, QVariantList> groups;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        bool hasSection = false;
        QString section = jsonText(item.value(QStringLiteral("section")), &hasSection);
        // Only a missing key puts an item under OTHER; a section that is present, even an empty
        // one, keeps its own text as the group's name.
        if (!item.contains(QStringLiteral("section")))
            section = QStringLiteral("OTHER");
        bool hasStatus = false;
        const QString stored = jsonText(item.value(QStringLiteral("status")), &hasStatus);
        const QString status =
            hasStatus ? InspectionTerms::shown(stored, strings) : strings.inspectionDetailNotCompleted();
        // Compares the stored value, not the shown text, which changes with the language.
        const bool defect = hasStatus && stored == QStringLiteral("Defect");
        const QString description = jsonText(item.value(QStringLiteral("description")));
        const QString action = jsonText(item.value(QStringLiteral("actionRequired")));
        QVariantList photos;
        const QJsonValue photoList = item.value(QStringLiteral("photos"));
        if (photoList.isArray()) {
            for (const QJsonValue& entry : photoList.toArray()) {
                const QString path = jsonText(entry);
                // A photo whose file is not on this computer keeps its place in the list, with an
                // empty source and exists set to false, so the page can show that it is missing.
                const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
                photos.append(
                    QVariantMap{{QStringLiteral("source"), exists ? QUrl::fromLocalFile(path) : QUrl()},
                                {QStringLiteral("exists"), exists}});
            }
        }
        // Description and action appear only for a defect. Text stored with an item of another
        // status is left out here but remains in the record.
        const QVariantMap row{
            {QStringLiteral("item"),
             InspectionTerms::shown(jsonText(item.value(QStringLiteral("item"))), strings)},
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
        // Must come before groups[section], which creates the entry; the other way round no name
        // would ever be added to the order.
        if (!groups.contains(section))
            order.append(section);
        groups[section].append(row);
    }
    // Names are translated only now, after grouping by the stored ones, so two sections that read
    // alike in some language stay apart.
    QVariantList sections;
    for (const QString& name : order)
        sections.append(QVariantMap{{QStringLiteral("name"), InspectionTerms::shown(name, strings)},
                                    {QStringLiteral("items"), groups.value(name)}});
    return sections;
}

QString InspectionDetailPageState::suggestedFileName(const InspectionRecord& record)
{
    // The day is the Eastern one, whatever the computer's time zone. Month 3 is padded to "03",
    // which lets names for the same apartment sort by date.
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(eastern.year, 4, 10, QChar(u'0'))
                             .arg(eastern.month, 2, 10, QChar(u'0'))
                             .arg(eastern.day, 2, 10, QChar(u'0'));
    QString apartment = record.apartmentNumber;
    for (const QChar separator : {QChar(u'/'), QChar(u'\\'), QChar(u':')})
        apartment.replace(separator, u'-');
    // Both values go in with one arg() call, so a "%2" inside the apartment number is not taken
    // for the date's place.
    return QStringLiteral("Inspection_Apt_%1_%2.pdf").arg(apartment, date);
}

void InspectionDetailPageState::savePdf()
{
    if (!busy())
        runSavePdf();
}

QCoro::Task<void> InspectionDetailPageState::runSavePdf()
{
    // A copy, because m_record may change while the dialog is open. The build function refers to
    // this local, which lives until the awaited save has ended.
    const InspectionRecord record = m_record;
    const AppStrings strings = stringsOf();
    const auto build = [&] { return InspectionPdfService::buildPdf(record); };
    // Named: a braced temporary in the co_await would be destroyed twice (g++ 12).
    const PdfSave words{.title = strings.inspectionDetailSaveTitle(),
                        .suggestedName = suggestedFileName(record),
                        .saved = strings.inspectionDetailPdfSaved(),
                        .failed = strings.pdfSaveFailed()};
    co_await PageState::savePdf(words, build);
}

void InspectionDetailPageState::printReport()
{
    if (!busy())
        runPrint();
}

QCoro::Task<void> InspectionDetailPageState::runPrint()
{
    const InspectionRecord record = m_record;
    // The job is made first and then given to the printer; both steps run as one piece of work, so
    // a failure in either gives the same notice.
    const auto print = [&]() -> QCoro::Task<void> {
        PrintJob job = co_await InspectionPdfService::printJob(record);
        co_await Environment::current().printer().print(job);
    };
    const PageWork how{.asNotice = true, .failure = stringsOf().inspectionDetailPrintFailed()};
    co_await work(print, how);
}
