/*
 * Runs the resident directory, the resident profile and the cloud sync card against a workspace
 * server, and checks that the page state, the list saved on this device and the rows in the cloud
 * agree after loads, imports, edits and failed pushes. Most tests create the state objects
 * directly and run their tasks to the end; the last two load the QML and click its buttons. The
 * fixture creates an organization before each test, but the test itself connects, because some
 * first point the connection at a private server that they stop and start. Cloud rows are read
 * back through the workspace helper rather than through the directory services being tested.
 */
#include "core/app_context.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/residents/cloud_directory_sync_card_state.h"
#include "features/residents/resident_directory_page_state.h"
#include "features/residents/resident_profile_page_state.h"

#include "core/directory/resident_test_support.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/qml_harness.h"
#include "support/qml_screen_language.h"
#include "support/test_workbook.h"

#include <QQuickItem>
#include <QTemporaryDir>

namespace {

// A workbook of one sheet of text cells.
QByteArray sheet(const QString& name, const QList<QStringList>& rows)
{
    test_workbook::Sheet s{name, {}};
    for (const QStringList& row : rows) {
        test_workbook::Row cells;
        // An empty text becomes an Empty cell instead of a text cell of length zero, so a sheet
        // can have a resident without an email, as in the import test's row for apartment 102.
        for (const QString& text : row)
            cells.append(text.isEmpty() ? test_workbook::Cell(test_workbook::Empty{})
                                        : test_workbook::Cell(text));
        s.rows.append(cells);
    }
    return test_workbook::make({s});
}

// The photo test uses these bytes twice: as the file that is uploaded, and as what a reopened
// profile must get back from the cloud.
QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

// Answers every open-file dialog with the files it was given, in order; then cancels.
class QueuedFilePicker : public FilePicker {
public:
    // Taken from the front, one for each dialog. Tests fill it after connectAndSignIn(), because
    // the picker does not exist before that.
    QStringList paths;
    int asked = 0;
    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest) override
    {
        ++asked;
        // The check has to come first: takeFirst() must not be called on an empty list. No value
        // stands for a dialog the user cancelled.
        if (paths.isEmpty())
            co_return std::nullopt;
        co_return paths.takeFirst();
    }
};

// A signed-in manager of a fresh organization, on the shared server or on one of the test's own.
struct ResidentScreensE2eTest : CloudSignInFixture {
    TestWorkspace workspace;
    QTemporaryDir files;
    // Not owned: the environment holds the picker once connectAndSignIn() has handed it over. Null
    // until then.
    QueuedFilePicker* picker = nullptr;

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        workspace = ws.createWorkspace();
    }
    // A test with a server of its own must set workspaceOrigin before calling this. The
    // organization is made active after the sign-in, since it is the signed-in manager's. A failed
    // ASSERT here leaves this helper but not the test, and picker then stays null.
    void connectAndSignIn()
    {
        connectCloud();
        runTask(client().auth().signInWithPassword(workspace.manager.email, workspace.manager.password));
        ASSERT_TRUE(signedInAs(workspace.manager.email));
        runTask(AppContext::current().tenantSession().setActiveOrganization(workspace.organizationId));
        auto owned = std::make_unique<QueuedFilePicker>();
        // The raw pointer is taken before the move, because owned is null afterwards.
        picker = owned.get();
        env.env().setFilePicker(std::move(owned));
    }
    // The file is closed, and so flushed, when f goes out of scope on return; whoever opens the
    // returned path finds all the bytes.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Reads through a new service object, so the result is what was saved and not a copy held by a
    // page.
    QList<Resident> local() { return runTask(ResidentDirectoryService().loadSaved()); }
    // Writes to this device without going through a page. Tests that need the same list in the
    // cloud follow it with pushLocal().
    void storeLocal(const QList<Resident>& residents) { runTask(ResidentDirectoryService().save(residents)); }
    // Filtered by organization so that rows of other organizations on a shared server do not
    // count. The order by name matters to tests that compare the names as a list.
    QJsonArray cloudResidents()
    {
        return ws.serviceSelect(
            QStringLiteral("residents"),
            QStringLiteral("organization_id=eq.") + workspace.organizationId +
                QStringLiteral("&select=client_record_id,name,email,photo_path&order=name"));
    }
    // Sorted, so that a comparison is about which residents are there and not about the order they
    // were stored in.
    static QStringList idsOf(const QList<Resident>& residents)
    {
        QStringList ids;
        for (const Resident& r : residents)
            ids.append(r.id);
        ids.sort();
        return ids;
    }
    void load(ResidentDirectoryPageState& page) { runTask(page.load()); }
};

} // namespace

