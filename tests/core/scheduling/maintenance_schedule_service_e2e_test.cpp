/*
 * Checks the maintenance roster and schedule store by putting rows in place, running a store
 * operation to its end and then reading the tables back. Seed rows are written with service calls
 * instead of the store, so a test's starting state does not rest on the code it checks. The
 * seeding helpers hand back the new row's id, which later calls use to aim an operation or to
 * recognise a row. Refusals are compared as the text shown to the user, and a few plain tests
 * cover naming, colour and offline rules without the shared fixture.
 */
#include "core/scheduling/maintenance_schedule_service.h"

#include "core/app_context.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/scheduling/schedule_store_fixture.h"
#include "platform/backend/backend_error.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Service = MaintenanceScheduleService;

// Gives the id of the first row, for roster rows as well as schedule entries. An empty array
// yields an empty string instead of a crash, because Qt returns an undefined value for an index
// out of range.
QString scheduleIdOf(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// An exception's text, as the page shows it.
template <typename Fn> QString failureOf(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    // Reached when nothing was thrown. The empty text then differs from the expected sentence, so
    // an operation that wrongly succeeds fails its test.
    return {};
}

struct ScheduleStoreE2eTest : ScheduleStoreFixture<Service> {
    QString rosterRow(const QString& name, const QString& position, bool active = true,
                      const QString& color = QStringLiteral("#123456"))
    {
        return scheduleIdOf(ws.serviceInsert(Service::RosterTable, QJsonObject{{"organization_id", org},
                                                                               {"name", name},
                                                                               {"position", position},
                                                                               {"active", active},
                                                                               {"color_hex", color}}));
    }
    // The status is fixed at "Confirmed", which lets the copy test tell a copied entry, reset to
    // "Scheduled", from the seeded one.
    QString entry(const QString& rosterId, const QString& date, const QString& start, const QString& end,
                  const QString& type = QStringLiteral("Regular Shift"))
    {
        return scheduleIdOf(
            ws.serviceInsert(Service::SchedulesTable, QJsonObject{{"organization_id", org},
                                                                  {"roster_staff_id", rosterId},
                                                                  {"schedule_date", date},
                                                                  {"start_time", start},
                                                                  {"end_time", end},
                                                                  {"schedule_type", type},
                                                                  {"status", "Confirmed"},
                                                                  {"position", "Porter"}}));
    }
    // Builds a complete, valid form so that a test varies only the person, the day or the notes.
    static ScheduleEntryValues values(const QString& rosterId, const QDate& date, const QString& notes = {})
    {
        ScheduleEntryValues v;
        v.date = date;
        v.startTime = QStringLiteral("08:00:00");
        v.endTime = QStringLiteral("16:00:00");
        v.type = QStringLiteral("Regular Shift");
        v.status = QStringLiteral("Scheduled");
        v.position = QStringLiteral("Porter");
        v.notes = notes;
        // An empty id leaves the person unset instead of storing an empty string; this is how the
        // create test reaches "Select a staff member."
        if (!rosterId.isEmpty())
            v.rosterStaffId = rosterId;
        return v;
    }
};

} // namespace

TEST(ScheduleStoreRules, DefaultColoursFollowTheNameAndPosition)
{
    // The first two cases share a position and differ in colour, so the name takes part in the
    // choice and not the position alone.
    EXPECT_EQ(Service::defaultColorFor("Porter 1", "Porter"), "#C6B38E");
    EXPECT_EQ(Service::defaultColorFor("Porter 6", "Porter"), "#6EC6E8");
    EXPECT_EQ(Service::defaultColorFor("Concierge 5", "Concierge"), "#90CAF9");
}

