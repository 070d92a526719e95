/*
 * Runs the weekly porter plan's store operations as signed-in users and checks both the text of
 * each failure and the rows left in the tables. Tests seed rows directly through the workspace
 * helpers, call store(), and then read the tables back, so a refusal that still wrote something
 * would show up. Failures pass through porterFailure, which turns an exception into the sentence
 * the planner shows. The first tests need no database rows; the later ones share the fixture's
 * org, workspace and client session, and signing in as someone else changes whose rights the
 * following store() calls have.
 */
#include "core/scheduling/porter_daily_task_service.h"

#include "core/app_context.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/tenant_session.h"

#include "core/scheduling/porter_task_rows.h"
#include "core/scheduling/schedule_store_fixture.h"
#include "core/scheduling/supabase_porter_task_repository.h"
#include "platform/backend/backend_error.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Porters = PorterDailyTaskService;
using PorterTables = SupabasePorterTaskRepository;

// A failure's text, as the planner shows it; "" when the work succeeded.
template <typename Task> QString porterFailure(Task&& task)
{
    // Running the task rethrows its failure here, so a refused operation becomes comparable text
    // instead of ending the test. Exceptions not derived from std::exception pass through.
    try {
        runTask(std::forward<Task>(task));
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

// Plain refusals read as "Exception: " plus the message. Argument errors have another form,
// "Invalid argument (name): message: value", so those are spelled out where they are expected.
const QString HalfHourFailure = "Exception: " + Porters::HalfHour;
const QString PorterFailure = "Exception: " + Porters::PorterRange;

struct PorterStoreE2eTest : ScheduleStoreFixture<Porters> {
    // Seeds tasks and placements without the store under test, which lets a test choose exact
    // times and ordering values.
    PorterTaskRows porterRows() const { return PorterTaskRows{ws, org}; }
    // Inserts the list exactly as given, so a test can store shapes that savePorterNames refuses,
    // such as seven names.
    void storedNames(const QJsonArray& names)
    {
        ws.serviceInsert(PorterTables::NamesTable,
                         QJsonObject{{"organization_id", org}, {"porter_names", names}});
    }
};

} // namespace

TEST(PorterStoreRules, TimesAreTwoDigitHoursAndMinutes)
{
    // Minutes count from midnight: 390 is 6 * 60 + 30, giving 06:30, and the seconds are written
    // as 00.
    EXPECT_EQ(Porters::timeText(390), "06:30:00");
    EXPECT_EQ(Porters::timeText(1320), "22:00:00");
    EXPECT_EQ(Porters::timeText(360), "06:00:00");
}

TEST(PorterStoreRules, StoredNamesBecomeSixNames)
{
    const QStringList defaults = Porters::defaultNames();
    EXPECT_EQ(defaults,
              (QStringList{"Porter 1", "Porter 2", "Porter 3", "Porter 4", "Porter 5", "Porter 6"}));
    // A value that is no list, or a list without exactly six entries, is dropped as a whole and
    // all six defaults are used.
    EXPECT_EQ(Porters::normalisedNames(QVariant()), defaults);
    EXPECT_EQ(Porters::normalisedNames(QVariant("Ana")), defaults);
    EXPECT_EQ(Porters::normalisedNames(QVariantList{"a", "b", "c", "d", "e"}), defaults);
    // With six entries each slot is repaired on its own: text is trimmed, the number 6 becomes
    // "6", and the null and blank entries in slots 3 and 4 take the defaults of those slots.
    EXPECT_EQ(Porters::normalisedNames(QVariantList{" Ana ", "Ben", QVariant(), "  ", "Eve", 6}),
              (QStringList{"Ana", "Ben", "Porter 3", "Porter 4", "Eve", "6"}));
}

// Without a cloud no store is made: the planner's work names the cloud.
TEST(PorterStoreOffline, TheWorkNamesTheCloud)
{
    TestEnv env;
    // The caller supplies the error to raise when no cloud is connected, and it surfaces before
    // any store operation could run.
    EXPECT_EQ(porterFailure(CloudTenancy::current(AppError::generic(Porters::NotConnected))),
              "Exception: Connect to the company cloud to manage recurring porter tasks.");
}

// Checks the start-time window and the order of the argument checks, for placing as well as for
// moving. The accepted minutes are stored first, so the row count afterwards also proves that the
// refused ones wrote nothing.
TEST_F(PorterStoreE2eTest, StartTimesMustBeHalfHoursFromSixToTen)
{
    const QString mop = porterRows().libraryTask("Mop stairs");
    // These are 06:00, 21:30, 22:00 and 06:30, so both ends of the window are allowed. They are
    // placed out of order to make the sorted read below meaningful.
    for (const int minute : {360, 1290, 1320, 390})
        EXPECT_EQ(porterFailure(store().placeTask(org, 3, mop, minute, 2)), "") << minute;
    // 330 and 1350 are half hours just outside the window (05:30 and 22:30); 375 is inside it but
    // at 06:15; 1321 is one minute past the last start.
    for (const int minute : {330, 1350, 375, 1321})
        EXPECT_EQ(porterFailure(store().placeTask(org, 3, mop, minute, 2)), HalfHourFailure) << minute;
    const QJsonArray stored = rows(PorterTables::PlacementsTable, "&order=task_time.asc");
    ASSERT_EQ(stored.size(), 4);
    QStringList times;
    for (const QJsonValue& row : stored) {
        times.append(row.toObject().value("task_time").toString());
        EXPECT_EQ(row.toObject().value("porter_number").toInt(), 3);
        EXPECT_EQ(row.toObject().value("weekday").toInt(), 2);
        // No caller passes a user: the store fills in the signed-in one itself.
        EXPECT_EQ(row.toObject().value("created_by").toString(), workspace.manager.id);
    }
    EXPECT_EQ(times, (QStringList{"06:00:00", "06:30:00", "21:30:00", "22:00:00"}));

    // The read is sorted by time, so this is the 06:00 placement.
    const QString moved = stored.at(0).toObject().value("id").toString();
    for (const int minute : {330, 1350, 375, 1321})
        EXPECT_EQ(porterFailure(store().moveTask(org, moved, 3, minute, 2)), HalfHourFailure) << minute;
    // The nearest numbers outside 1 to 6. Placing and moving answer with the planner's sentence,
    // while listing a week reports an argument error.
    for (const int porter : {0, 7}) {
        EXPECT_EQ(porterFailure(store().placeTask(org, porter, mop, 360, 2)), PorterFailure) << porter;
        EXPECT_EQ(porterFailure(store().moveTask(org, moved, porter, 360, 2)), PorterFailure) << porter;
        EXPECT_TRUE(porterFailure(store().listForPorterWeek(org, porter))
                        .startsWith("Invalid argument (porterNumber)"));
    }
    EXPECT_EQ(porterFailure(store().placeTask(org, 3, mop, 360, 8)),
              "Invalid argument (weekday): Must be between 1 and 7.: 8");
    // Porter 0, minute 375 and weekday 0 are all wrong here, yet the weekday is named: it is
    // checked before the porter and the time.
    EXPECT_EQ(porterFailure(store().moveTask(org, moved, 0, 375, 0)),
              "Invalid argument (weekday): Must be between 1 and 7.: 0");

    // One move changes day, porter and time together.
    runTask(store().moveTask(org, moved, 5, 1260, 7));
    const QJsonObject after = rows(PorterTables::PlacementsTable, "&id=eq." + moved).at(0).toObject();
    EXPECT_EQ(after.value("porter_number").toInt(), 5);
    EXPECT_EQ(after.value("weekday").toInt(), 7);
    EXPECT_EQ(after.value("task_time").toString(), "21:00:00");
    // Still four rows, so the move changed the placement in place rather than adding a second one.
    EXPECT_EQ(rows(PorterTables::PlacementsTable).size(), 4);
}

// Texts are trimmed before they are measured, and a refused text leaves no row. The longest
// accepted lengths are 150 and 2,000 characters, each tested together with one character more.
TEST_F(PorterStoreE2eTest, TaskNamesAndInstructionsAreCheckedAndStoredTrimmed)
{
    const QString name150(150, 'n');
    const QString details2000(2000, 'd');
    EXPECT_EQ(porterFailure(store().createTemplate(org, "   ", "x")), "Exception: Enter a task name.");
    EXPECT_EQ(porterFailure(store().createTemplate(org, QString(151, 'n'), "")),
              "Exception: Task name must be 150 characters or fewer.");
    EXPECT_EQ(porterFailure(store().createTemplate(org, "Mop", QString(2001, 'd'))),
              "Exception: Task instructions must be 2,000 characters or fewer.");
    EXPECT_TRUE(rows(PorterTables::TemplatesTable).isEmpty());

    // With its padding the title is 154 characters and the details are 2,004, so this succeeds
    // because the limits apply to the trimmed text.
    runTask(store().createTemplate(org, "  " + name150 + "  ", "\n " + details2000 + " \t"));
    const QJsonArray stored = rows(PorterTables::TemplatesTable);
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject row = stored.at(0).toObject();
    EXPECT_EQ(row.value("title").toString(), name150);
    EXPECT_EQ(row.value("details").toString(), details2000);
    EXPECT_EQ(row.value("is_active").toBool(), true) << "the table's default";
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);

    const QString id = row.value("id").toString();
    EXPECT_EQ(porterFailure(store().updateTemplate(org, id, " ", "")), "Exception: Enter a task name.");
    // Blank instructions are allowed, unlike a blank name, and clear the earlier 2,000 characters.
    runTask(store().updateTemplate(org, id, " Clean lobby windows ", "  "));
    const QJsonObject updated = rows(PorterTables::TemplatesTable).at(0).toObject();
    EXPECT_EQ(updated.value("title").toString(), "Clean lobby windows");
    EXPECT_EQ(updated.value("details").toString(), "");
    // The earlier row was read before the update, so differing values show that the change renewed
    // the timestamp.
    EXPECT_NE(updated.value("updated_at"), row.value("updated_at"));
}

