/*
 * Holds the answers of one apartment inspection while it is filled in, and turns them into a
 * stored record. Statuses, descriptions, required actions and photos sit in separate maps that
 * share the checklist's item key, and the summaries and counts are worked out from those maps on
 * demand. The record id has to exist before photos are copied or the record is saved, which is why
 * open runs on completion and again before saving. A save request either asks for confirmation
 * when items are unanswered or goes on to build a draft, store it, tell the outcome and signal the
 * end.
 */
#include "new_inspection_page_state.h"

#include "inspection_checklist.h"

#include "core/inspections/inspection_database_service.h"
#include "core/inspections/inspection_terms.h"
#include "core/localization/app_strings.h"
#include "core/store/record_id.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "saved_inspection_presentation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

namespace {

// The sentence after "could not be saved: ": the failure's own words, without its kind.
QString failureMessage(const std::exception& error)
{
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        return app->message();
    // Other exceptions offer only what(), whose bytes are read as UTF-8.
    return QString::fromUtf8(error.what());
}

} // namespace

NewInspectionPageState::NewInspectionPageState(QObject* parent) : PageState(parent) {}

// Setting the same value again is ignored, here and in the two setters below, so a repeated
// binding does not refresh the header, which shares one signal for apartment, resident, type and
// record id.
void NewInspectionPageState::setApartmentNumber(const QString& number)
{
    if (m_apartment == number)
        return;
    m_apartment = number;
    emit headerChanged();
}

void NewInspectionPageState::setResidentName(const QString& name)
{
    if (m_resident == name)
        return;
    m_resident = name;
    emit headerChanged();
}

void NewInspectionPageState::setInspectionType(const QString& type)
{
    if (m_type == type)
        return;
    m_type = type;
    emit headerChanged();
}

QString NewInspectionPageState::inspectorHint() const
{
    return InspectionTerms::shown(m_inspector);
}

QString NewInspectionPageState::typeLabel() const
{
    return InspectionTerms::shown(m_type);
}

void NewInspectionPageState::componentComplete()
{
    open();
}

// Makes the id once and then leaves it alone, so photos already copied and a repeated save all
// refer to the same record. The apartment number becomes its ending, as in "<id>_12" for apartment
// 12, so the number should be set first; changing it later does not alter the id.
void NewInspectionPageState::open()
{
    if (!m_recordId.isEmpty())
        return;
    m_recordId = newRecordId() + QLatin1Char('_') + m_apartment;
    emit headerChanged();
}

QString NewInspectionPageState::title() const
{
    return stringsOf().newInspectionTitle().arg(m_apartment);
}

QString NewInspectionPageState::residentLabel() const
{
    return m_resident.isEmpty() ? stringsOf().vacant() : m_resident;
}

// Shows today's date in the device's time zone. It is only a label: draft reads the clock again,
// and the stored instant is the moment of saving.
QString NewInspectionPageState::dateLabel() const
{
    const AppStrings strings = stringsOf();
    const QDate today = Environment::current().clock().now().toLocalTime().date();
    return strings.locale().toString(today, QStringLiteral("ddd, MMM d"));
}

// Each entry carries the checklist's own name beside a translated label. Keys and lookups are
// built on the former, so answers stay attached to their items when the language changes.
QVariantList NewInspectionPageState::sections() const
{
    const AppStrings strings = stringsOf();
    QVariantList list;
    for (const ChecklistSection& section : InspectionChecklist::sections()) {
        QVariantList items;
        for (const QString& item : section.items)
            items.append(QVariantMap{{QStringLiteral("key"), InspectionChecklist::keyFor(section.name, item)},
                                     {QStringLiteral("name"), item},
                                     {QStringLiteral("label"), InspectionTerms::shown(item, strings)}});
        list.append(QVariantMap{{QStringLiteral("name"), section.name},
                                {QStringLiteral("label"), InspectionTerms::shown(section.name, strings)},
                                {QStringLiteral("count"), int(section.items.size())},
                                {QStringLiteral("items"), items}});
    }
    return list;
}

