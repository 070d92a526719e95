/*
 * Drives a weekly planner for one selected porter at a time, beside a library of task templates
 * that can be placed on its days. load() reads the cloud into a local PorterWeek and moves it into
 * m_week, from which the chip, day and library lists are rebuilt on listsChanged. An edit that
 * needs input stores a continuation in an m_after… member, emits a question signal and resumes
 * when the matching answer method is called. Writes run through work() with busy kept, then
 * reloadThenTell() rereads the week, releases busy and shows the notice.
 */
#include "features/scheduling/porter_daily_tasks_section_state.h"

#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/scheduling/porter_daily_task_pdf_service.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJSValue>

#include <exception>
#include <utility>

namespace {

// A missing column and a stored null both read as an empty string, so callers that must tell "no
// title" from an empty one have to test the QVariant themselves, as toggleTemplate() does.
QString plannerCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// An answer from QML as a map: a JS object may arrive wrapped.
std::optional<QVariantMap> plannerMap(const QVariant& value)
{
    // A plain map is taken as it is; a QJSValue has to be unwrapped with toVariant() first, and
    // counts when the result is a map.
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QVariant plain = value.value<QJSValue>().toVariant();
        if (plain.typeId() == QMetaType::QVariantMap)
            return plain.toMap();
    }
    // Anything else, such as the null or undefined of a dismissed dialog, has no map; the answer
    // methods read that as "no answer" and saveTemplate() as "a new template".
    return std::nullopt;
}

QVariantMap plannerTag(const QString& text, const QColor& colour)
{
    return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("color"), colour}};
}

} // namespace

PorterDailyTasksSectionState::PorterDailyTasksSectionState(QObject* parent) : PageState(parent)
{
    // The three models follow listsChanged rather than changed, which lets setListsHeld() freeze
    // their rows while the other properties keep updating.
    const auto lists = &PorterDailyTasksSectionState::listsChanged;
    m_porterChipModel = RowListModel::following(this, lists, {"number", "label", "selected", "editTooltip"},
                                                [this] { return porterChips(); });
    m_dayModel = RowListModel::following(this, lists, {"weekday", "name", "dayColor", "count", "cards"},
                                         [this] { return days(); });
    m_libraryModel = RowListModel::following(this, lists, {"title", "details", "active", "row", "payload"},
                                             [this] { return library(); });
    // Any change also refreshes the lists unless they are held; setListsHeld(false) makes up for
    // the refreshes skipped here.
    connect(this, &PorterDailyTasksSectionState::changed, this, [this] {
        if (!m_listsHeld)
            emit listsChanged();
    });
    // The counts are of the porter's week as read: none until it is.
    connect(this, &PageState::shownHoldsChanged, this, &PorterDailyTasksSectionState::changed);
}

PorterDailyTasksSectionState::~PorterDailyTasksSectionState()
{
    // The watch exists from the first start() on, so a section that was never started has nothing
    // to release.
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

void PorterDailyTasksSectionState::setCanEdit(bool canEdit)
{
    if (m_canEdit == canEdit)
        return;
    // m_showArchived keeps its value when editing is taken away; library() combines it with
    // m_canEdit, so archived rows disappear all the same.
    m_canEdit = canEdit;
    emit changed();
}

void PorterDailyTasksSectionState::setListsHeld(bool held)
{
    if (m_listsHeld == held)
        return;
    m_listsHeld = held;
    emit listsHeldChanged();
    // One signal on release brings the lists up to the current m_week, however many changes
    // arrived while they were held.
    if (!held)
        emit listsChanged();
}

void PorterDailyTasksSectionState::setShowArchived(bool on)
{
    // Switching archived tasks on needs the right to change; switching them off is open to anyone,
    // so the list can't get stuck in that mode.
    if (m_showArchived == on || (on && !mayChange()))
        return;
    m_showArchived = on;
    emit changed();
}

void PorterDailyTasksSectionState::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit changed();
}

QString PorterDailyTasksSectionState::errorCard() const
{
    // An empty error stays empty and doesn't go through displayError(), so the card has no text
    // when nothing failed.
    return error().isEmpty() ? QString() : PorterTaskBoard::displayError(error());
}

QString PorterDailyTasksSectionState::pdfButtonText() const
{
    return stringsOf().plannerSavePdf().arg(m_week.porterLabel(m_selectedPorter));
}

