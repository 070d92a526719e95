/*
 * Exercises the shift editor's state object without any QML, from opening it through saving to the
 * rows found on the server. A test usually seeds roster people, loads the page, opens the editor
 * on the loaded week's staff, changes values through its setters and runs the save. Seeding has to
 * come before the load, because the editor sees only the staff and entries the page holds. Stored
 * results are read straight from the tables, so they do not depend on the page reloading. After a
 * save the page shows the change only once afterEditor(true) has run.
 */
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "features/scheduling/schedule_editor_dialog_state.h"
#include "features/scheduling/schedule_page_fixture.h"

#include <memory>

namespace {

// The shift editor writing through the schedule store to the workspace server, opened as the
// page opens it: the staff rows of a loaded week and the page's store.
struct ScheduleEditorE2eTest : SchedulePageFixture {
    // Made once the clock is set: the page starts at the week of its making.
    std::unique_ptr<MaintenanceSchedulePageState> page;
    ScheduleEditorDialogState editor;
    // Counts the saved signal, which separates a save that went through from one that was refused
    // or failed.
    int saves = 0;

    // The base SetUp runs first because it sets the clock the page reads when it is made.
    void SetUp() override
    {
        SchedulePageFixture::SetUp();
        page = std::make_unique<MaintenanceSchedulePageState>();
        QObject::connect(&editor, &ScheduleEditorDialogState::saved, [this] { ++saves; });
    }
    // The reverse of SetUp: the page goes before the fixture it was built on is taken down.
    void TearDown() override
    {
        page.reset();
        SchedulePageFixture::TearDown();
    }

    // Loads explicitly and waits for the end, so week() is filled when this returns. Rows added to
    // the server later are not in it until another load.
    void loadPage()
    {
        signIn(workspace.manager);
        runTask(page->load());
        ASSERT_EQ(page->error(), QString());
    }
    // Passing no row makes this a new entry. Without a loaded page the staff list is empty, which
    // some tests use on purpose; without a staffKey the editor picks the first person, if there is
    // one.
    void openNew(const QDate& date, std::optional<QString> staffKey = std::nullopt)
    {
        editor.open(page->week().staff(), std::nullopt, date, std::move(staffKey));
    }
    // Finds the row in the loaded week, so an entry inserted after the load fails here. The week
    // start is passed as the date, but the row's own date wins: an entry of 2025-03-11 opens as
    // 3/11/2025.
    void openExisting(const QString& id)
    {
        for (const QVariantMap& row : page->week().entries()) {
            if (row.value("id").toString() == id) {
                editor.open(page->week().staff(), row, page->weekStart().date(), std::nullopt);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << id.toStdString();
    }
    // Reads the stored row from the server, not the page's copy, which may be older than the last
    // save.
    QJsonObject row(const QString& id) const
    {
        return ws.serviceSelect(MaintenanceScheduleService::SchedulesTable, "select=*&id=eq." + id)
            .at(0)
            .toObject();
    }
    // Limited to this test's organization, so rows of other organizations cannot disturb the
    // counts.
    QJsonArray allRows() const
    {
        return ws.serviceSelect(MaintenanceScheduleService::SchedulesTable,
                                "select=*&order=created_at.asc&organization_id=eq." + org);
    }
};

} // namespace

TEST_F(ScheduleEditorE2eTest, WithNobodyChosenNothingIsSent)
{
    loadPage();
    // Nobody is seeded, so the staff list is empty and there is no first person to fall back on.
    openNew(QDate(2025, 3, 10));
    EXPECT_EQ(editor.staffKey(), QString());
    EXPECT_TRUE(editor.staffItems().isEmpty());
    // The refusal happens before anything is sent: an error is set, busy() is off, no saved signal
    // comes and the table stays empty.
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), "Select a maintenance staff member.");
    EXPECT_FALSE(editor.busy());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(allRows().isEmpty());
}

