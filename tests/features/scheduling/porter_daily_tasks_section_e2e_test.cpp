/*
 * Tests the planner's state object without a window, by making the calls a screen would make and
 * comparing its lists with the rows on the server. Many changes take two calls: the first makes
 * the section ask for a time, a task, a name or a confirmation, which SectionAsks records, and an
 * answer call then writes or cancels. Writes and the reloads after them run asynchronously, so
 * tests wait for both to end before reading the result. Failing and slow servers are imitated by
 * fault rules matched on method, path and query.
 */
#include "features/scheduling/porter_section_fixture.h"

#include "support/fake_file_picker.h"
#include "support/pdf_text.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Holds one section at a time. The lookups below read its current lists on every call, so openAs()
// must run first, and a map taken before a change keeps the old values.
struct PorterSectionE2eTest : PorterSectionFixture {
    std::unique_ptr<PorterDailyTasksSectionState> section;

    // The account and the editing switch are given separately because the section takes canEdit
    // from outside. load() is run to its end, so the lists are filled when this returns.
    PorterDailyTasksSectionState& openAs(const WorkspaceUser& user, bool canEdit)
    {
        signIn(user);
        section = std::make_unique<PorterDailyTasksSectionState>();
        section->setCanEdit(canEdit);
        runTask(section->load());
        return *section;
    }
    PorterDailyTasksSectionState& openAsManager() { return openAs(workspace.manager, true); }
    // The change under way, and the reload inside it, have ended.
    bool settled() const
    {
        return waitUntil([&] { return !section->busy() && !section->loading(); });
    }
    // Weekdays run from 1 to 7 and the list from 0, so weekday 5 is at index 4.
    QVariantMap day(int weekday) const { return section->days().at(weekday - 1).toMap(); }
    QVariantList cards(int weekday) const { return day(weekday).value("cards").toList(); }
    // The day must hold a card at that index, since at() does not allow one out of range. Tests
    // therefore check the number of cards first or place one themselves.
    QVariantMap card(int weekday, int index = 0) const { return cards(weekday).at(index).toMap(); }
    // What a drag carries. Handing it to dropOnDay() or dropOnChip() stands for letting go of that
    // card.
    QVariantMap payload(int weekday, int index = 0) const
    {
        return card(weekday, index).value("payload").toMap();
    }
    // A title not in the list gives an empty map, whose values read as false or empty. A check
    // that a task is not active therefore also needs one that it is listed.
    QVariantMap libraryCard(const QString& title) const
    {
        for (const QVariant& c : section->library())
            if (c.toMap().value("title").toString() == title)
                return c.toMap();
        return {};
    }
    // Keeps the order of the library, which some tests compare as well as the titles.
    QStringList libraryTitles() const
    {
        QStringList out;
        for (const QVariant& c : section->library())
            out.append(c.toMap().value("title").toString());
        return out;
    }
};

} // namespace

TEST_F(PorterSectionE2eTest, APlacementDroppedBackOnItsOwnDayDoesNothing)
{
    const QString mop = libraryTask("Mop lobby");
    const QString id = placement(mop, 1, 1, "07:00:00");
    auto& planner = openAsManager();
    // Created after the opening load, so that only what the calls below cause is recorded.
    SectionAsks asks(planner);
    // A needless write of the same day and time would leave those fields equal, so the time of the
    // last update is compared instead.
    const QString before = stored(Tables::PlacementsTable, id).value("updated_at").toString();
    const int loads = planner.loadsApplied();

    planner.dropOnDay(payload(1), 1);
    planner.dropOnChip(payload(1), 1);

    // No wait is needed first: a change would have turned busy during the calls above.
    EXPECT_EQ(asks.busyChanges, 0);
    EXPECT_TRUE(asks.notices.isEmpty());
    EXPECT_EQ(planner.loadsApplied(), loads);
    EXPECT_EQ(stored(Tables::PlacementsTable, id).value("updated_at").toString(), before);
}