TEST_F(ResidentScreensE2eTest, TheDirectoryStoresTheCloudListAndAnEmptyBuildingEmptiesIt)
{
    connectAndSignIn();
    {
        ResidentDirectoryPageState page;
        load(page);
        // No building yet: the cloud gives an empty snapshot, "Cloud Building", nothing stored.
        EXPECT_EQ(page.buildingLabel(), "Cloud Building");
        EXPECT_EQ(page.residentCount(), 0);
    }
    storeLocal({resident("a", "2", "Amy"), resident("b", "110", "Bo"), resident("c", "1001", "Cy")});
    runTask(DirectorySyncService().pushLocal());
    // The device now holds only x, which was not pushed. The load below must bring back a, b and c
    // and drop x, which shows that the cloud list replaces the saved one and is not merged with
    // it.
    storeLocal({resident("x", "9", "Only Local")});

    ResidentDirectoryPageState page;
    load(page);
    EXPECT_EQ(page.buildingLabel(), "Main Property");
    EXPECT_EQ(idsOf(page.residents()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(idsOf(local()), (QStringList{"a", "b", "c"}));
    auto* model = page.apartments();
    ASSERT_EQ(model->rowCount(), 3);
    // Apartments are ordered as numbers: 2, 110, 1001. Compared as text, 1001 would come first and
    // 2 last, so these two ends are enough to tell the orders apart.
    EXPECT_EQ(model->data(model->index(0), ResidentApartmentsModel::ApartmentNumberRole), "2");
    EXPECT_EQ(model->data(model->index(2), ResidentApartmentsModel::ApartmentNumberRole), "1001");
}

TEST_F(ResidentScreensE2eTest, AnImportMergesByApartmentAndEmailAndIsShared)
{
    connectAndSignIn();
    // Status, move-in date and notes have no column in the sheet below, so the import must leave
    // them as they are. The email differs from the sheet's in letter case alone and must still
    // match.
    Resident stored = resident("kept", "101", "Ana Old", "ana@example.com");
    stored.status = Resident::MovedOut;
    stored.moveInDate = "2022-02-02";
    stored.notes = "Has a cat";
    storeLocal({stored});
    runTask(DirectorySyncService().pushLocal());
    // Three rows follow the headers: 101 updates the stored resident, 102 is new, and N/A is no
    // apartment. Hence the notice's 2 residents, 2 apartments and 1 ignored row.
    picker->paths = {file(
        "north.xlsx", sheet(QStringLiteral("North Tower"), {{"Unit", "Resident Name", "Email", "Phone"},
                                                            {"101", "Ana New", "ANA@example.com", "555-1"},
                                                            {"102", "Ben Ode", "", "555-2"},
                                                            {"N/A", "Lobby Desk", "", ""}}))};
    ResidentDirectoryPageState page;
    load(page);
    QString notice;
    QObject::connect(&page, &ResidentDirectoryPageState::notice, [&](const QString& t) { notice = t; });
    runTask(page.runImport());
    EXPECT_EQ(page.error(), "");
    EXPECT_EQ(notice, "Imported 2 residents in 2 apartments. 1 non-record rows ignored. Shared with active "
                      "company staff.");
    const QList<Resident> now = local();
    ASSERT_EQ(now.size(), 2);
    // Finds the merged resident at either position, so the test does not depend on the order of
    // the saved list.
    const Resident ana = now[0].id == "kept" ? now[0] : now[1];
    EXPECT_EQ(ana.id, "kept");
    EXPECT_EQ(ana.name, "Ana New");
    EXPECT_EQ(ana.phone, "555-1");
    EXPECT_EQ(ana.status, Resident::MovedOut);
    EXPECT_EQ(ana.moveInDate, "2022-02-02");
    EXPECT_EQ(ana.notes, "Has a cat");
    // Two rows and not three: the import updated the row already pushed for "kept" instead of
    // adding another beside it.
    EXPECT_EQ(cloudResidents().size(), 2);
    EXPECT_FALSE(page.busy());
}

// A name corrected after the import, then the same sheet again: one row per identifier in the
// cloud as here, and the correction is what both hold.
TEST_F(ResidentScreensE2eTest, ReimportingASheetAfterANameWasCorrectedKeepsTheCorrectionInTheCloud)
{
    connectAndSignIn();
    const QByteArray bytes =
        sheet(QStringLiteral("Main"),
              {{"Unit", "Name", "Phone"}, {"101", "Jon Smith", "555-1"}, {"102", "Mary Poe", ""}});
    // The same bytes under two names. The first import takes first.xlsx; again.xlsx waits in the
    // queue until the import after the correction.
    picker->paths = {file("first.xlsx", bytes), file("again.xlsx", bytes)};
    ResidentDirectoryPageState page;
    load(page);
    runTask(page.runImport());
    ASSERT_EQ(cloudResidents().size(), 2);

    const QList<Resident> imported = local();
    // Found by name, because the record was created by the import and the test does not know its
    // id beforehand.
    const auto jon = std::find_if(imported.begin(), imported.end(),
                                  [](const Resident& r) { return r.name == "Jon Smith"; });
    ASSERT_NE(jon, imported.end());
    ResidentProfilePageState profile;
    profile.setResident(residentToMap(*jon));
    // A copy of the shown resident, with its id. Changing the name here touches neither the
    // profile nor the store until runSaveEdit() is given the copy.
    Resident corrected = profile.shown();
    corrected.name = "John Smith";
    runTask(profile.runSaveEdit(corrected));
    runTask(page.runImport());
    EXPECT_EQ(page.error(), "");

    QStringList names;
    for (const QJsonValue& row : cloudResidents())
        names.append(row.toObject().value("name").toString());
    // The rows come ordered by name. A duplicate made by the second import would be a third entry,
    // and a lost correction would read "Jon Smith".
    EXPECT_EQ(names, (QStringList{"John Smith", "Mary Poe"}));
    const QList<Resident> now = local();
    ASSERT_EQ(now.size(), 2);
    // removeDuplicates() returns how many entries it removed, so 0 means the two ids differ.
    EXPECT_EQ(idsOf(now).removeDuplicates(), 0);
    for (const Resident& r : now) {
        if (r.id == corrected.id) {
            EXPECT_EQ(r.name, "John Smith");
        }
    }
}

TEST_F(ResidentScreensE2eTest, AnImportWhosePushFailedSurvivesReloadsAndReachesTheCloudLater)
{
    // A private server can be stopped without disturbing tests on the shared one. The origin has
    // to be set before connecting, or the client would be talking to the other server.
    PrivateWorkspaceServer own;
    workspaceOrigin = own.origin();
    connectAndSignIn();
    picker->paths = {file("south.xlsx",
                          sheet(QStringLiteral("South Tower"), {{"Apartment #", "Name"}, {"7", "Dee Fox"}}))};
    ResidentDirectoryPageState page;
    load(page);
    QString notice;
    QObject::connect(&page, &ResidentDirectoryPageState::notice, [&](const QString& t) { notice = t; });

    // Stopped only after the sign-in and the first load, so that what fails is the push at the end
    // of the import and not an earlier step.
    own.stop();
    runTask(page.runImport());
    // Only the beginning is compared, because the rest describes the connection failure. The check
    // after it makes sure that no raw "Exception: " prefix reaches the user.
    EXPECT_TRUE(page.error().startsWith("Saved on this device, but not shared with company users: "))
        << page.error().toStdString();
    EXPECT_FALSE(page.error().contains("Exception: "));
    EXPECT_TRUE(notice.endsWith(" Cloud sync failed; saved only on this device.")) << notice.toStdString();
    EXPECT_EQ(page.buildingLabel(), "South Tower");
    ASSERT_EQ(page.residentCount(), 1);

    // Offline reloads keep it.
    load(page);
    EXPECT_EQ(page.buildingLabel(), "Local Directory (offline)");
    EXPECT_EQ(page.residentCount(), 1);

    // Back online: the reload pushes it before replacing the list, and it stays.
    own.start();
    load(page);
    ASSERT_EQ(page.residentCount(), 1);
    EXPECT_EQ(page.residents()[0].name, "Dee Fox");
    EXPECT_EQ(local().size(), 1);
    const QJsonArray cloud = cloudResidents();
    ASSERT_EQ(cloud.size(), 1);
    EXPECT_EQ(cloud[0].toObject().value("name").toString(), "Dee Fox");
    // Nothing is left waiting once the push has succeeded; a leftover id would mean the resident
    // is still held as unsent.
    EXPECT_TRUE(runTask(DirectorySyncService().pendingResidentIds()).isEmpty());
}

TEST_F(ResidentScreensE2eTest, ARealtimeChangeFromAnotherClientReloadsThePageOnce)
{
    connectAndSignIn();
    ResidentDirectoryPageState page;
    // start() instead of load(), as the test needs the page to listen for changes too. The first
    // load must be over before the counts below mean anything.
    page.start();
    ASSERT_TRUE(waitUntil([&] { return page.loadsCompleted() == 1; }));
    const QString prefix = QStringLiteral("org-data-") + workspace.organizationId;
    // The insert has to wait until the channel is joined, since a change made earlier might not be
    // delivered to this client. Only the start of the name is compared.
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name.startsWith(prefix); }));
    const QJsonArray inserted = ws.serviceInsert(
        QStringLiteral("buildings"),
        QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Harbour House"}});
    ASSERT_TRUE(waitUntil([&] { return page.loadsCompleted() == 2; }));
    EXPECT_EQ(page.buildingLabel(), "Harbour House");

    // A rename after it: its reload is the next, so the insert's were one.
    ws.serviceUpdate(QStringLiteral("buildings"),
                     QStringLiteral("id=eq.") + inserted.first().toObject().value("id").toString(),
                     QJsonObject{{"name", "Harbour Court"}});
    ASSERT_TRUE(waitUntil([&] { return page.buildingLabel() == "Harbour Court"; }));
    // One load from the start, one for the insert and one for the rename make 3. Had the insert
    // caused two reloads, the count would be 4 by now.
    EXPECT_EQ(page.loadsCompleted(), 3);
}