TEST_F(ScheduleEditorE2eTest, ANewOvernightShiftIsWrittenWithItsTimesAsChosen)
{
    const QString ana = roster("Ana", "Concierge");
    loadPage();
    openNew(QDate(2025, 3, 12));
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(editor.title(), "Add Weekly Schedule Entry");
    // Nobody asked for: the first person; the work group does not follow them.
    EXPECT_EQ(editor.staffKey(), "roster:" + ana);
    EXPECT_EQ(editor.position(), "Porter");
    EXPECT_EQ(editor.type(), "Regular Shift");
    EXPECT_EQ(editor.status(), "Scheduled");
    EXPECT_EQ(editor.dateText(), "3/12/2025");
    EXPECT_EQ(editor.startText(), stringsOf().timeOfDay(QTime(8, 0)));
    EXPECT_EQ(editor.staffItems().first().toMap().value("label").toString(), "Ana • Concierge");
    // An end earlier than the start is accepted as a shift past midnight. 22:00 to 06:00 is stored
    // as one row under the day it starts, 2025-03-12, with neither time shifted.
    editor.pickStart(22, 0);
    editor.pickEnd(6, 0);
    // The spaces around the notes are there to be trimmed: the row holds "Lobby desk".
    editor.setNotes("  Lobby desk ");
    runTask(editor.runSave());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(editor.error(), QString());
    const QJsonArray rows = allRows();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject r = rows.first().toObject();
    EXPECT_EQ(r.value("start_time").toString(), "22:00:00");
    EXPECT_EQ(r.value("end_time").toString(), "06:00:00");
    EXPECT_EQ(r.value("schedule_date").toString(), "2025-03-12");
    EXPECT_EQ(r.value("roster_staff_id").toString(), ana);
    // A person is stored in one of two columns. A "roster:" key fills roster_staff_id and leaves
    // staff_user_id null.
    EXPECT_TRUE(r.value("staff_user_id").isNull());
    EXPECT_EQ(r.value("position").toString(), "Porter");
    EXPECT_EQ(r.value("notes").toString(), "Lobby desk");
}

// With Spanish chosen the drop-downs name the positions, types and statuses in Spanish, as does
// the staff list's position, while the entry keeps and writes the English values.
TEST_F(ScheduleEditorE2eTest, WithSpanishChosenTheChoicesReadSpanishAndStayEnglishInTheStore)
{
    const QString ana = roster("Ana", "Maintenance Supervisor");
    loadPage();
    runTask(AppContext::current().locale().setLanguage("es"));
    openNew(QDate(2025, 3, 12), "roster:" + ana);
    // Maps each item's stored value to its label. Equal values would fall together in the map, so
    // the size checks below also show that no choice is missing or listed twice.
    const auto labels = [](const QVariantList& items) {
        QMap<QString, QString> out;
        for (const QVariant& item : items)
            out.insert(item.toMap().value("value").toString(), item.toMap().value("label").toString());
        return out;
    };
    const QMap<QString, QString> positions = labels(editor.positionItems());
    const QMap<QString, QString> types = labels(editor.typeItems());
    const QMap<QString, QString> statuses = labels(editor.statusItems());
    EXPECT_EQ(positions.keys().size(), ScheduleEditorDialogState::positions().size());
    EXPECT_EQ(types.keys().size(), ScheduleEditorDialogState::types().size());
    EXPECT_EQ(statuses.keys().size(), ScheduleEditorDialogState::statuses().size());
    const struct {
        // Refers to one of the three maps above, which outlive this table.
        const QMap<QString, QString>& list;
        const char* stored;
        const char* shown;
    } cases[] = {
        {positions, "Porter", "Portero"},      {positions, "Maintenance Staff", "Personal de Mantenimiento"},
        {positions, "Other", "Otro"},          {types, "Regular Shift", "Turno Regular"},
        {types, "Day Off", "Día Libre"},       {types, "Vacation", "Vacaciones"},
        {statuses, "Scheduled", "Programado"}, {statuses, "Completed", "Completado"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.list.value(c.stored), QString::fromUtf8(c.shown)) << c.stored;
    // Every choice reads Spanish: none shows its English.
    for (const QMap<QString, QString>* list : {&positions, &types, &statuses}) {
        // This holds for choices added later too: one whose Spanish label is spelled like its
        // English value would fail here.
        for (auto it = list->begin(); it != list->end(); ++it)
            EXPECT_NE(it.key(), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(editor.staffItems().first().toMap().value("label").toString(),
              "Ana • Supervisor de Mantenimiento");

    // The setters take the stored English values, not the labels, whatever language is chosen.
    editor.setPosition("Concierge");
    editor.setType("Vacation");
    editor.setStatus("Confirmed");
    runTask(editor.runSave());
    // English is put back before the checks, because a failed ASSERT below would end the test and
    // skip anything after it.
    runTask(AppContext::current().locale().setLanguage("en"));
    EXPECT_EQ(editor.error(), QString());
    const QJsonArray rows = allRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value("position").toString(), "Concierge");
    EXPECT_EQ(rows.first().toObject().value("schedule_type").toString(), "Vacation");
    EXPECT_EQ(rows.first().toObject().value("status").toString(), "Confirmed");
}

TEST_F(ScheduleEditorE2eTest, EqualTimesAreRefusedUnlessTheEntryIsADayOff)
{
    const QString ana = roster("Ana", "Porter");
    loadPage();
    openNew(QDate(2025, 3, 10), "roster:" + ana);
    // The same minute for start and end, 8:00 and 8:00, is refused for a regular shift, and
    // nothing is written.
    editor.pickStart(8, 0);
    editor.pickEnd(8, 0);
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), "Start and end time cannot be identical.");
    EXPECT_TRUE(allRows().isEmpty());

    // A day off hides the times and keeps them; they come back as they were.
    editor.pickStart(9, 30);
    // Going to a day off and back must not reset the start to its default of 8:00, which is why
    // 9:30 was picked first.
    editor.setType("Day Off");
    EXPECT_FALSE(editor.showTimes());
    editor.setType("Regular Shift");
    EXPECT_TRUE(editor.showTimes());
    EXPECT_EQ(editor.startHour(), 9);
    EXPECT_EQ(editor.startMinute(), 30);
    // Sets up the refused pair again, 8:00 to 8:00. As a day off it is accepted, and both times
    // are stored as 08:00:00.
    editor.pickStart(8, 0);
    editor.setType("Day Off");
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), QString());
    const QJsonArray rows = allRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value("schedule_type").toString(), "Day Off");
    EXPECT_EQ(rows.first().toObject().value("start_time").toString(), "08:00:00");
    EXPECT_EQ(rows.first().toObject().value("end_time").toString(), "08:00:00");
}