// Only answered items appear; a missing key means that no status has been chosen.
QVariantMap NewInspectionPageState::statuses() const
{
    QVariantMap map;
    for (auto it = m_statuses.cbegin(); it != m_statuses.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap NewInspectionPageState::photoUrls() const
{
    QVariantMap map;
    for (auto it = m_photos.cbegin(); it != m_photos.cend(); ++it) {
        QStringList urls;
        // Photos are kept as local paths, the form the draft stores, and become file URLs only for
        // display.
        for (const QString& path : it.value())
            urls.append(QUrl::fromLocalFile(path).toString());
        map.insert(it.key(), urls);
    }
    return map;
}

// Defects win over progress: a section of 6 items with 4 answered, one of them a defect, reports
// one defect; with none it reports 2 remaining, and with all 6 answered it reads as completed. A
// name outside the checklist gives an empty text.
QString NewInspectionPageState::sectionSummary(const QString& sectionName) const
{
    const AppStrings strings = stringsOf();
    for (const ChecklistSection& section : InspectionChecklist::sections()) {
        if (section.name != sectionName)
            continue;
        int defects = 0;
        int answered = 0;
        for (const QString& item : section.items) {
            const auto status = m_statuses.constFind(InspectionChecklist::keyFor(section.name, item));
            if (status == m_statuses.cend())
                continue;
            ++answered;
            if (*status == InspectionChecklist::Defect)
                ++defects;
        }
        if (defects > 0)
            return (defects == 1 ? strings.inspectionSectionDefectOne()
                                 : strings.inspectionSectionDefectMany())
                .arg(defects);
        // With no defect, every answered item is Satisfactory or N/A.
        const int remaining = int(section.items.size()) - answered;
        if (remaining == 0)
            return strings.srStatusCompleted();
        return strings.inspectionSectionRemaining().arg(remaining);
    }
    return {};
}

QVariantMap NewInspectionPageState::sectionSummaries() const
{
    QVariantMap map;
    for (const ChecklistSection& section : InspectionChecklist::sections())
        map.insert(section.name, sectionSummary(section.name));
    return map;
}

int NewInspectionPageState::totalCount() const
{
    return InspectionChecklist::itemCount();
}

// Each item has one status in the map, so a changed answer moves from one count to another and is
// never counted twice.
int NewInspectionPageState::countOf(const QString& status) const
{
    int count = 0;
    for (const QString& value : m_statuses)
        if (value == status)
            ++count;
    return count;
}

int NewInspectionPageState::photoTotal() const
{
    int count = 0;
    for (const QStringList& photos : m_photos)
        count += int(photos.size());
    return count;
}

// Keys are built again from the checklist and compared, not taken apart, so only keyFor needs to
// know their form.
bool NewInspectionPageState::knownKey(const QString& key) const
{
    for (const ChecklistSection& section : InspectionChecklist::sections())
        for (const QString& item : section.items)
            if (InspectionChecklist::keyFor(section.name, item) == key)
                return true;
    return false;
}

QString NewInspectionPageState::discardQuestion() const
{
    return stringsOf().discardUnsavedInspection();
}

void NewInspectionPageState::setStatus(const QString& key, const QString& status)
{
    // Both checks come before any change, so a status outside the checklist's set or an unknown
    // key leaves the maps and the unsaved mark as they were.
    if (!InspectionChecklist::statuses().contains(status) || !knownKey(key))
        return;
    if (m_statuses.value(key) == status)
        return;
    m_statuses.insert(key, status);
    // The item's two fields exist from its first status on, empty.
    if (!m_descriptions.contains(key))
        m_descriptions.insert(key, QString());
    // Only a missing entry is added, so text typed earlier outlives a change of status.
    if (!m_actions.contains(key))
        m_actions.insert(key, QString());
    setUnsavedInput(true);
    emit itemsChanged();
}

// Text is taken only for an item that already has a status, since setStatus creates the entry;
// before that it is dropped. itemsChanged is not emitted, so typing does not rebuild what is bound
// to the items.
void NewInspectionPageState::setDescription(const QString& key, const QString& text)
{
    if (m_descriptions.contains(key) && m_descriptions.value(key) != text) {
        m_descriptions.insert(key, text);
        setUnsavedInput(true);
    }
}

// Follows the same rule as the description: without a first status there is no entry to write to.
void NewInspectionPageState::setActionRequired(const QString& key, const QString& text)
{
    if (m_actions.contains(key) && m_actions.value(key) != text) {
        m_actions.insert(key, text);
        setUnsavedInput(true);
    }
}

void NewInspectionPageState::setInspector(const QString& text)
{
    if (m_inspector == text)
        return;
    // Kept exactly as typed, spaces included; trimming waits until draft, so the field is not
    // altered while the user is typing.
    m_inspector = text;
    setUnsavedInput(true);
    emit inspectorChanged();
}

void NewInspectionPageState::attachPhoto(const QString& key, const QString& itemName, const QString& path)
{
    runAttachPhoto(key, itemName, path);
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references to the caller's strings could dangle after the first suspension.
QCoro::Task<void> NewInspectionPageState::runAttachPhoto(QString key, QString itemName, QString path)
{
    if (path.isEmpty() || !knownKey(key))
        co_return;
    const int photoNumber = photoTotal();
    const QString recordId = m_recordId;
    QString copied;
    const auto copy = [&]() -> QCoro::Task<void> {
        copied = co_await InspectionDatabaseService::shared().copyPhoto(photoNumber, recordId, path);
    };
    const PageWork how{.busy = false,
                       .asNotice = true,
                       .failure = stringsOf().inspectionPhotoFailed(),
                       .describe = failureMessage};
    if (!co_await work(copy, how))
        co_return;
    // Added only after the copy has succeeded, and with the copy's path instead of the picked one.
    // The item needs no status for this: the list is created with its first photo.
    m_photos[key].append(copied);
    setUnsavedInput(true);
    emit itemsChanged();
    showNotice(stringsOf().inspectionPhotoSaved().arg(itemName));
}

QString NewInspectionPageState::unansweredPrompt() const
{
    const int unanswered = unansweredCount();
    const AppStrings strings = stringsOf();
    return (unanswered == 1 ? strings.inspectionUnansweredOne() : strings.inspectionUnansweredMany())
        .arg(unanswered);
}

// With 2 items unanswered this only emits the question for 2 and saves nothing. The answer must
// then call save, because calling this method again would ask again.
void NewInspectionPageState::requestSave()
{
    if (busy())
        return;
    if (unansweredCount() > 0) {
        emit confirmationNeeded(unansweredPrompt());
        return;
    }
    save();
}

void NewInspectionPageState::save()
{
    runSave();
}

// Walks the whole checklist and not just the answers, so each item gets an entry: an untouched one
// has a null status, empty texts and no photos.
InspectionDraft NewInspectionPageState::draft() const
{
    QJsonObject items;
    QStringList order;
    for (const ChecklistSection& section : InspectionChecklist::sections()) {
        for (const QString& item : section.items) {
            const QString key = InspectionChecklist::keyFor(section.name, item);
            // The order is kept in a list of its own because QJsonObject sorts its keys and would
            // lose the checklist's sequence.
            order.append(key);
            const auto status = m_statuses.constFind(key);
            QJsonArray photos;
            for (const QString& photo : m_photos.value(key))
                photos.append(photo);
            items.insert(
                key, QJsonObject{
                         {QStringLiteral("section"), section.name},
                         {QStringLiteral("item"), item},
                         {QStringLiteral("status"),
                          status == m_statuses.cend() ? QJsonValue(QJsonValue::Null) : QJsonValue(*status)},
                         {QStringLiteral("description"), m_descriptions.value(key)},
                         {QStringLiteral("actionRequired"), m_actions.value(key)},
                         {QStringLiteral("photos"), photos},
                     });
        }
    }
    InspectionDraft draft;
    draft.id = m_recordId;
    draft.apartmentNumber = m_apartment;
    draft.residentName = m_resident;
    // A name made only of spaces trims to nothing and is replaced by the default as well.
    const QString inspector = m_inspector.trimmed();
    draft.inspector = inspector.isEmpty() ? DefaultInspector : inspector;
    draft.inspectedAt = InspectionDateTime::instant(Environment::current().clock().now());
    // The total covers the whole checklist, so the three status counts add up to less when items
    // are left unanswered.
    draft.total = totalCount();
    draft.satisfactory = satisfactoryCount();
    draft.defects = defectCount();
    draft.na = naCount();
    draft.payload = QJsonObject{{QStringLiteral("version"), 2},
                                {QStringLiteral("inspectionType"), m_type},
                                {QStringLiteral("items"), items}};
    draft.itemOrder = order;
    return draft;
}

QCoro::Task<void> NewInspectionPageState::runSave()
{
    // The two save buttons and a double click reach here while the first save runs.
    if (busy())
        co_return;
    // Does nothing when the id exists; otherwise it supplies one before the draft copies it.
    open();
    // A constant snapshot taken before the first suspension: changes to the page during the save
    // do not reach the record being stored.
    const InspectionDraft record = draft();
    InspectionDatabaseService::Saved saved;
    const auto store = [&]() -> QCoro::Task<void> {
        saved = co_await InspectionDatabaseService::shared().save(record);
    };
    // Unlike the photo copy, this work leaves the busy setting at its default; the busy checks
    // here and in requestSave depend on it to turn away a second save.
    const PageWork how{
        .asNotice = true, .failure = stringsOf().inspectionSaveFailed(), .describe = failureMessage};
    // After a failure the input stays marked as unsaved and the id is kept, so another attempt
    // saves under the same id.
    if (!co_await work(store, how))
        co_return;
    const AppStrings strings = stringsOf();
    // A refusal no retry cures is told as such: the cloud will not take the inspection as it is.
    if (saved.outcome == CloudOutcome::Parked)
        showNotice(SavedInspectionPresentation::notSharedSentence(record.apartmentNumber, record.inspectedAt,
                                                                  saved.refusal, strings));
    else if (saved.outcome == CloudOutcome::Queued)
        showNotice(strings.inspectionSavedLocally());
    else
        showNotice(strings.inspectionSavedCloud().arg(m_apartment));
    // Each cloud outcome arrives here, parked and queued included: the inspection counts as saved
    // and the page ends. The unsaved mark is cleared before the signal, so a handler that closes
    // the page finds nothing left to discard.
    setUnsavedInput(false);
    emit finished(true);
}