QString PorterDailyTasksSectionState::summaryText() const
{
    if (!shownHolds())
        return {};
    const int workdays = m_week.workdayCount();
    // The last number is the rest of the week: with 5 workdays it is 7 - 5 = 2.
    return stringsOf().plannerSummary().arg(QString::number(m_week.placements().size()),
                                            QString::number(workdays), QString::number(7 - workdays));
}

QVariantList PorterDailyTasksSectionState::porterChips() const
{
    const AppStrings s = stringsOf();
    QVariantList chips;
    // Porter numbers start at 1 here and wherever a porter is passed around; only the names list
    // in writePorterName() is indexed from 0.
    for (int n = 1; n <= PorterDailyTaskService::PorterCount; ++n) {
        chips.append(QVariantMap{
            {QStringLiteral("number"), n},
            {QStringLiteral("label"), m_week.porterLabel(n)},
            {QStringLiteral("selected"), n == m_selectedPorter},
            {QStringLiteral("editTooltip"), s.plannerEditName().arg(m_week.porterName(n))},
        });
    }
    return chips;
}

QString PorterDailyTasksSectionState::boardTitle() const
{
    return stringsOf().plannerFullWeek().arg(m_week.porterLabel(m_selectedPorter));
}

QString PorterDailyTasksSectionState::boardCount() const
{
    if (!shownHolds())
        return {};
    return stringsOf().plannerTaskCount().arg(m_week.placements().size());
}

QString PorterDailyTasksSectionState::helpText() const
{
    const AppStrings s = stringsOf();
    // Splits a minute of the day into hour and minute: 390 gives 390 / 60 = 6 and 390 % 60 = 30,
    // so 6:30. The value must stay below 1440, since QTime has no hour 24.
    const auto at = [](int minute) { return QTime(minute / 60, minute % 60); };
    return s.plannerHelp().arg(s.timeOfDay(at(PorterDailyTaskService::FirstMinute)),
                               s.timeOfDay(at(PorterDailyTaskService::LastMinute)));
}

QVariantList PorterDailyTasksSectionState::days() const
{
    QVariantList columns;
    // All seven columns are built even when a day has no placements, so the board keeps its shape
    // while a newly chosen porter is still being read.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QVariantList cards;
        const QList<Row> rows = m_week.dayPlacements(weekday);
        for (const Row& row : rows) {
            const QString title = PorterTaskBoard::taskTitle(row);
            const QString details = PorterTaskBoard::taskDetails(row);
            const QString time = PorterTaskBoard::formatTime(PorterTaskBoard::taskMinutes(row));
            // The tooltip is the time and title on one line, with the details on a second line
            // when there are any, so a task without details leaves no blank line.
            QString tooltip = time + QStringLiteral(" · ") + title;
            if (!details.isEmpty())
                tooltip += QLatin1Char('\n') + details;
            // The card carries both the full row, for the dialogs and edits, and a drag payload,
            // which comes back through dropOnDay() or dropOnChip() and is parsed there by
            // PorterTaskDrag::fromMap().
            cards.append(QVariantMap{{QStringLiteral("title"), title},
                                     {QStringLiteral("details"), details},
                                     {QStringLiteral("time"), time},
                                     {QStringLiteral("tooltip"), tooltip},
                                     {QStringLiteral("row"), row},
                                     {QStringLiteral("payload"), PorterTaskDrag::ofPlacement(row).toMap()}});
        }
        columns.append(QVariantMap{{QStringLiteral("weekday"), weekday},
                                   {QStringLiteral("name"), PorterTaskBoard::weekdayName(weekday).toUpper()},
                                   {QStringLiteral("dayColor"), PorterTaskBoard::dayColor(weekday)},
                                   {QStringLiteral("count"), rows.size()},
                                   {QStringLiteral("cards"), cards}});
    }
    return columns;
}

QVariantList PorterDailyTasksSectionState::library() const
{
    QVariantList cards;
    // Read-only users never see archived tasks.
    const QList<Row> shown = m_week.visibleTemplates(m_canEdit && m_showArchived, m_searchText);
    for (const Row& row : shown) {
        // The payload is made with ofTemplate(), not ofPlacement(); whether the drag holds a
        // placementId later decides between placing a new task and moving an existing one.
        cards.append(QVariantMap{{QStringLiteral("title"), plannerCell(row, "title")},
                                 {QStringLiteral("details"), plannerCell(row, "details").trimmed()},
                                 {QStringLiteral("active"), PorterTaskBoard::isActive(row)},
                                 {QStringLiteral("row"), row},
                                 {QStringLiteral("payload"), PorterTaskDrag::ofTemplate(row).toMap()}});
    }
    return cards;
}

