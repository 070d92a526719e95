#include "core/saas/data/data_e2e_fixture.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_test_support.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/dashboard/dashboard_page_state.h"
#include "features/home/home_page_state.h"
#include "support/event_wait.h"
#include "support/qml_harness.h"

#include <QPointer>
#include <QQuickItem>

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
    RootApp* root = RootApp::current();
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(l.language)));
        root->setScreen(RootApp::BootScreen);
        QmlHarness qml(QSize(1280, 800));
        ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
        root->showShell(0);
        ASSERT_TRUE(qml.waitFor([&] {
            QQuickItem* tile = qml.find(QStringLiteral("metricOccupied"));
            return tile && tile->isVisible() && qml.find(QStringLiteral("dashboardList"))->isVisible();
        }));
        const QPointer<QObject> first = qml.findObject(QStringLiteral("homeShell"));
        ASSERT_TRUE(qml.click(QStringLiteral("metricOccupied")));
        // The first shell is replaced by one at the dashboard, which says why.
        ASSERT_TRUE(qml.waitFor([&] {
            const QList<QObject*> shells = qml.findAll(QStringLiteral("homeShell"));
            if (!first.isNull() || shells.size() != 1)
                return false;
            auto* state = shells.first()->property("shellState").value<HomePageState*>();
            QQuickItem* notice = qml.find(QStringLiteral("shellNotice"));
            QQuickItem* list = qml.find(QStringLiteral("dashboardList"));
            return state->ready() && state->index() == 0 && list && list->isVisible() && notice &&
                   notice->isVisible() &&
                   notice->property("message").toString() == QString::fromUtf8(l.notice);
        })) << "module "
            << root->shellModule();
        EXPECT_EQ(root->shellModule(), 1); // asked for the directory
        qml.settle();
        EXPECT_FALSE(qml.screenshot(QStringLiteral("dashboard_occupied_maintenance_%1.png")
                                        .arg(QString::fromLatin1(l.language)))
                         .isEmpty());
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