// Saving is strict where reading is lenient: a wrong count, a blank name or an overlong name
// refuses the whole save, while a missing row simply reads as the defaults.
TEST_F(PorterStoreE2eTest, PorterNamesAreSixTrimmedNamesOrTheDefaults)
{
    EXPECT_EQ(runTask(store().listPorterNames(org)), Porters::defaultNames());

    QStringList names{" Ana Ruiz ", "Ben", "Carla", "Dev", "Eve", QString(80, 'z')};
    // The first 26 characters are exactly the prefix "Invalid argument (names): "; the full
    // sentence is compared in the signed-out test.
    EXPECT_EQ(porterFailure(store().savePorterNames(org, names.mid(0, 5))).left(26),
              "Invalid argument (names): ");
    // A blank name in slot 2 and an 81-character one in slot 3: the blank one is reported.
    QStringList blankAndLong = names;
    blankAndLong[1] = "   ";
    blankAndLong[2] = QString(81, 'y');
    EXPECT_EQ(porterFailure(store().savePorterNames(org, blankAndLong)),
              "Exception: Enter a name for each porter.");
    QStringList tooLong = names;
    tooLong[5] = QString(81, 'z');
    EXPECT_EQ(porterFailure(store().savePorterNames(org, tooLong)),
              "Exception: Porter names must be 80 characters or fewer.");
    EXPECT_TRUE(rows(PorterTables::NamesTable).isEmpty());

    // The padded first name and the 80-character last name both pass, the latter being the longest
    // allowed.
    runTask(store().savePorterNames(org, names));
    const QStringList expected{"Ana Ruiz", "Ben", "Carla", "Dev", "Eve", QString(80, 'z')};
    EXPECT_EQ(runTask(store().listPorterNames(org)), expected);
    // A second save overwrites the organization's one row.
    names[0] = "Alma";
    runTask(store().savePorterNames(org, names));
    ASSERT_EQ(rows(PorterTables::NamesTable).size(), 1);
    EXPECT_EQ(runTask(store().listPorterNames(org)).first(), "Alma");
}