int PorterDailyTasksSectionState::libraryCount() const
{
    // The count is asked for without the search text or the archived switch, unlike the cards of
    // library().
    return m_week.activeCount();
}

QString PorterDailyTasksSectionState::libraryEmptyText() const
{
    const AppStrings s = stringsOf();
    // A search without matches is explained first, whatever the access, because the library itself
    // may well hold tasks.
    if (!m_searchText.isEmpty())
        return s.plannerNoSearchMatch();
    return m_canEdit ? s.plannerLibraryEmpty() : s.plannerLibraryEmptyReadOnly();
}

int PorterDailyTasksSectionState::columnsFor(qreal innerWidth)
{
    return PorterTaskBoard::columnsPerRow(innerWidth);
}

qreal PorterDailyTasksSectionState::columnWidthFor(qreal innerWidth)
{
    return PorterTaskBoard::columnWidth(innerWidth);
}

QVariantMap PorterDailyTasksSectionState::placementDetails(const QVariantMap& row) const
{
    const int weekday = PorterTaskBoard::integer(row.value(QStringLiteral("weekday")));
    const int porter = PorterTaskBoard::integer(row.value(QStringLiteral("porter_number")));
    // A weekday outside 1–7 gets a general text instead of a lookup in weekdayName().
    const QString day = weekday >= 1 && weekday <= 7 ? PorterTaskBoard::weekdayName(weekday)
                                                     : stringsOf().plannerScheduledDay();
    // The day and time tags use the colours of weekdays 1 and 2 as fixed accents: a placement on
    // weekday 5 still gets dayColor(1) on its day tag. The porter tag does follow the row's
    // porter.
    const QVariantList tags{
        plannerTag(day, PorterTaskBoard::dayColor(1)),
        plannerTag(m_week.porterLabel(porter), PorterTaskBoard::porterColor(porter)),
        plannerTag(PorterTaskBoard::formatTime(PorterTaskBoard::taskMinutes(row)),
                   PorterTaskBoard::dayColor(2)),
    };
    return QVariantMap{{QStringLiteral("title"), PorterTaskBoard::taskTitle(row)},
                       {QStringLiteral("tags"), tags},
                       {QStringLiteral("details"), PorterTaskBoard::taskDetails(row)}};
}

bool PorterDailyTasksSectionState::dayAccepts() const
{
    // A week not yet read for the shown porter counts as busy, so nothing can be dropped on a
    // board that is still empty for lack of data.
    return PorterTaskBoard::dayAccepts(m_canEdit, busy() || !shownHolds());
}

bool PorterDailyTasksSectionState::chipAccepts(const QVariantMap& payload) const
{
    // A payload that can't be parsed as a drag is refused before the board rules are asked.
    const std::optional<PorterTaskDrag> drag = PorterTaskDrag::fromMap(payload);
    return drag && PorterTaskBoard::chipAccepts(m_canEdit, busy() || !shownHolds(), *drag);
}

void PorterDailyTasksSectionState::start()
{
    // The watch is created once and reruns load() on changes to the three tables the section is
    // built from; calling start() again merely reloads.
    if (!m_watch) {
        m_watch = new OrganizationRealtimeWatch(
            QStringList{QStringLiteral("maintenance_task_templates"),
                        QStringLiteral("maintenance_recurring_tasks"),
                        QStringLiteral("maintenance_porter_names")},
            OrganizationRealtimeWatch::reloadOf(this, &PorterDailyTasksSectionState::load), nullptr, this);
        m_watch->start();
    }
    load();
}

void PorterDailyTasksSectionState::refresh()
{
    load();
}

void PorterDailyTasksSectionState::selectPorter(int porter)
{
    // Read-only users switch porters too.
    if (porter == m_selectedPorter || busy() || porter < 1 || porter > PorterDailyTaskService::PorterCount)
        return;
    // The order matters: load() takes its porter from m_selectedPorter, which showPorter() sets.
    showPorter(porter);
    load();
}