TEST_F(ResidentScreensE2eTest, TheSyncCardReportsEmptyCloudsAndCountsWhatItDownloads)
{
    connectAndSignIn();
    CloudDirectorySyncCardState card;
    ASSERT_TRUE(card.cloudReady());
    storeLocal({resident("keep", "1", "Kept Locally")});
    // The resident was saved here but not uploaded, so the cloud has nothing to give. The download
    // must end in an error and leave "keep" in place rather than replace the list with an empty
    // one.
    runTask(card.runDownload());
    EXPECT_EQ(card.error(), "Bad state: No cloud directory data is available to download.");
    EXPECT_EQ(card.resultText(), "");
    EXPECT_EQ(idsOf(local()), QStringList{"keep"});

    // Twelve residents live in apartments 101 to 112, and 201 to 218 are added below as 18
    // apartments without residents. 12 + 18 gives the 30 apartments of the download's sentence.
    QList<Resident> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(
            resident(QStringLiteral("r%1").arg(i), QString::number(101 + i), QStringLiteral("P %1").arg(i)));
    storeLocal(twelve);
    runTask(BuildingService().saveExtraApartments([] {
        QStringList extra;
        for (int i = 0; i < 18; ++i)
            extra.append(QString::number(201 + i));
        return extra;
    }()));
    runTask(card.runUpload());
    EXPECT_EQ(card.error(), "");
    EXPECT_EQ(card.resultText(), "Local Buildings, Apartments and Residents are synchronized to the cloud.");

    // Emptied first, so that the 12 residents counted afterwards can only have come from the
    // download.
    storeLocal({});
    runTask(card.runDownload());
    EXPECT_EQ(card.error(), "");
    EXPECT_EQ(card.resultText(), "12 residents and 30 apartments downloaded.");
    EXPECT_EQ(local().size(), 12);
    EXPECT_FALSE(card.busy());

    // The sentence shown reads in the language chosen after it came.
    int told = 0;
    QObject::connect(&card, &CloudDirectorySyncCardState::resultChanged, [&] { ++told; });
    const SpanishChosen spanish;
    EXPECT_GE(told, 1);
    EXPECT_EQ(card.resultText(), u"12 residentes y 30 apartamentos descargados."_qs);
}

