/*
 * Runs the front desk page state against parcels written to the test's own preferences and checks
 * what the page then shows. Most tests follow one path: store a log, open the page so that it
 * loads once, change the filter, search, clock or language, and read the counters, rows and
 * notices. The store has to be filled before the page opens, because the page learns of later
 * outside changes only by loading again or by receiving a parcel. The remaining checks call the
 * wording and colour functions directly or replace the camera with a fake.
 */
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "features/front_desk/front_desk_presentation.h"
#include "features/front_desk/front_desk_test_support.h"
#include "support/fake_camera.h"

namespace {

struct FrontDeskPageStateTest : FrontDeskFixture {
    std::unique_ptr<FrontDeskPageState> state;
    QStringList notices;

    // May be called more than once in a test: the new page replaces the old one and its
    // connection, while the notices gathered so far stay.
    void open()
    {
        state = std::make_unique<FrontDeskPageState>();
        // Connected before the load, so that a notice sent during the load is recorded too.
        QObject::connect(state.get(), &FrontDeskPageState::notice,
                         [this](const QString& t) { notices.append(t); });
        runTask(state->load());
    }
    // The ids that pass both the filter and the search, in the order of the list.
    QStringList shown() const { return idsOf(state->filtered()); }
};

} // namespace

TEST_F(FrontDeskPageStateTest, AnEmptyStoreShowsZeroEverywhere)
{
    open();
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(state->filter(), QStringLiteral("Received"));
    EXPECT_EQ(state->awaitingPickup(), 0);
    EXPECT_EQ(state->receivedToday(), 0);
    EXPECT_EQ(state->notificationIssues(), 0);
    // With no issue the counter has the same colour as a "Sent" notification.
    EXPECT_EQ(state->issuesColor(), QColor(0x00, 0xA8, 0x96));
    for (const QString& f : FrontDeskPageState::filters())
        EXPECT_EQ(state->countFor(f), 0);
    EXPECT_EQ(state->shownCount(), 0);
}

// The filter starts at "Received"; the search is trimmed and case-insensitive over apartment,
// name, barcode, carrier, description and type.
TEST_F(FrontDeskPageStateTest, FilterAndSearch)
{
    store(sampleLog());
    open();
    // Nothing has set a filter yet, so only the two waiting parcels of the five show: 2 received,
    // 2 picked up and 1 returned make up "All".
    EXPECT_EQ(shown(), (QStringList{"PKG-1", "PKG-2"}));
    EXPECT_EQ(state->countFor("Received"), 2);
    EXPECT_EQ(state->countFor("Picked Up"), 2);
    EXPECT_EQ(state->countFor("Returned"), 1);
    EXPECT_EQ(state->countFor("All"), 5);

    state->setFilter("Picked Up");
    EXPECT_EQ(shown(), (QStringList{"PKG-3", "PKG-4"}));
    // Widened first, so that the searches below run over the whole log and not just the picked-up
    // parcels.
    state->setFilter("All");
    state->setSearchText(" ups ");
    EXPECT_EQ(shown(), QStringList{"PKG-1"});
    state->setSearchText("202");
    EXPECT_EQ(shown(), QStringList{"PKG-2"});
    state->setSearchText("REFRIGERATED");
    EXPECT_EQ(shown(), QStringList{"PKG-5"});
    state->setSearchText("parcel");
    // The word matches all five parcels, so the drop to one in the next step comes from the filter
    // alone.
    EXPECT_EQ(state->shownCount(), 5);
    state->setFilter("Returned");
    EXPECT_EQ(shown(), QStringList{"PKG-5"});

    // The search and filter survive a reload.
    runTask(state->load());
    EXPECT_EQ(shown(), QStringList{"PKG-5"});
}