TEST(ScheduleStoreRules, PictureExtensionsAndTypes)
{
    // The last dot decides and the result is lower case: "a.b.WEBP" gives "webp". An extension
    // that is not accepted ("tiff"), a name without a dot and a name ending in one all fall back
    // to "jpg". "jpeg" is kept as written although it shares its content type with "jpg".
    const struct {
        const char* file;
        const char* extension;
        const char* type;
    } cases[] = {
        {"Face.PNG", "png", "image/png"}, {"scan.tiff", "jpg", "image/jpeg"},
        {"photo", "jpg", "image/jpeg"},   {"a.b.WEBP", "webp", "image/webp"},
        {"x.jpeg", "jpeg", "image/jpeg"}, {"trailing.", "jpg", "image/jpeg"},
    };
    for (const auto& c : cases) {
        const QString extension = Service::photoExtension(QString::fromUtf8(c.file));
        EXPECT_EQ(extension, QLatin1String(c.extension)) << c.file;
        // The type is derived from the extension just returned, not from the file name, so
        // "scan.tiff" ends up as image/jpeg and name and type agree.
        EXPECT_EQ(Service::photoContentType(extension), QLatin1String(c.type)) << c.file;
    }
}

TEST_F(ScheduleStoreE2eTest, PorterOneIsFoundReactivatedOrAddedWithoutAWildcard)
{
    // This colour is not the default for Porter 1, so a later match shows that reactivation kept
    // the stored colour and did not work out a new one.
    const QString porter = rosterRow("Porter 1", "Porter", true, "#ABCDEF");
    const int before = rows(Service::RosterTable).size();
    // Surrounding blanks and letter case do not count when looking for an existing person, so this
    // finds the seeded row and adds none.
    const auto found = runTask(store().addRosterStaff(org, "  porter 1 ", "Porter"));
    EXPECT_EQ(found.value("id").toString(), porter);
    // A person who is already active comes back with just these four fields. The reactivated and
    // added rows below also carry color_hex, so a caller cannot count on the colour in every
    // result.
    EXPECT_EQ(found.keys(), (QStringList{"active", "id", "name", "position"}));
    EXPECT_EQ(rows(Service::RosterTable).size(), before);
    // Finding an active person writes nothing: the two stamps still agree after the call.
    EXPECT_EQ(rows(Service::RosterTable).at(0).toObject().value("updated_at"),
              rows(Service::RosterTable).at(0).toObject().value("created_at"));

    ws.serviceUpdate(Service::RosterTable, "id=eq." + porter, {{"active", false}});
    const auto reactivated = runTask(store().addRosterStaff(org, "PORTER 1", "Porter"));
    EXPECT_EQ(reactivated.value("id").toString(), porter);
    EXPECT_TRUE(reactivated.value("active").toBool());
    EXPECT_EQ(reactivated.value("color_hex").toString(), "#ABCDEF");

    // Typed wildcards are plain characters: each is a new person, never Porter 1.
    for (const QString name : {"%", "Porter _", "Porter*", "Porter \\1", "porter%"}) {
        // Each name would reach Porter 1 if it were used as a search pattern: "%" and "*" stand
        // for any run of characters, "_" for any single one, and a backslash makes the next
        // character literal, turning "Porter \1" into "Porter 1".
        const auto added = runTask(store().addRosterStaff(org, name, "Porter"));
        EXPECT_NE(added.value("id").toString(), porter) << name.toStdString();
        EXPECT_EQ(added.value("name").toString(), name);
        EXPECT_EQ(added.value("color_hex").toString(), Service::defaultColorFor(name, "Porter"));
        EXPECT_TRUE(added.value("active").toBool()) << "the table's default";
    }
    // Adding the same odd name again must find its own row. The count below therefore grows by
    // five, one for each name in the loop, and not by six.
    EXPECT_EQ(runTask(store().addRosterStaff(org, "Porter _", "Porter")).value("name").toString(),
              "Porter _");
    EXPECT_EQ(rows(Service::RosterTable).size(), before + 5);
    // The name is blank once trimmed, so it counts as missing and no row is added.
    EXPECT_EQ(failureOf([&] { runTask(store().addRosterStaff(org, " ", "Porter")); }),
              "Exception: Staff name and position are required.");
}

