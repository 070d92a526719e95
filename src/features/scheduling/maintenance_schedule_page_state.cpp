/*
 * Drives a weekly staff schedule page. load() reads a week's entries, members and roster from the
 * cloud into a local WeekRead; apply() then turns them into the ScheduleWeek from which the board,
 * coverage and birthday rows are computed on demand. Signals tie it together: a change of data,
 * day, width or group emits boardChanged, and the list models follow it. Deleting, copying a week
 * and generating coverage run through work(), write to the cloud and then load again, so the page
 * shows what was stored. Those actions check isManager() themselves, whatever the view offers.
 */
#include "features/scheduling/maintenance_schedule_page_state.h"

#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/organization_source.h"
#include "core/scheduling/maintenance_schedule_pdf_service.h"
#include "core/scheduling/schedule_board.h"
#include "core/scheduling/schedule_controls.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <algorithm>
#include <exception>

namespace {

// Time comes from the environment's clock, so replacing that clock moves both the opening week and
// the birthday countdown.
QDateTime scheduleNow()
{
    return Environment::current().clock().now();
}

// A missing column and a null value both give an empty string, so callers test isEmpty() and need
// no separate null check.
QString pageCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// Builds one card for the view: the geometry comes from the placement, everything else from the
// entry. A missing staff name becomes "Staff", which then also appears in the tooltip. Photo bytes
// travel as base64 text, and both photo fields are empty strings when there is nothing to show.
QVariantMap boardCard(const ScheduleBoard::TimelineItem& item, const ScheduleBoard::CardPlacement& at)
{
    const QVariantMap& e = item.entry;
    const QString name =
        pageCell(e, "_staffName").isEmpty() ? QStringLiteral("Staff") : pageCell(e, "_staffName");
    const QString time = ScheduleBoard::timeLine(e);
    const QVariant bytes = e.value(QStringLiteral("_photoBytes"));
    return QVariantMap{
        {QStringLiteral("id"), pageCell(e, "id")},
        {QStringLiteral("top"), at.top},
        {QStringLiteral("height"), at.height},
        {QStringLiteral("left"), at.left},
        {QStringLiteral("width"), at.width},
        {QStringLiteral("shortForm"), at.shortForm},
        {QStringLiteral("color"),
         ScheduleBoard::cardColor(pageCell(e, "_position"), e.value(QStringLiteral("schedule_type")),
                                  e.value(QStringLiteral("_colorHex")))},
        {QStringLiteral("name"), name},
        {QStringLiteral("time"), time},
        {QStringLiteral("tooltip"), name + QStringLiteral(" · ") + time},
        {QStringLiteral("photoBase64"),
         bytes.isNull() ? QString() : QString::fromLatin1(bytes.toByteArray().toBase64())},
        {QStringLiteral("photoUrl"), pageCell(e, "_photoUrl").trimmed()},
        {QStringLiteral("carryOver"), e.value(QStringLiteral("_carryOver")).toBool()},
    };
}

} // namespace

// The page opens on the week holding the current time. The constructor reads nothing from the
// cloud; start() does that.
MaintenanceSchedulePageState::MaintenanceSchedulePageState(QObject* parent)
    : PageState(parent), m_weekStart(ScheduleWeek::startOfWeek(scheduleNow()))
{
    // Each model pairs a signal with a function that gives its rows. The names listed are the keys
    // of the maps that function builds, so a key added or renamed in one place must change in the
    // other. State that feeds the rows has to emit the matching signal when it changes, or the
    // model keeps old rows.
    m_coverageModel =
        RowListModel::following(this, &MaintenanceSchedulePageState::boardChanged,
                                {"title", "staff", "hours", "covered"}, [this] { return coverage(); });
    m_birthdayModel = RowListModel::following(this, &MaintenanceSchedulePageState::boardChanged,
                                              {"name", "initials", "line", "photoBase64", "photoUrl"},
                                              [this] { return birthdays(); });
    m_dayChipModel = RowListModel::following(this, &MaintenanceSchedulePageState::boardChanged,
                                             {"label", "selected"}, [this] { return dayChips(); });
    m_boardColumnModel = RowListModel::following(this, &MaintenanceSchedulePageState::boardChanged,
                                                 {"index", "weekday", "monthDay", "offLine", "cards"},
                                                 [this] { return boardColumns(); });
    // These chips depend on the chosen group alone, so they follow workGroupChanged and are left
    // untouched by a reload.
    m_workGroupChipModel =
        RowListModel::following(this, &MaintenanceSchedulePageState::workGroupChanged,
                                {"value", "label", "selected"}, [this] { return workGroupChips(); });
}

