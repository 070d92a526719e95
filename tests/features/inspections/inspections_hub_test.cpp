/*
 * Tests the inspections hub at three levels: its state objects, its QML pages and a walk through
 * the whole shell. HubTest fixes the clock, the time zone and the file picker, and lets the
 * apartment list come from two fields that a test fills. Common-area inspections and the schedule
 * go through their own services instead, and refusals of common-area inspections are written to
 * the preferences as JSON. A test prepares this data first, then reloads the state or opens a
 * page, and reads back the rows, notices and texts. The walk puts the application's own store
 * back, so that what it saves shows up in the counts and lists.
 */
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/directory/resident_directory_service.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "features/inspections/inspection_history_state.h"
#include "features/inspections/inspections_page_state.h"
#include "features/inspections/property_inspection_history_state.h"
#include "platform/environment.h"
#include "support/coro.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/manual_timers.h"
#include "support/pdf_text.h"
#include "support/qml_page_test.h"
#include "support/test_env.h"
#include "support/test_images.h"
#include "support/worker_pool_hold.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;

// Takes an ISO time with milliseconds, as in "2026-01-09T15:00:00.000Z". The trailing Z makes it
// UTC, while the expected texts are in New York time, so this one reads as 10:00 AM.
Instant hubAt(const char* isoUtc)
{
    return InspectionDateTime::instant(QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs));
}

// Number 7 gives the id "rec-7" and the apartment "7A". The tests use that id as the key in
// apartmentsRefused. The time is the same for each record, so it says nothing about their order.
InspectionRecord apartmentInspection(int n)
{
    InspectionRecord r;
    r.id = QStringLiteral("rec-%1").arg(n);
    r.apartmentNumber = QStringLiteral("%1A").arg(n);
    r.inspector = QStringLiteral("Sam Ortiz");
    r.inspectionType = QStringLiteral("Move In Inspection");
    r.inspectedAt = hubAt("2026-01-09T15:00:00.000Z");
    return r;
}

// The id is fixed: its number is the time of the inspection in milliseconds since 1970, 14:05 UTC
// on 7 March 2025. The parked-refusal JSON in the tests names this id. A test that saves two
// records has to give one of them another id.
PropertyInspectionRecord commonInspection(const QString& name, const QString& inspector,
                                          QJsonObject areas = {})
{
    PropertyInspectionRecord r;
    r.id = QStringLiteral("PI-1741356300000");
    r.inspectedAt = hubAt("2025-03-07T14:05:00.000Z");
    r.inspector = inspector;
    r.propertyName = name;
    r.areas = std::move(areas);
    return r;
}

// One checklist entry of an area. Status and photos are what the history card counts, so these are
// the parts a test chooses.
QJsonObject hubItem(const char* status, QJsonArray photos = {})
{
    return {{"name", "Lights"}, {"status", status}, {"notes", ""}, {"photos", photos}};
}

// What a hub offered and told.
struct HubSignals {
    QList<QStringList> offered;
    QList<std::pair<QString, int>> told;
    // The connections keep a pointer to this object, so it has to stay where it was built while
    // the hub can still emit. Create it before running the hub, or the first signals are lost.
    explicit HubSignals(InspectionsPageState& hub)
    {
        QObject::connect(&hub, &InspectionsPageState::apartmentsOffered,
                         [this](const QStringList& a) { offered.append(a); });
        QObject::connect(&hub, &InspectionsPageState::notice, [this](const QString& t, int ms) {
            told.append({t, ms});
        });
    }
};

struct HubTest : SaasFixture {
    // Five hours behind UTC on the winter dates used here, so a mix-up of local and UTC time shows
    // in the expected dates.
    LocalZone zone{"America/New_York"};
    // Not owned: the environment holds the picker after SetUp, and this pointer is kept to set its
    // answers and read its requests.
    FakeFilePicker* picker = nullptr;
    // The saved apartment inspections that the replaced store reports. A test may change the list
    // between two reloads, as the store reads it again at each call.
    QList<InspectionRecord> apartments;
    QMap<QString, QString> apartmentsRefused; // the apartment inspections the cloud refused for good

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Saturday noon in New York, well away from midnight, so the local day and the UTC day are
        // the same.
        env.clock().set(QDateTime(QDate(2026, 1, 10), QTime(17, 0), Qt::UTC));
        auto owned = std::make_unique<FakeFilePicker>(std::nullopt);
        // The pointer is taken before the move, because the unique_ptr is empty afterwards.
        picker = owned.get();
        env.env().setFilePicker(std::move(owned));
        // This lambda is a coroutine, and it reaches the fixture through its own captured pointer.
        // The closure must therefore stay stored in the store for as long as a task made from it
        // is running.
        SavedInspectionStore::current().all = [this]() -> QCoro::Task<InspectionDatabaseService::Listing> {
            co_return InspectionDatabaseService::Listing{apartments, apartmentsRefused};
        };
        // Counts and newest rows come from the real Summary::of, so the tests exercise its limit
        // and its handling of refusals on the fixture's lists.
        SavedInspectionStore::current().summary =
            [this](int newest) -> QCoro::Task<InspectionDatabaseService::Summary> {
            co_return InspectionDatabaseService::Summary::of({apartments, apartmentsRefused}, newest);
        };
    }

    // An enabled schedule. The reminder is a number of days before the due day, so schedule(17, 7)
    // becomes active on the 10th.
    static PropertyInspectionSchedule schedule(int day, int reminder)
    {
        PropertyInspectionSchedule s;
        s.enabled = true;
        s.dayOfMonth = day;
        s.reminderDaysBefore = reminder;
        return s;
    }
};

// ---- Schedule card ------------------------------------------------------------------------