TEST_F(ScheduleStoreE2eTest, StandardStaffAreAddedOnceAndARemovedOneComesBack)
{
    // The result is the number of rows added, so a second run over a complete roster answers 0.
    EXPECT_EQ(runTask(store().addStandardStaff(org)), 14);
    EXPECT_EQ(runTask(store().addStandardStaff(org)), 0);
    // The filter is passed as raw query text, so the blank in "Concierge 2" has to be written as
    // %20.
    const QJsonArray concierge2 = rows(Service::RosterTable, "&name=eq.Concierge%202");
    ASSERT_EQ(concierge2.size(), 1);
    const QString id = scheduleIdOf(concierge2);
    // Removing a person only takes them off the list. The row stays in the table, which is why the
    // list drops to 13 while the table still holds 14 rows at the end.
    runTask(store().removeRosterStaff(org, id));
    const auto listed = runTask(store().listRoster(org));
    EXPECT_EQ(listed.size(), 13);
    // The list runs downwards, from Porter 6 to Concierge 1. Other tests pick rows by index and
    // depend on this order.
    EXPECT_EQ(listed.first().value("name").toString(), "Porter 6");
    EXPECT_EQ(listed.last().value("name").toString(), "Concierge 1");
    // Concierge 2 is made active again here, yet the answer is 0 because reactivated people are
    // not counted as added. The list is back to 14 and the table has gained no duplicate.
    EXPECT_EQ(runTask(store().addStandardStaff(org)), 0);
    EXPECT_EQ(runTask(store().listRoster(org)).size(), 14);
    EXPECT_EQ(rows(Service::RosterTable).size(), 14);
}

TEST_F(ScheduleStoreE2eTest, CopyingAWeekKeepsWeekdaysAndReplacesOnlyTheSamePersonAndStart)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    const QString other = rosterRow("Porter 2", "Porter");
    // Source week of Monday 10 March 2025; target week of Monday 17 March.
    entry(porter, "2025-03-12", "08:00:00", "16:00:00", "Day Off");
    // Same person, day and start as the incoming copy, but another end time. It must still be
    // replaced, because the end plays no part in the match.
    const QString replaced = entry(porter, "2025-03-19", "08:00:00", "12:00:00");
    // This entry and the next each differ from the copy in one part of the match, the start or the
    // person, so both must survive.
    const QString laterStart = entry(porter, "2025-03-19", "14:00:00", "18:00:00");
    const QString otherPerson = entry(other, "2025-03-19", "08:00:00", "16:00:00");
    // The range covers the source week only, so the three entries on 19 March are not picked up
    // and the single result is the "Day Off" of 12 March.
    auto source = runTask(store().listSchedules(org, QDate(2025, 3, 10), QDate(2025, 3, 16)));
    ASSERT_EQ(source.size(), 1);
    // A row whose date cannot be read is skipped without failing the rest of the copy.
    source.append(QVariantMap{{"schedule_date", "not a date"}, {"roster_staff_id", porter}});
    // A row naming nobody is copied, and removes nobody's entry.
    source.append(
        QVariantMap{{"schedule_date", "2025-03-13"}, {"start_time", "08:00:00"}, {"end_time", "09:00:00"}});

    // Three rows go in and two are copied, as the unreadable date drops out. Wednesday 12 March
    // lies two days after its Monday and lands on 17 + 2 = 19 March; Thursday 13 March lands on
    // the 20th.
    EXPECT_EQ(runTask(store().copyWeek(org, source, QDate(2025, 3, 17))), 2);
    const QJsonArray wednesday =
        rows(Service::SchedulesTable, "&schedule_date=eq.2025-03-19&order=start_time.asc");
    QStringList ids;
    for (const QJsonValue& v : wednesday)
        ids.append(v.toObject().value("id").toString());
    EXPECT_FALSE(ids.contains(replaced));
    EXPECT_TRUE(ids.contains(laterStart));
    EXPECT_TRUE(ids.contains(otherPerson));
    // The three are the later start, the other person's entry and the new copy; the replaced one
    // is gone.
    ASSERT_EQ(wednesday.size(), 3);
    QJsonObject copy;
    for (const QJsonValue& v : wednesday) {
        // Both tests are needed: the other person also starts at 08:00 and this porter also has
        // the 14:00 entry.
        if (v.toObject().value("roster_staff_id").toString() == porter &&
            v.toObject().value("start_time") == "08:00:00")
            copy = v.toObject();
    }
    // A copy keeps the type of its source but not its status: "Confirmed" goes back to
    // "Scheduled". Its creator is the manager who ran the copy.
    EXPECT_EQ(copy.value("status").toString(), "Scheduled");
    EXPECT_EQ(copy.value("schedule_type").toString(), "Day Off");
    EXPECT_EQ(copy.value("created_by").toString(), workspace.manager.id);
    const QJsonArray thursday = rows(Service::SchedulesTable, "&schedule_date=eq.2025-03-20");
    ASSERT_EQ(thursday.size(), 1);
    // The Thursday source row had neither position nor type, so these two values are the defaults
    // the copy fills in.
    EXPECT_EQ(thursday.at(0).toObject().value("position").toString(), "Maintenance");
    EXPECT_EQ(thursday.at(0).toObject().value("schedule_type").toString(), "Regular Shift");
}