TEST_F(PorterSectionE2eTest, APlacementMovesToAnotherDayOrPorterKeepingItsTime)
{
    const QString mop = libraryTask("Mop lobby");
    const QString id = placement(mop, 2, 3, "07:30:00");
    auto& planner = openAsManager();
    // The section opens on porter 1, and porter 2's cards exist only once the reload started here
    // has ended.
    planner.selectPorter(2);
    ASSERT_TRUE(settled());
    ASSERT_EQ(cards(3).size(), 1);
    SectionAsks asks(planner);

    // On a day column: the selected porter, that day, its own time; no dialog.
    planner.dropOnDay(payload(3), 4);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(asks.times.isEmpty());
    EXPECT_EQ(stored(Tables::PlacementsTable, id).value("weekday").toInt(), 4);
    EXPECT_EQ(card(4).value("time").toString(), "7:30 AM");

    // On the chip of porter 5: its own weekday and time, and the planner follows it.
    planner.dropOnChip(payload(4), 5);
    ASSERT_TRUE(settled());
    const QJsonObject moved = stored(Tables::PlacementsTable, id);
    EXPECT_EQ(moved.value("porter_number").toInt(), 5);
    EXPECT_EQ(moved.value("weekday").toInt(), 4);
    EXPECT_EQ(moved.value("task_time").toString(), "07:30:00");
    EXPECT_EQ(planner.selectedPorter(), 5);
    EXPECT_EQ(cards(4).size(), 1);
    EXPECT_EQ(planner.boardTitle(), "PORTER 5 · FULL WEEK");
    EXPECT_TRUE(asks.notices.isEmpty());
}

TEST_F(PorterSectionE2eTest, ALibraryTaskDroppedOnADayAsksItsTimeAndACancelPlacesNothing)
{
    const QString mop = libraryTask("Mop lobby", "Use the yellow bucket");
    auto& planner = openAsManager();
    SectionAsks asks(planner);
    // The payload of a library card carries no time, unlike that of a placed card, so dropping it
    // on a day has to ask for one.
    const QVariantMap task = libraryCard("Mop lobby").value("payload").toMap();

    planner.dropOnDay(task, 5);
    ASSERT_EQ(asks.times, QList<int>{360});
    // An invalid QVariant stands for a cancelled dialog. The section must not stay busy, and the
    // same payload can be dropped again.
    planner.answerTime(QVariant());
    EXPECT_FALSE(planner.busy());
    EXPECT_TRUE(placementsOf(1).isEmpty());

    planner.dropOnDay(task, 5);
    // Minutes from midnight: 480 / 60 = 8, stored as 08:00:00 and shown as 8:00 AM.
    planner.answerTime(480);
    ASSERT_TRUE(settled());
    const QJsonArray rows = placementsOf(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("weekday").toInt(), 5);
    EXPECT_EQ(rows.at(0).toObject().value("task_time").toString(), "08:00:00");
    EXPECT_EQ(rows.at(0).toObject().value("task_template_id").toString(), mop);
    EXPECT_EQ(card(5).value("title").toString(), "Mop lobby");
    EXPECT_EQ(card(5).value("tooltip").toString(), "8:00 AM · Mop lobby\nUse the yellow bucket");
    // The single task fills one day, which leaves 7 - 1 = 6 days off.
    EXPECT_EQ(planner.summaryText(), "1 tasks · 1 work days · 6 days off");
}