// Makes another porter the shown one and empties the board without reading anything, so the caller
// has to follow with a load, as selectPorter() and dropTask() do.
void PorterDailyTasksSectionState::showPorter(int porter)
{
    // Set before choiceChanged() and changed(), so whatever reacts to them already sees the new
    // porter.
    m_selectedPorter = porter;
    choiceChanged();
    // The board holds the rows read for the porter it names; a failed read of this one leaves it
    // empty under the error rather than showing the previous porter's week.
    m_week.clearPlacements();
    emit changed();
}

QCoro::Task<void> PorterDailyTasksSectionState::load()
{
    m_loading = true;
    emit changed();
    // The read goes into a local, so m_week keeps its rows until the whole week has arrived, and a
    // failed read doesn't leave it half replaced.
    PorterWeek read;
    // Fixed before the first suspension: the porter that is read stays the one selected when the
    // load began, even if the selection moves on meanwhile.
    const int porter = m_selectedPorter;
    const auto reading = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        read = co_await PorterWeek::read(PorterDailyTaskService(*cloud.client), cloud.organizationId, porter);
    };
    // A later load, or another porter shown, owns the outcome and the loading flag.
    PageWork how{.busy = false, .newest = true};
    how.ended = [this](bool) {
        m_loading = false;
        emit changed();
    };
    const bool done = co_await work(reading, how);
    // A failed or superseded load stops here, leaving m_week and the count of applied loads as
    // they were.
    if (!done)
        co_return;
    m_week = std::move(read);
    ++m_loadsApplied;
    emit changed();
}

// Finishes a successful write: the caller still holds busy through keepBusy, which spans the
// reload so that no other edit starts on rows about to be replaced. The notice is taken by value
// because it is used after a suspension.
QCoro::Task<void> PorterDailyTasksSectionState::reloadThenTell(QString notice)
{
    // The section may be destroyed while the load is awaited, so it is checked before any member
    // is touched again.
    const QPointer<PorterDailyTasksSectionState> self(this);
    co_await load();
    if (!self)
        co_return;
    // Reached whether or not the load succeeded, since load() returns normally in both cases. The
    // notice tells of the write, which has already gone through.
    releaseBusy();
    if (!notice.isEmpty())
        showNotice(notice);
}

void PorterDailyTasksSectionState::askTime(int minuteOfDay, std::function<void(int)> then)
{
    // Stored before the signal is emitted, because a directly connected handler may answer within
    // the emit. There is a single slot, so a second question replaces the continuation of one
    // still open.
    m_afterTime = std::move(then);
    emit timeRequested(minuteOfDay);
}

void PorterDailyTasksSectionState::dropOnDay(const QVariantMap& payload, int weekday)
{
    const std::optional<PorterTaskDrag> drag = PorterTaskDrag::fromMap(payload);
    if (!drag || !dayAccepts())
        return;
    // A task already on the board keeps its time and changes its day: one at minute 540 dropped on
    // weekday 3 stays at 9:00 there. A library task has no agreed time yet, so that is asked for
    // first.
    if (drag->placementId)
        dropTask(*drag, m_selectedPorter, drag->minuteOfDay, weekday);
    else
        placeLibraryTaskOnDay(*drag, weekday);
}

void PorterDailyTasksSectionState::dropOnChip(const QVariantMap& payload, int porter)
{
    const std::optional<PorterTaskDrag> drag = PorterTaskDrag::fromMap(payload);
    if (!drag || !chipAccepts(payload))
        return;
    // A drop on a porter's chip changes the porter alone, so the day must come from the dragged
    // row; a weekday outside 1–7 ends the drop.
    const int weekday = PorterTaskBoard::integer(drag->row.value_or(Row()).value(QStringLiteral("weekday")));
    if (weekday < 1 || weekday > 7)
        return;
    dropTask(*drag, porter, drag->minuteOfDay, weekday);
}

void PorterDailyTasksSectionState::placeLibraryTaskOnDay(const PorterTaskDrag& drag, int weekday)
{
    if (!mayPlan())
        return;
    // The drag is captured by value because the answer comes after this call has returned. The
    // porter is read from m_selectedPorter at the moment of the answer.
    askTime(drag.minuteOfDay,
            [this, drag, weekday](int minute) { dropTask(drag, m_selectedPorter, minute, weekday); });
}

