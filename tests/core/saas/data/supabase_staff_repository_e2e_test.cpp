/*
 * Reads staff lists through the repository from a workspace with a manager and five members who
 * differ in role, status and avatar. SetUp adds the members, signs in as the manager and uploads
 * one photo; the tests then compare the order of the rows, who is left out and which keys a row
 * carries. The order in which SetUp adds the members is part of the data, because the lists are
 * expected newest first.
 */
#include "core/saas/data/supabase_staff_repository.h"

#include "core/saas/data/data_e2e_fixture.h"

namespace {

struct StaffRepositoryE2eTest : DataE2eFixture {
    WorkspaceUser maintenance, technician, concierge, suspended, missingPhoto;
    // The length is the 0x89 byte plus the 16 characters after it. The hex escape ends at "P",
    // which is no hex digit.
    const QByteArray photo = QByteArray("\x89PNG avatar bytes", 17);

    // The repository over the process's backend client, as a page's work is handed it.
    SupabaseStaffRepository repository() { return SupabaseStaffRepository(client()); }

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        maintenance = ws.addMember(workspace, QStringLiteral("maintenance_staff"), QStringLiteral("active"),
                                   QStringLiteral("Mia Maintenance"));
        technician = ws.addMember(workspace, QStringLiteral("technician"), QStringLiteral("active"),
                                  QStringLiteral("Tom Technician"));
        concierge = ws.addMember(workspace, QStringLiteral("concierge"), QStringLiteral("active"),
                                 QStringLiteral("Cora Concierge"));
        suspended = ws.addMember(workspace, QStringLiteral("front_desk"), QStringLiteral("suspended"),
                                 QStringLiteral("Sam Suspended"));
        missingPhoto = ws.addMember(workspace, QStringLiteral("inspector"), QStringLiteral("active"),
                                    QStringLiteral("Ivy Inspector"));
        // The upload below uses the client's session, so the sign-in has to come first.
        signIn(workspace.manager);
        const QString path = workspace.organizationId + QStringLiteral("/avatars/mia.png");
        runTask(client()
                    .storage()
                    .from(SupabaseStaffRepository::AssetsBucket)
                    .upload(path, photo, QStringLiteral("image/png")));
        // Three avatar states follow: a path with a file behind it, a path of blanks only, and a
        // path where nothing was uploaded.
        setAvatar(maintenance, path);
        setAvatar(technician, QStringLiteral("   "));
        setAvatar(missingPhoto, workspace.organizationId + QStringLiteral("/avatars/none.png"));
    }

    void setAvatar(const WorkspaceUser& user, const QString& path)
    {
        // The filter selects the profile by the user's id, so the other members keep their avatar
        // paths.
        ws.serviceUpdate(QStringLiteral("profiles"), QStringLiteral("id=eq.") + user.id,
                         {{QStringLiteral("avatar_path"), path}});
    }

    static QStringList userIds(const QList<QVariantMap>& rows)
    {
        // Keeps the order of the rows, so comparing the result with a list also checks the
        // sorting.
        QStringList ids;
        for (const auto& row : rows)
            ids.append(row.value(QStringLiteral("user_id")).toString());
        return ids;
    }
    static QVariantMap rowOf(const QList<QVariantMap>& rows, const WorkspaceUser& user)
    {
        // Gives the first row of the user, or an empty map when the user is not in the list.
        for (const auto& row : rows) {
            if (row.value(QStringLiteral("user_id")).toString() == user.id)
                return row;
        }
        return {};
    }
};

} // namespace