// Today is Saturday 10 January 2026.
TEST_F(HubTest, TheReminderWindowDecidesTheBadgeColourAndThePanel)
{
    // The reminder is active when the days left are no more than the reminder days. On the 10th,
    // day 17 leaves 7 of 7 and is active, while day 18 leaves 8 and is not. Day 10 with a reminder
    // of 0 leaves 0 and is active on the due day itself.
    const AppStrings strings = stringsOf();
    struct Case {
        int day;
        int reminder;
        bool active;
        const char* due;
        const char* reminderBadge;
        const char* sentence;
    } cases[] = {
        {17, 7, true, "DUE IN 7 DAYS • Sat, Jan 17", "REMINDER 7 DAYS BEFORE",
         "Reminder: the monthly property inspection is due in 7 days."},
        {18, 7, false, "DUE IN 8 DAYS • Sun, Jan 18", "REMINDER 7 DAYS BEFORE", ""},
        {10, 0, true, "DUE TODAY • Sat, Jan 10", "REMINDER ON DUE DATE",
         "Reminder: the monthly property inspection is due today."},
        // The badge says tomorrow while the sentence keeps its number.
        {11, 3, true, "DUE TOMORROW • Sun, Jan 11", "REMINDER 3 DAYS BEFORE",
         "Reminder: the monthly property inspection is due in 1 days."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        const ScheduleCardView view = ScheduleCardView::of(schedule(c.day, c.reminder), strings);
        EXPECT_EQ(view.dayBadge, QStringLiteral("EVERY MONTH • DAY %1").arg(c.day));
        EXPECT_EQ(view.reminderBadge, c.reminderBadge);
        EXPECT_EQ(view.dueBadge, c.due);
        EXPECT_EQ(view.reminderActive, c.active);
        // The sentence is compared just for an active reminder; the empty text in the inactive
        // case is a filler and not an expectation.
        if (c.active) {
            EXPECT_EQ(view.reminderText, c.sentence);
        }
    }
    EXPECT_EQ(ScheduleCardView::of(schedule(18, 7), strings).nextLine,
              "Next scheduled inspection: Sun, Jan 18.");
    // A default schedule is a disabled one, and it must give no active reminder whatever its day
    // is.
    const ScheduleCardView off = ScheduleCardView::of(PropertyInspectionSchedule(), strings);
    EXPECT_FALSE(off.enabled);
    EXPECT_FALSE(off.reminderActive);
}

TEST_F(HubTest, SwitchingTheScheduleOffKeepsItsDayAndReminder)
{
    InspectionsPageState hub;
    // The arguments are enabled, day and reminder. The first save stores 15 and 14, so the second
    // can show that switching off changes the flag alone.
    ASSERT_TRUE(runTask(hub.runSaveSchedule(true, 15, 14)));
    ASSERT_TRUE(runTask(hub.runSaveSchedule(false, 15, 14)));
    // Loaded from the service and not from the hub, so the check covers what was stored as well as
    // what the page holds.
    const PropertyInspectionSchedule stored = runTask(PropertyInspectionScheduleService::instance().load());
    EXPECT_FALSE(stored.enabled);
    EXPECT_EQ(stored.dayOfMonth, 15);
    EXPECT_EQ(stored.reminderDaysBefore, 14);
    EXPECT_FALSE(hub.scheduleEnabled());
    EXPECT_EQ(hub.scheduleDay(), 15);
}

// ---- Lists -------------------------------------------------------------------------------

TEST_F(HubTest, SixInspectionsCountSixAndShowTheNewestFive)
{
    // The count and the rows are separate results: six records give a count of 6, but rows for 1A
    // to 5A. As they share one time, the rows keep the order of the list.
    for (int n = 1; n <= 6; ++n)
        apartments.append(apartmentInspection(n));
    // Saved without a property name, so the row has to fall back to the general title checked at
    // the end.
    ASSERT_TRUE(runTask(PropertyInspectionService::instance().save(commonInspection("", "Ann Lee"))));
    InspectionsPageState hub;
    runTask(hub.runReload());
    EXPECT_EQ(hub.apartmentCount(), 6);
    // An assertion that stops the test, because first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(hub.apartmentRows().size(), 5);
    const QVariantMap first = hub.apartmentRows().first().toMap();
    EXPECT_EQ(first["title"], "Apartment 1A • Move In Inspection");
    EXPECT_EQ(first["subtitle"], "Fri, Jan 9 • Sam Ortiz");
    EXPECT_EQ(hub.apartmentRows().last().toMap()["title"], "Apartment 5A • Move In Inspection");
    EXPECT_EQ(hub.propertyCount(), 1);
    ASSERT_EQ(hub.propertyRows().size(), 1);
    EXPECT_EQ(hub.propertyRows().first().toMap()["title"], "Property Common Inspection");
}

TEST_F(HubTest, AFailedReadShowsAsNone)
{
    apartments.append(apartmentInspection(1));
    InspectionsPageState hub;
    runTask(hub.runReload());
    // The good read has to show 1 first. Otherwise the 0 after the failed read could be a count
    // that was never filled.
    ASSERT_EQ(hub.apartmentCount(), 1);
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // error then travels in the task and appears where it is awaited, as in a real read. Without
    // it, the call itself would throw before a task existed.
    SavedInspectionStore::current().summary = [](int) -> QCoro::Task<InspectionDatabaseService::Summary> {
        throw AppError::generic(QStringLiteral("disk gone"));
        co_return {};
    };
    runTask(hub.runReload());
    EXPECT_EQ(hub.apartmentCount(), 0);
    EXPECT_TRUE(hub.apartmentRows().isEmpty());
}

// Each inspection the cloud refused for good is named, of either kind and however old (not only
// the latest rows); one the cloud took, or a failed read, is not.
TEST_F(HubTest, EveryInspectionTheCloudRefusedIsNamedWithItsReason)
{
    // Seven records put rec-7 outside the five newest rows, so its refusal can't be found by
    // looking at the shown rows.
    for (int n = 1; n <= 7; ++n)
        apartments.append(apartmentInspection(n));
    apartmentsRefused.insert(QStringLiteral("rec-7"),
                             QStringLiteral("The object exceeded the maximum allowed size."));
    // A refusal whose inspection is not in the list. The expected text leaves it out, because
    // there is no apartment or date to name.
    apartmentsRefused.insert(QStringLiteral("rec-gone"), QStringLiteral("Not listed."));
    ASSERT_TRUE(
        runTask(PropertyInspectionService::instance().save(commonInspection("North Tower", "Ann Lee"))));
    // Refusals of common-area inspections are kept beside the records, under the same key with a
    // suffix, as a JSON object from inspection id to reason. The id is the fixed one from
    // commonInspection().
    prefs().setString(
        PropertyInspectionService::LocalKey + PropertyInspectionService::ParkedSuffix,
        QStringLiteral(R"({"PI-1741356300000":"Cloud attachments must be JPG, PNG, WebP, or PDF."})"));
    InspectionsPageState hub;
    int told = 0;
    // Connected before the first reload, and read once right after it: that single reload, with
    // both kinds refused, raises the signal twice.
    QObject::connect(&hub, &InspectionsPageState::sharingProblemChanged, [&] { ++told; });
    runTask(hub.runReload());
    EXPECT_EQ(told, 2);
    // Both sentences stand in one text, the apartment first and the property after a space. The
    // endings differ: the apartment inspection stays on this computer, while the common-area one
    // asks for another save. The time 15:00 UTC reads as 10:00 AM EST.
    EXPECT_EQ(
        hub.sharingProblem(),
        "The inspection of Apartment 7A on Friday, January 9, 2026, 10:00 AM EST could not be shared with "
        "the cloud: The object exceeded the maximum allowed size. It stays on this computer. Inspection "
        "\"North Tower\" (3/7/2025) could not be shared with the cloud: Cloud attachments must be JPG, PNG, "
        "WebP, or PDF. Save it again to retry.");

    // With the apartment refusal gone, a new reload must drop its sentence and keep the other.
    // That is why the text now starts with the property.
    apartmentsRefused.clear();
    runTask(hub.runReload());
    EXPECT_TRUE(hub.sharingProblem().startsWith("Inspection \"North Tower\" (3/7/2025)"))
        << hub.sharingProblem().toStdString();
    // The property refusals are emptied as well, so the text can be empty only if the failed
    // apartment read adds no sentence of its own.
    SavedInspectionStore::current().summary = [](int) -> QCoro::Task<InspectionDatabaseService::Summary> {
        throw AppError::generic(QStringLiteral("disk gone"));
        co_return {};
    };
    prefs().setString(PropertyInspectionService::LocalKey + PropertyInspectionService::ParkedSuffix,
                      QStringLiteral("{}"));
    runTask(hub.runReload());
    EXPECT_EQ(hub.sharingProblem(), QString());
}

// ---- Starting an apartment inspection ------------------------------------------------------

TEST_F(HubTest, NoApartmentsSaysSoAndOffersNothing)
{
    // The directory holds no residents and no apartments, so the road must end in the notice and
    // must not offer an empty list.
    InspectionsPageState hub;
    HubSignals spy(hub);
    runTask(hub.runStartApartmentInspection());
    EXPECT_TRUE(spy.offered.isEmpty());
    ASSERT_EQ(spy.told.size(), 1);
    EXPECT_EQ(spy.told[0].first, "No apartments are available. Add apartments or residents first.");
    EXPECT_EQ(spy.told[0].second, 4000);
}

// The same resident as the apartment profile names: an occupied one of exactly that apartment.
TEST_F(HubTest, TheNewInspectionNamesTheApartmentsFirstOccupiedResident)
{
    // The name doubles as the id, which keeps the four residents apart.
    auto resident = [](const char* apartment, const char* name, const QString& status) {
        Resident r;
        r.id = QString::fromLatin1(name);
        r.apartmentNumber = QString::fromLatin1(apartment);
        r.name = QString::fromLatin1(name);
        r.status = status;
        return r;
    };
    // The order carries the test. Mo comes first but has moved out, so he is passed over. Zoe is
    // saved before Al, so she wins although Al sorts first by name. The resident of "4b" doesn't
    // belong to "4B", as the apartment is compared with its exact case.
    runTask(ResidentDirectoryService().save(
        {resident("4B", "Moved Out Mo", Resident::MovedOut), resident("4B", "Zoe Park", Resident::Occupied),
         resident("4B", "Al Park", Resident::Occupied), resident("4b", "Case Other", Resident::Occupied)}));
    InspectionsPageState hub;
    HubSignals spy(hub);
    runTask(hub.runStartApartmentInspection());
    ASSERT_EQ(spy.offered.size(), 1);
    EXPECT_TRUE(spy.offered[0].contains("4B"));
    EXPECT_EQ(hub.residentNameFor("4B"), "Zoe Park");
    // An apartment without a resident gives an empty name, not the name of a resident elsewhere.
    EXPECT_EQ(hub.residentNameFor("7C"), "");
}

// ---- Common-area history -------------------------------------------------------------------

TEST_F(HubTest, HistoryCardsCountIssuesAndEveryPhotoEntry)
{
    // Three areas, counting the empty Garage. Two entries have the exact status "Issue", one in
    // Lobby and one in Roof; the lower-case "issue" is not counted. Photos are 2 + 1 = 3, whatever
    // form their path has and whether or not the file exists.
    const QJsonObject areas{
        {"Lobby", QJsonArray{hubItem("Issue", {"/missing/a.jpg", "org/property_inspections/x.jpg"}),
                             hubItem("Satisfactory", {"cloud://org/y.jpg"})}},
        {"Roof", QJsonArray{hubItem("Issue"), hubItem("issue")}},
        {"Garage", QJsonArray{}}};
    const PropertyInspectionRecord r = commonInspection("North Tower", "", areas);
    EXPECT_EQ(PropertyInspectionHistoryState::issueCount(r), 2);
    EXPECT_EQ(PropertyInspectionHistoryState::photoCount(r), 3);
    const QVariantMap card = PropertyInspectionHistoryState::card(r);
    // With no inspector the separator stays at the end of the line.
    EXPECT_EQ(card["firstLine"], "3/7/2025 • ");
    EXPECT_EQ(card["secondLine"], "3 areas • 2 issues • 3 photos");
}

TEST_F(HubTest, FileNamesJoinEachRunOfOtherCharactersIntoOneUnderscore)
{
    // Letters without accents, digits, hyphens and underscores stay. In "A / B  Court" the run " /
    // " and the double space become one underscore each, giving A_B_Court. In the accented name
    // the é and the space after it form one run, giving Caf_Plaza.
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"North Tower", "Property_Inspection_North_Tower_2025-03-07.pdf"},
        {"A / B  Court", "Property_Inspection_A_B_Court_2025-03-07.pdf"},
        {"Caf\u00e9 Plaza", "Property_Inspection_Caf_Plaza_2025-03-07.pdf"},
        {"east-wing_2", "Property_Inspection_east-wing_2_2025-03-07.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PropertyInspectionHistoryState::fileName(commonInspection(QString::fromUtf8(c.name), "Ann")),
            c.file);
    // Late evening in New York is already the next day in UTC.
    PropertyInspectionRecord late = commonInspection("North Tower", "Ann");
    // 03:30 UTC on the 8th is 22:30 on the 7th in New York, and the file name must carry the local
    // day.
    late.inspectedAt = hubAt("2025-03-08T03:30:00.000Z");
    EXPECT_EQ(PropertyInspectionHistoryState::fileName(late),
              "Property_Inspection_North_Tower_2025-03-07.pdf");
}