TEST_F(ResidentScreensE2eTest, AProfileEditIsPushedAndAFailedPushStillSurvivesTheDirectoryReload)
{
    PrivateWorkspaceServer own;
    workspaceOrigin = own.origin();
    connectAndSignIn();
    storeLocal({resident("r1", "12", "Eve Hart")});
    runTask(DirectorySyncService().pushLocal());

    ResidentProfilePageState profile;
    profile.setResident(residentToMap(local().at(0)));
    QString notice;
    QObject::connect(&profile, &ResidentProfilePageState::notice, [&](const QString& t) { notice = t; });
    Resident edited = profile.shown();
    edited.phone = "555-0100";
    runTask(profile.runSaveEdit(edited));
    EXPECT_EQ(notice, "Resident information saved and synchronized.");

    // The phone number is already in the cloud at this point; the notes saved next can reach only
    // this device.
    own.stop();
    // The same copy is edited again, so it still carries the new phone number and the second save
    // does not undo the first.
    edited.notes = "Moved in with a dog";
    runTask(profile.runSaveEdit(edited));
    EXPECT_EQ(notice, "Resident information saved on this computer; cloud sync will retry when available.");
    EXPECT_EQ(local().at(0).notes, "Moved in with a dog");

    own.start();
    // The load must send the waiting edit before it takes the cloud's list. The other way round,
    // the cloud's record without the notes would overwrite the only copy of them.
    ResidentDirectoryPageState page;
    runTask(page.load());
    ASSERT_EQ(page.residentCount(), 1);
    EXPECT_EQ(page.residents()[0].notes, "Moved in with a dog");
    EXPECT_EQ(page.residents()[0].phone, "555-0100");
    EXPECT_EQ(local().at(0).notes, "Moved in with a dog");
}