TEST_F(PorterStoreE2eTest, StoredNameListsOfOtherShapesReadAsDefaults)
{
    // Seven names are not cut down to six; the whole list gives way to the defaults.
    storedNames(QJsonArray{"A", "B", "C", "D", "E", "F", "G"});
    EXPECT_EQ(runTask(store().listPorterNames(org)), Porters::defaultNames());
    // The same row is changed rather than a second one inserted, as an organization keeps one row
    // of names. Six entries with one empty keep the five real names and fill slot 3 alone.
    ws.serviceUpdate(PorterTables::NamesTable, "organization_id=eq." + org,
                     {{"porter_names", QJsonArray{"Ana", "Ben", "", "Dev", "Eve", "Fay"}}});
    EXPECT_EQ(runTask(store().listPorterNames(org)),
              (QStringList{"Ana", "Ben", "Porter 3", "Dev", "Eve", "Fay"}));
}

// Pins the order in which rows arrive, since callers receive the lists as read. Rows are seeded in
// an order that makes creation order and title order differ.
TEST_F(PorterStoreE2eTest, ReadsComeInTheStoresOrder)
{
    const QString alpha = porterRows().libraryTask("Alpha");
    porterRows().libraryTask("Zeta");
    porterRows().libraryTask("Mid");
    QStringList titles;
    for (const QVariantMap& row : runTask(store().listTaskTemplates(org)))
        titles.append(row.value("title").toString());
    // Titles come in descending order. Newest first would have given Mid, Zeta, Alpha instead.
    EXPECT_EQ(titles, (QStringList{"Zeta", "Mid", "Alpha"}));

    const QString mondayEarly = porterRows().placement(alpha, 2, 1, "06:00:00");
    const QString mondayLate = porterRows().placement(alpha, 2, 1, "21:00:00");
    // Same day and time as the next placement, so the last argument, 1 against 5, has to decide
    // between the two.
    const QString sundayLow = porterRows().placement(alpha, 2, 7, "08:00:00", 1);
    const QString sundayHigh = porterRows().placement(alpha, 2, 7, "08:00:00", 5);
    porterRows().placement(alpha, 4, 3, "08:00:00"); // another porter's
    QStringList ids;
    const auto week = runTask(store().listForPorterWeek(org, 2));
    for (const QVariantMap& row : week)
        ids.append(row.value("id").toString());
    // Weekday 7 comes before 1, later times come first within a day, and 5 precedes 1 in the tie.
    // Porter 4's placement is absent.
    EXPECT_EQ(ids, (QStringList{sundayHigh, sundayLow, mondayLate, mondayEarly}));
    // The task is nested in each placement as a map, so the title needs no second read.
    const QVariantMap embedded = week.first().value("task_template").toMap();
    EXPECT_EQ(embedded.value("title").toString(), "Alpha");
    EXPECT_EQ(embedded.value("id").toString(), alpha);
    EXPECT_TRUE(embedded.value("is_active").toBool());
    EXPECT_EQ(week.first().value("task_time").toString(), "08:00:00");
}