// A replace that fails after its insert leaves the copy beside the old entry: nothing is lost.
TEST_F(ScheduleStoreE2eTest, ACopyWhoseReplaceFailsLeavesADuplicateNotALoss)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    entry(porter, "2025-03-12", "08:00:00", "16:00:00");
    const QString old = entry(porter, "2025-03-19", "08:00:00", "12:00:00");
    // First and last day are the same, which works because both ends of the range are included.
    const auto source = runTask(store().listSchedules(org, QDate(2025, 3, 12), QDate(2025, 3, 12)));
    // Only the delete is made to fail. The insert comes before it and is kept, so the order
    // insert, then delete, is what protects the old entry.
    faults.failRequests("DELETE", "/rest/v1/maintenance_schedules", org);
    EXPECT_THROW(runTask(store().copyWeek(org, source, QDate(2025, 3, 17))), BackendError);
    faults.liftAll();
    const QJsonArray target = rows(Service::SchedulesTable, "&schedule_date=eq.2025-03-19");
    // The old entry and its copy stand side by side. With the opposite order a failure could leave
    // the day with no entry at all.
    EXPECT_EQ(target.size(), 2);
    EXPECT_EQ(rows(Service::SchedulesTable, "&id=eq." + old).size(), 1);
}

TEST_F(ScheduleStoreE2eTest, SchedulesListBothEndDaysWithTheirPeople)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    const auto member = ws.addMember(workspace, "maintenance_staff", "active", "Mia Maintenance");
    // 8 and 18 March lie one day outside the range asked for below, while 9 and 17 March are its
    // two ends. An off-by-one at either end would change the list.
    entry(porter, "2025-03-08", "08:00:00", "16:00:00");
    // A shift that runs past midnight is listed under the day it starts.
    entry(porter, "2025-03-09", "22:00:00", "06:00:00");
    entry(porter, "2025-03-12", "08:00:00", "16:00:00");
    entry(porter, "2025-03-12", "12:00:00", "16:00:00");
    entry(porter, "2025-03-17", "06:00:00", "14:00:00");
    entry(porter, "2025-03-18", "06:00:00", "14:00:00");
    // This entry names a signed-in member through staff_user_id and has no roster person, the
    // second way an entry can be tied to somebody.
    ws.serviceInsert(Service::SchedulesTable, QJsonObject{{"organization_id", org},
                                                          {"staff_user_id", member.id},
                                                          {"schedule_date", "2025-03-10"},
                                                          {"start_time", "09:00:00"},
                                                          {"end_time", "17:00:00"}});
    const auto listed = runTask(store().listSchedules(org, QDate(2025, 3, 9), QDate(2025, 3, 17)));
    QStringList order;
    for (const auto& row : listed)
        order.append(row.value("schedule_date").toString() + " " +
                     row.value("start_time").toString().left(5));
    // The latest day comes first, and within a day the latest start: on 12 March 12:00 stands
    // before 08:00.
    EXPECT_EQ(order, (QStringList{"2025-03-17 06:00", "2025-03-12 12:00", "2025-03-12 08:00",
                                  "2025-03-10 09:00", "2025-03-09 22:00"}));
    // Index 3 is the 10 March entry in the order checked above. Its name comes from the joined
    // profile and its roster part is null; a porter's entry carries its name in the roster part.
    const QVariantMap memberRow = listed.at(3);
    EXPECT_EQ(memberRow.value("profiles").toMap().value("full_name").toString(), "Mia Maintenance");
    EXPECT_TRUE(memberRow.value("maintenance_staff_roster").isNull());
    EXPECT_EQ(listed.first().value("maintenance_staff_roster").toMap().value("name").toString(), "Porter 1");
}