TEST_F(HubTest, ACancelledSaveIsSilentAndWritesNothing)
{
    ASSERT_TRUE(runTask(PropertyInspectionService::instance().save(commonInspection("North Tower", "Ann"))));
    PropertyInspectionHistoryState history;
    runTask(history.runLoad());
    // The saves below take the first record, so the load must have delivered it.
    ASSERT_EQ(history.records().size(), 1);
    QStringList told;
    QObject::connect(&history, &PropertyInspectionHistoryState::notice,
                     [&](const QString& t) { told.append(t); });
    // An empty answer stands for a dialog the user cancelled. The request is still recorded, so
    // the title and the suggested name can be checked below.
    picker->answerSave(std::nullopt);
    runTask(history.runSavePdf(history.records().first()));
    EXPECT_EQ(told.size(), 0);
    // A cancelled save must clear the busy flag too, or the page would stay blocked after it.
    EXPECT_FALSE(history.busy());
    ASSERT_EQ(picker->saveRequests().size(), 1);
    EXPECT_EQ(picker->saveRequests().first().title, "Save Property Inspection PDF");
    EXPECT_EQ(picker->saveRequests().first().suggestedName, "Property_Inspection_North_Tower_2025-03-07.pdf");
    EXPECT_TRUE(QDir(env.dir()).entryList({"*.pdf"}).isEmpty());

    const QString target = QDir(env.dir()).filePath("report.pdf");
    // The same record is saved again with a real path. This shows that the silence before came
    // from the cancel, and that a cancel leaves the state ready for another save.
    picker->answerSave(target);
    runTask(history.runSavePdf(history.records().first()));
    ASSERT_EQ(told.size(), 1);
    // The message shows the path with the separators of the platform, so the expected text
    // converts it in the same way.
    EXPECT_EQ(told[0], "PDF saved successfully:\n" + QDir::toNativeSeparators(target));
    EXPECT_TRUE(QFileInfo(target).size() > 0);
}

