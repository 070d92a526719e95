#include "core/app_context.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/buildings/buildings_page_state.h"
#include "features/front_desk/front_desk_page_state.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/resident_directory_page_state.h"
#include "features/residents/resident_profile_page_state.h"

#include "core/directory/resident_test_support.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/counting_network.h"
#include "support/fake_file_picker.h"
#include "support/manual_timers.h"
#include "support/qml_page_test.h"

#include <QFile>
#include <QQuickItem>

#include <memory>

namespace {

// Bytes that are no picture, though the file that held them was named ".png".
QString notAPicture()
{
    return QString::fromLatin1(QByteArray("plain text, not a picture").toBase64());
}

QByteArray aPicture()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

QStringList sortedIds(const QList<Resident>& residents)
{
    QStringList ids;
    for (const Resident& r : residents)
        ids.append(r.id);
    ids.sort();
    return ids;
}

// A manager of a fresh organization, signed in with it active, every request counted.
struct DirectorySharingE2eTest : DataE2eFixture {
    QString org;
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
        network = CountingNetwork::install();
    }
    QList<Resident> local() { return runTask(ResidentDirectoryService().loadSaved()); }
    QString orgKey(const QString& base) const { return base + QStringLiteral(".org.") + org; }
    QStringList cloudIds()
    {
        QStringList ids;
        for (const QJsonValue& row :
             ws.serviceSelect(QStringLiteral("residents"),
                              QStringLiteral("select=client_record_id&organization_id=eq.") + org))
            ids.append(row.toObject().value(QStringLiteral("client_record_id")).toString());
        ids.sort();
        return ids;
    }
    // The next reads of this organization's residents are answered that much later.
    void delayResidentsReads(int ms, int count = 1)
    {
        FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.pathPrefix = QStringLiteral("/rest/v1/residents");
        rule.match = org;
        rule.delayMs = ms;
        rule.count = count;
        ws.addFault(rule);
    }
    int residentsReads() const { return network->countExact("GET", QStringLiteral("/rest/v1/residents")); }
    void answerPhotoDialogWith(const QByteArray& bytes)
    {
        const QString path = env.dir() + QStringLiteral("/photo.png");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(path));
    }
    void storeLocal(const QList<Resident>& residents) { runTask(ResidentDirectoryService().save(residents)); }
    // Saved on this computer while the cloud did not take them, as a page leaves them.
    void savePending(const QList<Resident>& residents)
    {
        storeLocal(residents);
        QStringList ids;
        for (const Resident& r : residents)
            ids.append(r.id);
        runTask(DirectorySyncService().markPending(ids));
    }
    bool watching(const QString& channelName)
    {
        return channelJoined([&](const QString& name) { return name == channelName; });
    }
};

// An open page of the directory, whichever it is, its watch on the given timers.
struct OpenDirectoryPage {
    std::shared_ptr<QObject> page;
    std::function<int()> loads; // loads shown so far
    std::function<QString()> channel;
};

OpenDirectoryPage openResidentsPage(TimerFactory* timers)
{
    auto page = std::make_shared<ResidentDirectoryPageState>();
    page->setWatchTimers(timers);
    page->start();
    ResidentDirectoryPageState* p = page.get();
    return {page, [p] { return p->loadsCompleted(); },
            [p] { return p->findChild<OrganizationRealtimeWatch*>()->channelName(); }};
}

OpenDirectoryPage openBuildingsPage(TimerFactory* timers)
{
    auto page = std::make_shared<BuildingsPageState>();
    page->setWatchTimers(timers);
    auto loads = std::make_shared<int>(0);
    QObject::connect(page.get(), &BuildingsPageState::directoryChanged, page.get(), [loads] { ++*loads; });
    page->start();
    BuildingsPageState* p = page.get();
    return {page, [loads] { return *loads; }, [p] { return p->watch()->channelName(); }};
}

struct IdlePageCase {
    const char* name;
    OpenDirectoryPage (*open)(TimerFactory*);
    bool photoRefused; // else the cloud answers the residents' write with a server error
};

void PrintTo(const IdlePageCase& c, std::ostream* os)
{
    *os << c.name;
}

struct DirectoryIdlePageE2eTest : DirectorySharingE2eTest, ::testing::WithParamInterface<IdlePageCase> {};

} // namespace