// The watch is made in start(), so it is unset when the page goes away without having been
// started.
MaintenanceSchedulePageState::~MaintenanceSchedulePageState()
{
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

// The group filters entries already held, so no load is needed. Both signals are required:
// workGroupChanged moves the chip selection, and boardChanged recomputes the columns.
void MaintenanceSchedulePageState::setWorkGroup(const QString& group)
{
    if (m_workGroup == group)
        return;
    m_workGroup = group;
    emit workGroupChanged();
    emit boardChanged();
}

// The index is stored as given. dayChips() and boardColumns() clamp it to 0..6 when they use it,
// so a stored 9 shows the last day of the week.
void MaintenanceSchedulePageState::selectDay(int index)
{
    if (m_selectedDay == index)
        return;
    m_selectedDay = index;
    emit selectedDayChanged();
    emit boardChanged();
}

// The width feeds the column width and so the place of the cards, which is why a change recomputes
// the board. The comparison is relative and ignores rounding noise from the layout; going from 0
// to a real width counts as a change.
void MaintenanceSchedulePageState::setBoardWidth(qreal width)
{
    if (qFuzzyCompare(m_boardWidth, width))
        return;
    m_boardWidth = width;
    emit boardWidthChanged();
    emit boardChanged();
}

QString MaintenanceSchedulePageState::boardTitle() const
{
    return ScheduleBoard::title(m_workGroup);
}

QString MaintenanceSchedulePageState::boardStaffCount() const
{
    return stringsOf().schedStaffCount().arg(ScheduleBoard::visibleStaff(m_week, m_workGroup).size());
}

bool MaintenanceSchedulePageState::boardEmpty() const
{
    return ScheduleBoard::visibleStaff(m_week, m_workGroup).isEmpty();
}

double MaintenanceSchedulePageState::hourHeight() const
{
    return ScheduleBoard::hourHeight(compact());
}

double MaintenanceSchedulePageState::dayWidth() const
{
    return ScheduleBoard::dayWidth(compact(), m_boardWidth);
}

QStringList MaintenanceSchedulePageState::hourLabels() const
{
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours.append(ScheduleBoard::hourLabel(h));
    return hours;
}

QVariantList MaintenanceSchedulePageState::dayChips() const
{
    const int selected = std::clamp(m_selectedDay, 0, 6);
    const QList<QDateTime> days = weekDays();
    QVariantList chips;
    for (int i = 0; i < days.size(); ++i)
        chips.append(QVariantMap{{QStringLiteral("label"), ScheduleBoard::chipLabel(days.at(i).date())},
                                 {QStringLiteral("selected"), i == selected}});
    return chips;
}

// The compact layout gives a single column, the selected day; the wide one gives the whole week.
// The "index" value is the day's position in the week either way: with day 2 selected, the one
// compact column still carries index 2, which is the numbering addShift() expects.
QVariantList MaintenanceSchedulePageState::boardColumns() const
{
    const bool small = compact();
    const QList<QDateTime> days = weekDays();
    const int selected = std::clamp(m_selectedDay, 0, 6);
    const double rowHeight = hourHeight();
    const double columnWidth = dayWidth();
    QVariantList columns;
    for (int i = 0; i < days.size(); ++i) {
        if (small && i != selected)
            continue;
        const QDate day = days.at(i).date();
        QVariantList cards;
        for (const ScheduleBoard::TimelineItem& item : ScheduleBoard::layoutDay(m_week, day, m_workGroup))
            cards.append(boardCard(item, ScheduleBoard::place(item, rowHeight, columnWidth)));
        columns.append(QVariantMap{
            {QStringLiteral("index"), i},
            {QStringLiteral("weekday"), ScheduleBoard::weekdayAbbreviation(day)},
            {QStringLiteral("monthDay"), ScheduleBoard::monthDay(day)},
            {QStringLiteral("offLine"), ScheduleBoard::dayOffLine(m_week, day, m_workGroup)},
            {QStringLiteral("cards"), cards},
        });
    }
    return columns;
}

QString MaintenanceSchedulePageState::weekLabel() const
{
    return ScheduleControls::weekLabel(m_weekStart.date());
}

// Counts people and hours over the whole week held, without the work group filter, so choosing a
// group narrows the board but not these cards.
QVariantList MaintenanceSchedulePageState::coverage() const
{
    const AppStrings s = stringsOf();
    QVariantList cards;
    for (const QDateTime& day : weekDays()) {
        const QDate date = day.date();
        cards.append(QVariantMap{
            {QStringLiteral("title"), ScheduleControls::coverageDayTitle(date)},
            {QStringLiteral("staff"), s.schedStaffScheduled().arg(m_week.scheduledPeople(date))},
            {QStringLiteral("hours"),
             s.schedScheduledHours().arg(ScheduleControls::hoursText(m_week.hoursForDay(date)))},
            {QStringLiteral("covered"), ScheduleControls::is24HourCovered(m_week, date)},
        });
    }
    return cards;
}

// The staff come from the week held, but the days are counted from today's local date, so paging
// to another week does not shift the countdown.
QVariantList MaintenanceSchedulePageState::birthdays() const
{
    const QDate today = scheduleNow().toLocalTime().date();
    QVariantList chips;
    for (const ScheduleWeek::Row& row : ScheduleControls::upcomingBirthdays(m_week.staff(), today)) {
        const QString name = ScheduleControls::displayName(row);
        const QVariant bytes = row.value(QStringLiteral("_photoBytes"));
        chips.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("initials"), ScheduleControls::initials(name)},
            {QStringLiteral("line"),
             ScheduleControls::birthdayLine(row.value(QStringLiteral("_birthday")).toDate(),
                                            row.value(QStringLiteral("_daysUntil")).toInt())},
            {QStringLiteral("photoBase64"),
             bytes.isNull() ? QString() : QString::fromLatin1(bytes.toByteArray().toBase64())},
            {QStringLiteral("photoUrl"), pageCell(row, "_photoUrl").trimmed()},
        });
    }
    return chips;
}