TEST_F(HubTest, AShareWithoutAShareServiceTellsToSaveInstead)
{
    PropertyInspectionHistoryState history;
    QStringList told;
    QObject::connect(&history, &PropertyInspectionHistoryState::notice,
                     [&](const QString& t) { told.append(t); });
    // The record is handed over directly, without being saved or loaded first. The comparison ends
    // at the line break and leaves open what follows it.
    runTask(history.runShare(commonInspection("North Tower", "Ann")));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(
        "Sharing is not available on this device. Save the PDF and send it to the staff member.\n"));
}

// ---- Pages -------------------------------------------------------------------------------

struct HubQmlTest : HubTest, QmlPageTest {
    // Belongs to the page of the latest open(). Each call replaces it, so don't keep a copy across
    // two calls.
    InspectionsPageState* hub = nullptr;

    // Loads the hub page in a harness of its own at the given width, and returns once the first
    // load is over. Stored data, refusals and the language should be set before the call, because
    // the page reads them while it opens. It returns void, as the ASSERT macros require.
    void open(int width)
    {
        // The new harness is built before the assignment destroys the old one, so a second open()
        // in a test starts from a fresh page.
        qml = std::make_unique<QmlHarness>(QSize(width, 1200));
        ASSERT_NE(qml->loadQml(QStringLiteral(R"(
import QtQuick
import Korvalinde.Inspections
InspectionsPage { width: %1; height: 1200 }
)")
                                   .arg(width)
                                   .toUtf8()),
                  nullptr);
        hub = qml->findObject("inspectionsPage")->property("hubState").value<InspectionsPageState*>();
        ASSERT_NE(hub, nullptr);
        // The page starts its load on its own. Without this wait, a test could read the counts
        // before the data has arrived.
        ASSERT_TRUE(qml->waitFor([&] { return !hub->busy(); }));
    }
    // The layout is read from the number of grid columns, two for side by side, and not from the
    // positions of the cards.
    bool sideBySide() const { return qml->findObject("hubModuleCards")->property("columns").toInt() == 2; }
};

TEST_F(HubQmlTest, TheModuleCardsStandSideBySideFrom900)
{
    // 899 and 900 lie on the two sides of the limit, so a change of "from 900" to "above 900"
    // would fail here.
    open(899);
    EXPECT_FALSE(sideBySide());
    open(900);
    EXPECT_TRUE(sideBySide());
}

TEST_F(HubQmlTest, AnEmptyHubShowsZeroCountsAndTheNoRecordLines)
{
    // Nothing was saved, so the two no-record lines and the schedule-off line must all be visible,
    // and the button offers to set a schedule and not to edit one.
    open(1000);
    EXPECT_EQ(text("apartmentModuleCardCount"), "0");
    EXPECT_TRUE(qml->findObject("noApartmentRows")->property("visible").toBool());
    EXPECT_TRUE(qml->findObject("noPropertyRows")->property("visible").toBool());
    EXPECT_EQ(text("scheduleButton"), "SET SCHEDULE");
    EXPECT_TRUE(qml->findObject("scheduleOffLine")->property("visible").toBool());
}