TEST_F(ResidentScreensE2eTest, APhotoThatIsNoImageFailsThePushAndTheRecordKeepsIt)
{
    connectAndSignIn();
    storeLocal({resident("r1", "12", "Eve Hart")});
    // Two dialogs will be answered: the first with a text file that the push must fail on, the
    // second with a real picture.
    picker->paths = {file("notes.txt", "plain text, not a picture"), file("face.png", pngBytes())};
    ResidentProfilePageState profile;
    profile.setResident(residentToMap(local().at(0)));

    runTask(profile.runChangePhoto());
    // After the failed push the record keeps the chosen bytes as base64 and has no path. The
    // expected text is therefore just the encoded content of the file.
    const QString text = QString::fromLatin1(QByteArray("plain text, not a picture").toBase64());
    EXPECT_EQ(profile.shown().photoBase64, text);
    EXPECT_EQ(profile.shown().photoPath, "");
    EXPECT_EQ(local().at(0).photoBase64, text);
    EXPECT_EQ(local().at(0).photoPath, "");
    EXPECT_FALSE(profile.busy());

    // A real picture goes to the cloud; the record keeps only its path.
    runTask(profile.runChangePhoto());
    // The path is built from the organization id, the folder "residents" and the resident's id
    // with the extension: resident r1 with a PNG gives "<organization>/residents/r1.png".
    EXPECT_EQ(profile.shown().photoPath, workspace.organizationId + "/residents/r1.png");
    EXPECT_EQ(local().at(0).photoPath, workspace.organizationId + "/residents/r1.png");

    // A new opening downloads it for display only.
    ResidentProfilePageState reopened;
    reopened.setResident(residentToMap(local().at(0)));
    runTask(reopened.loadCloudPhoto());
    EXPECT_EQ(QByteArray::fromBase64(reopened.shown().photoBase64.toLatin1()), pngBytes());
    // The download filled the reopened profile but was not written to the store, where the record
    // still has the path alone.
    EXPECT_EQ(local().at(0).photoBase64, "");
}