// "Not Sent" is no issue, "Pending" and any server status are; a parcel at 23:30 local time is
// received today (the clock says 23:45, 04:45 UTC of the next day).
TEST_F(FrontDeskPageStateTest, CountersAndColours)
{
    QList<PackageRecord> log = sampleLog();
    // The stored date reads March 5 in UTC. Compared without conversion to local time it would
    // miss today, March 4, and the count below would be 1 and not 2.
    log[4].receivedAt =
        QDateTime(QDate(2026, 3, 5), QTime(4, 0), Qt::UTC); // 23:00 local, read from the cloud
    store(log);
    open();
    EXPECT_EQ(state->awaitingPickup(), 2);
    EXPECT_EQ(state->receivedToday(), 2);
    EXPECT_EQ(state->notificationIssues(), 2);
    EXPECT_EQ(state->issuesColor(), QColor(0xF0, 0x8A, 0x24));

    // Sixteen minutes later the local day has changed, so the same parcels count as 0 after a
    // reload. The one stamped March 5 in UTC is not counted either, as its local day is March 4.
    env.clock().set(QDateTime(QDate(2026, 3, 5), QTime(0, 1)));
    runTask(state->load());
    EXPECT_EQ(state->receivedToday(), 0);

    using namespace FrontDeskPresentation;
    EXPECT_EQ(notificationColor("Sent"), QColor(0x00, 0xA8, 0x96));
    EXPECT_EQ(notificationColor("Pending"), QColor(0xF0, 0x8A, 0x24));
    EXPECT_EQ(notificationColor("Failed"), QColor(0xD6, 0x45, 0x50));
    EXPECT_EQ(carrierAccent("LaserShip"), QColor(0x14, 0x6C, 0xBE));
    EXPECT_EQ(carrierAccent("AMAZON"), QColor(0xFF, 0x99, 0x00));
    // The nine letters are put in capitals and cut to seven plus an ellipsis, while a short name
    // stays whole.
    EXPECT_EQ(parcelIconText("LaserShip"), QStringLiteral("LASERSH…"));
    EXPECT_EQ(parcelIconText("UPS"), QStringLiteral("UPS"));
    // The clock follows the language: 12 hours in English, 24 in Spanish.
    const AppStrings english(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    const struct {
        // The rows cover the hours where the clocks differ most, just after midnight and noon, and
        // a UTC time that falls on the previous local day: 02:30 on March 5 is 21:30 on March 4.
        QDateTime time;
        const char* english;
        const char* spanish;
    } dates[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(0, 5)), "3/7/2026 12:05 AM", "3/7/2026 0:05"},
        {QDateTime(QDate(2026, 12, 25), QTime(12, 0)), "12/25/2026 12:00 PM", "12/25/2026 12:00"},
        {QDateTime(QDate(2026, 3, 5), QTime(2, 30), Qt::UTC), "3/4/2026 9:30 PM", "3/4/2026 21:30"},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(formatDate(d.time, english), QString::fromUtf8(d.english));
        EXPECT_EQ(formatDate(d.time, spanish), QString::fromUtf8(d.spanish));
    }
}

TEST_F(FrontDeskPageStateTest, RowsShowReceiptSignatureAndPickUp)
{
    store(sampleLog());
    open();
    // Rows 2 and 3 are picked-up parcels, which the starting filter would hide.
    state->setFilter("All");
    ParcelListModel* model = state->parcels();
    // Asks the model anew at each call, so the same helper sees the texts change once the language
    // does.
    const auto at = [&](int row, ParcelListModel::Role role) { return model->data(model->index(row), role); };
    EXPECT_EQ(at(0, ParcelListModel::TitleRole).toString(), QStringLiteral("UPS • Parcel"));
    EXPECT_EQ(at(0, ParcelListModel::ResidentLineRole).toString(), QStringLiteral("Apt 101 • Ana Ruiz"));
    EXPECT_EQ(at(0, ParcelListModel::DetailLineRole).toString(),
              QStringLiteral("1ZPKG-1 • Received 3/4/2026 11:30 PM"));
    // A parcel without a barcode gets words in its place, so the line keeps its two parts.
    EXPECT_EQ(at(1, ParcelListModel::DetailLineRole).toString(),
              QStringLiteral("No barcode • Received 3/3/2026 9:05 AM"));
    EXPECT_TRUE(at(0, ParcelListModel::CanPickUpRole).toBool());
    EXPECT_FALSE(at(0, ParcelListModel::NoSignatureRole).toBool());
    // Rows 2 and 3 are both picked up and differ in the receipt: without one the missing signature
    // is flagged, with one it is not. Row 0 is still waiting, so it has no flag although nobody
    // has signed.
    EXPECT_TRUE(at(2, ParcelListModel::NoSignatureRole).toBool());
    EXPECT_FALSE(at(2, ParcelListModel::HasReceiptRole).toBool());
    EXPECT_FALSE(at(2, ParcelListModel::CanPickUpRole).toBool());
    EXPECT_TRUE(at(3, ParcelListModel::HasReceiptRole).toBool());
    EXPECT_FALSE(at(3, ParcelListModel::NoSignatureRole).toBool());

    // In Spanish the same rows carry no English word, and they change with the language.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    EXPECT_EQ(at(0, ParcelListModel::TitleRole).toString(), QStringLiteral("UPS • Paquete"));
    EXPECT_EQ(at(0, ParcelListModel::ResidentLineRole).toString(), QStringLiteral("Apto 101 • Ana Ruiz"));
    EXPECT_EQ(at(1, ParcelListModel::DetailLineRole).toString(),
              QStringLiteral("Sin código • Recibido el 3/3/2026 9:05"));
    EXPECT_EQ(at(0, ParcelListModel::StatusRole).toString(), QStringLiteral("Recibido"));
    EXPECT_EQ(at(2, ParcelListModel::StatusRole).toString(), QStringLiteral("Retirado"));
    // Any of the three translated states will do, since only the language matters here.
    const QString notice = at(0, ParcelListModel::NotificationStatusRole).toString();
    EXPECT_TRUE(notice == QStringLiteral("Pendiente") || notice == QStringLiteral("Enviado") ||
                notice == QStringLiteral("No enviado"))
        << notice.toStdString();
}

