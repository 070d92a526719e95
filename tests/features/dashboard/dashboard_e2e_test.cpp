#include "core/saas/data/data_e2e_fixture.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_test_support.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/dashboard/dashboard_page_state.h"
#include "features/home/dashboard_link_walk.h"
#include "features/home/home_page_state.h"
#include "support/event_wait.h"

namespace {

// A signed-in owner of a fresh organization, the organization active, and a local directory of
// two residents.
struct DashboardE2eTest : DataE2eFixture {
    QString org;
    QString building;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
        runTask(ResidentDirectoryService().save(
            {resident("l1", "101", "Local One"), resident("l2", "102", "Local Two")}));
    }
    void addBuilding()
    {
        building = ws.serviceInsert(QStringLiteral("buildings"),
                                    QJsonObject{{"organization_id", org}, {"name", "North Tower"}})
                       .at(0)
                       .toObject()
                       .value(QStringLiteral("id"))
                       .toString();
    }
    QString addApartment(const QString& number)
    {
        return ws
            .serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", org},
                                                                     {"building_id", building},
                                                                     {"apartment_number", number}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }
    void addResident(const QString& apartmentId, const QString& name)
    {
        ws.serviceInsert(QStringLiteral("residents"), QJsonObject{{"organization_id", org},
                                                                  {"building_id", building},
                                                                  {"apartment_id", apartmentId},
                                                                  {"client_record_id", "c-" + name},
                                                                  {"name", name},
                                                                  {"status", "Occupied"}});
    }
    QStringList localNames()
    {
        QStringList names;
        for (const Resident& r : runTask(ResidentDirectoryService().loadSaved()))
            names.append(r.name);
        names.sort();
        return names;
    }
    std::unique_ptr<DashboardPageState> load()
    {
        auto page = std::make_unique<DashboardPageState>();
        runTask(page->load());
        EXPECT_EQ(page->error(), QString());
        return page;
    }
};

} // namespace

// The cloud directory replaces the local one only when it has residents: no building, a building
// with apartments alone, or a failed pull leave the local list, and the load goes on.
TEST_F(DashboardE2eTest, TheCloudDirectoryReplacesTheLocalOneOnlyWithResidents)
{
    EXPECT_TRUE(DashboardPageState::cloudReady());
    EXPECT_EQ(load()->residentCount(), 2);
    EXPECT_EQ(localNames(), (QStringList{"Local One", "Local Two"}));

    addBuilding();
    const QString a1 = addApartment("1A");
    addApartment("1B");
    std::unique_ptr<DashboardPageState> page = load();
    EXPECT_EQ(localNames(), (QStringList{"Local One", "Local Two"}));
    EXPECT_EQ(page->occupied(), 2);

    addResident(a1, "Cloud Ana");
    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/residents"), org, 500,
                        R"({"message":"down"})");
    page = load();
    EXPECT_EQ(localNames(), (QStringList{"Local One", "Local Two"}));
    EXPECT_EQ(page->residentCount(), 2);

    faults.liftAll();
    page = load();
    EXPECT_EQ(localNames(), QStringList{"Cloud Ana"});
    EXPECT_EQ(page->residentCount(), 1);
    EXPECT_EQ(page->occupied(), 1);
}

// A resident saved here whose push has not reached the cloud is tried again first (the refused
// push) and, while the cloud still refuses it, kept beside the cloud's residents.
TEST_F(DashboardE2eTest, AResidentWaitingForItsPushIsKept)
{
    addBuilding();
    addResident(addApartment("1A"), "Cloud Ana");
    runTask(DirectorySyncService().markPending({QStringLiteral("l2")}));
    faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/residents"), org, 503);
    std::unique_ptr<DashboardPageState> page = load();
    EXPECT_EQ(localNames(), (QStringList{"Cloud Ana", "Local Two"}));
    EXPECT_EQ(page->residentCount(), 2);
    EXPECT_TRUE(runTask(DirectorySyncService().isPending(QStringLiteral("l2"))));
}

// A maintenance member who taps OCCUPIED on the dashboard gets a new shell at the level's first
// module, the dashboard again, since the directory is not theirs; that shell says why. In both
// languages.
TEST_F(DashboardE2eTest, OccupiedTakesMaintenanceStaffBackToTheDashboard)
{
    signIn(ws.addMember(workspace, QStringLiteral("maintenance_staff")));
    const struct {
        const char* language;
        const char* notice;
    } languages[] = {{"en", "Your access level does not include Resident Directory."},
                     {"es", "Su nivel de acceso no incluye Directorio de Residentes."}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        const std::unique_ptr<QmlHarness> qml = windowAtTheDashboard(l.language);
        ASSERT_NE(qml, nullptr);
        const QPointer<QObject> first = qml->findObject(QStringLiteral("homeShell"));
        ASSERT_TRUE(qml->click(QStringLiteral("metricOccupied")));
        ASSERT_TRUE(qml->waitFor([&] {
            return shellThatReplaced(*qml, first, 0) && shellNotice(*qml) == QString::fromUtf8(l.notice);
        })) << "notice: "
            << shellNotice(*qml).toStdString();
        EXPECT_EQ(RootApp::current()->shellModule(), 1); // the directory was asked for
        qml->settle();
        EXPECT_FALSE(qml->screenshot(QStringLiteral("dashboard_occupied_maintenance_%1.png")
                                         .arg(QString::fromLatin1(l.language)))
                         .isEmpty());
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