TEST_F(ScheduleStoreE2eTest, CreateUpdateAndDeleteWriteTheOrganizationsRowOrAreRefused)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    // The missing person is caught before anything is written, as the empty table on the next
    // check shows.
    EXPECT_EQ(failureOf([&] { runTask(store().create(org, values({}, QDate(2025, 3, 12)))); }),
              "Exception: Select a staff member.");
    EXPECT_TRUE(rows(Service::SchedulesTable).isEmpty());

    // Notes made only of blanks are stored as null, while the update below stores its notes
    // trimmed.
    const auto created = runTask(store().create(org, values(porter, QDate(2025, 3, 12), "   ")));
    EXPECT_TRUE(created.value("notes").isNull());
    EXPECT_EQ(created.value("schedule_date").toString(), "2025-03-12");
    EXPECT_EQ(created.value("created_by").toString(), workspace.manager.id);
    const QString id = created.value("id").toString();

    runTask(store().update(org, id, values(porter, QDate(2025, 3, 13), " Keys at desk ")));
    EXPECT_EQ(rows(Service::SchedulesTable).at(0).toObject().value("notes").toString(), "Keys at desk");
    EXPECT_EQ(rows(Service::SchedulesTable).at(0).toObject().value("schedule_date").toString(), "2025-03-13");

    runTask(store().remove(org, id));
    EXPECT_TRUE(rows(Service::SchedulesTable).isEmpty());
    const QString refused = "Exception: " + Service::ChangeRefused;
    // The row is already gone, so the request matches nothing. The store reports that as a
    // refusal, which keeps a caller from taking an unchanged table for success.
    EXPECT_EQ(failureOf([&] { runTask(store().remove(org, id)); }), refused);
    EXPECT_EQ(failureOf([&] { runTask(store().update(org, id, values(porter, QDate(2025, 3, 13)))); }),
              refused);
    // The id belongs to a deleted schedule entry, so it has the right form but names nobody on the
    // roster. Both roster operations must refuse it in the same way.
    EXPECT_EQ(failureOf([&] { runTask(store().removeRosterStaff(org, id)); }), refused);
    EXPECT_EQ(failureOf([&] { runTask(store().updateRosterStaff(org, id, "A", "", {}, "#ABCDEF", {})); }),
              refused);
}

