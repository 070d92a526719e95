/*
 * Holds the values of one shift entry while it is edited and turns them into a write to the
 * schedule store. An opening call fills every field, from an existing entry or from defaults, and
 * then signals so that item lists and bound controls read the new state. Setters and pickers
 * change single fields, and apart from the notes they ignore calls while a save is busy. Saving
 * checks the staff choice and the times, takes a snapshot of the fields, and creates or updates
 * depending on whether an existing entry was given at opening.
 */
#include "features/scheduling/schedule_editor_dialog_state.h"

#include "core/localization/app_strings.h"
#include "core/localization/choice_items.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/scheduling/schedule_terms.h"
#include "features/scheduling/maintenance_schedule_page_state.h"

namespace {

// A missing column and a null one both come back as an empty string, so callers only need to test
// for empty.
QString editorCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// The id after the prefix when the key carries it, else none.
std::optional<QString> keyId(const QString& key, QLatin1String prefix)
{
    if (!key.startsWith(prefix))
        return std::nullopt;
    return key.mid(prefix.size());
}

} // namespace

// The four lists are tied to opened rather than valuesChanged: their content depends on the staff
// rows and the language, not on what is currently chosen.
ScheduleEditorDialogState::ScheduleEditorDialogState(QObject* parent) : PageState(parent)
{
    const QByteArrayList roles{"value", "label"};
    const auto changed = &ScheduleEditorDialogState::opened;
    m_staffItemModel = RowListModel::following(this, changed, roles, [this] { return staffItems(); });
    m_positionItemModel = RowListModel::following(this, changed, roles, [this] { return positionItems(); });
    m_typeItemModel = RowListModel::following(this, changed, roles, [this] { return typeItems(); });
    m_statusItemModel = RowListModel::following(this, changed, roles, [this] { return statusItems(); });
}

QStringList ScheduleEditorDialogState::positions()
{
    return {QStringLiteral("Porter"),
            QStringLiteral("Maintenance Technician"),
            QStringLiteral("Handyman"),
            QStringLiteral("Concierge"),
            QStringLiteral("Maintenance Staff"),
            QStringLiteral("Maintenance"),
            QStringLiteral("Maintenance Supervisor"),
            QStringLiteral("Other")};
}

// Day Off comes from the shared constant because showTimes and runSave compare the type with it by
// exact text; a different spelling here would bring back the time fields and the equal-times
// check.
QStringList ScheduleEditorDialogState::types()
{
    return {QStringLiteral("Regular Shift"), QStringLiteral("Overtime"),
            QStringLiteral("On Call"),       DayOff,
            QStringLiteral("Vacation"),      QStringLiteral("Sick"),
            QStringLiteral("Personal Day"),  QStringLiteral("Training"),
            QStringLiteral("Holiday")};
}

QStringList ScheduleEditorDialogState::statuses()
{
    return {QStringLiteral("Scheduled"), QStringLiteral("Confirmed"), QStringLiteral("Completed"),
            QStringLiteral("Cancelled")};
}

namespace {
QVariantList scheduleChoices(const QStringList& stored)
{
    const AppStrings s = stringsOf();
    return choiceItems(stored, [&s](const QString& value) { return ScheduleTerms::shown(value, s); });
}
} // namespace

QVariantList ScheduleEditorDialogState::positionItems() const
{
    return scheduleChoices(positions());
}

QVariantList ScheduleEditorDialogState::typeItems() const
{
    return scheduleChoices(types());
}

QVariantList ScheduleEditorDialogState::statusItems() const
{
    return scheduleChoices(statuses());
}

// The roster id wins when an entry carries both: roster_staff_id "12" with staff_user_id "7" gives
// "roster:12". The prefixes must stay the same as those values() takes off again.
QString ScheduleEditorDialogState::scheduleKeyFromExisting(const Row& entry)
{
    const QString roster = editorCell(entry, "roster_staff_id");
    if (!roster.isEmpty())
        return QStringLiteral("roster:") + roster;
    const QString member = editorCell(entry, "staff_user_id");
    if (!member.isEmpty())
        return QStringLiteral("user:") + member;
    return {};
}

