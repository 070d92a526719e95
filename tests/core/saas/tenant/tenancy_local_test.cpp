#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/tenant_membership.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "support/prefs_write_log.h"

#include <cctype>
#include <string>

namespace {

struct RoleCase {
    const char* role;
    AppAccessLevel level;
    const char* label;
};

class RoleTable : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RoleTable, MapsTheTrimmedLowerCasedRoleToItsLevelAndLabel)
{
    const RoleCase& c = GetParam();
    EXPECT_EQ(AccessControl::normalize(QString::fromUtf8(c.role)), c.level) << c.role;
    EXPECT_EQ(AccessControl::labelFor(QString::fromUtf8(c.role)), QString::fromUtf8(c.label)) << c.role;
}

INSTANTIATE_TEST_SUITE_P(
    Roles, RoleTable,
    ::testing::Values(RoleCase{"owner", AppAccessLevel::manager, "Manager"},
                      RoleCase{" ADMIN ", AppAccessLevel::manager, "Manager"},
                      RoleCase{"Manager", AppAccessLevel::manager, "Manager"},
                      RoleCase{"technician", AppAccessLevel::maintenanceStaff, "Maintenance Staff"},
                      RoleCase{"inspector", AppAccessLevel::maintenanceStaff, "Maintenance Staff"},
                      RoleCase{"maintenance_staff", AppAccessLevel::maintenanceStaff, "Maintenance Staff"},
                      RoleCase{"front_desk", AppAccessLevel::frontDesk, "Front Desk / Concierge"},
                      RoleCase{"CONCIERGE", AppAccessLevel::frontDesk, "Front Desk / Concierge"},
                      RoleCase{"concierge", AppAccessLevel::frontDesk, "Front Desk / Concierge"},
                      RoleCase{"", AppAccessLevel::residentPortal, "Resident Portal"},
                      RoleCase{"viewer", AppAccessLevel::residentPortal, "Resident Portal"},
                      RoleCase{"resident", AppAccessLevel::residentPortal, "Resident Portal"},
                      RoleCase{"resident_portal", AppAccessLevel::residentPortal, "Resident Portal"},
                      RoleCase{"front desk", AppAccessLevel::residentPortal, "Resident Portal"}),
    [](const ::testing::TestParamInfo<RoleCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.role)) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        }
        return std::to_string(info.index) + "_" + (name.empty() ? std::string("empty") : name);
    });

TEST(AppAccessLevelText, IsTheEnumerationNameAndMember)
{
    EXPECT_EQ(toString(AppAccessLevel::manager), QStringLiteral("AppAccessLevel.manager"));
    EXPECT_EQ(toString(AppAccessLevel::maintenanceStaff), QStringLiteral("AppAccessLevel.maintenanceStaff"));
    EXPECT_EQ(toString(AppAccessLevel::frontDesk), QStringLiteral("AppAccessLevel.frontDesk"));
    EXPECT_EQ(toString(AppAccessLevel::residentPortal), QStringLiteral("AppAccessLevel.residentPortal"));
}

TEST(TenantMembershipRow, MissingOrNullColumnsTakeTheirDefaults)
{
    const auto full = TenantMembership::fromJson(QJsonObject{{"organization_id", "org-1"},
                                                             {"organization_name", "Harbour View"},
                                                             {"role", "admin"},
                                                             {"status", "active"},
                                                             {"extra", 5}});
    EXPECT_EQ(full, (TenantMembership{"org-1", "Harbour View", "admin", "active"}));
    const auto empty = TenantMembership::fromJson(
        QJsonObject{{"organization_id", QJsonValue::Null}, {"role", QJsonValue::Null}});
    EXPECT_EQ(empty, (TenantMembership{"", "", "viewer", "active"}));
}

// Local mode: no organization, the local administrator is a manager.
struct TenancyLocalTest : SaasFixture {};

TEST_F(TenancyLocalTest, KeysEndInLocalAndTheLevelIsManager)
{
    EXPECT_EQ(runTask(TenantScopedStorage::key(QStringLiteral("vantorel.work_orders.v2"))),
              QStringLiteral("vantorel.work_orders.v2.local"));
    EXPECT_EQ(runTask(TenantScopedStorage::key(QStringLiteral("vantorel.parcels."))),
              QStringLiteral("vantorel.parcels..local"));
    EXPECT_EQ(runTask(AppContext::current().accessControl().currentLevel()), AppAccessLevel::manager);
    EXPECT_TRUE(runTask(AppContext::current().tenantSession().memberships()).isEmpty());
}

TEST_F(TenancyLocalTest, AskingForTheOrganizationInLocalModeKeepsTheRememberedOne)
{
    prefs().setString(TenantSession::ActiveOrganizationKey, QStringLiteral("org-remembered"));
    EXPECT_EQ(runTask(AppContext::current().tenantSession().activeOrganizationId()), std::nullopt);
    EXPECT_EQ(runTask(AppContext::current().tenantSession().currentMembership()), std::nullopt);
    EXPECT_EQ(prefs().getString(TenantSession::ActiveOrganizationKey), QStringLiteral("org-remembered"));
}

TEST_F(TenancyLocalTest, ARefusedWriteOfTheOrganizationReachesTheCaller)
{
    prefs().setString(TenantSession::ActiveOrganizationKey, QStringLiteral("org-remembered"));
    PrefsWriteLog(prefs().filePath()).refuseWrites();
    auto& session = AppContext::current().tenantSession();
    EXPECT_TRUE(errorOf(session.setActiveOrganization(QStringLiteral("org-other"))));
    EXPECT_TRUE(errorOf(session.clearActiveOrganization()));
    EXPECT_EQ(prefs().getString(TenantSession::ActiveOrganizationKey), QStringLiteral("org-remembered"));
}

} // namespace