TEST_F(HubQmlTest, CancellingThePickerOpensNothing)
{
    runTask(ResidentDirectoryService().save({}));
    // One resident is enough to have an apartment to offer. With none, the start button would lead
    // to the notice and the picker would not open.
    Resident r;
    r.id = "r1";
    r.apartmentNumber = "4B";
    r.name = "Zoe Park";
    runTask(ResidentDirectoryService().save({r}));
    open(1000);
    ASSERT_TRUE(qml->click("apartmentModuleCardStart"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("inspectionTypePicker"); }));
    ASSERT_TRUE(qml->click("pickerCancel"));
    ASSERT_TRUE(
        qml->waitFor([&] { return !qml->findObject("inspectionTypePicker")->property("visible").toBool(); }));
    // A depth of 1 means that the stack still holds just the hub, with no inspection page pushed
    // on it.
    EXPECT_EQ(qml->findObject("inspectionsStack")->property("depth").toInt(), 1);
}

// A reminder stored outside the five choices survives a save that did not touch it.
TEST_F(HubQmlTest, AReminderOutsideTheChoicesIsKept)
{
    // Day 20 with a reminder of 5 days, which is not among the dialog's choices.
    PropertyInspectionSchedule s = schedule(20, 5);
    runTask(PropertyInspectionScheduleService::instance().save(s));
    open(1000);
    EXPECT_EQ(text("scheduleButton"), "EDIT SCHEDULE");
    ASSERT_TRUE(qml->click("scheduleButton"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("scheduleDialog"); }));
    // Fetched while the dialog is open, so the wait after the save can follow its visible
    // property.
    QObject* dialog = qml->findObject("scheduleDialog");
    // No choice matches 5, so the box has no selection. Saving now must keep the stored 5 and not
    // turn the missing selection into a number.
    EXPECT_EQ(qml->findObject("scheduleReminderBox")->property("currentIndex").toInt(), -1);
    ASSERT_TRUE(qml->click("scheduleSave"));
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }));
    const PropertyInspectionSchedule stored = runTask(PropertyInspectionScheduleService::instance().load());
    EXPECT_EQ(stored.reminderDaysBefore, 5);
    EXPECT_EQ(stored.dayOfMonth, 20);
}

TEST_F(HubQmlTest, Screenshots)
{
    // Skipped unless a folder for the pictures is set, as this test makes pictures and checks no
    // values beyond reaching each screen.
    if (!qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "screenshots only when KORVALINDE_SCREENSHOT_DIR is set";
    for (int n = 1; n <= 6; ++n)
        apartments.append(apartmentInspection(n));
    const QJsonObject areas{
        {"Lobby", QJsonArray{hubItem("Issue", {"cloud://a.jpg"}), hubItem("Satisfactory")}}};
    ASSERT_TRUE(runTask(
        PropertyInspectionService::instance().save(commonInspection("North Tower", "Ann Lee", areas))));
    runTask(PropertyInspectionScheduleService::instance().save(schedule(15, 7)));
    open(1180);
    // The condition is never true, so the wait runs its full time. It serves as a pause that keeps
    // events going while the page finishes drawing.
    qml->waitFor([] { return false; }, 300);
    qml->screenshot(QStringLiteral("inspections_hub_wide.png"));
    ASSERT_TRUE(qml->click("propertyModuleCardHistory"));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("propertyHistoryCard-0") != nullptr; }));
    qml->waitFor([] { return false; }, 300);
    qml->screenshot(QStringLiteral("property_inspection_history.png"));
    // A second open() at a width below 900 gives the narrow layout, with the cards under each
    // other. It starts at the hub again, so the history opened above is gone.
    open(820);
    qml->waitFor([] { return false; }, 300);
    qml->screenshot(QStringLiteral("inspections_hub_narrow.png"));
    ASSERT_TRUE(qml->click("scheduleButton"));
    ASSERT_TRUE(qml->waitFor([&] { return opened("scheduleDialog"); }));
    qml->screenshot(QStringLiteral("inspections_schedule_dialog.png"));
}