TEST_F(ScheduleStoreE2eTest, RosterUpdatesWriteCapitalColoursAndRefuseBadOnes)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    // One call covers each clean-up: the name is trimmed, a blank phone becomes null, the birthday
    // is written as year-month-day and the colour is stored in capitals.
    runTask(store().updateRosterStaff(org, porter, "  Ana Ruiz ", "  ", QDate(1990, 7, 4), "#ab12cd",
                                      QString("p.png")));
    // Kept as a snapshot. The comparison at the end of the test covers the whole row, so a refused
    // update that touched even one column would show.
    QJsonObject row = rows(Service::RosterTable).at(0).toObject();
    EXPECT_EQ(row.value("color_hex").toString(), "#AB12CD");
    EXPECT_EQ(row.value("name").toString(), "Ana Ruiz");
    EXPECT_TRUE(row.value("phone").isNull());
    EXPECT_EQ(row.value("birthday").toString(), "1990-07-04");
    EXPECT_EQ(row.value("photo_path").toString(), "p.png");

    // Each value breaks one part of the form "#" plus six hex digits: too short, no "#", a letter
    // beyond F, and one digit too many.
    for (const QString color : {"#abc", "AB12CD", "#AB12CG", "#AB12CDE"}) {
        EXPECT_EQ(
            failureOf([&] { runTask(store().updateRosterStaff(org, porter, "Other", "", {}, color, {})); }),
            "Exception: Invalid staff color.")
            << color.toStdString();
    }
    // The colour is valid here, so the refusal can only come from the blank name.
    EXPECT_EQ(failureOf([&] { runTask(store().updateRosterStaff(org, porter, " ", "", {}, "#AB12CD", {})); }),
              "Exception: Staff name is required.");
    EXPECT_EQ(rows(Service::RosterTable).at(0).toObject(), row);
}

TEST_F(ScheduleStoreE2eTest, APictureIsStoredUnderItsExtensionAndListedWithItsLink)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    // The length is given outright: one byte, "PNG", a blank and "staff" make 10. These bytes are
    // no real picture, and they are accepted under both file names below, so the name alone
    // decides the extension.
    const QByteArray png("\x89PNG staff", 10);
    const QString path = runTask(store().uploadRosterPhoto(org, png, "Face.PNG", porter));
    // The path is made of the organization, the person's id and the extension; the rest of the
    // uploaded file's name is dropped.
    EXPECT_EQ(path, org + "/staff-avatars/" + porter + ".png");
    EXPECT_EQ(runTask(client().storage().from(Service::AssetsBucket).download(path)), png);
    // Another extension gives another path, so the .png object stays in place and can still be
    // linked to the person below.
    const QString jpg = runTask(store().uploadRosterPhoto(org, png, "scan.tiff", porter));
    EXPECT_EQ(jpg, org + "/staff-avatars/" + porter + ".jpg");

    runTask(store().updateRosterStaff(org, porter, "Porter 1", "", {}, "#AB12CD", path));
    rosterRow("Porter 2", "Porter"); // no picture
    const QString missing = rosterRow("Porter 3", "Porter");
    // The path names an object that was never uploaded, which sets up a picture that cannot be
    // fetched.
    ws.serviceUpdate(Service::RosterTable, "id=eq." + missing,
                     {{"photo_path", org + "/staff-avatars/none.png"}});
    const auto listed = runTask(store().listRoster(org));
    ASSERT_EQ(listed.size(), 3);
    // The list runs downwards by name, so index 2 is Porter 1, index 1 Porter 2 and index 0 Porter
    // 3.
    EXPECT_EQ(listed.at(2).value("_photoBytes").toByteArray(), png);
    EXPECT_TRUE(listed.at(2).value("photo_url").toString().startsWith(ws.origin().toString()));
    EXPECT_FALSE(listed.at(1).contains("_photoBytes"));
    EXPECT_TRUE(listed.at(1).value("photo_url").isNull());
    // A missing key also reads as null, so its presence is checked first. A picture that could not
    // be fetched leaves the key with a null value, while a person without a picture has no such
    // key. The list as a whole does not fail.
    EXPECT_TRUE(listed.at(0).contains("_photoBytes"));
    EXPECT_TRUE(listed.at(0).value("_photoBytes").isNull());
}

// Without a cloud no store is made: the work is refused with the sentence its page gives, which
// names neither cloud nor organization of the store's own.
TEST(ScheduleStoreOffline, TheWorkFailsWithItsSentence)
{
    TestEnv env;
    const struct {
        const QString& sentence;
        const char* shown;
    } cases[] = {
        {Service::RosterNotConnected, "Exception: Connect to the company cloud to load scheduled staff."},
        {Service::SchedulesNotConnected, "Exception: Connect to the company cloud to load staff schedules."},
        {Service::NotConnected,
         "Exception: Cloud authentication is required for Maintenance Staff Schedule."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { runTask(CloudTenancy::current(AppError::generic(c.sentence))); }),
                  QString::fromUtf8(c.shown));
}