// Only the first five characters count, so seconds are ignored. Hour and minute fall back
// separately: with a fallback of 08:00, "25:10" becomes 08:10 and "07:xx" becomes 07:00. A text
// without a colon leaves the second part empty, which fails to convert and so takes the fallback
// minute.
QTime ScheduleEditorDialogState::parseTime(const QVariant& text, const QTime& fallback)
{
    const QString value = text.isNull() ? QString() : text.toString();
    if (value.size() < 5)
        return fallback;
    const QStringList parts = value.left(5).split(QLatin1Char(':'));
    bool hourOk = false;
    bool minuteOk = false;
    int hour = parts.value(0).toInt(&hourOk);
    int minute = parts.value(1).toInt(&minuteOk);
    // A part out of its range cannot be a time of day either.
    if (!hourOk || hour < 0 || hour > 23)
        hour = fallback.hour();
    if (!minuteOk || minute < 0 || minute > 59)
        minute = fallback.minute();
    return QTime(hour, minute);
}

QString ScheduleEditorDialogState::timeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
}

// All fields are set before any signal goes out, so a listener never reads a mix of the old and
// new entry. opened is emitted first, giving the item lists their signal ahead of the selected
// values.
void ScheduleEditorDialogState::open(QList<Row> staff, std::optional<Row> existing, const QDate& date,
                                     std::optional<QString> staffKey)
{
    m_staff = std::move(staff);
    m_existing = std::move(existing);
    const QTime defaultStart(8, 0);
    const QTime defaultEnd(16, 0);
    if (m_existing) {
        const Row& e = *m_existing;
        // The caller's date stands in when the stored one cannot be read. A stored date is not
        // held to the picker's range here.
        m_date =
            MaintenanceScheduleService::readDate(e.value(QStringLiteral("schedule_date"))).value_or(date);
        m_staffKey = scheduleKeyFromExisting(e);
        m_type = editorCell(e, "schedule_type");
        m_status = editorCell(e, "status");
        m_position = editorCell(e, "position");
        m_start = parseTime(e.value(QStringLiteral("start_time")), defaultStart);
        m_end = parseTime(e.value(QStringLiteral("end_time")), defaultEnd);
        m_notes = editorCell(e, "notes");
    } else {
        m_date = date;
        // The requested key comes first, then the first staff row; with no staff at all the key
        // stays empty, and runSave refuses to write.
        m_staffKey = staffKey && !staffKey->isEmpty() ? *staffKey
                     : m_staff.isEmpty()              ? QString()
                                                      : editorCell(m_staff.first(), "_key");
        m_type = QStringLiteral("Regular Shift");
        m_status = QStringLiteral("Scheduled");
        m_position = QStringLiteral("Porter");
        m_start = defaultStart;
        m_end = defaultEnd;
        m_notes.clear();
    }
    clearError();
    // A successful save leaves the dialog busy, so without this release a reopened dialog would
    // ignore its setters and save().
    releaseBusy();
    emit opened();
    emit valuesChanged();
    emit notesChanged();
}

// Without a page nothing changes and opened is not emitted. The day is read in the time zone the
// QDateTime itself carries.
void ScheduleEditorDialogState::openFor(MaintenanceSchedulePageState* page, const QDateTime& date,
                                        const QVariantMap& entry, const QString& staffKey)
{
    if (!page)
        return;
    open(page->week().staff(), entry.isEmpty() ? std::nullopt : std::optional<Row>(entry), date.date(),
         staffKey.isEmpty() ? std::nullopt : std::optional<QString>(staffKey));
}

QString ScheduleEditorDialogState::title() const
{
    const AppStrings s = stringsOf();
    return editing() ? s.schedEditorEditTitle() : s.schedEditorAddTitle();
}

QVariantList ScheduleEditorDialogState::staffItems() const
{
    const AppStrings s = stringsOf();
    QVariantList items;
    for (const Row& row : m_staff) {
        items.append(QVariantMap{
            {QStringLiteral("value"), editorCell(row, "_key")},
            {QStringLiteral("label"),
             s.twoPartLine().arg(editorCell(row, "_name"),
                                 ScheduleTerms::shown(editorCell(row, "_position"), s))},
        });
    }
    return items;
}

// The equality test keeps a two-way binding from signalling again for a value it has just written.
// The key is not checked against the staff rows.
void ScheduleEditorDialogState::setStaffKey(const QString& key)
{
    if (busy() || m_staffKey == key)
        return;
    m_staffKey = key;
    emit valuesChanged();
}