// A full round of the common areas (every catalogue item, twelve of them issues) with four camera
// photos makes a report of 13 pages, which can take over a second to make: its save shows the progress
// while the document is made, in either language, then says where it went.
TEST_F(HubQmlTest, TheThirteenPageReportShowsItsProgressWhileItIsMade)
{
    auto owned = std::make_unique<ManualTimerFactory>();
    // Taken before the move, since the environment owns the factory afterwards. The test needs it
    // to move the timers forward by hand.
    ManualTimerFactory& timers = *owned;
    env.env().setTimers(std::move(owned));
    QStringList photos;
    // Each photo gets its own number, so the report embeds four different files.
    for (int p = 0; p < 4; ++p)
        photos << test_images::writeCameraJpeg(env.dir(), QStringLiteral("photo%1.jpg").arg(p), p);
    QJsonObject areas;
    // Runs on across the areas, so it is the number of the item within the whole catalogue and not
    // within its area.
    int n = 0;
    for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas()) {
        QJsonArray items;
        for (const QString& name : area.items) {
            QJsonArray itemPhotos;
            // Spreads the four photos over the catalogue. With whole-number division, photos 0 to
            // 3 go to the items 0, 37, 75 and 113. The comparison has to come before n is raised
            // below, or each photo would move by one item.
            for (int p = 0; p < photos.size(); ++p)
                if (p * 151 / int(photos.size()) == n)
                    itemPhotos.append(photos[p]);
            // Twelve issues, one item in thirteen.
            const bool issue = n++ % 13 == 0;
            // Items 0, 13, 26 and so on to 143 are issues. That gives twelve as long as the
            // catalogue has 144 to 156 items, and a catalogue of another size would also change
            // the number of pages expected below.
            items.append(QJsonObject{{"name", name},
                                     {"status", issue ? "Issue" : "Satisfactory"},
                                     {"notes", ""},
                                     {"photos", itemPhotos}});
        }
        areas.insert(area.name, items);
    }
    ASSERT_TRUE(runTask(
        PropertyInspectionService::instance().save(commonInspection("North Tower", "Ann Lee", areas))));
    const struct {
        QString language, progress, saved;
    } cases[] = {{"en", "Preparing the document…", "PDF saved successfully:"},
                 {"es", "Preparando el documento…", "PDF guardado correctamente:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // The language is set before the page is loaded, so the whole page is built in it. The
        // file name carries the language as well, which keeps the second report from meeting the
        // first one's file.
        runTask(AppContext::current().locale().setLanguage(c.language));
        const QString pdf = QDir(env.dir()).filePath(QStringLiteral("report_%1.pdf").arg(c.language));
        picker->answerSave(pdf);
        qml = std::make_unique<QmlHarness>(QSize(1180, 860));
        ASSERT_NE(qml->load(QStringLiteral("PropertyInspectionHistoryPage"),
                            {{QStringLiteral("width"), 1180}, {QStringLiteral("height"), 860}}),
                  nullptr);
        // The PDF button acts on a history card, so the card has to be there before the click.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("propertyHistoryCard-0") != nullptr; }));
        qml->settle();
        // The document waits for the pool until its progress was seen and taken.
        WorkerPoolHold hold;
        // The click starts the save while the worker pool is held. The document can't be finished
        // yet, however fast the machine is.
        ASSERT_TRUE(qml->click(QStringLiteral("propertyHistoryPdf")));
        // The progress appears after a delay. The lambda moves the manual timers by exactly that
        // delay, so no real time has to pass before the text is checked and the picture is taken.
        shootSaveProgress([&] { timers.advance(PageState::SaveProgressAfter); },
                          QStringLiteral("propertyHistoryNotice"), c.progress,
                          QStringLiteral("property_report_13_pages_progress_%1.png").arg(c.language));
        // Has to come before the wait for the saved message: the document is made on the held
        // pool, so that message could not arrive while the hold lasts.
        hold.release();
        ASSERT_TRUE(
            qml->waitFor([&] { return text("propertyHistoryNoticeText").startsWith(c.saved); }, 60000));
        // Counts the pages of the file that was written, once for each language, so longer Spanish
        // texts must not add a page.
        EXPECT_EQ(pdf_text::pageCount(pdf), 13);
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// An inspection the cloud refused for good is named above the history with the reason, in plain
// text, in either language; the others show as cards below it.
TEST_F(HubQmlTest, AnInspectionTheCloudRefusedIsNamedAboveTheHistory)
{
    PropertyInspectionRecord other = commonInspection("South Tower", "Ann Lee");
    // commonInspection() gives each record the same id. This one needs its own, both to stand as a
    // second record and to stay clear of the refusal stored below.
    other.id = QStringLiteral("PI-1741356400000");
    ASSERT_TRUE(runTask(PropertyInspectionService::instance().save(other)));
    // The markup in the name is there on purpose. A text shown as rich text would turn "Tower"
    // bold and lose the tags, while plain text must keep them as typed.
    ASSERT_TRUE(runTask(PropertyInspectionService::instance().save(
        commonInspection("North <b>Tower</b>", "Ann Lee",
                         {{"Lobby", QJsonArray{hubItem("Issue", {"/photos/IMG_0042.HEIC"})}}}))));
    prefs().setString(
        PropertyInspectionService::LocalKey + PropertyInspectionService::ParkedSuffix,
        QStringLiteral(R"({"PI-1741356300000":"Cloud attachments must be JPG, PNG, WebP, or PDF."})"));
    const struct {
        QString language;
        QString sentence;
    } cases[] = {
        {"en", "Inspection \"North <b>Tower</b>\" (3/7/2025) could not be shared with the cloud: Cloud "
               "attachments must be JPG, PNG, WebP, or PDF. Save it again to retry."},
        // The reason is one of the application's own sentences: it reads in the chosen language too.
        {"es", "La inspección \"North <b>Tower</b>\" (3/7/2025) no se pudo compartir con la nube: Los "
               "adjuntos en la nube deben ser JPG, PNG, WebP o PDF. Guárdela de nuevo para reintentarlo."},
    };
    for (const auto& c : cases) {
        runTask(AppContext::current().locale().setLanguage(c.language));
        open(1000);
        ASSERT_TRUE(qml->click("propertyModuleCardHistory"));
        // Two records are saved, so the card with index 1 means that the refused inspection and
        // the other one are both listed.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("propertyHistoryCard-1") != nullptr; }));
        ASSERT_TRUE(shown("sharingProblem"));
        EXPECT_EQ(text("sharingProblem"), c.sentence);
        // The format is checked as well as the text, because the text property would hold the same
        // string even if it were drawn as rich text.
        QObject* line = qml->findObject("sharingProblem");
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
        // A property's name is shown as typed on the cards too.
        for (const char* name : {"propertyHistoryCard-0", "propertyHistoryCard-1"})
            EXPECT_EQ(qml->find(name)->findChild<QObject*>("title")->property("textFormat").toInt(),
                      int(Qt::PlainText));
        // The cards start below the sentence.
        auto* card = qml->find("propertyHistoryCard-0");
        // Compares the top of the first card with the bottom of the sentence. Both are mapped to
        // the scene, since the two items may have different parents and their own y values could
        // not be compared.
        EXPECT_GE(card->mapToScene({0, 0}).y(), qobject_cast<QQuickItem*>(line)->mapToScene({0, 0}).y() +
                                                    qobject_cast<QQuickItem*>(line)->height());
        shoot(QStringLiteral("property_inspection_not_shared_%1.png").arg(c.language));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// The hub names the inspections the cloud refused for good, of both kinds, and the list of
// completed apartment inspections names its own, above its rows; in plain text, in either language.
TEST_F(HubQmlTest, TheHubAndTheCompletedListNameTheInspectionsTheCloudRefused)
{
    // Two records, of which the second, rec-2, is refused and gets an apartment number with markup
    // in it.
    apartments = {apartmentInspection(1), apartmentInspection(2)};
    apartments[1].apartmentNumber = QStringLiteral("<b>2A</b>");
    apartmentsRefused.insert(QStringLiteral("rec-2"),
                             QStringLiteral("The object exceeded the maximum allowed size."));
    ASSERT_TRUE(
        runTask(PropertyInspectionService::instance().save(commonInspection("North Tower", "Ann Lee"))));
    prefs().setString(
        PropertyInspectionService::LocalKey + PropertyInspectionService::ParkedSuffix,
        QStringLiteral(R"({"PI-1741356300000":"Cloud attachments must be JPG, PNG, WebP, or PDF."})"));
    const QString apartmentSentence =
        "The inspection of Apartment <b>2A</b> on Friday, January 9, 2026, 10:00 AM EST could not be shared "
        "with the cloud: The object exceeded the maximum allowed size. It stays on this computer.";
    const QString propertySentence =
        "Inspection \"North Tower\" (3/7/2025) could not be shared with the cloud: Cloud attachments must be "
        "JPG, PNG, WebP, or PDF. Save it again to retry.";
    // A sentence is checked by its start and its end. In English both are the whole sentence. In
    // Spanish the date and time between them are left open. The apartment's reason stays in
    // English there, as it is the cloud's own text, while the property's reason is translated.
    const struct {
        QString language;
        QString apartmentStart;
        QString apartmentEnd;
        QString property;
    } cases[] = {
        {"en", apartmentSentence, apartmentSentence, propertySentence},
        {"es", "La inspección del Apartamento <b>2A</b> del viernes",
         "no se pudo compartir con la nube: The object exceeded the maximum allowed size. Se conserva en "
         "este "
         "equipo.",
         "La inspección \"North Tower\" (3/7/2025) no se pudo compartir con la nube: Los adjuntos en la nube "
         "deben ser JPG, PNG, WebP o PDF. Guárdela de nuevo para reintentarlo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        runTask(AppContext::current().locale().setLanguage(c.language));
        open(1180);
        ASSERT_TRUE(shown("hubSharingProblem"));
        const QString hubText = text("hubSharingProblem");
        EXPECT_TRUE(hubText.startsWith(c.apartmentStart)) << hubText.toStdString();
        // The hub's text ends with the apartment sentence, one space and the property sentence,
        // which fixes their order.
        EXPECT_TRUE(hubText.endsWith(c.apartmentEnd + u' ' + c.property)) << hubText.toStdString();
        EXPECT_EQ(qml->findObject("hubSharingProblem")->property("textFormat").toInt(), int(Qt::PlainText));
        shoot(QStringLiteral("inspections_hub_not_shared_%1.png").arg(c.language));

        ASSERT_TRUE(qml->click("apartmentModuleCardHistory"));
        // Index 1 is the second row, so both apartment inspections are listed and the refused one
        // has not been taken out.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("completedRow-1") != nullptr; }));
        ASSERT_TRUE(qml->waitFor([&] { return shown("completedSharingProblem"); }));
        const QString listText = text("completedSharingProblem");
        EXPECT_TRUE(listText.startsWith(c.apartmentStart)) << listText.toStdString();
        // Ends with the apartment sentence, so the property's refusal, shown on the hub a moment
        // ago, must not appear in this list.
        EXPECT_TRUE(listText.endsWith(c.apartmentEnd)) << listText.toStdString();
        auto* line = qml->find("completedSharingProblem");
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
        // The rows start below the sentence.
        EXPECT_GE(qml->find("completedRow-0")->mapToScene({0, 0}).y(),
                  line->mapToScene({0, 0}).y() + line->height());
        shoot(QStringLiteral("completed_inspections_not_shared_%1.png").arg(c.language));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));

    // With none refused, neither page shows a sentence.
    apartmentsRefused.clear();
    // An empty JSON object stands for no refusals of common-area inspections.
    prefs().setString(PropertyInspectionService::LocalKey + PropertyInspectionService::ParkedSuffix,
                      QStringLiteral("{}"));
    open(1180);
    EXPECT_FALSE(shown("hubSharingProblem"));
    ASSERT_TRUE(qml->click("apartmentModuleCardHistory"));
    // Waiting for the rows first gives the check below its meaning: the list has loaded, and the
    // sentence is still not there.
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("completedRow-1") != nullptr; }));
    EXPECT_FALSE(shown("completedSharingProblem"));
}

// ---- A walk through the shell ---------------------------------------------------------------

struct HubWalkTest : HubTest, QmlPageTest {
    // Screenshots only when they are kept, after a longer pause than the other pages need.
    void shoot(const QString& name)
    {
        // Leaves before the pause, so a normal run of the walk loses no time on pictures.
        if (!qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
            return;
        qml->waitFor([] { return false; }, 400);
        qml->screenshot(name);
    }
    // Empty for a missing object.
    QString text(const QString& name) const
    {
        // Lets a wait ask for the text of an object that does not exist yet: the comparison is
        // just false until the page has made it. This version and shoot() hide the inherited ones
        // that the other page tests use.
        QObject* o = qml->findObject(name);
        return o ? o->property("text").toString() : QString();
    }
    static QByteArray pdfHead(const QString& path)
    {
        // Five bytes are enough for the "%PDF-" mark at the start of a PDF. A file that can't be
        // opened gives an empty result, so the comparison fails instead of the read.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
    }
    // Goes to another module and back, to leave whatever pages the walk has opened on top of the
    // hub.
    void toInspections()
    {
        ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-0")));
        // The old page must be gone before the module is opened again. Otherwise the wait below
        // could find the hub that is about to disappear, and the next click would go to it.
        ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("inspectionsPage").isEmpty(); }));
        ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-3")));
        ASSERT_TRUE(qml->waitFor(
            [&] { return shown("inspectionsHub") && qml->findAll("inspectionsPage").size() == 1; }));
    }
};