// Signed out the work is handed no organization, and each operation words that.
TEST_F(ScheduleStoreE2eTest, WithoutAnOrganizationTheSentencesSaySo)
{
    runTask(client().auth().signOut());
    // Being signed out is no error at this point: the call succeeds and the organization is simply
    // empty. The refusals come from the store's operations.
    const QString none =
        runTask(CloudTenancy::current(AppError::generic(Service::NotConnected))).organizationId;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(failureOf([&] { runTask(store().listRoster(none)); }),
              "Exception: Select a company workspace to load scheduled staff.");
    EXPECT_EQ(failureOf([&] { runTask(store().listSchedules(none, QDate(2025, 3, 9), QDate(2025, 3, 17))); }),
              "Exception: Select a company workspace to load staff schedules.");
    // Create and copyWeek record who made the entry, so their sentence also mentions the user. The
    // roster operations speak of the workspace only.
    EXPECT_EQ(failureOf([&] { runTask(store().create(none, values("1", QDate(2025, 3, 12)))); }),
              "Exception: No active company or authenticated user.");
    EXPECT_EQ(failureOf([&] { runTask(store().removeRosterStaff(none, "1")); }),
              "Exception: No active company workspace.");
    EXPECT_EQ(failureOf([&] { runTask(store().addStandardStaff(none)); }),
              "Exception: No active company workspace.");
    // The organization is checked even with no rows to copy; an empty week is not answered with a
    // quiet 0.
    EXPECT_EQ(failureOf([&] { runTask(store().copyWeek(none, {}, QDate(2025, 3, 17))); }),
              "Exception: No active company or authenticated user.");
    // Looking somebody up is the exception here: without an organization it answers "not found"
    // and does not throw.
    EXPECT_FALSE(runTask(store().findRoster(none, "Porter 1", "Porter")).has_value());
}