// A resident whose push fails while a directory page stays open: the page's own writes reload
// it once, not again and again (each retry wrote the building and the apartments, and the
// page's watch reloaded on them).
TEST_P(DirectoryIdlePageE2eTest, APushThatFailsDoesNotReloadTheOpenPageAgainAndAgain)
{
    const IdlePageCase c = GetParam();
    Resident kept = resident("kept-" + org, "12", "Eve Hart");
    if (c.photoRefused)
        kept.photoBase64 = notAPicture();
    else
        faults.failRequests("POST", "/rest/v1/residents", org);
    savePending({kept, resident("other-" + org, "14", "Ian Moss")});

    ManualTimerFactory timers;
    const OpenDirectoryPage open = c.open(&timers);
    ASSERT_TRUE(waitUntil([&] { return open.loads() > 0; }));
    ASSERT_TRUE(watching(open.channel()));

    // A watch of a table the directory never writes: a row written there after the page's own
    // writes reaches it after those reached the page's watch (one socket, in commit order).
    ManualTimerFactory markerTimers;
    OrganizationRealtimeWatch marker(
        {QStringLiteral("incidents")}, []() -> QCoro::Task<void> { co_return; }, &markerTimers);
    runTask(marker.start());
    ASSERT_TRUE(watching(marker.channelName()));
    const auto heardSoFar = [&] {
        const int before = markerTimers.createdCount();
        ws.serviceInsert(
            QStringLiteral("incidents"),
            QJsonObject{{"organization_id", org},
                        {"client_record_id", QString::number(WorkspaceServer::uniqueRecordNumber())},
                        {"apartment_number_snapshot", "12"},
                        {"incident_at", "2026-02-02T15:00:00Z"},
                        {"incident_type", "Security Incident"}});
        return waitUntil([&] { return markerTimers.createdCount() > before; });
    };

    // Loaded again, as a change from another workstation would; then each reload the page's
    // own writes cause, once all they caused was heard, until one causes none.
    QMetaObject::invokeMethod(open.page.get(), "reload");
    ASSERT_TRUE(waitUntil([&] { return open.loads() == 2; }));
    ASSERT_TRUE(heardSoFar());
    int reloads = 0;
    while (timers.activeCount() > 0 && reloads < 4) {
        const int shown = open.loads();
        timers.advance(std::chrono::milliseconds(OrganizationRealtimeWatch::DebounceMs));
        ASSERT_TRUE(waitUntil([&] { return open.loads() > shown; }));
        ++reloads;
        ASSERT_TRUE(heardSoFar());
    }
    RecordProperty("reloads_the_page_caused", reloads);
    EXPECT_EQ(timers.activeCount(), 0) << "the page's writes keep reloading it";
    EXPECT_LE(reloads, 1);
    EXPECT_EQ(local().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Pages, DirectoryIdlePageE2eTest,
                         ::testing::Values(IdlePageCase{"ResidentsRefusedPhoto", &openResidentsPage, true},
                                           IdlePageCase{"ResidentsServerError", &openResidentsPage, false},
                                           IdlePageCase{"BuildingsRefusedPhoto", &openBuildingsPage, true},
                                           IdlePageCase{"BuildingsServerError", &openBuildingsPage, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A pull that ends after the session ---------------------------------------------------

namespace {

// A page of the directory whose load pulls the cloud and writes it here.
struct PullingPage {
    const char* name;
    std::function<QCoro::Task<void>(std::shared_ptr<QObject>&)> load;
};

QCoro::Task<void> loadResidentsPage(std::shared_ptr<QObject>& page)
{
    auto* p = new ResidentDirectoryPageState;
    page.reset(p);
    return p->load();
}

QCoro::Task<void> loadBuildingsPage(std::shared_ptr<QObject>& page)
{
    auto* p = new BuildingsPageState;
    page.reset(p);
    return p->load();
}

QCoro::Task<void> loadFrontDesk(std::shared_ptr<QObject>& page)
{
    auto* p = new FrontDeskPageState;
    page.reset(p);
    return p->load();
}

} // namespace

// The user signs out while a page's pull waits for the residents: what the pull read belongs to
// the organization it began in, so nothing of it reaches this computer's local directory, and
// the organization's own stores are left as they were.
TEST_F(DirectorySharingE2eTest, APullThatEndsAfterSignOutWritesNothingHere)
{
    storeLocal({resident("cloud-1", "7", "Cloud Only")});
    runTask(ApartmentTypeService().setMetadata("7", 640, "Studio"));
    runTask(DirectorySyncService().pushLocal());

    const PullingPage pages[] = {
        {"residents", &loadResidentsPage}, {"buildings", &loadBuildingsPage}, {"front desk", &loadFrontDesk}};
    const QStringList bases{ResidentDirectoryService::BaseKey, ApartmentTypeService::TypesKey,
                            ApartmentTypeService::SquareFootageKey, BuildingService::ExtraApartmentsKey};
    for (const PullingPage& c : pages) {
        if (!signedInAs(workspace.manager.email))
            signIn(workspace.manager);
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
        storeLocal({resident("here-1", "9", "Here Before")});
        QMap<QString, QString> before;
        for (const QString& base : bases)
            before.insert(base, prefs().stringOr(orgKey(base)));

        // A pull reads the residents page by page up to an empty one: the user signs out while
        // that last read is on its way.
        delayResidentsReads(1000, 2);
        const int reads = residentsReads();
        std::shared_ptr<QObject> page;
        QCoro::Task<void> loading = c.load(page);
        ASSERT_TRUE(waitUntil([&] { return residentsReads() == reads + 2; })) << c.name;
        runTask(AuthService().logout());
        ASSERT_FALSE(signedInAs(workspace.manager.email));
        runTask(std::move(loading));

        for (const QString& base : bases) {
            EXPECT_EQ(prefs().stringOr(base + QStringLiteral(".local")).toStdString(), "")
                << c.name << " " << base.toStdString();
            EXPECT_EQ(prefs().stringOr(orgKey(base)).toStdString(), before.value(base).toStdString())
                << c.name << " " << base.toStdString();
        }
    }
}

// The front desk replaces the directory with its pull: the residents still waiting for the
// cloud stay, the one whose push the cloud refuses now and the one saved while the pull ran.
TEST_F(DirectorySharingE2eTest, TheFrontDeskKeepsTheResidentsWaitingForTheCloud)
{
    storeLocal({resident("cloud-1", "7", "Cloud Only")});
    runTask(DirectorySyncService().pushLocal());
    savePending({resident("cloud-1", "7", "Cloud Only"), resident("waiting-1", "9", "Still Waiting")});
    faults.failRequests("POST", "/rest/v1/residents", org);

    delayResidentsReads(1500);
    const int reads = residentsReads();
    FrontDeskPageState page;
    QCoro::Task<void> loading = page.load();
    ASSERT_TRUE(waitUntil([&] { return residentsReads() > reads; }));
    runTask(DirectorySyncService().saveForCloud([](QList<Resident> residents) {
        residents.append(resident("new-1", "8", "New Arrival"));
        return residents;
    }));
    runTask(std::move(loading));

    EXPECT_EQ(sortedIds(local()), (QStringList{"cloud-1", "new-1", "waiting-1"}));
    EXPECT_EQ(runTask(DirectorySyncService().pendingResidentIds()),
              (QStringList{"cloud-1", "waiting-1", "new-1"}));
    EXPECT_EQ(page.loadsCompleted(), 1);
}

// ---- Residents the cloud refuses for good -------------------------------------------------

namespace {

struct RefusalCase {
    const char* name;
    bool storageRefuses; // a picture the media storage will not take; else bytes that are none
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

struct DirectoryRefusalE2eTest : DirectorySharingE2eTest, ::testing::WithParamInterface<RefusalCase> {};

} // namespace

// One of six residents waiting for the cloud is refused for good: the five others reach it, the
// refused one stays here, leaves the queue, is named on the page and is not sent again by the
// next loads; saved again it is queued again.
TEST_P(DirectoryRefusalE2eTest, TheOthersReachTheCloudAndThePageNamesTheRefusedResident)
{
    const RefusalCase c = GetParam();
    QList<Resident> waiting;
    for (int i = 0; i < 6; ++i)
        waiting.append(resident(QStringLiteral("r%1-").arg(i) + org, QString::number(101 + i),
                                QStringLiteral("Resident %1").arg(i)));
    Resident& refused = waiting[3];
    refused.name = QStringLiteral("Dee Refused");
    if (c.storageRefuses) {
        refused.photoBase64 = QString::fromLatin1(aPicture().toBase64());
        faults.failRequests(
            "POST",
            QStringLiteral("/storage/v1/object/organization-assets/%1/residents/%2").arg(org, refused.id), "",
            400,
            R"({"statusCode":"415","error":"invalid_mime_type","message":"mime type image/png is not supported"})");
    } else {
        refused.photoBase64 = notAPicture();
    }
    savePending(waiting);

    ResidentDirectoryPageState page;
    runTask(page.load());
    QStringList shared = sortedIds(waiting);
    shared.removeAll(refused.id);
    EXPECT_EQ(cloudIds(), shared);
    const QString sentence = QStringLiteral("Resident \"Dee Refused\" could not be shared with the cloud: ") +
                             QString::fromUtf8(c.reason) + QStringLiteral(" Save it again to retry.");
    EXPECT_EQ(page.sharingProblem(), sentence);
    EXPECT_EQ(page.residentCount(), 6);
    EXPECT_TRUE(runTask(DirectorySyncService().pendingResidentIds()).isEmpty());
    EXPECT_EQ(runTask(DirectorySyncService().parkedResidents()).keys(), QStringList{refused.id});
    const QList<Resident> kept = local();
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const Resident& r) { return r.id == refused.id; });
    ASSERT_NE(found, kept.end());
    EXPECT_EQ(found->photoBase64, refused.photoBase64);

    // Later loads leave it alone: they only read.
    const int writes = network->count("POST") + network->count("PATCH");
    runTask(page.load());
    EXPECT_EQ(network->count("POST") + network->count("PATCH"), writes);
    EXPECT_EQ(page.sharingProblem(), sentence);

    // Saved again as it is, it is tried again and refused again, and its profile says so.
    ResidentProfilePageState profile;
    profile.setResident(residentToMap(*found));
    QString notice;
    QObject::connect(&profile, &ResidentProfilePageState::notice, [&](const QString& t) { notice = t; });
    Resident edited = profile.shown();
    edited.phone = QStringLiteral("555-0199");
    runTask(profile.runSaveEdit(edited));
    EXPECT_EQ(notice, sentence);

    // With a picture the cloud takes, it is shared and the sentence goes.
    faults.liftAll();
    answerPhotoDialogWith(aPicture());
    runTask(profile.runChangePhoto());
    EXPECT_EQ(cloudIds(), sortedIds(waiting));
    EXPECT_TRUE(runTask(DirectorySyncService().parkedResidents()).isEmpty());
    runTask(page.load());
    EXPECT_EQ(page.sharingProblem(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DirectoryRefusalE2eTest,
    ::testing::Values(RefusalCase{"NoPicture", false, "The resident photo must be PNG, JPG, or WebP."},
                      RefusalCase{"StorageRefuses", true, "mime type image/png is not supported."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The sentence on the page -------------------------------------------------------------

namespace {

struct DirectorySharingQmlE2eTest : DirectorySharingE2eTest, QmlPageTest {
    ResidentDirectoryPageState* openDirectory(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        auto* page = qobject_cast<QQuickItem*>(qml->load(
            QStringLiteral("ResidentDirectoryPage"), {{"width", size.width()}, {"height", size.height()}}));
        EXPECT_NE(page, nullptr);
        auto* state = page->property("directoryState").value<ResidentDirectoryPageState*>();
        EXPECT_TRUE(qml->waitFor([&] { return !state->loading(); }, 20000));
        qml->settle();
        return state;
    }
};

} // namespace

TEST_F(DirectorySharingQmlE2eTest, TheRefusedResidentIsNamedAboveTheList)
{
    Resident refused = resident("dee-" + org, "12", "Dee Refused");
    refused.photoBase64 = notAPicture();
    savePending(
        {resident("amy-" + org, "12", "Amy Shared"), refused, resident("bo-" + org, "14", "Bo Shared")});

    for (QSize size : {QSize(1440, 900), QSize(800, 900)}) {
        openDirectory(size);
        EXPECT_TRUE(shown("sharingProblem"));
        EXPECT_EQ(text("sharingProblem"),
                  "Resident \"Dee Refused\" could not be shared with the cloud: The resident photo must be "
                  "PNG, JPG, or WebP. Save it again to retry.");
        EXPECT_EQ(qml->find("sharingProblem")->property("textFormat").toInt(), int(Qt::PlainText));
        shoot(QStringLiteral("resident_directory_not_shared_%1.png").arg(sizeName(size)));
        qml.reset();
    }

    auto& language = AppContext::current().locale();
    runTask(language.setLanguage(QStringLiteral("es")));
    openDirectory(QSize(800, 900));
    EXPECT_EQ(
        text("sharingProblem"),
        "El residente \"Dee Refused\" no se pudo compartir con la nube: The resident photo must be PNG, "
        "JPG, or WebP. Guárdelo de nuevo para reintentarlo.");
    shoot(QStringLiteral("resident_directory_not_shared_es_800x900.png"));
    qml.reset();
    runTask(language.setLanguage(QStringLiteral("en")));
}
