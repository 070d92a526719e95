// The staff access rules held by the server itself, called directly as each role: invitations
// (invite_staff), suspending and restoring (set_organization_member_status) and a client's own
// updates and inserts of memberships.

#include "tools/workspace_e2e.h"

namespace {

// Checks who may invite, promote, suspend or restore whom, by sending requests with one member's
// access token and then comparing the reply with the stored membership. The helpers share one
// workspace, org, which is built anew for each test because the test framework makes a new fixture
// object every time. Requests under test carry the caller's token, whereas membership() reads
// through serviceSelect without one. A check therefore usually has two halves: what the caller was
// told, and what the table holds afterwards.
struct StaffAccessTest : WorkspaceServerTest {
    TestWorkspace org = ws.createWorkspace();

    WorkspaceReply invite(const WorkspaceUser& caller, const QString& email, const QString& role)
    {
        // The body names no inviter, so the access token is what tells the server who is asking.
        return post(QStringLiteral("/functions/v1/invite_staff"),
                    QJsonObject{{"email", email}, {"organization_id", org.organizationId}, {"role", role}},
                    caller.accessToken);
    }
    WorkspaceReply setStatus(const WorkspaceUser& caller, const QString& member, const QString& status)
    {
        // This route answers a successful change with 204 and no row, so callers confirm the
        // result through membership().
        return post(QStringLiteral("/rest/v1/rpc/set_organization_member_status"),
                    QJsonObject{{"p_organization_id", org.organizationId},
                                {"p_member_user_id", member},
                                {"p_new_status", status}},
                    caller.accessToken);
    }
    // A client's own role update, asking for the changed rows back.
    WorkspaceReply setRole(const WorkspaceUser& caller, const QString& member, const QString& role)
    {
        // An update the rules forbid still answers 200, with an empty array. The returned rows are
        // what tell a change from a refusal: one row if it was made, none if not.
        return ws.request(
            "PATCH",
            QStringLiteral("/rest/v1/organization_members?select=id&organization_id=eq.%1&user_id=eq.%2")
                .arg(org.organizationId, member),
            toJson(QJsonObject{{"role", role}}), caller.accessToken, kRepresentation);
    }
    QJsonObject membership(const QString& user)
    {
        const QJsonArray rows = ws.serviceSelect(
            "organization_members",
            QStringLiteral("select=*&organization_id=eq.%1&user_id=eq.%2").arg(org.organizationId, user));
        // A missing membership gives an empty object, whose fields read as empty strings, so a
        // comparison with an expected role or status fails instead of reading past the array.
        return rows.isEmpty() ? QJsonObject{} : rows.at(0).toObject();
    }
    QString errorOf(const WorkspaceReply& r)
    {
        const QJsonObject o = r.json().toObject();
        // Takes the text under "error" if that key is present, otherwise under "message". A body
        // that is not an object gives an empty string.
        return o.value(o.contains("error") ? "error" : "message").toString();
    }
};

} // namespace