void PorterDailyTasksSectionState::chooseTaskForDay(int weekday)
{
    if (!mayPlan())
        return;
    // With nothing to choose from, a notice says so and no question is opened, which leaves
    // m_afterTask untouched.
    const QList<Row> offered = m_week.choosableTemplates();
    if (offered.isEmpty()) {
        showNotice(stringsOf().plannerLibraryFirst());
        return;
    }
    // Two questions in a row: answerTask() runs this with the chosen template, it asks for the
    // time starting from LibraryMinute, and answerTime() then runs dropTask().
    m_afterTask = [this, weekday](const Row& chosen) {
        const PorterTaskDrag drag = PorterTaskDrag::ofTemplate(chosen);
        askTime(PorterTaskBoard::LibraryMinute,
                [this, drag, weekday](int minute) { dropTask(drag, m_selectedPorter, minute, weekday); });
    };
    QVariantList list;
    for (const Row& row : offered)
        list.append(row);
    emit chooseTaskRequested(list);
}

void PorterDailyTasksSectionState::changePlacementTime(const QVariantMap& row)
{
    if (!mayPlan())
        return;
    const PorterTaskDrag drag = PorterTaskDrag::ofPlacement(row);
    // Porter and weekday come from the row itself, not from the selection, so the change of time
    // can't move the task to another porter or day.
    const int porter = PorterTaskBoard::integer(row.value(QStringLiteral("porter_number")));
    const int weekday = PorterTaskBoard::integer(row.value(QStringLiteral("weekday")));
    // The same time again is the same place, so it changes nothing.
    askTime(PorterTaskBoard::taskMinutes(row),
            [this, drag, porter, weekday](int minute) { dropTask(drag, porter, minute, weekday); });
}

// The common end of drops, library placements and time changes. The drag is passed by value, since
// the coroutine outlives the caller's copy.
QCoro::Task<void> PorterDailyTasksSectionState::dropTask(PorterTaskDrag drag, int porter, int minuteOfDay,
                                                         int weekday)
{
    // Checked again here because the access or the busy state may have changed while a question
    // was open. A drop on the same place ends without a write, a reload or a notice.
    if (!mayPlan() || PorterTaskBoard::isSamePlace(drag, porter, minuteOfDay, weekday))
        co_return;
    QString failure;
    // The tenancy is fetched inside the work, so a missing connection is reported the same way as
    // a failed write. Capturing by reference holds because this coroutine's frame stays alive
    // while it awaits the work.
    const auto writing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        const PorterDailyTaskService store(*cloud.client);
        // A placementId means the task is already on a board and is moved; without one a new
        // placement is made from the template, which itself stays in the library.
        if (drag.placementId)
            co_await store.moveTask(cloud.organizationId, *drag.placementId, porter, minuteOfDay, weekday);
        else
            co_await store.placeTask(cloud.organizationId, porter, drag.templateId, minuteOfDay, weekday);
    };
    PageWork how{.keepBusy = true};
    // Keeps the error text as well as returning it, so that the notice below can quote the same
    // words.
    how.describe = [&failure](const std::exception& error) {
        failure = errorText(error);
        return failure;
    };
    const QPointer<PorterDailyTasksSectionState> self(this);
    const bool done = co_await work(writing, how);
    if (!done) {
        // A failed result may also mean that the section is gone, hence the test of self before
        // the notice.
        if (self)
            showNotice(stringsOf().plannerPlaceFailed().arg(failure));
        co_return;
    }
    // After a drop on another porter's chip the board switches to that porter, so the reload shows
    // the task where it landed.
    if (porter != m_selectedPorter)
        showPorter(porter);
    // An empty notice makes reloadThenTell() stay quiet: the moved card is the confirmation.
    const QString silent;
    co_await reloadThenTell(silent);
}

void PorterDailyTasksSectionState::removePlacement(const QVariantMap& row)
{
    removeRow(row);
}

// Takes the row by value, as the reference given to removePlacement() need not last beyond the
// first suspension.
QCoro::Task<void> PorterDailyTasksSectionState::removeRow(Row row)
{
    if (!mayPlan())
        co_return;
    const QString id = plannerCell(row, "id");
    const auto removing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        const PorterDailyTaskService store(*cloud.client);
        co_await store.removeTaskPlacement(cloud.organizationId, id);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(removing, how);
    if (!done)
        co_return;
    const QString removed = stringsOf().plannerRemoved();
    co_await reloadThenTell(removed);
}