TEST_F(ScheduleEditorE2eTest, EditingKeepsTheKindOfPersonAndValuesOutsideTheLists)
{
    seedWeek();
    const QString ben = roster("Ben Odd", "Porter");
    // Written straight to the table because the editor's lists do not offer these values: the type
    // "Night Watch", the status "Pending" and an empty position.
    const QString odd = firstIdOf(ws.serviceInsert(MaintenanceScheduleService::SchedulesTable,
                                                   QJsonObject{{"organization_id", org},
                                                               {"roster_staff_id", ben},
                                                               {"schedule_date", "2025-03-11"},
                                                               {"start_time", "07:05:00"},
                                                               {"end_time", "15:00:00"},
                                                               {"schedule_type", "Night Watch"},
                                                               {"status", "Pending"},
                                                               {"position", ""},
                                                               {"notes", "keep"}}));
    loadPage();

    // A roster person's entry: the roster id and no member id.
    openExisting(odd);
    EXPECT_TRUE(editor.editing());
    EXPECT_EQ(editor.title(), "Edit Schedule Entry");
    EXPECT_EQ(editor.staffKey(), "roster:" + ben);
    EXPECT_EQ(editor.dateText(), "3/11/2025");
    EXPECT_EQ(editor.startHour(), 7);
    EXPECT_EQ(editor.startMinute(), 5);
    EXPECT_EQ(editor.notes(), "keep");
    // The position stays as it was stored and is not replaced by "Porter", the default of a new
    // entry.
    EXPECT_FALSE(editor.positions().contains(editor.position()));
    // Only the end changes, from 15:00 to 16:00. Every other field must be written back as it was
    // read, including those outside the lists.
    editor.pickEnd(16, 0);
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), QString());
    QJsonObject r = row(odd);
    EXPECT_EQ(r.value("roster_staff_id").toString(), ben);
    EXPECT_TRUE(r.value("staff_user_id").isNull());
    EXPECT_EQ(r.value("position").toString(), "");
    EXPECT_EQ(r.value("schedule_type").toString(), "Night Watch");
    EXPECT_EQ(r.value("status").toString(), "Pending");
    EXPECT_EQ(r.value("start_time").toString(), "07:05:00");
    EXPECT_EQ(r.value("end_time").toString(), "16:00:00");

    // A member's entry: the member id and no roster id.
    QString member;
    // Takes a seeded entry whose staff_user_id is set; the week loaded above still serves, as this
    // entry has not been changed since.
    for (const QVariantMap& e : page->week().entries()) {
        if (!e.value("staff_user_id").isNull())
            member = e.value("id").toString();
    }
    ASSERT_FALSE(member.isEmpty());
    openExisting(member);
    EXPECT_EQ(editor.staffKey(), "user:" + maintenanceMember.id);
    // The same editor was used for the save above. Since it stays busy after a successful save and
    // ignores changes while busy, opening another entry has to clear that state for this change to
    // count.
    editor.setStatus("Completed");
    runTask(editor.runSave());
    r = row(member);
    EXPECT_EQ(r.value("staff_user_id").toString(), maintenanceMember.id);
    EXPECT_TRUE(r.value("roster_staff_id").isNull());
    EXPECT_EQ(r.value("status").toString(), "Completed");
}

