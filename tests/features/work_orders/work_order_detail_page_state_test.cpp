/*
 * Tests the state object behind the service request detail page against a local store, a manual
 * clock and fakes for link opening and file dialogs. Tests that need stored data go through
 * open(), which saves the request, builds the page state, starts collecting its notices and waits
 * for its context, while tests of texts and colours hand an order to a bare state. Changes made
 * through the page go to the store, and stored() reads them back so that page and store can be
 * compared. Page operations are coroutines, and runTask brings one to its end before the checks
 * that follow.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_test_support.h"
#include "core/localization/app_strings.h"
#include "core/work_orders/work_order_service.h"
#include "features/work_orders/work_order_detail_page_state.h"
#include "platform/app_error.h"
#include "platform/files/clipboard.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/pdf_text.h"
#include "support/recording_link_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Elapsed times and the date texts expected below are worked out from this moment, so moving it
// changes the results of several tests.
const QDateTime DetailCreated(QDate(2026, 3, 7), QTime(9, 5));

// A base request that tests copy and then alter. The status, cost, vendor and completion time are
// left at their defaults, and the tests rely on the untouched status reading as "Open". The title
// holds "&" and "#" on purpose, as both have a meaning in a link and must be encoded there.
WorkOrder detailRequest()
{
    WorkOrder w;
    w.id = QStringLiteral("1772874300000000");
    w.requestNumber = QStringLiteral("SR-000042");
    w.apartmentNumber = QStringLiteral("101");
    w.title = QStringLiteral("Leak & drip #2");
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Sink Clogged");
    // No resident saved by these tests has this id, so matching has to go on to the apartment and
    // the name unless a test sets another id.
    w.residentId = QStringLiteral("cloud-lost-id");
    w.residentName = QStringLiteral("Ana Ruiz");
    w.residentPhone = QStringLiteral("555-0100");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.createdAt = DetailCreated;
    return w;
}

// Flattens the rows to "label: value" and keeps their order, so a test can check both the wording
// and the position of a row.
QStringList values(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        out.append(map.value(QStringLiteral("label")).toString() + QStringLiteral(": ") +
                   map.value(QStringLiteral("value")).toString());
    }
    return out;
}

// Finds a row by its stable key instead of its label. A missing row gives "<no key>", for example
// "<no completed>", which a test can tell apart from a row that is present with an empty value.
QString rowValue(const QVariantList& rows, const QString& key)
{
    for (const QVariant& row : rows) {
        if (row.toMap().value(QStringLiteral("key")).toString() == key)
            return row.toMap().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<no %1>").arg(key);
}

// Local mode: the store on this computer, a manual clock at 10:05 on the day of the request.
struct DetailStateTest : SaasFixture {
    LocalZone zone{"America/New_York"};
    // Borrowed pointers to the two fakes. The environment owns the objects from SetUp on, so a
    // test must not delete them and must not use them after replacing the opener or the picker.
    RecordingLinkOpener* links = nullptr;
    FakeFilePicker* picker = nullptr;
    // Gathers the notices of each page opened through open(), in the order they were given. A test
    // that opens a second page or starts a new phase clears the list first if it compares the
    // whole list again.
    QStringList notices;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // One hour after the request was made, which is where the "1h" in the elapsed time checks
        // comes from.
        env.clock().set(DetailCreated.addSecs(3600));
        auto opener = std::make_unique<RecordingLinkOpener>();
        // The raw pointer has to be taken before the move below, since the unique_ptr is empty
        // afterwards.
        links = opener.get();
        env.env().setLinkOpener(std::move(opener));
        auto files = std::make_unique<FakeFilePicker>(std::nullopt);
        picker = files.get();
        env.env().setFilePicker(std::move(files));
    }

    // Builds a page as a user would meet it, with the request already stored. The staff flag and
    // the access level from the reader are separate inputs, and a test can set them against each
    // other. Without a reader the state loads its context in its own way from the local services.
    std::unique_ptr<WorkOrderDetailPageState> open(const WorkOrder& order, bool staff = true,
                                                   WorkOrderDetailPageState::ContextReader reader = {})
    {
        // The request is saved first because later status and assignee changes work on the stored
        // request, not just on the copy in the page.
        runTask(WorkOrderService().save(order));
        auto state = std::make_unique<WorkOrderDetailPageState>();
        // Connected before the context is loaded, so that a notice about a failed load is caught
        // too.
        QObject::connect(state.get(), &WorkOrderDetailPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        state->setOrder(order);
        state->setCanChangeAssignee(staff);
        if (reader)
            state->setContextReader(std::move(reader));
        // The load is finished before the page is handed out, so callers can check the buttons and
        // the matched resident at once.
        runTask(state->loadContext());
        return state;
    }
    // Makes a reader that answers with a fixed level and residents in place of a real load. Both
    // are captured by value because the reader runs after this function has returned and its
    // parameters are gone.
    static WorkOrderDetailPageState::ContextReader level(AppAccessLevel level, QList<Resident> residents = {})
    {
        return [level, residents]() -> QCoro::Task<WorkOrderDetailContext> {
            WorkOrderDetailContext context;
            context.level = level;
            context.residents = residents;
            co_return context;
        };
    }
    // Reads through a new service object, so the result comes from the store and not from the
    // page. An unknown id gives a default WorkOrder, which makes the comparison in the test fail
    // instead of crashing it.
    WorkOrder stored(const QString& id)
    {
        for (const WorkOrder& w : runTask(WorkOrderService().all())) {
            if (w.id == id)
                return w;
        }
        return {};
    }
};

} // namespace

TEST_F(DetailStateTest, CompletingKeepsAnExistingTimeAndReopeningRemovesIt)
{
    WorkOrder w = detailRequest();
    // 26 hours and 5 minutes are 93900 seconds: one day (86400) leaves 7500, which is 2 hours and
    // 5 minutes, hence "1d 2h 5m". In New York the span crosses the spring clock change of the
    // following night, so wall clocks would read an hour more; the text counts the time that
    // really passed.
    const QDateTime earlier = DetailCreated.addSecs(26 * 3600 + 5 * 60);
    w.status = QStringLiteral("Completed");
    w.completedAt = earlier;
    auto state = open(w);
    EXPECT_EQ(rowValue(state->detailRows(), QStringLiteral("timeToComplete")), QStringLiteral("1d 2h 5m"));

    // Completing a request that is already completed must not stamp it with the current time, or
    // the recorded duration would change with a second tap.
    runTask(state->changeStatus(QStringLiteral("Completed")));
    EXPECT_EQ(state->order().completedAt, earlier);
    EXPECT_EQ(stored(w.id).completedAt, earlier);

    runTask(state->changeStatus(QStringLiteral("Open")));
    EXPECT_FALSE(state->order().completedAt.has_value());
    EXPECT_FALSE(stored(w.id).completedAt.has_value());
    EXPECT_EQ(stored(w.id).status, QStringLiteral("Open"));
    // With the completion time gone, the row counts from the request to the clock, 9:05 to 10:05,
    // and the "completed" row is left out altogether rather than shown empty.
    const QStringList rows = values(state->detailRows());
    EXPECT_TRUE(rows.contains(QStringLiteral("Elapsed Time: 1h"))) << rows.join(" | ").toStdString();
    EXPECT_EQ(rowValue(state->detailRows(), QStringLiteral("completed")), QStringLiteral("<no completed>"));

    // Completing now takes the clock's time; "In Progress" drops it again.
    runTask(state->changeStatus(QStringLiteral("Completed")));
    EXPECT_EQ(state->order().completedAt, env.clock().now());
    runTask(state->changeStatus(QStringLiteral("In Progress")));
    EXPECT_FALSE(stored(w.id).completedAt.has_value());
    EXPECT_TRUE(notices.isEmpty()) << "local mode says nothing";
}

// Another screen changed the stored request meanwhile: a tap changes only its own fields, on
// the stored request, and the page then shows what the other screen wrote.
TEST_F(DetailStateTest, ATapChangesOnlyItsOwnFieldsOfTheStoredRequest)
{
    auto state = open(detailRequest());
    ASSERT_TRUE(state->showAssigneeButton());
    // Same id as the request on the page, so this save replaces the stored one while the page
    // still holds the old copy. If the page wrote back its whole copy, the vendor, cost and
    // description set here would be lost.
    WorkOrder other = detailRequest();
    other.vendor = QStringLiteral("Acme Plumbing");
    other.cost = 250;
    other.description = QStringLiteral("changed elsewhere");
    runTask(WorkOrderService().save(other));

    runTask(state->changeStatus(QStringLiteral("Completed")));
    runTask(state->saveAssignment(QStringLiteral("u-7"), QStringLiteral("Nora Tech")));
    const WorkOrder now = stored(other.id);
    EXPECT_EQ(now.vendor, QStringLiteral("Acme Plumbing"));
    EXPECT_EQ(now.cost, 250);
    EXPECT_EQ(now.description, QStringLiteral("changed elsewhere"));
    EXPECT_EQ(now.status, QStringLiteral("Completed"));
    EXPECT_EQ(now.assignedTo, QStringLiteral("Nora Tech"));
    // The whole order is compared, so the page has to take over the stored result, including
    // fields it did not change itself.
    EXPECT_EQ(state->order(), now);
    EXPECT_EQ(rowValue(state->detailRows(), QStringLiteral("vendor")), QStringLiteral("Acme Plumbing"));
}

TEST_F(DetailStateTest, AFailedLocalWriteLeavesTheStatusAsItWas)
{
    auto state = open(detailRequest());
    // The text under the service's key is no longer valid JSON, so the change cannot be carried
    // out on the stored requests. The page must then keep its old status, release its busy flag
    // and say so once.
    prefs().setString(WorkOrderService::LocalKey, QStringLiteral("{not json"));
    runTask(state->changeStatus(QStringLiteral("Completed")));
    EXPECT_EQ(state->status(), QStringLiteral("Open"));
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("The service request could not be saved on this computer.")});
}

TEST_F(DetailStateTest, TheEmailCardFollowsTheNotificationState)
{
    // One row of the table: the first three fields go into the request, the rest is what the card
    // must show. An empty button text means the card offers no button.
    struct Case {
        QString status;
        QString email;
        QString error;
        QString heading;
        QString message;
        QString button;
        QColor colour;
    };
    const QColor blue(0x17, 0x69, 0xAA);
    // The pairs worth noting: a failure shows its own error text if there is one and the general
    // sentence if not, but stays red either way. An address of blanks counts as none and removes
    // the button even while the status is "Pending". An unknown status such as "Queued" keeps its
    // name in the heading and otherwise looks like "Not Sent".
    const QList<Case> cases{
        {"Pending", "ana@example.com", "", "Resident email · Pending",
         "Email is queued until this request is synced to the cloud.", "SEND EMAIL", blue},
        {"Not Sent", "ana@example.com", "", "Resident email · Not Sent",
         "No confirmation email has been sent yet.", "RETRY EMAIL", blue},
        {"Failed", "ana@example.com", "Mailbox full", "Resident email · Failed", "Mailbox full",
         "RETRY EMAIL", QColor(0xD8, 0x4A, 0x5B)},
        {"Failed", "ana@example.com", "", "Resident email · Failed",
         "No confirmation email has been sent yet.", "RETRY EMAIL", QColor(0xD8, 0x4A, 0x5B)},
        {"Sent", "ana@example.com", "", "Resident email · Sent",
         "Confirmation email sent to ana@example.com.", "", QColor(0x0A, 0x9D, 0x79)},
        {"Pending", "  ", "", "Resident email · Pending", "No resident email address is on this request.", "",
         blue},
        {"Queued", "ana@example.com", "", "Resident email · Queued",
         "No confirmation email has been sent yet.", "RETRY EMAIL", blue},
    };
    for (const Case& c : cases) {
        WorkOrder w = detailRequest();
        w.notificationStatus = c.status;
        w.residentEmail = c.email;
        w.notificationError = c.error;
        // A new state for each case, because a state that already has an order does not take
        // another one through setOrder.
        WorkOrderDetailPageState state;
        state.setOrder(w);
        EXPECT_EQ(state.notificationHeading(), c.heading);
        EXPECT_EQ(state.notificationMessage(), c.message) << c.status.toStdString();
        EXPECT_EQ(state.notificationButton(), c.button) << c.status.toStdString();
        EXPECT_EQ(state.notificationColor(), c.colour) << c.status.toStdString();
    }
}

TEST_F(DetailStateTest, ANotificationWithoutCloudIsPendingAndItsMessageShown)
{
    auto state = open(detailRequest());
    // Without a cloud connection the request stays "Pending", and the explanation is both kept in
    // the request's error field and given as a notice. Since the status is not "Failed", the
    // button still offers a first send and not a retry.
    runTask(state->sendNotification());
    EXPECT_EQ(state->order().notificationStatus, QStringLiteral("Pending"));
    EXPECT_EQ(state->order().notificationError,
              QStringLiteral("Service request saved locally. Connect to cloud to send the resident email."));
    EXPECT_EQ(notices, QStringList{QStringLiteral(
                           "Service request saved locally. Connect to cloud to send the resident email.")});
    EXPECT_EQ(state->notificationButton(), QStringLiteral("SEND EMAIL"));
}

TEST_F(DetailStateTest, ResidentsSeeTheStatusWithoutTilesOrAssigneeChange)
{
    // Either input alone is enough to hide the controls: here the staff flag is off, and in the
    // next page the flag is on but the level is that of a resident.
    auto residentMode = open(detailRequest(), false);
    EXPECT_FALSE(residentMode->showAssigneeButton());
    EXPECT_FALSE(residentMode->showStatusTiles());

    auto residentLevel = open(detailRequest(), true, level(AppAccessLevel::residentPortal));
    EXPECT_FALSE(residentLevel->showAssigneeButton());
    EXPECT_FALSE(residentLevel->showStatusTiles());

    auto staff = open(detailRequest(), true, level(AppAccessLevel::maintenanceStaff));
    EXPECT_TRUE(staff->showAssigneeButton());
    EXPECT_TRUE(staff->showStatusTiles());

    // The picker is asked for only where the button is.
    int asked = 0;
    QObject::connect(residentLevel.get(), &WorkOrderDetailPageState::pickerRequested, [&] { ++asked; });
    QObject::connect(staff.get(), &WorkOrderDetailPageState::pickerRequested, [&] { ++asked; });
    // The resident's page must ignore the call even when it is made directly, so the count of 1
    // comes from the staff page alone.
    residentLevel->changeAssignee();
    staff->changeAssignee();
    EXPECT_EQ(asked, 1);
}

TEST_F(DetailStateTest, AFailedContextReadEndsLoadingWithTheDefaults)
{
    PropertySettings saved;
    // Differs from the default name expected below, so the check shows that the page falls back to
    // its defaults after a failed read and does not pick up the saved settings.
    saved.companyName = QStringLiteral("Harbor Living");
    runTask(PropertySettingsService().save(saved));
    auto state = open(detailRequest(), true, []() -> QCoro::Task<WorkOrderDetailContext> {
        throw AppError::network(QStringLiteral("offline"));
        // Never reached, but its co_return makes the lambda a coroutine. The exception is
        // therefore stored in the task and thrown where the task is awaited, as in a real failed
        // load, and not at the call itself.
        co_return {};
    });
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Some details of this request could not be loaded.")});
    EXPECT_FALSE(state->showAssigneeButton());
    EXPECT_EQ(state->companyName(), QStringLiteral("Vantorel"));
    EXPECT_EQ(state->buildingName(), QStringLiteral("Property"));
    EXPECT_FALSE(state->resident().has_value());
    // Contact data needs no resident record: with none matched, the request's own phone number is
    // used.
    EXPECT_EQ(state->contactPhone(), QStringLiteral("555-0100"));
}

TEST_F(DetailStateTest, ContactValuesComeFromTheMatchedResidentFieldByField)
{
    // Ben is put before Ana in the list, which the case of the request without a name depends on:
    // it takes the first resident of the apartment.
    const Resident other = resident("r-2", "101", "Ben Ortiz", "ben@example.com", "555-0222");
    // Spacing and capitals differ from the request's "Ana Ruiz" and the names must still match.
    // The name is shown with its outer blanks removed but its inner double space kept, as "ana
    // RUIZ".
    const Resident ana = resident("r-1", "101", "  ana  RUIZ ", "", "555-0111");
    runTask(ResidentDirectoryService().save({other, ana}));

    // The id is unknown here (lost in the cloud): the apartment's resident of that name, whose
    // empty e-mail falls back to the request's.
    auto named = open(detailRequest());
    ASSERT_TRUE(named->resident().has_value());
    EXPECT_EQ(named->resident()->id, QStringLiteral("r-1"));
    EXPECT_EQ(named->contactName(), QStringLiteral("ana  RUIZ"));
    EXPECT_EQ(named->contactPhone(), QStringLiteral("555-0111"));
    EXPECT_EQ(named->contactEmail(), QStringLiteral("ana@example.com"));

    // A request for somebody else of the apartment does not show another resident's phone.
    WorkOrder stranger = detailRequest();
    stranger.residentName = QStringLiteral("Carla Diaz");
    auto strangerPage = open(stranger);
    EXPECT_FALSE(strangerPage->resident().has_value());
    EXPECT_EQ(strangerPage->contactPhone(), QStringLiteral("555-0100"));

    // A request naming nobody takes the apartment's first resident.
    WorkOrder nobody = detailRequest();
    // The phone is cleared as well, so the number expected below can only come from the resident
    // record.
    nobody.residentName.clear();
    nobody.residentPhone.clear();
    auto nobodyPage = open(nobody);
    EXPECT_EQ(nobodyPage->contactName(), QStringLiteral("Ben Ortiz"));
    EXPECT_EQ(nobodyPage->contactPhone(), QStringLiteral("555-0222"));

    // A known id wins over the name.
    WorkOrder byId = detailRequest();
    // The request still names Ana Ruiz, so getting Ben shows that the id is tried before the name.
    byId.residentId = QStringLiteral("r-2");
    EXPECT_EQ(open(byId)->contactName(), QStringLiteral("Ben Ortiz"));

    // Common-area requests match nobody.
    WorkOrder area = detailRequest();
    // Apartment and name would still lead to Ana here; the location type alone rules out a match.
    area.requestLocationType = QStringLiteral("Common Area");
    EXPECT_FALSE(open(area)->resident().has_value());
}

TEST_F(DetailStateTest, CostAndDetailRows)
{
    WorkOrder w = detailRequest();
    w.description.clear();
    w.assignedTo = QStringLiteral("Marta Gil");
    // Zero counts as no cost and gives a dash, while a negative amount is still shown, with the
    // sign after the dollar. Amounts have two decimals, so 125.5 becomes "$125.50".
    for (const auto& [cost, text] :
         QList<std::pair<double, QString>>{{0.0, "—"}, {-5.0, "$-5.00"}, {125.5, "$125.50"}}) {
        w.cost = cost;
        WorkOrderDetailPageState state;
        state.setOrder(w);
        EXPECT_EQ(rowValue(state.detailRows(), QStringLiteral("cost")), text) << cost;
    }
    WorkOrderDetailPageState state;
    state.setOrder(w);
    const QStringList rows = values(state.detailRows());
    // The size is asserted before indexing, as a shorter list would make the lookups below go out
    // of range. Empty description and vendor keep their rows and show a dash.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringLiteral("Description: —"));
    EXPECT_EQ(rows[1], QStringLiteral("Assigned To: Marta Gil"));
    EXPECT_EQ(rows[2], QStringLiteral("Vendor: —"));
    EXPECT_EQ(rows[4], QStringLiteral("Submitted: Sat, Mar 7, 2026 • 9:05 AM"));
    EXPECT_EQ(rows[5], QStringLiteral("Elapsed Time: 1h"));
}

TEST_F(DetailStateTest, CommonAreaRequestTexts)
{
    WorkOrder area = detailRequest();
    // The location type decides whether this is an apartment request. With no area named, the tag
    // is the bare type and the note speaks of "the selected common area"; once "Lobby" is set,
    // both name it.
    area.requestLocationType = QStringLiteral("Common Area");
    area.apartmentNumber.clear();
    area.commonArea.clear();
    WorkOrderDetailPageState state;
    state.setOrder(area);
    EXPECT_FALSE(state.isApartment());
    EXPECT_EQ(state.locationTag(), QStringLiteral("Common Area"));
    EXPECT_EQ(state.topTitle(), QStringLiteral("Service Request • Apartment "));
    EXPECT_EQ(state.noteText(),
              QStringLiteral("This service request is assigned to the selected common area. It is "
                             "not linked to an apartment or resident."));
    WorkOrder lobby = area;
    lobby.commonArea = QStringLiteral("Lobby");
    WorkOrderDetailPageState lobbyState;
    lobbyState.setOrder(lobby);
    EXPECT_EQ(lobbyState.locationTag(), QStringLiteral("Common Area • Lobby"));
    EXPECT_EQ(
        lobbyState.noteText(),
        QStringLiteral("This service request is assigned to the Lobby. It is not linked to an apartment or "
                       "resident."));

    // Two fallbacks for an apartment request: an empty apartment reads "Not assigned", and an
    // empty request number is replaced by the id.
    WorkOrder unplaced = detailRequest();
    unplaced.apartmentNumber.clear();
    unplaced.requestNumber.clear();
    WorkOrderDetailPageState apartment;
    apartment.setOrder(unplaced);
    EXPECT_EQ(apartment.locationTag(), QStringLiteral("Apartment Not assigned"));
    EXPECT_EQ(apartment.numberLine(), QStringLiteral("Service Request #1772874300000000"));
}

TEST_F(DetailStateTest, ContactLinksAreRecordedAndEncoded)
{
    WorkOrder w = detailRequest();
    w.residentPhone = QStringLiteral("(555) 010-0100");
    auto state = open(w);
    state->contactResident(QStringLiteral("call"));
    state->contactResident(QStringLiteral("email"));
    ASSERT_EQ(links->links().size(), 2);
    // The number goes into the link as written; the space becomes %20 and the brackets stay.
    EXPECT_EQ(links->links()[0].toString(QUrl::FullyEncoded), QStringLiteral("tel:(555)%20010-0100"));
    // The title must be encoded inside the body: a plain "&" would start a new mail field and a
    // plain "#" would end the query, cutting the text to "Leak ". They become %26 and %23.
    EXPECT_EQ(links->links()[1].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:ana@example.com?subject=Service%20Request%20-%20Apartment%20101"
                             "&body=Regarding%20your%20service%20request%3A%20Leak%20%26%20drip%20%232"));
    EXPECT_TRUE(notices.isEmpty());

    // Nothing takes telephone links: the notice says so and gives the number to dial by hand.
    links->answer(RecordingLinkOpener::Answer::NotOpened);
    state->contactResident(QStringLiteral("call"));
    state->contactResident(QStringLiteral("email"));
    // An opener that fails is told apart from one that merely opens nothing, and has its own
    // notice.
    links->answer(RecordingLinkOpener::Answer::Fails);
    state->contactResident(QStringLiteral("email"));
    EXPECT_EQ(notices,
              QStringList({QStringLiteral("No calling application is set up on this computer. The "
                                          "resident's number is (555) 010-0100."),
                           QStringLiteral("Windows could not open the selected contact application."),
                           QStringLiteral("Unable to open the contact application.")}));

    WorkOrder silent = detailRequest();
    silent.residentPhone.clear();
    silent.residentEmail.clear();
    notices.clear();
    auto none = open(silent);
    none->contactResident(QStringLiteral("call"));
    none->copyPhone();
    // The two calls together give just one notice.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Resident contact information is not available.")});
    // Two links opened, two not opened and one failed make five, so the page without contact data
    // never reached the opener.
    EXPECT_EQ(links->links().size(), 5);
}

TEST_F(DetailStateTest, CopyPhonePutsThePhoneOnTheClipboard)
{
    // Known text that differs from the phone number, so the check below cannot pass on what an
    // earlier run left on the clipboard.
    Clipboard::setText(QStringLiteral("before"));
    auto state = open(detailRequest());
    state->copyPhone();
    EXPECT_EQ(Clipboard::text(), QStringLiteral("555-0100"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Resident phone number copied.")});
}

TEST_F(DetailStateTest, SuggestedFileNames)
{
    WorkOrder w = detailRequest();
    EXPECT_EQ(WorkOrderDetailPageState::suggestedFileName(w, QDate(2026, 3, 7)),
              QStringLiteral("Service_Request_SR-000042_Apt_101_2026-03-07.pdf"));
    // With no request number the id takes its place in the name, and with no apartment the word
    // "unassigned" does.
    w.requestNumber.clear();
    w.apartmentNumber.clear();
    EXPECT_EQ(WorkOrderDetailPageState::suggestedFileName(w, QDate(2026, 11, 23)),
              QStringLiteral("Service_Request_1772874300000000_Apt_unassigned_2026-11-23.pdf"));
    // Characters that Windows does not allow in file names are replaced one for one: "SR:7/8"
    // becomes "SR_7_8" and "4\B?*" becomes "4_B__". The third underscore before the date is the
    // usual separator.
    w.requestNumber = QStringLiteral("SR:7/8");
    w.apartmentNumber = QStringLiteral("4\\B?*");
    EXPECT_EQ(WorkOrderDetailPageState::suggestedFileName(w, QDate(2026, 1, 2)),
              QStringLiteral("Service_Request_SR_7_8_Apt_4_B___2026-01-02.pdf"));
}

TEST_F(DetailStateTest, SavingThePdf)
{
    auto state = open(detailRequest());
    // Cancelled: nothing written, nothing said.
    picker->answerSave(std::nullopt);
    runTask(state->runSavePdf());
    ASSERT_EQ(picker->saveRequests().size(), 1);
    EXPECT_EQ(picker->saveRequests()[0].title, QStringLiteral("Save Service Request PDF"));
    EXPECT_EQ(picker->saveRequests()[0].suggestedName,
              QStringLiteral("Service_Request_SR-000042_Apt_101_2026-03-07.pdf"));
    EXPECT_EQ(picker->saveRequests()[0].extensions, QStringList{QStringLiteral("pdf")});
    // A path of blanks is treated like a cancelled dialog: no file and no notice.
    picker->answerSave(QStringLiteral("   "));
    runTask(state->runSavePdf());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(QDir(env.dir()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}).isEmpty());

    // The chosen file cannot be written (a folder of that name): the same path with "_2.pdf".
    const QString chosen = QDir(env.dir()).filePath(QStringLiteral("Request.PDF"));
    // A folder with the chosen name makes writing the file fail on the first attempt. The fallback
    // adds "_2" to the base name and uses a lower-case extension, so "Request.PDF" leads to
    // "Request_2.pdf".
    ASSERT_TRUE(QDir().mkpath(chosen));
    picker->answerSave(chosen);
    runTask(state->runSavePdf());
    const QString why =
        QStringLiteral("It was saved as Request_2.pdf, since the file chosen could not be written.");
    // Two notices are expected: the reason for the other name on its own, then the success message
    // with the same reason added.
    EXPECT_EQ(notices, (QStringList{why, QStringLiteral("Service request PDF saved successfully. ") + why}));
    const QString second = QDir(env.dir()).filePath(QStringLiteral("Request_2.pdf"));
    ASSERT_TRUE(QFileInfo(second).isFile());
    EXPECT_EQ(pdf_text::pageCount(second), 1);
    EXPECT_FALSE(state->busy());

    // Both attempts refused: the failure with the file system's words.
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(QDir().mkpath(second));
    notices.clear();
    // No new answer is set, so the picker returns the same path as before.
    runTask(state->runSavePdf());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Unable to save Service Request PDF: ")))
        << notices[0].toStdString();
}

TEST_F(DetailStateTest, ASecondPdfSaveWhileOneRunsIsRefused)
{
    auto state = open(detailRequest());
    picker->answerSave(QDir(env.dir()).filePath(QStringLiteral("one.pdf")));
    // The coroutine runs up to its first suspension as soon as it is called, so the activity is
    // already set on the next line. The task is kept so that it can be finished after the second
    // attempt.
    QCoro::Task<void> first = state->runSavePdf();
    EXPECT_EQ(state->activity(), WorkOrderDetailPageState::SavingPdf);
    runTask(state->runSavePdf());
    runTask(std::move(first));
    // A single dialog request shows that the second call was turned away before it reached the
    // picker, and the single notice shows that this happens silently.
    EXPECT_EQ(picker->saveRequests().size(), 1);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Service request PDF saved successfully.")});
}

TEST_F(DetailStateTest, ThePageKeepsItsOwnCopy)
{
    WorkOrderDetailPageState state;
    state.setOrder(detailRequest());
    WorkOrder newer = detailRequest();
    newer.title = QStringLiteral("Newer copy");
    // Once the state has an order, neither setter replaces it, even with the same id, so a newer
    // copy handed in from outside does not change what the page shows.
    state.setOrder(newer);
    state.setWorkOrderMap(newer.toJson().toVariantMap());
    EXPECT_EQ(state.titleText(), QStringLiteral("Leak & drip #2"));
}
