#include "core/saas/data/supabase_staff_repository.h"

#include "core/saas/saas_test_support.h"

struct StaffRepositoryTest : SaasFixture {};

TEST_F(StaffRepositoryTest, ReadsWithoutACloudAreEmpty)
{
    ASSERT_FALSE(SaasRuntime::cloudReady());
    SupabaseStaffRepository repository;
    EXPECT_TRUE(runTask(repository.listCurrentCompanyStaff()).isEmpty());
    EXPECT_TRUE(runTask(repository.listMaintenanceStaff()).isEmpty());
    EXPECT_TRUE(runTask(repository.listAssignableStaff()).isEmpty());
    EXPECT_TRUE(runTask(repository.listCurrentlyOnlineStaff(QStringLiteral("org"))).isEmpty());
    EXPECT_TRUE(runTask(repository.listCurrentCompanyStaffWithInviteEmails(QStringLiteral("org"))).isEmpty());
}

TEST_F(StaffRepositoryTest, WorkGoesToEveryStaffRoleButTheConcierge)
{
    for (const char* role : {"owner", "admin", "manager", "maintenance_staff", "front_desk", "inspector",
                             "technician", " Technician "})
        EXPECT_TRUE(SupabaseStaffRepository::isAssignableRole(QLatin1String(role))) << role;
    for (const char* role : {"concierge", "viewer", "resident_portal", ""})
        EXPECT_FALSE(SupabaseStaffRepository::isAssignableRole(QLatin1String(role))) << role;
}