// The sync card shown on the directory page's harness: its buttons are dead while it works.
TEST_F(ResidentScreensE2eTest, TheSyncCardOnTheDirectoryPage)
{
    connectAndSignIn();
    storeLocal({resident("a", "2", "Amy"), resident("b", "110", "Bo")});
    runTask(DirectorySyncService().pushLocal());
    // Once wide and once narrow. Each pass builds a new harness, so the card starts without the
    // result of the pass before.
    for (QSize size : {QSize(1440, 900), QSize(800, 900)}) {
        QmlHarness qml(size);
        auto* root =
            qobject_cast<QQuickItem*>(qml.loadQml(R"(
import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Residents
Rectangle {
    color: AppPalette.canvas
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        CloudDirectorySyncCard { Layout.fillWidth: true }
        ResidentDirectoryPage { Layout.fillWidth: true; Layout.fillHeight: true }
    }
})",
                                                  {{"width", size.width()}, {"height", size.height()}}));
        ASSERT_NE(root, nullptr);
        auto* card = qml.find("cloudDirectorySyncCard");
        ASSERT_TRUE(card && card->isVisible());
        auto* sync = card->property("syncState").value<CloudDirectorySyncCardState*>();
        ASSERT_TRUE(qml.click("uploadLocalDataButton"));
        // Checked right after the click and before waiting for anything, while the upload is still
        // running; later the buttons would be enabled again.
        EXPECT_TRUE(sync->busy());
        EXPECT_FALSE(qml.find("uploadLocalDataButton")->isEnabled());
        EXPECT_FALSE(qml.find("refreshFromCloudButton")->isEnabled());
        EXPECT_EQ(qml.find("uploadLocalDataButton")->property("text"), "SYNCING...");
        ASSERT_TRUE(qml.waitFor([&] { return !sync->busy(); }, 20000));
        EXPECT_TRUE(qml.find("uploadLocalDataButton")->isEnabled());
        EXPECT_TRUE(qml.find("syncResultBanner")->isVisible());
        // This is the directory page's own refresh button; the similarly named
        // refreshFromCloudButton belongs to the card. The page has to reload to show the building
        // that is in the cloud.
        ASSERT_TRUE(qml.click("refreshCloudButton"));
        qml.waitFor(
            [&] { return qml.find("headerSubtitle")->property("text").toString().startsWith("Main"); });
        qml.settle();
        qml.screenshot(
            QStringLiteral("resident_directory_sync_card_%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

// The sync card's failure shown in English reads in Spanish the moment Spanish is chosen, its
// state word with it: no English kind word stays beside the Spanish.
TEST_F(ResidentScreensE2eTest, TheSyncCardsFailureReadsInTheLanguageChosenWhileItShows)
{
    connectAndSignIn();
    storeLocal({resident("keep", "1", "Kept Locally")});
    QmlHarness qml(QSize(1440, 900));
    ASSERT_NE(qml.loadQml(R"(
import QtQuick
import Korvalinde.Ui
import Korvalinde.Residents
Rectangle {
    color: AppPalette.canvas
    CloudDirectorySyncCard { x: 16; y: 16; width: parent.width - 32 }
})",
                          {{"width", 1440}, {"height", 900}}),
              nullptr);
    auto* sync =
        qml.find("cloudDirectorySyncCard")->property("syncState").value<CloudDirectorySyncCardState*>();
    ASSERT_TRUE(qml.click("refreshFromCloudButton"));
    // Waiting for the error as well as for the end of the work keeps an idle card that has no
    // outcome yet from passing.
    ASSERT_TRUE(qml.waitFor([&] { return !sync->busy() && !sync->error().isEmpty(); }, 20000));
    qml.settle();
    // Reads the text anew at each call, so the same lambda serves before and after the change of
    // language.
    const auto line = [&] { return qml.find("syncResultText")->property("text").toString(); };
    EXPECT_EQ(line(), u"Bad state: No cloud directory data is available to download."_qs);
    qml.screenshot(QStringLiteral("directory_sync_failure_en_1440x900.png"));

    // The download is not run again: the failure already on screen has to change its language by
    // itself.
    const SpanishChosen spanish;
    qml.settle();
    EXPECT_EQ(line(), u"Estado no válido: No hay datos del directorio en la nube para descargar."_qs);
    EXPECT_EQ(spanishScreenFaults(qml.window()), "");
    qml.screenshot(QStringLiteral("directory_sync_failure_es_1440x900.png"));
}