TEST_F(StaffRepositoryE2eTest, CompanyStaffComeNewestFirstWithProfilesAndPhotos)
{
    const auto rows = runTask(repository().listCurrentCompanyStaff(workspace.organizationId));
    // This is the reverse of the order in which SetUp added the members, with the manager, who was
    // there before them, last. The suspended member is listed too.
    EXPECT_EQ(userIds(rows), (QStringList{missingPhoto.id, suspended.id, concierge.id, technician.id,
                                          maintenance.id, workspace.manager.id}));

    const QVariantMap mia = rowOf(rows, maintenance);
    EXPECT_EQ(mia.value(QStringLiteral("role")).toString(), QStringLiteral("maintenance_staff"));
    const QVariantMap profile = mia.value(QStringLiteral("profiles")).toMap();
    EXPECT_EQ(profile.value(QStringLiteral("full_name")).toString(), QStringLiteral("Mia Maintenance"));
    EXPECT_EQ(mia.value(QStringLiteral("_photoBytes")).toByteArray(), photo);
    EXPECT_TRUE(mia.value(QStringLiteral("photo_url")).toString().startsWith(ws.origin().toString()));
    for (const char* key : {"id", "status", "created_at"})
        EXPECT_TRUE(mia.contains(QLatin1String(key))) << key;

    // A blank avatar path counts as no photo, so neither photo key is put in the row.
    const QVariantMap blank = rowOf(rows, technician);
    EXPECT_FALSE(blank.contains(QStringLiteral("_photoBytes")));
    EXPECT_FALSE(blank.contains(QStringLiteral("photo_url")));

    const QVariantMap missing = rowOf(rows, missingPhoto);
    // The key is checked first because value() of an absent key is null as well. A photo that
    // could not be fetched leaves the key with a null value, unlike the blank path above, which
    // leaves no key.
    ASSERT_TRUE(missing.contains(QStringLiteral("_photoBytes")));
    EXPECT_TRUE(missing.value(QStringLiteral("_photoBytes")).isNull());
}

TEST_F(StaffRepositoryE2eTest, MaintenanceStaffAreTheActiveMaintenanceMembers)
{
    const auto rows = runTask(repository().listMaintenanceStaff(workspace.organizationId));
    EXPECT_EQ(userIds(rows), QStringList{maintenance.id});
    EXPECT_EQ(rows.first().value(QStringLiteral("_photoBytes")).toByteArray(), photo);
}

TEST_F(StaffRepositoryE2eTest, AssignableStaffAreActiveMembersWhoseRoleMayReceiveWork)
{
    const auto rows = runTask(repository().listAssignableStaff(workspace.organizationId));
    // Of the six people, the concierge drops out by role and the suspended member by status,
    // although front_desk is a role that may receive work. The other four stay, newest first.
    EXPECT_EQ(userIds(rows),
              (QStringList{missingPhoto.id, technician.id, maintenance.id, workspace.manager.id}));
    // Comparing the whole map shows that the profile holds the name and nothing else, so no avatar
    // path comes with this list.
    EXPECT_EQ(rowOf(rows, technician).value(QStringLiteral("profiles")).toMap(),
              (QVariantMap{{QStringLiteral("full_name"), QStringLiteral("Tom Technician")}}));
    EXPECT_FALSE(rowOf(rows, maintenance).contains(QStringLiteral("_photoBytes")));
}

TEST_F(StaffRepositoryE2eTest, InviteEmailListMovesTheNameIntoProfiles)
{
    const auto rows = runTask(repository().listCurrentCompanyStaffWithInviteEmails(workspace.organizationId));
    const QVariantMap tom = rowOf(rows, technician);
    EXPECT_EQ(tom.value(QStringLiteral("email")).toString(), technician.email);
    // The name is moved and not copied, so a row has the same nested profile as in the other lists
    // and no second name beside it.
    EXPECT_FALSE(tom.contains(QStringLiteral("full_name")));
    EXPECT_EQ(tom.value(QStringLiteral("profiles")).toMap(),
              (QVariantMap{{QStringLiteral("full_name"), QStringLiteral("Tom Technician")}}));
    // The manager and the five members, including the suspended one.
    EXPECT_EQ(rows.size(), 6);
}

TEST_F(StaffRepositoryE2eTest, AnInviteEmailReplyThatIsNoListIsAnError)
{
    // The status is 200, so the request itself succeeds and the error can only come from the reply
    // being an object where a list is expected.
    ws.addFault({QStringLiteral("POST"), QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"),
                 workspace.organizationId, 200, R"({"id":"not a list"})"});
    EXPECT_THROW(runTask(repository().listCurrentCompanyStaffWithInviteEmails(workspace.organizationId)),
                 AppError);
}

// Handed no organization, every read of the members is empty.
TEST_F(StaffRepositoryE2eTest, ReadsWithoutAnOrganizationAreEmpty)
{
    EXPECT_TRUE(runTask(repository().listCurrentCompanyStaff(QString())).isEmpty());
    EXPECT_TRUE(runTask(repository().listMaintenanceStaff(QString())).isEmpty());
    EXPECT_TRUE(runTask(repository().listAssignableStaff(QString())).isEmpty());
}
