/*
 * Covers what needs no backend: the error given while no cloud is connected, and the rule for
 * which roles may be assigned work.
 */
#include "core/saas/data/supabase_staff_repository.h"

#include "core/saas/saas_test_support.h"
#include "core/saas/tenant/cloud_tenancy.h"

struct StaffRepositoryTest : SaasFixture {};

// Without a cloud no repository is made: the pages read nothing and their changes are refused
// with the sentence they give.
TEST_F(StaffRepositoryTest, WithoutACloudNothingIsReadAndChangesAreRefused)
{
    ASSERT_FALSE(SaasRuntime::cloudReady());
    EXPECT_FALSE(runTask(CloudTenancy::ready()).has_value());
    try {
        // The caller supplies the error that is thrown when no cloud is there; its text gains the
        // "Bad state: " prefix.
        runTask(CloudTenancy::current(AppError::state(SupabaseStaffRepository::NotConnected)));
        ADD_FAILURE() << "no failure without a cloud";
    } catch (const AppError& error) {
        EXPECT_EQ(error.text(), "Bad state: The cloud workspace is not connected.");
    }
}

TEST_F(StaffRepositoryTest, WorkGoesToEveryStaffRoleButTheConcierge)
{
    // The padded, capitalised " Technician " passes, so blanks around a role and its case do not
    // count. An empty role is refused below.
    for (const char* role : {"owner", "admin", "manager", "maintenance_staff", "front_desk", "inspector",
                             "technician", " Technician "})
        EXPECT_TRUE(SupabaseStaffRepository::isAssignableRole(QLatin1String(role))) << role;
    for (const char* role : {"concierge", "viewer", "resident_portal", ""})
        EXPECT_FALSE(SupabaseStaffRepository::isAssignableRole(QLatin1String(role))) << role;
}