TEST_F(HubWalkTest, ANewUserSavesBothKindsOfInspectionAndTheirReports)
{
    // SetUp made the store read the fixture's lists, which the walk does not fill. With those, the
    // count would stay at 0 after the save, so the application's own store is put back before a
    // page is opened.
    SavedInspectionStore::current() = SavedInspectionStore::ofTheApplication();
    Resident resident;
    resident.id = "r1";
    resident.apartmentNumber = "4B";
    resident.name = "Zoe Park";
    // The status is left at its default, and the new inspection is still expected to name this
    // resident.
    runTask(ResidentDirectoryService().save({resident}));
    RootApp::current()->showShell(0);
    qml = std::make_unique<QmlHarness>(QSize(1280, 900));
    ASSERT_NE(qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), 0},
                                                     {QStringLiteral("width"), 1280},
                                                     {QStringLiteral("height"), 900}}),
              nullptr);
    // The side bar is waited for first, as the click needs it. The hub appears after that click
    // and has a wait of its own.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("sidebarItem-3") != nullptr; }));
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-3")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    shoot("walk_01_hub.png");

    // An apartment inspection: picker, checklist, save, the history and its report.
    ASSERT_TRUE(qml->click(QStringLiteral("apartmentModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionTypePicker"); }));
    shoot("walk_02_picker.png");
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("newInspectionPage"); }));
    // Shows that the name went from the saved directory through the hub and the picker to the new
    // page.
    EXPECT_EQ(qml->findObject("newInspectionPage")->property("residentName").toString(), "Zoe Park");
    shoot("walk_03_new_inspection.png");
    // No item of the checklist was answered, so the save must first ask about the incomplete
    // inspection.
    ASSERT_TRUE(qml->click(QStringLiteral("saveInspectionTop")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("incompleteInspectionDialog"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("saveAnyway")));
    // The hub's count doubles as the sign that the save is finished and the hub has read its list
    // again. The wait is longer because both have to happen.
    ASSERT_TRUE(qml->waitFor([&] { return text("apartmentModuleCardCount") == "1"; }, 15000));
    shoot("walk_04_hub_after_save.png");
    ASSERT_TRUE(qml->click(QStringLiteral("apartmentModuleCardHistory")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("completedRow-0") != nullptr; }));
    // The hub's "saved" message stays with the hub.
    EXPECT_TRUE(qml->waitFor([&] { return !shown("inspectionsNotice"); }));
    shoot("walk_05_apartment_history.png");
    ASSERT_TRUE(qml->click(QStringLiteral("completedRow-0")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionDetailPage"); }));
    shoot("walk_06_apartment_detail.png");
    const QString apartmentPdf = QDir(env.dir()).filePath("apartment.pdf");
    picker->answerSave(apartmentPdf);
    ASSERT_TRUE(qml->click(QStringLiteral("savePdfButton")));
    // A new QFileInfo at each try, because the class keeps the values it has read and one object
    // could go on reporting the old size. The notice is waited for separately, as the file can be
    // there before it.
    ASSERT_TRUE(qml->waitFor([&] { return QFileInfo(apartmentPdf).size() > 0; }, 20000));
    ASSERT_TRUE(qml->waitFor([&] { return text("detailNoticeText").startsWith("PDF saved: "); }));
    EXPECT_EQ(pdfHead(apartmentPdf), "%PDF-");
    shoot("walk_07_apartment_pdf.png");

    // A common-area inspection: the page, save, DONE, the history and its report.
    toInspections();
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("propertyInspectionPage"); }, 15000));
    // The property and the inspector typed here come back later, in the history card and in the
    // suggested file name.
    ASSERT_TRUE(qml->setText(QStringLiteral("propertyField"), QStringLiteral("North Tower")));
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));
    shoot("walk_08_common_area.png");
    ASSERT_TRUE(qml->click(QStringLiteral("propertySaveInspection")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionCompletedDialog"); }, 15000));
    shoot("walk_09_common_area_saved.png");
    // DONE closes the dialog and leads back to the hub, where the new count shows that the
    // common-area inspection was stored and read.
    ASSERT_TRUE(qml->click(QStringLiteral("completedDone")));
    ASSERT_TRUE(qml->waitFor([&] { return text("propertyModuleCardCount") == "1"; }, 15000));
    shoot("walk_10_hub_after_common_area.png");
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardHistory")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("propertyHistoryPage"); }, 15000));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("propertyHistoryCard-0") != nullptr; }, 15000));
    // The date comes from the fixed clock and not from the computer: 17:00 UTC on 10 January 2026
    // is noon of the same day in New York.
    EXPECT_EQ(qml->find("propertyHistoryCard-0")
                  ->findChild<QObject*>("firstLine")
                  ->property("text")
                  .toString()
                  .toStdString(),
              "1/10/2026 • Ann Lee");
    const QString commonPdf = QDir(env.dir()).filePath("common.pdf");
    picker->answerSave(commonPdf);
    ASSERT_TRUE(qml->click(QStringLiteral("propertyHistoryPdf")));
    ASSERT_TRUE(qml->waitFor([&] { return QFileInfo(commonPdf).size() > 0; }, 20000));
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("propertyHistoryNoticeText").startsWith("PDF saved successfully:"); }));
    EXPECT_EQ(pdfHead(commonPdf), "%PDF-");
    // The first 29 characters end inside "Tower", so the name of the property is checked and the
    // rest of the name is left open.
    EXPECT_EQ(picker->saveRequests().last().suggestedName.left(29), "Property_Inspection_North_Tow");
    shoot("walk_11_common_area_history_pdf.png");

    // The bottom bar opens a new shell at the chosen module.
    ASSERT_TRUE(qml->click(QStringLiteral("propertyHistoryNav-4")));
    // The bar is used from a page deep inside module 3, so both the module and the screen are
    // checked: the shell must be showing, with number 4 chosen.
    EXPECT_EQ(RootApp::current()->shellModule(), 4);
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
}

} // namespace