TEST_F(ScheduleEditorE2eTest, TheDateStaysWithinTwentyTwentyAndTwentyOneHundred)
{
    // No page is loaded: the date rule needs neither staff nor a signed-in user.
    openNew(QDate(2025, 3, 10));
    // The rows run in order on one editor, and a date out of range leaves the previous one
    // standing. That is why 2100-01-02 keeps 2020-01-01, set by the row before it. Both ends of
    // the range are accepted.
    const struct {
        QDate picked;
        QDate kept;
    } cases[] = {
        {QDate(2019, 12, 31), QDate(2025, 3, 10)},
        {QDate(2020, 1, 1), QDate(2020, 1, 1)},
        {QDate(2100, 1, 2), QDate(2020, 1, 1)},
        {QDate(2100, 1, 1), QDate(2100, 1, 1)},
    };
    for (const auto& c : cases) {
        editor.pickDate(c.picked.year(), c.picked.month(), c.picked.day());
        EXPECT_EQ(editor.date(), c.kept) << c.picked.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(ScheduleEditorE2eTest, ASecondSaveWhileTheFirstRunsSendsNothing)
{
    const QString ana = roster("Ana", "Porter");
    loadPage();
    openNew(QDate(2025, 3, 10), "roster:" + ana);
    // Starts the save without waiting for it, unlike runTask(runSave()). busy() is already on when
    // the call returns, which is what stops the second call.
    editor.save();
    EXPECT_TRUE(editor.busy());
    editor.save();
    // Nothing but the notes changes while it runs.
    editor.setType("Overtime");
    editor.pickStart(9, 0);
    editor.setNotes("typed meanwhile");
    EXPECT_EQ(editor.type(), "Regular Shift");
    EXPECT_EQ(editor.startHour(), 8);
    // The saved signal marks the end of the write, so the rows are counted after it and not while
    // it runs.
    ASSERT_TRUE(waitUntil([&] { return saves > 0; }));
    EXPECT_EQ(saves, 1);
    const QJsonArray rows = allRows();
    ASSERT_EQ(rows.size(), 1);
    // The save uses the values held when it started, so notes typed meanwhile are not in the row;
    // empty notes are stored as null.
    EXPECT_TRUE(rows.first().toObject().value("notes").isNull());
    // It stays busy while the dialog closes.
    EXPECT_TRUE(editor.busy());
}

TEST_F(ScheduleEditorE2eTest, AStoreFailureIsToldAndTheValuesStay)
{
    const QString ana = roster("Ana", "Porter");
    loadPage();
    openNew(QDate(2025, 3, 14), "roster:" + ana);
    editor.pickStart(21, 15);
    editor.setNotes("after hours");
    // Signing out after the editor is open makes the store refuse the write, while the editor's
    // own checks still pass.
    runTask(client().auth().signOut());
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), "Exception: No active company or authenticated user.");
    // A failure turns busy() off so that the user can try again; after a success it stays on.
    EXPECT_FALSE(editor.busy());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(editor.staffKey(), "roster:" + ana);
    EXPECT_EQ(editor.startHour(), 21);
    EXPECT_EQ(editor.startMinute(), 15);
    EXPECT_EQ(editor.notes(), "after hours");
    EXPECT_EQ(editor.dateText(), "3/14/2025");

    // Signed in again, the same values save.
    signIn(workspace.manager);
    // Saved without opening the editor again, so the row comes from the values that outlived the
    // failure. The single row also shows that the failed attempt wrote nothing.
    runTask(editor.runSave());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(allRows().size(), 1);
}