// Archiving is a flag on the task, not a deletion: its placements stay in the week and carry the
// flag with them. Removing a placement in turn leaves the task in the library.
TEST_F(PorterStoreE2eTest, ArchivingKeepsPlacementsAndRemovingLeavesTheTemplate)
{
    const QString mop = porterRows().libraryTask("Mop stairs", "Wet-floor signs first");
    runTask(store().placeTask(org, 2, mop, 390, 1));
    runTask(store().setTemplateActive(org, mop, false));
    const auto week = runTask(store().listForPorterWeek(org, 2));
    ASSERT_EQ(week.size(), 1);
    // Compared as a QVariant because toBool() would also give false for a missing field.
    EXPECT_EQ(week.first().value("task_template").toMap().value("is_active"), QVariant(false));
    EXPECT_EQ(runTask(store().listTaskTemplates(org)).first().value("is_active"), QVariant(false));

    runTask(store().setTemplateActive(org, mop, true));
    EXPECT_EQ(runTask(store().listTaskTemplates(org)).first().value("is_active"), QVariant(true));

    runTask(store().removeTaskPlacement(org, week.first().value("id").toString()));
    EXPECT_TRUE(runTask(store().listForPorterWeek(org, 2)).isEmpty());
    EXPECT_EQ(rows(PorterTables::TemplatesTable).size(), 1);
}