TEST_F(PorterSectionE2eTest, AddTaskOffersTheActiveLibraryOrAsksForOne)
{
    // The only task is inactive. The library counts as empty for placing, so a notice comes
    // instead of a chooser.
    libraryTask("Boiler check", "", false);
    auto& planner = openAsManager();
    SectionAsks asks(planner);
    planner.chooseTaskForDay(2);
    EXPECT_EQ(asks.notices, QStringList{"Add a task to the library before placing it."});
    EXPECT_TRUE(asks.choosers.isEmpty());

    libraryTask("windows");
    const QString stairs = libraryTask("Stairs");
    // The two tasks went straight to the server, so the section knows them only after another
    // load.
    runTask(planner.load());
    planner.chooseTaskForDay(2);
    ASSERT_EQ(asks.choosers.size(), 1);
    QStringList offered;
    for (const QVariant& row : asks.choosers.first())
        offered.append(row.toMap().value("title").toString());
    // Sorted by title rather than by when they were added, since windows went in first. Boiler
    // check is left out as inactive.
    EXPECT_EQ(offered, (QStringList{"Stairs", "windows"}));

    // A cancelled chooser or time dialog is silent and places nothing.
    planner.answerTask(QVariant());
    EXPECT_TRUE(asks.times.isEmpty());
    planner.chooseTaskForDay(2);
    // The first row offered is Stairs, by the order checked above.
    planner.answerTask(asks.choosers.last().first());
    ASSERT_EQ(asks.times, QList<int>{360});
    planner.answerTime(QVariant());
    EXPECT_TRUE(placementsOf(1).isEmpty());

    planner.chooseTaskForDay(2);
    planner.answerTask(asks.choosers.last().first());
    // 390 is 6 × 60 + 30, stored as 06:30:00.
    planner.answerTime(390);
    ASSERT_TRUE(settled());
    const QJsonArray rows = placementsOf(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("task_template_id").toString(), stairs);
    EXPECT_EQ(rows.at(0).toObject().value("task_time").toString(), "06:30:00");
    // Still only the notice from the empty library: neither the cancelled tries nor the placement
    // that worked adds one.
    EXPECT_EQ(asks.notices.size(), 1);
}

TEST_F(PorterSectionE2eTest, ArchivingAsksRestoringDoesNotAndPlacementsStay)
{
    const QString mop = libraryTask("Mop lobby");
    libraryTask("Stairs");
    placement(mop, 1, 2, "06:00:00");
    auto& planner = openAsManager();
    SectionAsks asks(planner);

    // The same call archives and restores, depending on the row it is given. An active row asks
    // first, and nothing is written until the answer.
    planner.toggleTemplate(libraryCard("Mop lobby").value("row").toMap());
    ASSERT_EQ(
        asks.questions,
        QStringList{"\"Mop lobby\" will no longer appear in the active task library. Existing recurring "
                    "placements will stay on the schedule."});
    planner.answerArchive(false);
    EXPECT_TRUE(stored(Tables::TemplatesTable, mop).value("is_active").toBool());

    planner.toggleTemplate(libraryCard("Mop lobby").value("row").toMap());
    planner.answerArchive(true);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(stored(Tables::TemplatesTable, mop).value("is_active").toBool());
    EXPECT_EQ(asks.notices.last(), "Task archived.");
    // The archived task leaves the list and the count, while its placement stays on the board with
    // its title.
    EXPECT_EQ(libraryTitles(), QStringList{"Stairs"});
    EXPECT_EQ(planner.libraryCount(), 1);
    EXPECT_EQ(card(2).value("title").toString(), "Mop lobby");

    planner.setShowArchived(true);
    // Archived tasks follow the active ones; by title alone Mop lobby would come before Stairs. No
    // wait is needed, as the switch works on rows already loaded, and the count still covers
    // active tasks only.
    EXPECT_EQ(libraryTitles(), (QStringList{"Stairs", "Mop lobby"}));
    EXPECT_FALSE(libraryCard("Mop lobby").value("active").toBool());
    EXPECT_EQ(planner.libraryCount(), 1);

    // The archived task still prints with the porter's week.
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.pdf");
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(path));
    runTask(planner.writePdf());
    EXPECT_TRUE(pdf_text::text(path).contains("Mop lobby"));

    planner.toggleTemplate(libraryCard("Mop lobby").value("row").toMap());
    ASSERT_TRUE(settled());
    // Both questions come from the two archive attempts above; restoring added none.
    EXPECT_EQ(asks.questions.size(), 2);
    EXPECT_TRUE(stored(Tables::TemplatesTable, mop).value("is_active").toBool());
    EXPECT_EQ(asks.notices.last(), "Task restored.");
}