TEST_F(FrontDeskPageStateTest, TheReceiveMessage)
{
    const auto message = FrontDeskPageState::receiveMessage;
    // When channels were used, the message is built from them, joined by " + ", and the outcome's
    // own text is left out.
    EXPECT_EQ(message({"Sent", "Resident notified.", {"email", "text"}}, true, true),
              QStringLiteral("Parcel logged. Resident notification sent via email + text."));
    // With no channels, the outcome's own text follows "Parcel logged."
    EXPECT_EQ(
        message({"Pending", PackageService::SavedLocallyMessage, {}}, false, true),
        QStringLiteral("Parcel logged. Parcel saved locally. Connect the cloud notification service to send "
                       "email or text messages."));
    // The last flag is false only here, and it adds the closing sentence about the cloud sync.
    EXPECT_EQ(
        message({"Pending", "Notification could not be sent: down", {}}, true, false),
        QStringLiteral("Parcel logged. Notification could not be sent: down Package saved here; cloud sync "
                       "will retry when the connection is available."));
    EXPECT_EQ(
        message({"Not Sent", "The resident asked not to be notified by email or text.", {}}, true, true),
        QStringLiteral("Parcel logged. The resident asked not to be notified by email or text."));
}

// A receive in local mode: saved, the local-mode notification stored, the list reloaded, one message.
TEST_F(FrontDeskPageStateTest, AReceiveInLocalModeSavesNotifiesAndReloads)
{
    open();
    PackageRecord p = parcel("PKG-9", now);
    runTask(state->receiveParcel(p));
    // Must stop the test on failure, because first() on an empty list is not allowed.
    ASSERT_EQ(state->allParcels().size(), 1);
    EXPECT_EQ(state->allParcels().first().notificationStatus, QStringLiteral("Pending"));
    EXPECT_EQ(state->notificationIssues(), 1);
    // Comparing the whole list also proves that only one notice was sent.
    EXPECT_EQ(
        notices,
        QStringList{"Parcel logged. Parcel saved locally. Connect the cloud notification service to send "
                    "email or text messages."});
}

// A receive shows what a reload would, under any filter and search: on top of the list shown, or,
// when the stored list changed meanwhile, the whole stored list.
TEST_F(FrontDeskPageStateTest, AReceiveShowsWhatAReloadWould)
{
    const struct {
        const char* filter;
        const char* search;
        // When true, another parcel is saved between the page's load and its receive, so the
        // page's list is out of date.
        bool changedMeanwhile;
    } cases[] = {
        {"Received", "", false}, {"All", "", false},       {"Picked Up", "", false},
        {"All", "ups", false},   {"All", "parcel", false}, {"Received", "", true},
    };
    for (const auto& c : cases) {
        // The cases share the same lines, so the trace tells which one failed.
        SCOPED_TRACE(std::string(c.filter) + " / " + c.search + (c.changedMeanwhile ? " / changed" : ""));
        store(sampleLog());
        open();
        state->setFilter(QString::fromLatin1(c.filter));
        state->setSearchText(QString::fromLatin1(c.search));
        // A separate service writes the parcel, so the page is not told. It is dated a minute
        // before PKG-9, which therefore still comes first.
        if (c.changedMeanwhile)
            runTask(PackageService().save(parcel("PKG-8", now.addSecs(-60))));
        runTask(state->receiveParcel(parcel("PKG-9", now)));
        // Kept before the reload, which replaces the page's own lists, so that the two states can
        // be compared.
        const QStringList all = idsOf(state->allParcels());
        const QStringList rows = idsOf(state->parcels()->shown());
        const QVariantMap counts = state->filterCounts();

        runTask(state->load());
        EXPECT_EQ(all, idsOf(state->allParcels()));
        EXPECT_EQ(rows, idsOf(state->parcels()->shown()));
        EXPECT_EQ(counts, state->filterCounts());
        // Holds even under "Picked Up", which hides the new parcel, because this list ignores the
        // filter.
        EXPECT_EQ(all.first(), QStringLiteral("PKG-9"));
        EXPECT_EQ(all.contains(QStringLiteral("PKG-8")), c.changedMeanwhile);
    }
}