QVariantList MaintenanceSchedulePageState::workGroupChips() const
{
    QVariantList chips;
    for (const QString& group : ScheduleControls::workGroups()) {
        chips.append(QVariantMap{{QStringLiteral("value"), group},
                                 {QStringLiteral("label"), ScheduleControls::workGroupLabel(group)},
                                 {QStringLiteral("selected"), group == m_workGroup}});
    }
    return chips;
}

// The watch is made once; a second call just loads again. A change reported for one of the three
// named tables calls load(), so edits made elsewhere reach the page without a manual refresh.
void MaintenanceSchedulePageState::start()
{
    if (!m_watch) {
        m_watch = new OrganizationRealtimeWatch(
            QStringList{QStringLiteral("maintenance_schedules"), QStringLiteral("maintenance_staff_roster"),
                        QStringLiteral("organization_members")},
            OrganizationRealtimeWatch::reloadOf(this, &MaintenanceSchedulePageState::load), nullptr, this);
        m_watch->start();
    }
    // A QCoro task starts running when it is called, so dropping the returned task does not stop
    // the load. The other plain methods here start their coroutines the same way.
    load();
}

void MaintenanceSchedulePageState::refresh()
{
    load();
}

void MaintenanceSchedulePageState::previousWeek()
{
    changeWeek(-1);
}

void MaintenanceSchedulePageState::nextWeek()
{
    changeWeek(1);
}

// Has no early return when this week is already shown, so it reloads then too. The new week start
// is set before choiceChanged() and load(), the same order as in changeWeek().
void MaintenanceSchedulePageState::thisWeek()
{
    m_weekStart = ScheduleWeek::startOfWeek(scheduleNow());
    choiceChanged();
    emit weekChanged();
    emit boardChanged();
    load();
}