void PorterDailyTasksSectionState::toggleTemplate(const QVariantMap& templateRow)
{
    if (!mayChange())
        return;
    // Restoring an archived task happens at once; archiving an active one waits for
    // answerArchive(true).
    if (!PorterTaskBoard::isActive(templateRow)) {
        setTemplateActive(templateRow, true);
        return;
    }
    // The null test comes first because plannerCell() would turn a missing title into an empty
    // string and leave a gap in the question.
    const QString title = templateRow.value(QStringLiteral("title")).isNull()
                              ? stringsOf().plannerThisTask()
                              : plannerCell(templateRow, "title");
    m_afterArchive = [this, templateRow]() { setTemplateActive(templateRow, false); };
    const AppStrings s = stringsOf();
    emit archiveQuestion(s.plannerArchiveTitle(), s.plannerArchiveText().arg(title));
}

QCoro::Task<void> PorterDailyTasksSectionState::setTemplateActive(Row templateRow, bool active)
{
    // For an archive this runs after the question was answered, so the right to change is checked
    // anew.
    if (!mayChange())
        co_return;
    const QString id = plannerCell(templateRow, "id");
    const auto writing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        const PorterDailyTaskService store(*cloud.client);
        co_await store.setTemplateActive(cloud.organizationId, id, active);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(writing, how);
    if (done) {
        const AppStrings s = stringsOf();
        const QString told = active ? s.plannerRestored() : s.plannerArchived();
        co_await reloadThenTell(told);
    }
}

void PorterDailyTasksSectionState::saveTemplate(const QVariant& templateRow)
{
    if (!mayChange())
        return;
    const std::optional<QVariantMap> row = plannerMap(templateRow);
    // The id decides what the answer does: empty for a new template, which writeTemplate()
    // creates, otherwise the row to update. It is kept in the continuation, so the dialog returns
    // just a title and details.
    const QString id = row ? plannerCell(*row, "id") : QString();
    m_afterTemplate = [this, id](const QString& title, const QString& details) {
        writeTemplate(id, title, details);
    };
    emit templateRequested(row ? QVariant(*row) : QVariant());
}

QCoro::Task<void> PorterDailyTasksSectionState::writeTemplate(QString id, QString title, QString details)
{
    if (!mayChange())
        co_return;
    const auto writing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        const PorterDailyTaskService store(*cloud.client);
        if (id.isEmpty())
            co_await store.createTemplate(cloud.organizationId, title, details);
        else
            co_await store.updateTemplate(cloud.organizationId, id, title, details);
    };
    const PageWork how{.keepBusy = true};
    const bool done = co_await work(writing, how);
    if (done) {
        const AppStrings s = stringsOf();
        // The same test of the id as for the write picks the wording, so the notice matches what
        // was done.
        const QString told = id.isEmpty() ? s.plannerTemplateAdded() : s.plannerTemplateUpdated();
        co_await reloadThenTell(told);
    }
}

void PorterDailyTasksSectionState::editPorterName(int porter)
{
    // The range check also protects writePorterName(), which uses porter - 1 as an index.
    if (!mayChange() || porter < 1 || porter > PorterDailyTaskService::PorterCount)
        return;
    m_afterName = [this, porter](const QString& name) { writePorterName(porter, name); };
    emit porterNameRequested(porter, m_week.porterName(porter));
}