TEST_F(ScheduleEditorE2eTest, ASavedShiftReloadsThePageAndSaysSo)
{
    const QString ana = roster("Ana", "Porter");
    loadPage();
    QStringList notices;
    QObject::connect(page.get(), &PageState::notice, [&](const QString& text) { notices.append(text); });
    openNew(QDate(2025, 3, 13), "roster:" + ana);
    runTask(editor.runSave());
    // Saving does not touch the page's week. The entry appears, and the notice is given, only
    // through afterEditor(true).
    EXPECT_EQ(page->week().entries().size(), 0);
    runTask(page->afterEditor(true));
    ASSERT_EQ(page->week().entries().size(), 1);
    EXPECT_EQ(notices, QStringList{"Shift saved to your company cloud."});
    const QVariantMap saved = page->week().entries().first();
    EXPECT_EQ(saved.value("schedule_date").toString(), "2025-03-13");

    // Edited from its card: the page shows the new times after the reload.
    openExisting(saved.value("id").toString());
    // Only the start is changed. The end was never picked, so the card's 16:00 is the default end
    // of a new shift.
    editor.pickStart(10, 0);
    runTask(editor.runSave());
    runTask(page->afterEditor(true));
    // Columns count from the start of the week, Monday 2025-03-10, as 0, so Thursday the 13th is
    // column 3.
    const QVariantList thursday = page->boardColumnModel()->get(3).value("cards").toList();
    ASSERT_EQ(thursday.size(), 1);
    EXPECT_EQ(thursday.first().toMap().value("time").toString(), "10:00 – 16:00");
    EXPECT_EQ(notices.size(), 2);
    // Closed without a save: no reload, nothing said.
    const int loads = page->loadsApplied();
    runTask(page->afterEditor(false));
    EXPECT_EQ(page->loadsApplied(), loads);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(ScheduleEditorE2eTest, TimeTextsReadAndWriteAsTheStoreKeepsThem)
{
    const QTime fallback(8, 0);
    // Text that is missing or lacks a two-digit hour gives the whole fallback. Otherwise hour and
    // minute are read separately: "xx:30:00" takes its hour from the fallback and keeps its own
    // minute, giving 8:30. An unreadable minute gives 14:00, where the fallback's minute is 0 too.
    const struct {
        QVariant text;
        QTime time;
    } cases[] = {
        {QVariant(), fallback},
        {QString("7:05"), fallback},
        {QString("07:05:00"), QTime(7, 5)},
        {QString("22:00"), QTime(22, 0)},
        {QString("xx:30:00"), QTime(8, 30)},
        {QString("14:yy:00"), QTime(14, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleEditorDialogState::parseTime(c.text, fallback), c.time)
            << c.text.toString().toStdString();
    // Seconds are always written as 00, the form the time columns are compared with in the tests
    // above.
    EXPECT_EQ(ScheduleEditorDialogState::timeText(QTime(7, 5)), "07:05:00");
    // The roster id wins when both are present. An empty one counts as absent, so the member id is
    // used next, and with neither the key is empty, meaning nobody is chosen.
    EXPECT_EQ(ScheduleEditorDialogState::scheduleKeyFromExisting(
                  {{"roster_staff_id", "r"}, {"staff_user_id", "u"}}),
              "roster:r");
    EXPECT_EQ(
        ScheduleEditorDialogState::scheduleKeyFromExisting({{"roster_staff_id", ""}, {"staff_user_id", "u"}}),
        "user:u");
    EXPECT_EQ(ScheduleEditorDialogState::scheduleKeyFromExisting({}), "");
}