void ScheduleEditorDialogState::setPosition(const QString& position)
{
    if (busy() || m_position == position)
        return;
    m_position = position;
    emit valuesChanged();
}

// Switching to Day Off leaves the start and end untouched, so switching back shows the same times
// again.
void ScheduleEditorDialogState::setType(const QString& type)
{
    if (busy() || m_type == type)
        return;
    m_type = type;
    emit valuesChanged();
}

void ScheduleEditorDialogState::setStatus(const QString& status)
{
    if (busy() || m_status == status)
        return;
    m_status = status;
    emit valuesChanged();
}

// Works during a save too, since runSave writes from its own snapshot.
void ScheduleEditorDialogState::setNotes(const QString& notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

QString ScheduleEditorDialogState::startText() const
{
    return stringsOf().timeOfDay(m_start);
}

QString ScheduleEditorDialogState::endText() const
{
    return stringsOf().timeOfDay(m_end);
}

bool ScheduleEditorDialogState::use24Hour() const
{
    return stringsOf().uses24HourClock();
}

// A date that does not exist, such as 30 February, is ignored, and both range ends are themselves
// allowed.
void ScheduleEditorDialogState::pickDate(int year, int month, int day)
{
    const QDate picked(year, month, day);
    if (busy() || !picked.isValid() || picked < FirstDate || picked > LastDate || picked == m_date)
        return;
    m_date = picked;
    emit valuesChanged();
}

void ScheduleEditorDialogState::pickStart(int hour, int minute)
{
    const QTime picked(hour, minute);
    if (busy() || !picked.isValid() || picked == m_start)
        return;
    m_start = picked;
    emit valuesChanged();
}

void ScheduleEditorDialogState::pickEnd(int hour, int minute)
{
    const QTime picked(hour, minute);
    if (busy() || !picked.isValid() || picked == m_end)
        return;
    m_end = picked;
    emit valuesChanged();
}

// The prefix decides which id is filled: "roster:12" sets rosterStaffId to "12" and leaves
// staffUserId without a value. A key with neither prefix fills neither.
ScheduleEntryValues ScheduleEditorDialogState::values() const
{
    ScheduleEntryValues v;
    v.date = m_date;
    v.startTime = timeText(m_start);
    v.endTime = timeText(m_end);
    v.type = m_type;
    v.status = m_status;
    v.position = m_position;
    v.notes = m_notes;
    v.staffUserId = keyId(m_staffKey, QLatin1String("user:"));
    v.rosterStaffId = keyId(m_staffKey, QLatin1String("roster:"));
    return v;
}

// The returned task can be dropped because a QCoro task starts at once and runs on without its
// handle.
void ScheduleEditorDialogState::save()
{
    if (busy())
        return;
    runSave();
}

QCoro::Task<void> ScheduleEditorDialogState::runSave()
{
    if (busy())
        co_return;
    const AppStrings s = stringsOf();
    if (m_staffKey.isEmpty()) {
        setError(s.schedSelectStaff());
        co_return;
    }
    // The hidden times of a day off are kept and written, whatever they are.
    if (m_type != DayOff && m_start.hour() * 60 + m_start.minute() == m_end.hour() * 60 + m_end.minute()) {
        // Only equal times are refused: 08:00 to 08:00 compares 480 with 480 minutes, while an
        // overnight 22:00 to 06:00 compares 1320 with 360 and passes.
        setError(s.schedSameTimes());
        co_return;
    }
    // Taken now: notes typed while the write runs are not part of it.
    const ScheduleEntryValues values = this->values();
    // Copied before the first suspension, because open() can replace m_existing while the write is
    // waiting. Having an existing row, not a filled id, selects the update.
    const std::optional<QString> id =
        m_existing ? std::optional<QString>(editorCell(*m_existing, "id")) : std::nullopt;
    // This coroutine reads id and values through references, so the lambda and both locals must
    // outlive it; they do, as runSave's frame stays alive until work returns.
    const auto writing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        if (id)
            co_await store.update(cloud.organizationId, *id, values);
        else
            co_await store.create(cloud.organizationId, values);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(writing, how);
    if (done)
        emit saved();
}