QCoro::Task<void> PorterDailyTasksSectionState::writePorterName(int porter, QString name)
{
    if (!mayChange())
        co_return;
    QStringList names = m_week.names();
    // The names are saved as a whole list, so gaps are filled with default names first. With one
    // name present, the next one appended is defaultName(2), as its number is the current size
    // plus one.
    while (names.size() < PorterDailyTaskService::PorterCount)
        names.append(PorterDailyTaskService::defaultName(int(names.size()) + 1));
    // Porter numbers count from 1 and the list from 0, so porter 2 is names[1]; the filling above
    // guarantees that the entry exists.
    names[porter - 1] = name;
    QString failure;
    const auto writing = [&]() -> QCoro::Task<void> {
        const CloudTenancy cloud =
            co_await CloudTenancy::current(AppError::generic(PorterDailyTaskService::NotConnected));
        const PorterDailyTaskService store(*cloud.client);
        co_await store.savePorterNames(cloud.organizationId, names);
    };
    PageWork how{.keepBusy = true};
    how.describe = [&failure](const std::exception& error) {
        failure = PorterTaskBoard::porterNameFailure(errorText(error));
        return failure;
    };
    const QPointer<PorterDailyTasksSectionState> self(this);
    const bool done = co_await work(writing, how);
    if (!done) {
        if (self)
            showNotice(stringsOf().plannerNameFailed().arg(failure));
        co_return;
    }
    // Shown straight away, before the reload, so the chips and titles carry the saved name even if
    // that reload fails.
    m_week.setNames(names);
    emit changed();
    // Both values go into one arg() call, so a name that itself contains "%1" isn't filled in a
    // second time.
    const QString told = stringsOf().plannerNameSaved().arg(QString::number(porter), name);
    co_await reloadThenTell(told);
}

void PorterDailyTasksSectionState::savePdf()
{
    writePdf();
}

QCoro::Task<void> PorterDailyTasksSectionState::writePdf()
{
    // Until the porter shown is read, the board holds nothing of that porter's week to print.
    if (busy() || !shownHolds())
        co_return;
    const AppStrings s = stringsOf();
    // Porter, name and rows are copied before the first suspension, so a reload or a switch of
    // porter during the save can't mix two weeks in one document.
    const int porter = m_selectedPorter;
    const QString name = m_week.porterName(porter);
    const QList<Row> rows = m_week.placements();
    // The date for the file name comes from the environment's clock, converted to local time, so
    // it is the user's day and not the UTC one.
    const QDate today = Environment::current().clock().now().toLocalTime().date();
    PdfSave words{.title = s.plannerPdfTitle().arg(name),
                  .suggestedName = PorterTaskBoard::pdfFileName(porter, name, today),
                  .failed = s.plannerPdfFailed()};
    const auto build = [&]() -> QCoro::Task<QByteArray> {
        co_return co_await PorterDailyTaskPdfService::buildWeekPdf(name, porter, rows);
    };
    const std::optional<QString> written = co_await saveDocument(std::move(words), build);
    // A value means the section is still there; none was written when the dialog was cancelled.
    if (written)
        showNotice(s.plannerPdfSaved().arg(name));
}

void PorterDailyTasksSectionState::answerTime(const QVariant& minuteOfDay)
{
    // The continuation is taken out and its slot emptied before it runs, so it runs at most once
    // and may itself ask a new question. The other answer methods work the same way.
    std::function<void(int)> then = std::exchange(m_afterTime, {});
    // A null or invalid value means that no time was chosen, and the edit is dropped. The test is
    // on the variant and not on the number, because minute 0 is midnight, a real answer.
    if (then && minuteOfDay.isValid() && !minuteOfDay.isNull())
        then(minuteOfDay.toInt());
}

void PorterDailyTasksSectionState::answerTask(const QVariant& templateRow)
{
    std::function<void(const Row&)> then = std::exchange(m_afterTask, {});
    // An answer that isn't a map ends the choice here, and the time is then not asked for.
    const std::optional<QVariantMap> row = plannerMap(templateRow);
    if (then && row)
        then(*row);
}

void PorterDailyTasksSectionState::answerTemplate(const QVariant& draft)
{
    std::function<void(const QString&, const QString&)> then = std::exchange(m_afterTemplate, {});
    const std::optional<QVariantMap> answer = plannerMap(draft);
    if (!then || !answer)
        return;
    const QVariantMap map = *answer;
    // Title and details are handed on as typed, without trimming; a key missing from the draft
    // becomes an empty string.
    then(map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("details")).toString());
}

void PorterDailyTasksSectionState::answerPorterName(const QVariant& name)
{
    std::function<void(const QString&)> then = std::exchange(m_afterName, {});
    // Surrounding spaces are removed before the name is saved, so " Ana " is stored and announced
    // as "Ana".
    if (then && name.isValid() && !name.isNull())
        then(name.toString().trimmed());
}

void PorterDailyTasksSectionState::answerArchive(bool archive)
{
    // Emptied on a refusal too, so a later stray answer can't archive the task of an earlier
    // question.
    std::function<void()> then = std::exchange(m_afterArchive, {});
    if (then && archive)
        then();
}