// A change that reaches no row of the organization is refused, never a silent success.
TEST_F(PorterStoreE2eTest, ChangesToMissingOrForeignRowsAreRefused)
{
    const QString refused = "Exception: " + Porters::ChangeRefused;
    const QString missing = "00000000-0000-0000-0000-000000000000";
    // The other arguments are valid in these four calls, so the refusal can come from nothing but
    // the row not being found.
    EXPECT_EQ(porterFailure(store().updateTemplate(org, missing, "Mop", "")), refused);
    EXPECT_EQ(porterFailure(store().setTemplateActive(org, missing, false)), refused);
    EXPECT_EQ(porterFailure(store().moveTask(org, missing, 1, 360, 1)), refused);
    EXPECT_EQ(porterFailure(store().removeTaskPlacement(org, missing)), refused);

    // The manager manages the other organization too: the row rules let its rows through, and
    // only the store's own filters keep them apart.
    const TestWorkspace foreign = alsoMemberOf(QStringLiteral("manager"));
    // The store calls below are made with our own organization active, not the other one.
    runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    // The same seeding helper bound to the other organization, which gives it a task and a
    // placement that our calls then try to reach by id.
    const PorterTaskRows their{ws, foreign.organizationId};
    const QString theirs = their.libraryTask("Theirs");
    const QString theirPlacement = their.placement(theirs, 1, 1, "06:00:00");
    ws.serviceInsert(PorterTables::NamesTable, QJsonObject{{"organization_id", foreign.organizationId},
                                                           {"porter_names", QJsonArray{"Zed"}}});
    EXPECT_TRUE(runTask(store().listTaskTemplates(org)).isEmpty());
    EXPECT_TRUE(runTask(store().listForPorterWeek(org, 1)).isEmpty());
    EXPECT_EQ(runTask(store().listPorterNames(org)), Porters::defaultNames());
    EXPECT_EQ(porterFailure(store().setTemplateActive(org, theirs, false)), refused);
    EXPECT_EQ(porterFailure(store().updateTemplate(org, theirs, "Mine", "")), refused);
    EXPECT_EQ(porterFailure(store().moveTask(org, theirPlacement, 1, 390, 2)), refused);
    EXPECT_EQ(porterFailure(store().removeTaskPlacement(org, theirPlacement)), refused);
    // Their task cannot be placed in our plan.
    EXPECT_THROW(runTask(store().placeTask(org, 1, theirs, 360, 1)), BackendError);
    // The other organization's placement still exists, so an empty result means that none was
    // added to ours.
    EXPECT_TRUE(rows(PorterTables::PlacementsTable).isEmpty());
    // Read by id outside the store, to prove the refusals changed nothing: a leaked update would
    // show "Mine" or an inactive task here.
    const QJsonObject task =
        ws.serviceSelect(PorterTables::TemplatesTable, "select=title,is_active&id=eq." + theirs)
            .at(0)
            .toObject();
    EXPECT_EQ(task.value("title"), "Theirs");
    EXPECT_EQ(task.value("is_active"), true);
    // A leaked move would have left 06:30 on weekday 2.
    const QJsonObject placed =
        ws.serviceSelect(PorterTables::PlacementsTable, "select=task_time,weekday&id=eq." + theirPlacement)
            .at(0)
            .toObject();
    EXPECT_EQ(placed.value("task_time"), "06:00:00");
    EXPECT_EQ(placed.value("weekday"), 1);
}

// Signed out the work is handed no organization, and each operation words that.
TEST_F(PorterStoreE2eTest, WithoutAnOrganizationTheSentenceSaysSo)
{
    runTask(client().auth().signOut());
    // With the cloud connected but nobody signed in, the tenancy lookup succeeds with an empty
    // organization id, whereas without a cloud it fails. Each operation must therefore check the
    // id itself.
    const QString none =
        runTask(CloudTenancy::current(AppError::generic(Porters::NotConnected))).organizationId;
    EXPECT_TRUE(none.isEmpty());
    const QString noWorkspace = "Exception: " + Porters::NoWorkspace;
    EXPECT_EQ(porterFailure(store().listTaskTemplates(none)), noWorkspace);
    EXPECT_EQ(porterFailure(store().listForPorterWeek(none, 1)), noWorkspace);
    EXPECT_EQ(porterFailure(store().listPorterNames(none)), noWorkspace);
    EXPECT_EQ(porterFailure(store().updateTemplate(none, "1", "Mop", "")), noWorkspace);
    EXPECT_EQ(porterFailure(store().setTemplateActive(none, "1", false)), noWorkspace);
    EXPECT_EQ(porterFailure(store().removeTaskPlacement(none, "1")), noWorkspace);
    // Signed out there is no active organization either: the writes that need a user say so
    // first, the others name the missing workspace.
    EXPECT_EQ(porterFailure(store().createTemplate(none, "Mop", "")), "Exception: Sign in to save a task.");
    // Creating a task and placing one record the user in created_by, and both ask for a sign-in
    // before they look at the organization.
    EXPECT_EQ(porterFailure(store().placeTask(none, 1, "1", 360, 1)),
              "Exception: Sign in to schedule a task.");
    // Moving and saving names do not ask for a user first. Their arguments are valid here, so the
    // missing organization is what gets reported.
    EXPECT_EQ(porterFailure(store().moveTask(none, "1", 1, 360, 1)), noWorkspace);
    EXPECT_EQ(porterFailure(store().savePorterNames(none, Porters::defaultNames())), noWorkspace);

    // These checks come before the organization is.
    EXPECT_EQ(porterFailure(store().listForPorterWeek(none, 0)),
              "Invalid argument (porterNumber): Choose Porter 1 through Porter 6.: 0");
    EXPECT_EQ(porterFailure(store().listForPorterWeek(none, 7)),
              "Invalid argument (porterNumber): Choose Porter 1 through Porter 6.: 7");
    // The value at the end of the sentence is the count of names given, not the names themselves.
    EXPECT_EQ(porterFailure(store().savePorterNames(none, {"A", "B", "C", "D", "E"})),
              "Invalid argument (names): Provide all six porter names.: 5 names");
    EXPECT_EQ(porterFailure(store().savePorterNames(none, {"A", " ", "C", "D", "E", QString(81, 'x')})),
              "Exception: Enter a name for each porter.");
}