// Each caller may invite exactly the roles its own role gives; a refusal is an error status and
// leaves no membership and no e-mail behind.
TEST_F(StaffAccessTest, InviteStaffRefusesRolesTheCallerMayNotGive)
{
    const WorkspaceUser admin = ws.addMember(org, "admin");
    const WorkspaceUser manager = ws.addMember(org, "manager");
    const WorkspaceUser desk = ws.addMember(org, "front_desk");
    // The rows hold pointers to the users above and to org.manager, which all outlive the loop.
    // The pairs mark the limits of each level: a manager may give maintenance_staff but not
    // technician, an admin may give manager but not admin, and org.manager may give manager but
    // not owner.
    const struct {
        const WorkspaceUser* caller;
        const char* role;
        int status;
    } cases[] = {
        {&manager, "manager", 403},
        {&manager, "owner", 403},
        {&manager, "admin", 403},
        {&manager, "technician", 403},
        {&manager, "maintenance_staff", 200},
        {&manager, "resident_portal", 200},
        {&admin, "manager", 200},
        {&admin, "admin", 403},
        {&org.manager, "manager", 200},
        {&org.manager, "owner", 403},
        {&desk, "resident_portal", 403},
    };
    for (const auto& c : cases) {
        // A new address for each row keeps the mail and membership checks from picking up what an
        // earlier row left behind.
        const QString email = WorkspaceServer::uniqueEmail(org.domain, QStringLiteral("invitee"));
        const WorkspaceReply r = invite(*c.caller, email, QString::fromLatin1(c.role));
        // Names the caller and the role in any failure below, since the expectations are the same
        // lines for each row.
        SCOPED_TRACE(c.caller->email.toStdString() + " inviting " + c.role);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        const QList<RecordedEmail> mail = ws.emailsTo(email);
        if (c.status != 200) {
            EXPECT_EQ(errorOf(r), QStringLiteral("Your access level cannot invite that role."));
            EXPECT_TRUE(mail.isEmpty());
            // Looked up by address, because a refused invitation gives no user id to search by.
            EXPECT_TRUE(
                ws.serviceSelect("organization_members", "select=id&invited_email=eq." + email).isEmpty());
            continue;
        }
        // The id in the reply is the key to the stored row. Were it missing, membership() would
        // find nothing and the three checks below would fail.
        const QString invitee = r.json().toObject().value("user_id").toString();
        const QJsonObject row = membership(invitee);
        EXPECT_EQ(row.value("status").toString(), QStringLiteral("invited"));
        EXPECT_EQ(row.value("role").toString(), QString::fromLatin1(c.role));
        EXPECT_EQ(row.value("invited_by").toString(), c.caller->id);
        // Stops the test unless there is exactly one message, as mail[0] on an empty list would be
        // out of range.
        ASSERT_EQ(mail.size(), 1);
        EXPECT_EQ(mail[0].kind, QStringLiteral("invite"));
    }
}

// The address is kept trimmed and lower-cased; its link confirms the new account, which then
// accepts the invitation at sign-in. A second invitation of a member, a blank address or one
// without "@" are refused.
TEST_F(StaffAccessTest, AnInvitationMakesAnAccountThatAcceptsAtSignIn)
{
    const QString email = WorkspaceServer::uniqueEmail(org.domain, QStringLiteral("newhire"));
    // Two spaces before, one after and capitals throughout: the stored address and the recipient
    // must both equal the plain lower-case form.
    const WorkspaceReply r = invite(org.manager, "  " + email.toUpper() + " ", "front_desk");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QString invitee = r.json().toObject().value("user_id").toString();
    EXPECT_EQ(membership(invitee).value("invited_email").toString(), email.toLower());
    const QList<RecordedEmail> mail = ws.emailsTo(email);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0].to, email.toLower());
    // The request helper takes a path on the server, so the link is cut down to its path and
    // query. No access token is sent: the link alone must be enough to get the redirect that
    // carries one.
    const WorkspaceReply followed =
        ws.request("GET", QUrl(mail[0].link).path() + "?" + QUrl(mail[0].link).query());
    EXPECT_EQ(followed.status, 303);
    EXPECT_TRUE(followed.header("Location").contains("access_token="))
        << followed.header("Location").constData();

    // Asks for a different role than the first invitation, which shows that the existing
    // membership causes the conflict whichever role is wanted.
    EXPECT_EQ(invite(org.manager, email, "maintenance_staff").status, 409);
    EXPECT_EQ(invite(org.manager, "   ", "front_desk").status, 400);
    EXPECT_EQ(invite(org.manager, "nobody.example.test", "front_desk").status, 400);
    // Still the single message from the first invitation, so the refused repeat sent nothing to
    // this address.
    EXPECT_EQ(ws.emailsTo(email).size(), 1);
}