TEST_F(PorterSectionE2eTest, LibraryTasksAreAddedAndEdited)
{
    const QString mop = libraryTask("Mop lobby");
    auto& planner = openAsManager();
    SectionAsks asks(planner);

    // An empty value opens the dialog for a new task, while a row, as further down, edits that
    // task. The answer writes to whichever of the two was asked for last.
    planner.saveTemplate(QVariant());
    ASSERT_EQ(asks.templates.size(), 1);
    EXPECT_TRUE(asks.templates.first().isNull());
    planner.answerTemplate(QVariantMap{{"title", "Sweep garage"}, {"details", "Level P1"}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices.last(), "Task added to the library.");
    // The new task goes first here, ahead of the older one, whereas the chooser for a day sorts by
    // title.
    EXPECT_EQ(libraryTitles(), (QStringList{"Sweep garage", "Mop lobby"}));

    planner.saveTemplate(libraryCard("Mop lobby").value("row"));
    planner.answerTemplate(QVariantMap{{"title", "Mop the lobby"}, {"details", ""}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices.last(), "Task library item updated.");
    EXPECT_EQ(stored(Tables::TemplatesTable, mop).value("title").toString(), "Mop the lobby");

    // A dialog closed without saving changes nothing.
    planner.saveTemplate(QVariant());
    planner.answerTemplate(QVariant());
    // Still the two notices from the add and the edit, so closing the dialog is silent.
    EXPECT_EQ(asks.notices.size(), 2);
    EXPECT_FALSE(planner.busy());
}

TEST_F(PorterSectionE2eTest, ChangingTimeAndRemovingAPlacement)
{
    const QString mop = libraryTask("Mop lobby");
    const QString id = placement(mop, 1, 1, "07:00:00");
    auto& planner = openAsManager();
    SectionAsks asks(planner);
    // One map serves both calls below because the first answer changes nothing, so its time is
    // still the stored one.
    const QVariantMap row = card(1).value("row").toMap();

    planner.changePlacementTime(row);
    ASSERT_EQ(asks.times, QList<int>{420});
    // 420 / 60 = 7, the time the task already has. Choosing it again must not start a write.
    planner.answerTime(420);
    EXPECT_EQ(asks.busyChanges, 0);

    planner.changePlacementTime(row);
    planner.answerTime(600);
    ASSERT_TRUE(settled());
    const QJsonObject moved = stored(Tables::PlacementsTable, id);
    EXPECT_EQ(moved.value("task_time").toString(), "10:00:00");
    EXPECT_EQ(moved.value("weekday").toInt(), 1);
    EXPECT_EQ(moved.value("porter_number").toInt(), 1);
    EXPECT_TRUE(asks.notices.isEmpty());

    // Read again from the board, since the map taken earlier still holds the old time.
    planner.removePlacement(card(1).value("row").toMap());
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices, QStringList{"Task removed from this plan."});
    EXPECT_TRUE(placementsOf(1).isEmpty());
    EXPECT_TRUE(cards(1).isEmpty());
}

TEST_F(PorterSectionE2eTest, AFailedChangeKeepsTheListsAndTellsIt)
{
    const QString mop = libraryTask("Mop lobby");
    const QString id = placement(mop, 1, 1, "07:00:00");
    auto& planner = openAsManager();
    SectionAsks asks(planner);
    const int loads = planner.loadsApplied();
    // Only updates of placements fail, and reads go on working. Lists that stay the same are thus
    // due to the failed write and not to a failed load.
    faults.failRequests("PATCH", "/rest/v1/" + Tables::PlacementsTable, org, 503,
                        R"({"message":"Service unavailable"})");

    planner.dropOnDay(payload(1), 3);
    ASSERT_TRUE(settled());
    // The notice puts the attempted action before the error, while the error card shows the error
    // alone.
    EXPECT_EQ(asks.notices, QStringList{"Unable to place task: " + planner.error()});
    EXPECT_TRUE(planner.error().contains("Service unavailable")) << planner.error().toStdString();
    EXPECT_EQ(planner.errorCard(), planner.error());
    // No load was applied after the failure, so the card on day 1 is the one read before it, and
    // the server row agrees.
    EXPECT_EQ(planner.loadsApplied(), loads);
    EXPECT_EQ(cards(1).size(), 1);
    EXPECT_EQ(stored(Tables::PlacementsTable, id).value("weekday").toInt(), 1);

    // Removing fails into the error card alone; the next change clears it.
    faults.failRequests("DELETE", "/rest/v1/" + Tables::PlacementsTable, org);
    planner.removePlacement(card(1).value("row").toMap());
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices.size(), 1);
    EXPECT_FALSE(planner.error().isEmpty());
    faults.liftAll();
    // The card is still on day 1 after both failures, so its payload can be dropped again now that
    // the faults are lifted.
    planner.dropOnDay(payload(1), 3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(planner.error(), QString());
    EXPECT_EQ(cards(3).size(), 1);
}

TEST_F(PorterSectionE2eTest, PorterNamesAreSavedAndAMissingNamesTableIsWorded)
{
    auto& planner = openAsManager();
    SectionAsks asks(planner);
    planner.editPorterName(3);
    ASSERT_EQ(asks.names.size(), 1);
    // With no names saved, the dialog starts from the default name, which carries the porter's
    // number.
    EXPECT_EQ(asks.names.first(), (QPair<int, QString>{3, "Porter 3"}));
    planner.answerPorterName("Day Crew");
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices.last(), "Porter 3 is now Day Crew.");
    // Chips are listed from porter 1, so porter 3 is at index 2.
    EXPECT_EQ(planner.porterChips().at(2).toMap().value("label").toString(), "PORTER 3 · Day Crew");
    EXPECT_EQ(planner.porterChips().at(2).toMap().value("editTooltip").toString(), "Edit Day Crew name");
    planner.selectPorter(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(planner.pdfButtonText(), "SAVE PORTER 3 · Day Crew WEEK PDF");

    // The fault hides the whole table, so the name saved above can no longer be read.
    faults.missingTable(Tables::NamesTable, org);
    runTask(planner.load());
    // The failed read never shows: the default names stand in.
    EXPECT_EQ(planner.error(), QString());
    EXPECT_EQ(planner.porterNames(), PorterDailyTaskService::defaultNames());
    // A read can fall back on the default names but a save cannot, so it has to fail aloud. The
    // notice and the card word the same cause differently.
    planner.editPorterName(2);
    planner.answerPorterName("Night Crew");
    ASSERT_TRUE(settled());
    EXPECT_EQ(asks.notices.last(),
              "Unable to save porter name: Apply migration 0036_maintenance_porter_names.sql "
              "in Supabase to save porter names for your organization.");
    EXPECT_EQ(planner.errorCard(),
              "Apply migration 0036_maintenance_porter_names.sql in Supabase to save real porter names.");
}

TEST_F(PorterSectionE2eTest, AMissingTemplatesTableShowsTheNotInstalledCardAndAnEmptyWeek)
{
    const QString mop = libraryTask("Mop lobby");
    // A placement is stored, so the empty days below come from the failed read of the templates
    // and not from an empty plan.
    placement(mop, 1, 1, "07:00:00");
    faults.missingTable(Tables::TemplatesTable, org);
    auto& planner = openAsManager();
    EXPECT_TRUE(planner.errorCard().startsWith("The porter task tables are not installed yet."))
        << planner.errorCard().toStdString();
    EXPECT_TRUE(planner.error().contains(
        "Could not find the table 'public.maintenance_task_templates' in the schema cache"));
    EXPECT_FALSE(planner.loading());
    // All seven days are still listed, each with a count of 0, so the board can be drawn beside
    // the error card.
    ASSERT_EQ(planner.days().size(), 7);
    for (int weekday = 1; weekday <= 7; ++weekday)
        EXPECT_EQ(day(weekday).value("count").toInt(), 0) << weekday;
}

// The first porter's reply comes late: the porter switched to meanwhile is the one shown, and a
// drag then moves that porter's task.
TEST_F(PorterSectionE2eTest, AnOutdatedLoadIsDropped)
{
    const QString mop = libraryTask("Mop lobby");
    placement(mop, 1, 1, "07:00:00");
    const QString second = placement(mop, 2, 2, "09:00:00");
    // Opened by hand, because openAs() would run the first load to its end and this test needs it
    // still under way.
    signIn(workspace.manager);
    PorterDailyTasksSectionState planner;
    planner.setCanEdit(true);
    // Matches only the read of porter 1's placements, and only once, holding it for 1.5 seconds.
    // Porter 2's read is not held up and can finish first.
    const FaultRule late{.method = "GET",
                         .pathPrefix = "/rest/v1/" + Tables::PlacementsTable,
                         .match = org + "&porter_number=eq.1",
                         .status = 200,
                         .body = {},
                         .count = 1,
                         .hang = false,
                         .delayMs = 1500};
    ws.addFault(late);
    // A QCoro task starts running when it is called, so the slow read is under way before the
    // porter changes on the next line.
    QCoro::Task<void> first = planner.load();
    planner.selectPorter(2);
    // Waits for the late load to end, so its reply has come in before anything is checked; without
    // this the test could pass too early.
    runTask(std::move(first));
    ASSERT_TRUE(waitUntil([&] { return !planner.loading(); }));
    EXPECT_EQ(planner.selectedPorter(), 2);
    ASSERT_EQ(planner.placements().size(), 1);
    EXPECT_EQ(planner.placements().first().value("id").toString(), second);
    // Two loads ran and only porter 2's was applied.
    EXPECT_EQ(planner.loadsApplied(), 1);

    // Index 1 is weekday 2, where porter 2's only task lies.
    const QVariantMap drag =
        planner.days().at(1).toMap().value("cards").toList().first().toMap().value("payload").toMap();
    planner.dropOnDay(drag, 6);
    ASSERT_TRUE(waitUntil([&] { return !planner.busy() && !planner.loading(); }));
    EXPECT_EQ(stored(Tables::PlacementsTable, second).value("weekday").toInt(), 6);
    EXPECT_EQ(placementsOf(1).at(0).toObject().value("weekday").toInt(), 1);
}

// The board shows what was read for the porter it names, or nothing and the error: a failed
// read of the porter switched to never leaves the previous porter's week under the new name, and
// while that read runs or after it failed nothing is printed or placed for that porter; a failed
// refresh of the same porter keeps that porter's rows.
TEST_F(PorterSectionE2eTest, AFailedReadNeverShowsAnotherPortersWeek)
{
    const QString stairs = libraryTask("Mop stairs");
    const QString lobby = libraryTask("Sweep lobby");
    placement(stairs, 1, 2, "07:00:00");
    placement(lobby, 4, 3, "09:00:00");
    auto& planner = openAsManager();
    ASSERT_EQ(cards(2).size(), 1);
    const QString placements = "/rest/v1/" + Tables::PlacementsTable;
    QTemporaryDir dir;
    const QString path = dir.filePath("week.pdf");
    auto picker = std::make_unique<FakeFilePicker>(path);
    // The environment takes over the picker, so this reference is how the test later reads whether
    // a save was asked for.
    FakeFilePicker& saves = *picker;
    env.env().setFilePicker(std::move(picker));
    SectionAsks asks(planner);
    // Every time asked is answered at once: a placement that asks goes on to its write.
    QObject::connect(&planner, &PorterDailyTasksSectionState::timeRequested, &planner,
                     [&planner](int minute) { planner.answerTime(minute); });

    // The query text ties the fault to one porter's read, so the reads of the other porters still
    // work.
    const QString refresh = faults.failRequests("GET", placements, org + "&porter_number=eq.1");
    runTask(planner.load());
    EXPECT_TRUE(planner.error().contains("Service unavailable")) << planner.error().toStdString();
    EXPECT_EQ(cards(2).size(), 1) << "a failed refresh keeps the rows read for this porter";
    faults.lift(refresh);

    // While porter 5's read runs: no PDF, no placement.
    const QString held = faults.delayRequests("GET", placements, org + "&porter_number=eq.5", 1500);
    planner.selectPorter(5);
    ASSERT_TRUE(planner.loading());
    runTask(planner.writePdf());
    EXPECT_FALSE(planner.dayAccepts());
    ASSERT_TRUE(settled());
    // Shows that the rule caught a read. Had it matched nothing, the checks above would not have
    // run during a slow one.
    EXPECT_GT(faults.taken(held), 0);
    faults.lift(held);

    // After porter 4's read failed: nothing of porter 5 or 1, no PDF, no placement.
    const QString down = faults.failRequests("GET", placements, org + "&porter_number=eq.4");
    planner.selectPorter(4);
    ASSERT_TRUE(settled());
    ASSERT_GT(faults.taken(down), 0);
    EXPECT_EQ(planner.selectedPorter(), 4);
    EXPECT_EQ(planner.boardTitle(), "PORTER 4 · FULL WEEK");
    EXPECT_EQ(planner.summaryText(), QString()) << "no days off counted from a week not read";
    EXPECT_TRUE(planner.error().contains("Service unavailable")) << planner.error().toStdString();
    EXPECT_TRUE(planner.placements().isEmpty());
    for (int weekday = 1; weekday <= 7; ++weekday)
        EXPECT_TRUE(cards(weekday).isEmpty()) << weekday;
    runTask(planner.writePdf());
    EXPECT_FALSE(planner.dayAccepts());
    // The library is loaded even though porter 4's week is not, so there is a real task to drop.
    // It must be refused before a time is asked for, because the handler connected above would
    // answer at once and let the write go on.
    planner.dropOnDay(libraryCard("Mop stairs").value("payload").toMap(), 4);
    ASSERT_TRUE(settled());
    // Covers both PDF attempts, the one during porter 5's read and the one after porter 4's
    // failed: neither got as far as the file picker.
    EXPECT_TRUE(saves.saveRequests().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(asks.notices.isEmpty()) << asks.notices.join('|').toStdString();
    EXPECT_TRUE(asks.times.isEmpty());
    faults.lift(down);
    // Just the row inserted at the start; the refused drop added none.
    EXPECT_EQ(placementsOf(4).size(), 1);

    // Porter 4 read again: that porter's own week, printed.
    runTask(planner.load());
    EXPECT_EQ(planner.error(), QString());
    ASSERT_EQ(cards(3).size(), 1);
    runTask(planner.writePdf());
    const QString printed = pdf_text::text(path);
    EXPECT_TRUE(printed.contains("Porter 4")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Sweep lobby")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Mop stairs")) << "porter 1's task printed under porter 4";
}

TEST_F(PorterSectionE2eTest, ReadOnlyUsersSwitchPortersAndSaveThePdfButChangeNothing)
{
    const QString mop = libraryTask("Mop lobby");
    libraryTask("Boiler check", "", false);
    const QString id = placement(mop, 2, 1, "07:00:00");
    const auto member = ws.addMember(workspace, "maintenance_staff", "active", "Mia Maintenance");
    auto& planner = openAs(member, false);
    SectionAsks asks(planner);

    planner.selectPorter(2);
    ASSERT_TRUE(settled());
    ASSERT_EQ(cards(1).size(), 1);
    const QVariantMap task = libraryCard("Mop lobby").value("payload").toMap();
    // These two answers tell whether a drop would be taken. The calls after them go ahead
    // regardless, to show that each action refuses on its own and does not count on the screen to
    // hide it.
    EXPECT_FALSE(planner.dayAccepts());
    EXPECT_FALSE(planner.chipAccepts(payload(1)));
    planner.dropOnDay(payload(1), 3);
    planner.dropOnChip(payload(1), 4);
    planner.dropOnDay(task, 3);
    planner.chooseTaskForDay(3);
    planner.changePlacementTime(card(1).value("row").toMap());
    planner.removePlacement(card(1).value("row").toMap());
    planner.toggleTemplate(libraryCard("Mop lobby").value("row").toMap());
    planner.saveTemplate(QVariant());
    planner.editPorterName(1);
    planner.setShowArchived(true);
    // Not one request or notice came out, so every action stopped before its first step.
    EXPECT_TRUE(asks.times.isEmpty() && asks.choosers.isEmpty() && asks.templates.isEmpty() &&
                asks.names.isEmpty() && asks.questions.isEmpty() && asks.notices.isEmpty());
    EXPECT_EQ(asks.busyChanges, 0);
    // Asking for archived tasks has no effect without the right to edit: Boiler check stays out of
    // the list.
    EXPECT_EQ(libraryTitles(), QStringList{"Mop lobby"});
    EXPECT_EQ(stored(Tables::PlacementsTable, id).value("weekday").toInt(), 1);
    EXPECT_EQ(day(2).value("count").toInt(), 0);

    // Porter 2 named Day Crew on 3 July 2026.
    ws.serviceInsert(Tables::NamesTable,
                     QJsonObject{{"organization_id", org},
                                 {"porter_names", QJsonArray{"Porter 1", "Day Crew", "", "", "", ""}}});
    runTask(planner.load());
    // The clock is set because the suggested file name ends in the day's date.
    env.clock().set(QDateTime(QDate(2026, 7, 3), QTime(16, 0), Qt::UTC));
    // An empty answer stands for a user who cancels the save dialog; the request is still
    // recorded, so its name and title can be checked.
    auto picker = std::make_unique<FakeFilePicker>(std::nullopt);
    FakeFilePicker& files = *picker;
    env.env().setFilePicker(std::move(picker));
    runTask(planner.writePdf());
    ASSERT_EQ(files.saveRequests().size(), 1);
    EXPECT_EQ(files.saveRequests().first().suggestedName, "Porter_2_Day_Crew_Weekly_Tasks_2026-07-03.pdf");
    EXPECT_EQ(files.saveRequests().first().title, "Save Day Crew Weekly Plan as PDF");
    EXPECT_TRUE(asks.notices.isEmpty()); // cancelled: silent

    QTemporaryDir dir;
    // The same picker now answers with a path, so the second attempt writes the file and gives the
    // notice the cancelled one did not.
    files.answerSave(dir.filePath("week.pdf"));
    runTask(planner.writePdf());
    EXPECT_EQ(asks.notices, QStringList{"Day Crew weekly task plan saved as PDF."});
    EXPECT_TRUE(pdf_text::text(dir.filePath("week.pdf")).contains("Mop lobby"));
    EXPECT_EQ(planner.libraryEmptyText(), "No tasks have been added to the library.");
}

TEST_F(PorterSectionE2eTest, AnotherWorkstationsChangeReloadsOnce)
{
    signIn(workspace.manager);
    PorterDailyTasksSectionState planner;
    planner.setCanEdit(true);
    // start() is used in place of load() because the section must also listen for changes made
    // elsewhere.
    planner.start();
    ASSERT_TRUE(waitUntil([&] { return planner.loadsApplied() == 1; }));
    // The rows are inserted only once the channel has joined, as a change made earlier might not
    // be reported to this section.
    ASSERT_TRUE(channelJoined([&](const QString& name) {
        return name.startsWith("org-data-" + org + "-maintenance_task_templates");
    }));
    QJsonArray burst;
    for (const char* title : {"Mop", "Sweep", "Dust"})
        burst.append(QJsonObject{{"organization_id", org}, {"title", title}});
    // Three rows go in with one insert, and the section has to gather their changes into a single
    // reload.
    ws.serviceInsert(Tables::TemplatesTable, burst);
    ASSERT_TRUE(waitUntil([&] { return planner.loadsApplied() == 2; }));
    EXPECT_EQ(planner.templates().size(), 3);

    // One more change after the burst: its reload is the next, so the burst's were one.
    libraryTask("Windows");
    ASSERT_TRUE(waitUntil([&] { return planner.templates().size() == 4; }));
    // One opening load, one for the burst and one for Windows make 3. A burst that reloaded for
    // each row would have pushed the count higher by now.
    EXPECT_EQ(planner.loadsApplied(), 3);
}

TEST(PorterSectionOffline, WithoutACloudTheSectionTellsTheStoresSentence)
{
    // No workspace is set up and nobody signs in, so load() has no cloud to read from. It must
    // still end with loading off, the reason on the error card and seven empty days rather than
    // none.
    TestEnv env;
    PorterDailyTasksSectionState planner;
    runTask(planner.load());
    EXPECT_EQ(planner.errorCard(),
              "Exception: Connect to the company cloud to manage recurring porter tasks.");
    EXPECT_FALSE(planner.loading());
    EXPECT_TRUE(planner.library().isEmpty());
    EXPECT_EQ(planner.libraryEmptyText(), "No tasks have been added to the library.");
    EXPECT_EQ(planner.days().size(), 7);
}