// Row rules: maintenance staff read but every write of theirs is refused and told; another
// organization's rows are neither read nor written. The manager manages that other organization
// too, so the row rules let its rows through and only the store's own filters keep them apart.
TEST_F(ScheduleStoreE2eTest, OnlyManagersWriteAndOtherOrganizationsStayApart)
{
    const QString porter = rosterRow("Porter 1", "Porter");
    const QString shift = entry(porter, "2025-03-12", "08:00:00", "16:00:00");
    const QString picture = runTask(store().uploadRosterPhoto(org, "pic", "a.png", porter));
    runTask(store().updateRosterStaff(org, porter, "Porter 1", "", {}, "#ABCDEF", picture));
    const TestWorkspace foreign = alsoMemberOf(QStringLiteral("manager"));
    // The manager now belongs to two organizations, so the one under test is named as the active
    // one before anything is read.
    runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    const QString foreignRoster = scheduleIdOf(
        ws.serviceInsert(Service::RosterTable, QJsonObject{{"organization_id", foreign.organizationId},
                                                           {"name", "Porter 2"},
                                                           {"position", "Porter"}}));
    // It falls on the same day as the manager's own shift, so the date range cannot hide it and
    // only the organization filter keeps it out of the week.
    const QString foreignShift = scheduleIdOf(
        ws.serviceInsert(Service::SchedulesTable, QJsonObject{{"organization_id", foreign.organizationId},
                                                              {"roster_staff_id", foreignRoster},
                                                              {"schedule_date", "2025-03-12"},
                                                              {"start_time", "09:00:00"},
                                                              {"end_time", "17:00:00"},
                                                              {"schedule_type", "Regular Shift"},
                                                              {"status", "Confirmed"},
                                                              {"position", "Porter"}}));

    // The manager reads only the active organization's rows...
    const auto roster = runTask(store().listRoster(org));
    ASSERT_EQ(roster.size(), 1);
    EXPECT_EQ(roster.at(0).value("id").toString(), porter);
    const auto week = runTask(store().listSchedules(org, QDate(2025, 3, 10), QDate(2025, 3, 16)));
    ASSERT_EQ(week.size(), 1);
    EXPECT_EQ(week.at(0).value("id").toString(), shift);
    // ...and changes none of the other's.
    const QString refused = "Exception: " + Service::ChangeRefused;
    // The id is real and the manager may change that row, but it is paired with the wrong
    // organization. The refusal shows that changes are matched on both.
    EXPECT_EQ(failureOf([&] { runTask(store().removeRosterStaff(org, foreignRoster)); }), refused);
    EXPECT_EQ(failureOf([&] {
                  runTask(store().updateRosterStaff(org, foreignRoster, "Mine", "", {}, "#ABCDEF", {}));
              }),
              refused);
    EXPECT_EQ(
        failureOf([&] { runTask(store().update(org, foreignShift, values(porter, QDate(2025, 3, 13)))); }),
        refused);
    EXPECT_EQ(failureOf([&] { runTask(store().remove(org, foreignShift)); }), refused);
    // Read back with a service call, since the store would filter the other organization's row out
    // and could not show that it is unchanged.
    const QJsonObject theirRoster =
        ws.serviceSelect(Service::RosterTable, "select=active,name&id=eq." + foreignRoster).at(0).toObject();
    EXPECT_EQ(theirRoster.value("active"), true);
    EXPECT_EQ(theirRoster.value("name"), "Porter 2");
    const QJsonArray theirShift =
        ws.serviceSelect(Service::SchedulesTable, "select=schedule_date&id=eq." + foreignShift);
    ASSERT_EQ(theirShift.size(), 1);
    EXPECT_EQ(theirShift.at(0).toObject().value("schedule_date"), "2025-03-12");

    const auto member = ws.addMember(workspace, "maintenance_staff", "active", "Mia Maintenance");
    signIn(member);
    EXPECT_EQ(runTask(store().listRoster(org)).size(), 1);
    EXPECT_EQ(runTask(store().listRoster(org)).at(0).value("_photoBytes").toByteArray(), QByteArray("pic"));
    EXPECT_EQ(runTask(store().listSchedules(org, QDate(2025, 3, 12), QDate(2025, 3, 12))).size(), 1);
    // Refusals come in two forms. A forbidden insert or upload is an error from the backend
    // itself, while a forbidden removal comes back as the store's ChangeRefused sentence. Callers
    // have to be ready for both.
    EXPECT_THROW(runTask(store().create(org, values(porter, QDate(2025, 3, 13)))), BackendError);
    EXPECT_THROW(runTask(store().addRosterStaff(org, "Porter 9", "Porter")), BackendError);
    EXPECT_EQ(failureOf([&] { runTask(store().remove(org, shift)); }),
              "Exception: " + Service::ChangeRefused);
    EXPECT_EQ(failureOf([&] { runTask(store().removeRosterStaff(org, porter)); }),
              "Exception: " + Service::ChangeRefused);
    EXPECT_THROW(runTask(store().uploadRosterPhoto(org, "x", "b.png", porter)), BackendError);
    // One shift and one roster person are left, so none of the refused writes above left a trace.
    EXPECT_EQ(rows(Service::SchedulesTable).size(), 1);
    EXPECT_EQ(rows(Service::RosterTable).size(), 1);

    // A resident account reads nothing.
    const auto resident = ws.addMember(workspace, "resident_portal", "active", "Rae Resident");
    signIn(resident);
    // For this account the lists come back empty instead of failing, while fetching the picture by
    // its path is an error.
    EXPECT_TRUE(runTask(store().listRoster(org)).isEmpty());
    EXPECT_TRUE(runTask(store().listSchedules(org, QDate(2025, 3, 12), QDate(2025, 3, 12))).isEmpty());
    EXPECT_THROW(runTask(client().storage().from(Service::AssetsBucket).download(picture)), BackendError);
}