QCoro::Task<void> MaintenanceSchedulePageState::changeWeek(int step)
{
    // By calendar days, so a week across a clock change still starts at local midnight.
    m_weekStart = m_weekStart.date().addDays(7 * step).startOfDay();
    // What is still read or changed for the week before is not shown under this one.
    choiceChanged();
    emit weekChanged();
    emit boardChanged();
    co_await load();
}

void MaintenanceSchedulePageState::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
    emit boardChanged();
}

// Fills the caller's WeekRead and touches no member, so a read that fails or is overtaken leaves
// the page's data alone. The access level is stored first: load() can still use it when one of the
// later steps throws.
QCoro::Task<void> MaintenanceSchedulePageState::readWeek(QDate from, QDate to, WeekRead& read)
{
    read.level = co_await OrganizationSource::current().currentLevel();
    const CloudTenancy cloud =
        co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::SchedulesNotConnected));
    const MaintenanceScheduleService store(*cloud.client);
    const SupabaseStaffRepository staff(*cloud.client);
    // Started together; the first failure in this order is the one told.
    QCoro::Task<QList<QVariantMap>> entries = store.listSchedules(cloud.organizationId, from, to);
    QCoro::Task<QList<QVariantMap>> members = staff.listMaintenanceStaff(cloud.organizationId);
    QCoro::Task<QList<QVariantMap>> roster = store.listRoster(cloud.organizationId);
    // All three tasks are awaited even after one has failed. They were started on store and staff,
    // which live in this frame, so leaving early would destroy those while a request could still
    // be using them. The kept failure is rethrown once nothing is running: if entries and roster
    // both fail, the entries' error is the one passed on.
    std::exception_ptr failure;
    try {
        read.entries = co_await std::move(entries);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    try {
        read.members = co_await std::move(members);
    } catch (const std::exception&) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        read.roster = co_await std::move(roster);
    } catch (const std::exception&) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Reads the shown week and applies it in one go. Nothing held is replaced until the whole read has
// succeeded, so the board never mixes new entries with an old roster.
QCoro::Task<void> MaintenanceSchedulePageState::load()
{
    setLoading(true);
    WeekRead read;
    // The range is fixed before the first suspension, so a change of week during the read cannot
    // alter what this read asks for.
    const QDate from = loadFrom();
    const QDate to = loadTo();
    // A coroutine lambda finds its captures through the lambda object, not through its own frame.
    // The lambda is therefore a named local, which stays alive together with the range and the
    // WeekRead while work() is awaited.
    const auto reading = [&]() -> QCoro::Task<void> { co_await readWeek(from, to, read); };
    // A later load, or another week shown, owns the outcome and the loading flag.
    PageWork how{.busy = false, .newest = true};
    // The argument is ignored: the level, if it was read, and the loading flag are settled the
    // same way for either value. A failed table read can therefore still update what the user may
    // do.
    how.ended = [this, &read](bool) {
        if (read.level)
            setLevel(*read.level);
        setLoading(false);
    };
    // When work() answers false, the read is dropped and no member is touched after this point.
    const bool done = co_await work(reading, how);
    if (done)
        apply(std::move(read));
}

void MaintenanceSchedulePageState::setLevel(AppAccessLevel level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit accessChanged();
}

// Members and roster must be stored before the week is built, because schedulingStaff() combines
// the two into the staff the week works with. The signal comes last, so the rows are computed from
// the complete new state.
void MaintenanceSchedulePageState::apply(WeekRead read)
{
    m_members = std::move(read.members);
    m_roster = std::move(read.roster);
    m_week = ScheduleWeek(std::move(read.entries), ScheduleWeek::schedulingStaff(m_members, m_roster));
    ++m_loadsApplied;
    emit boardChanged();
}

// Empties the data but keeps the week start, the selected day and the work group, so a later load
// fills the same view again.
void MaintenanceSchedulePageState::dropShown()
{
    m_members.clear();
    m_roster.clear();
    m_week = ScheduleWeek();
    emit boardChanged();
}