// Row rules: maintenance staff read the plan but every write of theirs is refused and told; a
// resident account reads nothing.
TEST_F(PorterStoreE2eTest, OnlyManagersWriteThePlan)
{
    const QString mop = porterRows().libraryTask("Mop stairs");
    const QString placed = porterRows().placement(mop, 2, 1, "06:00:00");
    storedNames(QJsonArray{"Ana", "Ben", "Cy", "Dev", "Eve", "Fay"});

    // Signing in switches the session that store() uses; everything seeded above stays in place.
    const auto member = ws.addMember(workspace, "maintenance_staff", "active", "Mia Maintenance");
    signIn(member);
    EXPECT_EQ(runTask(store().listTaskTemplates(org)).size(), 1);
    EXPECT_EQ(runTask(store().listForPorterWeek(org, 2)).size(), 1);
    EXPECT_EQ(runTask(store().listPorterNames(org)).first(), "Ana");
    const QString refused = "Exception: " + Porters::ChangeRefused;
    // Row rules make a refused insert raise a database error, but a refused update or delete
    // merely matches no row. That is why creating and placing throw BackendError while changes to
    // existing rows end in the store's own refusal.
    EXPECT_THROW(runTask(store().createTemplate(org, "Sweep", "")), BackendError);
    EXPECT_EQ(porterFailure(store().updateTemplate(org, mop, "Sweep", "")), refused);
    EXPECT_EQ(porterFailure(store().setTemplateActive(org, mop, false)), refused);
    EXPECT_THROW(runTask(store().placeTask(org, 1, mop, 360, 1)), BackendError);
    EXPECT_EQ(porterFailure(store().moveTask(org, placed, 1, 390, 1)), refused);
    EXPECT_EQ(porterFailure(store().removeTaskPlacement(org, placed)), refused);
    // Saving names meets the database error too, even though the organization already has a row.
    EXPECT_THROW(runTask(store().savePorterNames(org, Porters::defaultNames())), BackendError);
    // The seeded task, time and name must all have survived the refused writes.
    EXPECT_EQ(rows(PorterTables::TemplatesTable).size(), 1);
    EXPECT_EQ(rows(PorterTables::TemplatesTable).at(0).toObject().value("title").toString(), "Mop stairs");
    EXPECT_EQ(rows(PorterTables::PlacementsTable).at(0).toObject().value("task_time").toString(), "06:00:00");
    EXPECT_EQ(rows(PorterTables::NamesTable).at(0).toObject().value("porter_names").toArray().at(0), "Ana");

    const auto resident = ws.addMember(workspace, "resident_portal", "active", "Rae Resident");
    signIn(resident);
    EXPECT_TRUE(runTask(store().listTaskTemplates(org)).isEmpty());
    EXPECT_TRUE(runTask(store().listForPorterWeek(org, 2)).isEmpty());
    // Names hidden by the row rules look the same as names not stored, so the resident gets the
    // defaults rather than an error, although "Ana" is in the table.
    EXPECT_EQ(runTask(store().listPorterNames(org)), Porters::defaultNames());
}