// A manager's own updates: promoting to manager, changing another manager, the owner or
// themselves change no row; changing a technician's role does.
TEST_F(StaffAccessTest, ARefusedRoleUpdateReturnsNoRow)
{
    const WorkspaceUser manager = ws.addMember(org, "manager");
    const WorkspaceUser otherManager = ws.addMember(org, "manager");
    const WorkspaceUser admin = ws.addMember(org, "admin");
    const WorkspaceUser otherAdmin = ws.addMember(org, "admin");
    const WorkspaceUser tech = ws.addMember(org, "technician");
    // The order of the rows matters because they share members. The manager can move tech to
    // front_desk only while tech is not yet a manager, so the admin's promotion of tech comes
    // last. Likewise otherManager must still be a manager in the second row, before the admin
    // makes it maintenance_staff.
    const struct {
        const WorkspaceUser* caller;
        const WorkspaceUser* member;
        const char* role;
        bool changed;
    } cases[] = {
        {&manager, &tech, "manager", false},
        {&manager, &otherManager, "front_desk", false},
        {&manager, &org.manager, "front_desk", false},
        {&manager, &manager, "front_desk", false},
        {&admin, &otherAdmin, "front_desk", false},
        {&manager, &tech, "front_desk", true},
        {&admin, &otherManager, "maintenance_staff", true},
        {&admin, &tech, "manager", true},
    };
    for (const auto& c : cases) {
        // Read again for each row, since earlier rows may have changed the member. In the last
        // row, for example, tech starts as front_desk, no longer technician.
        const QString before = membership(c.member->id).value("role").toString();
        const WorkspaceReply r = setRole(*c.caller, c.member->id, QString::fromLatin1(c.role));
        SCOPED_TRACE(c.caller->email.toStdString() + " setting " + c.role);
        EXPECT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json().toArray().size(), c.changed ? 1 : 0);
        // The stored role is compared as well as the row count, so a reply that hides a change
        // that was made would also fail.
        EXPECT_EQ(membership(c.member->id).value("role").toString(),
                  c.changed ? QString::fromLatin1(c.role) : before);
    }
    // Nor may a manager add a membership it could not change.
    const WorkspaceUser loner = ws.createUser(WorkspaceServer::uniqueEmail(org.domain));
    // A forbidden insert is an error with 403, unlike a forbidden update, which answers 200 with
    // no rows.
    const WorkspaceReply added =
        post(QStringLiteral("/rest/v1/organization_members"),
             QJsonObject{{"organization_id", org.organizationId}, {"user_id", loner.id}, {"role", "owner"}},
             manager.accessToken);
    EXPECT_EQ(added.status, 403) << added.body.constData();
}

// Suspending and restoring go by the same rules, refusing with an error; a restore brings back
// only a suspended member, and a client's own status update follows the rules too.
TEST_F(StaffAccessTest, StatusChangesFollowTheSameRules)
{
    const WorkspaceUser manager = ws.addMember(org, "manager");
    const WorkspaceUser otherManager = ws.addMember(org, "manager");
    const WorkspaceUser tech = ws.addMember(org, "technician");
    // The third argument sets the starting status, here a member who has not yet accepted.
    const WorkspaceUser invited = ws.addMember(org, "front_desk", "invited");

    const WorkspaceReply refused = setStatus(manager, otherManager.id, "suspended");
    EXPECT_EQ(refused.status, 403) << refused.body.constData();
    EXPECT_EQ(errorOf(refused), QStringLiteral("You do not have permission to change this member."));
    // Neither oneself nor org.manager may be suspended by a manager, the same limits as for role
    // updates.
    EXPECT_EQ(setStatus(manager, manager.id, "suspended").status, 403);
    EXPECT_EQ(setStatus(manager, org.manager.id, "suspended").status, 403);
    EXPECT_EQ(membership(otherManager.id).value("status").toString(), QStringLiteral("active"));

    // Suspending comes first because the restore below needs a suspended member. Each step is read
    // back, as the 204 carries no row.
    EXPECT_EQ(setStatus(manager, tech.id, "suspended").status, 204);
    EXPECT_EQ(membership(tech.id).value("status").toString(), QStringLiteral("suspended"));
    EXPECT_EQ(setStatus(manager, tech.id, "active").status, 204);
    EXPECT_EQ(membership(tech.id).value("status").toString(), QStringLiteral("active"));
    EXPECT_EQ(setStatus(manager, invited.id, "active").status, 400);
    // The same manager has just changed this same member twice, so the 400 is about the status
    // asked for and not about the caller's level.
    EXPECT_EQ(setStatus(manager, tech.id, "removed").status, 400);
    EXPECT_EQ(membership(invited.id).value("status").toString(), QStringLiteral("invited"));

    // Goes straight to the table instead of through the status function, so the rules must hold
    // there too. The refusal shows as an empty result, and the stored status is then read to
    // confirm it.
    const WorkspaceReply own = ws.request(
        "PATCH",
        QStringLiteral("/rest/v1/organization_members?select=id&organization_id=eq.%1&user_id=eq.%2")
            .arg(org.organizationId, otherManager.id),
        toJson(QJsonObject{{"status", "suspended"}}), manager.accessToken, kRepresentation);
    EXPECT_EQ(own.json().toArray().size(), 0) << own.body.constData();
    EXPECT_EQ(membership(otherManager.id).value("status").toString(), QStringLiteral("active"));
}