// Searches the entries held now. An id that a reload has since removed gives none, and editEntry()
// then opens nothing.
std::optional<ScheduleWeek::Row> MaintenanceSchedulePageState::entryById(const QString& id) const
{
    for (const ScheduleWeek::Row& entry : m_week.entries()) {
        if (pageCell(entry, "id") == id)
            return entry;
    }
    return std::nullopt;
}

// Asks for the editor with an empty entry, where editEntry() passes a filled one. An index outside
// the week falls back to its first day: -1 gives m_weekStart, and 2 gives the third day.
void MaintenanceSchedulePageState::addShift(int dayIndex, const QString& staffKey)
{
    if (!isManager())
        return;
    const QList<QDateTime> days = weekDays();
    const QDateTime date = dayIndex >= 0 && dayIndex < days.size() ? days.at(dayIndex) : m_weekStart;
    emit editorRequested(date, QVariantMap(), staffKey);
}

void MaintenanceSchedulePageState::editEntry(const QString& entryId)
{
    if (!isManager())
        return;
    if (const std::optional<ScheduleWeek::Row> entry = entryById(entryId))
        emit editorRequested(m_weekStart, *entry, QString());
}

// Only puts the question. The removal waits for confirmDelete(), and deleteEntry() checks the id
// and the access again, since the level can change while the question is open.
void MaintenanceSchedulePageState::askDelete(const QString& entryId)
{
    if (!isManager() || entryId.isEmpty())
        return;
    emit deleteQuestion(entryId);
}

void MaintenanceSchedulePageState::confirmDelete(const QString& entryId)
{
    deleteEntry(entryId);
}

void MaintenanceSchedulePageState::editorClosed(bool saved)
{
    afterEditor(saved);
}

// Loads before the notice, so the message appears once the reload has ended. The page may be
// destroyed during that wait; the QPointer turns null then, and the notice is skipped.
QCoro::Task<void> MaintenanceSchedulePageState::afterEditor(bool saved)
{
    if (!saved)
        co_return;
    const QPointer<MaintenanceSchedulePageState> self(this);
    co_await load();
    if (self)
        showNotice(stringsOf().schedShiftSaved());
}

// The id is taken by value because the coroutine outlives the call from confirmDelete(), whose
// argument is only a reference.
QCoro::Task<void> MaintenanceSchedulePageState::deleteEntry(QString entryId)
{
    if (entryId.isEmpty() || !isManager())
        co_return;
    const auto removing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        co_await MaintenanceScheduleService(*cloud.client).remove(cloud.organizationId, entryId);
    };
    const PageWork how{};
    const bool done = co_await work(removing, how);
    if (!done)
        co_return;
    // The change controls stay off until the week shows the change.
    const QPointer<MaintenanceSchedulePageState> self(this);
    // This delete does not ask work() to keep the page busy, as copying and coverage do, so it
    // takes the busy state itself. The releaseBusy() below is its counterpart.
    holdBusy();
    co_await load();
    if (self)
        releaseBusy();
}

// Takes roster rows only, because runCoverage() stores the row's id as rosterStaffId. Both texts
// must match exactly, including case.
QList<ScheduleWeek::Row>
MaintenanceSchedulePageState::coverageConcierges(const QList<ScheduleWeek::Row>& staff)
{
    QList<ScheduleWeek::Row> concierges;
    for (const ScheduleWeek::Row& row : staff) {
        if (pageCell(row, "_position") == QStringLiteral("Concierge") &&
            pageCell(row, "_source") == QStringLiteral("roster"))
            concierges.append(row);
    }
    return concierges;
}