// Stored text that is not JSON: the page says so in one sentence and a receive writes nothing.
TEST_F(FrontDeskPageStateTest, AnUnreadableStoreIsToldAndNotOverwritten)
{
    // Written straight to the preferences, past the service, which would store valid JSON.
    prefs().setString(localKey(), QStringLiteral("{oops"));
    open();
    EXPECT_TRUE(state->error().startsWith("The parcels stored on this computer could not be read: "))
        << state->error().toStdString();
    EXPECT_FALSE(state->busy());
    runTask(state->receiveParcel(parcel("PKG-9", now)));
    // The refused receive gives the same sentence as the failed load, and only once.
    EXPECT_EQ(notices, QStringList{state->error()});
    // The text is left exactly as it was, so whatever it held is not lost to a new list with one
    // parcel.
    EXPECT_EQ(prefs().stringOr(localKey()), QStringLiteral("{oops"));
}

// The scan through the camera layer (a fake here): no camera is told and gives nothing; a camera
// opens the scanner for it and gives its trimmed code; a listing failure is told with its text.
TEST_F(FrontDeskPageStateTest, TheCameraScanThroughTheCameraLayer)
{
    FakeCameraService cameras(env.dir() + QStringLiteral("/pictures"));
    // The test keeps its own handle on the fake, so cameras added and failures set later reach the
    // page that is already open.
    env.env().setCamera(cameras.share());
    open();
    QStringList opened;
    // Plays the scanner window. It answers while the signal is still being sent, so scanBarcode
    // must accept a code that arrives before it starts to wait.
    QObject::connect(state.get(), &FrontDeskPageState::scannerRequested, [&](const QString& camera) {
        opened.append(camera);
        state->scannerClosed(QStringLiteral("  1Z999  "));
    });
    EXPECT_EQ(runTask(state->scanBarcode()), std::nullopt);
    EXPECT_EQ(notices, QStringList{"No camera was detected on this computer."});
    EXPECT_TRUE(opened.isEmpty());

    cameras.addCamera(QStringLiteral("Desk camera"), QStringLiteral(":/no-image.png"));
    cameras.addCamera(QStringLiteral("Second camera"), QStringLiteral(":/no-image.png"));
    // Two cameras are present and the first one listed is used. The code "  1Z999  " comes back
    // without its spaces.
    EXPECT_EQ(runTask(state->scanBarcode()), std::optional<QString>(QStringLiteral("1Z999")));
    EXPECT_EQ(opened, QStringList{"Desk camera"});

    // The cameras are still there, so the empty result below comes from the failure and not from
    // an empty list.
    cameras.failListing(QStringLiteral("The camera list could not be read."));
    EXPECT_EQ(runTask(state->scanBarcode()), std::nullopt);
    EXPECT_TRUE(notices.last().startsWith("Barcode scanner could not start: "))
        << notices.last().toStdString();
    EXPECT_TRUE(notices.last().contains("The camera list could not be read."))
        << notices.last().toStdString();
}

// The page keeps the store's own list, and shows it uncopied while every parcel passes.
TEST_F(FrontDeskPageStateTest, ThePageKeepsTheStoresOwnListUncopied)
{
    store(sampleLog());
    open();
    // Equal contents are not enough: isSharedWith is true only when both lists use the same data
    // block. A change to either list, or non-const access to its items, would detach it and fail
    // this.
    EXPECT_TRUE(state->allParcels().isSharedWith(runTask(PackageService().all())));
    state->setFilter("All");
    // Under the starting filter the page needs a shorter list of its own, so "All" with no search
    // is set first.
    EXPECT_TRUE(state->filtered().isSharedWith(state->allParcels()));
}