// Month and day are padded to two digits, so March becomes 03 and the names sort by date. The end
// is the start plus 6 days, which makes seven days with both ends counted.
QString MaintenanceSchedulePageState::pdfFileName(const QDate& weekStart)
{
    const auto day = [](const QDate& d) {
        return QStringLiteral("%1-%2-%3")
            .arg(d.year())
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("Maintenance_Staff_Schedule_") + day(weekStart) + QStringLiteral("_to_") +
           day(weekStart.addDays(6)) + QStringLiteral(".pdf");
}

QString MaintenanceSchedulePageState::staffAddedMessage(int count)
{
    const AppStrings s = stringsOf();
    if (count == 0)
        return s.schedNoStaffAdded();
    return count == 1 ? s.schedOneStaffAdded() : s.schedStaffAdded().arg(count);
}

// The busy check sits here, ahead of the coroutine; runCopyWeek() itself checks access and whether
// the shown week holds.
void MaintenanceSchedulePageState::copyLastWeek()
{
    if (!busy())
        runCopyWeek();
}

QCoro::Task<void> MaintenanceSchedulePageState::runCopyWeek()
{
    if (!isManager() || !shownHolds())
        co_return;
    // The target is fixed before anything suspends, so moving to another week meanwhile does not
    // redirect the copy. For a week starting on the 15th, the rows read run from the 8th to the
    // 14th.
    const QDate target = m_weekStart.date();
    const QDate from = target.addDays(-7);
    const QDate to = from.addDays(6);
    std::optional<int> copied; // none: the previous week had nothing
    const auto copying = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud = co_await CloudTenancy::current(
            AppError::generic(MaintenanceScheduleService::SchedulesNotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        const QList<QVariantMap> rows = co_await store.listSchedules(cloud.organizationId, from, to);
        if (rows.isEmpty())
            co_return;
        copied = co_await store.copyWeek(cloud.organizationId, rows, target);
    };
    // With keepBusy the page stays busy after a successful run, so both ways out below must call
    // releaseBusy(): at once when there was nothing to copy, otherwise after the reload.
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(copying, how);
    if (!done)
        co_return;
    if (!copied) {
        releaseBusy();
        showNotice(stringsOf().schedCopyNothing());
        co_return;
    }
    showNotice(stringsOf().schedCopied().arg(*copied));
    const QPointer<MaintenanceSchedulePageState> self(this);
    co_await load();
    if (self)
        releaseBusy();
}

void MaintenanceSchedulePageState::generateConciergeCoverage()
{
    // Until the week shown is read, the entries held are another week's.
    if (!isManager() || busy() || m_loading || !shownHolds())
        return;
    // A day is split into three shifts, so three concierges are the least the plan accepts.
    if (coverageConcierges(m_week.staff()).size() < 3) {
        showNotice(stringsOf().schedCoverageTooFew());
        return;
    }
    emit coverageQuestion();
}

// The answer may come long after the question, so busy is tested again here, and runCoverage()
// repeats the access, loading and headcount checks.
void MaintenanceSchedulePageState::confirmCoverage()
{
    if (!busy())
        runCoverage();
}

// Gives each day of the week three shifts covering 24 hours, spread over the concierges by
// coverageIndex(). Seven days make 21 new shifts, and that count is what the notice tells.
QCoro::Task<void> MaintenanceSchedulePageState::runCoverage()
{
    if (!isManager() || m_loading || !shownHolds())
        co_return;
    const QList<ScheduleWeek::Row> concierges = coverageConcierges(m_week.staff());
    if (concierges.size() < 3) {
        showNotice(stringsOf().schedCoverageTooFew());
        co_return;
    }
    // The entries as loaded before the run: a reload meanwhile changes nothing of what it replaces.
    const ScheduleWeek before = m_week;
    const QList<QDateTime> days = weekDays();
    const QString regular = QStringLiteral("Regular Shift");
    // The two lists are read by the same shift number and must stay in step. Shift 2 runs from
    // 16:00 to 00:00, the midnight that closes the day stored in values.date.
    const QStringList starts{QStringLiteral("00:00:00"), QStringLiteral("08:00:00"),
                             QStringLiteral("16:00:00")};
    const QStringList ends{QStringLiteral("08:00:00"), QStringLiteral("16:00:00"),
                           QStringLiteral("00:00:00")};
    int count = 0;
    const auto covering = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(MaintenanceScheduleService::NotConnected));
        const MaintenanceScheduleService store(*cloud.client);
        for (int d = 0; d < days.size(); ++d) {
            const QDate date = days.at(d).date();
            for (int shift = 0; shift < 3; ++shift) {
                // The reference stays valid across the awaits below because the list is a const
                // local of runCoverage(), which waits for this work to finish.
                const ScheduleWeek::Row& person =
                    concierges.at(coverageIndex(d, shift, int(concierges.size())));
                ScheduleEntryValues values;
                values.date = date;
                values.startTime = starts.at(shift);
                values.endTime = ends.at(shift);
                values.type = regular;
                values.status = QStringLiteral("Scheduled");
                values.position = QStringLiteral("Concierge");
                values.notes = QStringLiteral("24-hour weekly coverage");
                values.rosterStaffId = pageCell(person, "id");
                // The new shift first: a failure after it leaves a duplicate, never a gap.
                co_await store.create(cloud.organizationId, values);
                // Looks in the week as it was before the run, so the shift just created is not
                // among those removed. Only this person's entries of type "Regular Shift" on this
                // day go; other types stay, and so do the shifts of people not picked for the day.
                for (const ScheduleWeek::Row& old : before.forStaffDay(pageCell(person, "_key"), date)) {
                    if (pageCell(old, "schedule_type") == regular)
                        co_await store.remove(cloud.organizationId, pageCell(old, "id"));
                }
                ++count;
            }
        }
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(covering, how);
    if (!done)
        co_return;
    const QPointer<MaintenanceSchedulePageState> self(this);
    co_await load();
    if (!self)
        co_return;
    releaseBusy();
    showNotice(stringsOf().schedCoverageCreated().arg(count));
}

void MaintenanceSchedulePageState::saveWeekPdf()
{
    if (!busy())
        runSaveWeekPdf();
}

// Needs staff but not entries: a week without shifts can still be saved, while one without staff
// ends with a notice.
QCoro::Task<void> MaintenanceSchedulePageState::runSaveWeekPdf()
{
    if (!shownHolds())
        co_return;
    const AppStrings s = stringsOf();
    if (m_week.staff().isEmpty()) {
        showNotice(s.schedPdfNoStaff());
        co_return;
    }
    // These are copies, so a reload or a change of week while the file is being chosen does not
    // alter the document. The suggested name and the contents use the same week start.
    const QList<QVariantMap> entries = m_week.entries();
    const QList<QVariantMap> staff = m_week.staff();
    const QDateTime weekStart = m_weekStart;
    const PdfSave words{.title = s.schedPdfSaveTitle(),
                        .suggestedName = pdfFileName(weekStart.date()),
                        .failed = s.schedPdfFailed()};
    const auto building = [&]() -> QCoro::Task<QByteArray> {
        co_return co_await MaintenanceSchedulePdfService::buildPdf(entries, staff, weekStart);
    };
    const QPointer<MaintenanceSchedulePageState> self(this);
    // The success notice needs both a written path and a page that still exists; the texts in s
    // are a local copy and do not depend on the page.
    const std::optional<QString> written = co_await savePdf(words, building);
    if (self && written)
        showNotice(s.schedPdfSaved());
}

void MaintenanceSchedulePageState::openAddStaff()
{
    if (isManager())
        emit addStaffRequested();
}

// A negative count means nothing to follow up, and neither a load nor a notice happens. Zero is a
// real answer: the page reloads and says that no staff were added.
void MaintenanceSchedulePageState::addStaffClosed(int count)
{
    afterAddStaff(count < 0 ? std::nullopt : std::optional<int>(count));
}

QCoro::Task<void> MaintenanceSchedulePageState::afterAddStaff(std::optional<int> count)
{
    if (!count)
        co_return;
    const QPointer<MaintenanceSchedulePageState> self(this);
    co_await load();
    if (self)
        showNotice(staffAddedMessage(*count));
}

void MaintenanceSchedulePageState::openManageStaff()
{
    if (isManager())
        emit manageStaffRequested();
}

void MaintenanceSchedulePageState::manageStaffClosed(bool changed)
{
    afterManageStaff(changed);
}

// Nothing touches the page after the load, so no QPointer is needed here, unlike in
// afterAddStaff().
QCoro::Task<void> MaintenanceSchedulePageState::afterManageStaff(bool changed)
{
    if (changed)
        co_await load();
}
