// Every write of a membership row, by each level against each other level: which rows a client
// may change or remove follows the access table (the owner anybody but the owner, an administrator
// managers and the staff levels, a manager the staff levels only, nobody themselves), for every
// column and for deletes; the columns naming the membership never change; an organization keeps
// an active owner; removals are audited; an existing account's invitation waits for its link.
// Every caller also belongs to a second organization, where it is an administrator.

#include "tools/workspace_e2e.h"

#include <QUrl>

namespace {

const char* const MemberLevels[] = {"owner",      "admin",          "manager", "maintenance_staff",
                                    "front_desk", "resident_portal"};

// Whether a caller at `caller` may change or remove a member at `member` (never itself).
bool mayChange(const QString& caller, const QString& member)
{
    const QStringList staff{"maintenance_staff", "front_desk", "resident_portal"};
    if (member == QLatin1String("owner"))
        return false;
    if (caller == QLatin1String("owner"))
        return true;
    if (caller == QLatin1String("admin"))
        return member == QLatin1String("manager") || staff.contains(member);
    if (caller == QLatin1String("manager"))
        return staff.contains(member);
    return false;
}

struct MemberRulesTest : WorkspaceServerTest {
    QJsonObject membershipRow(const QString& id)
    {
        const QJsonArray rows =
            ws.serviceSelect(QStringLiteral("organization_members"), QStringLiteral("select=*&id=eq.") + id);
        return rows.isEmpty() ? QJsonObject{} : rows.at(0).toObject();
    }
    QString membershipId(const QString& org, const QString& user)
    {
        return ws
            .serviceSelect(QStringLiteral("organization_members"),
                           QStringLiteral("select=id&organization_id=eq.%1&user_id=eq.%2").arg(org, user))
            .at(0)[QStringLiteral("id")]
            .toString();
    }
    // A client's update or delete of one membership, asking for the rows it touched.
    WorkspaceReply write(const WorkspaceUser& caller, const QByteArray& method, const QString& membership,
                         const QJsonObject& values = {})
    {
        return ws.request(
            method, QStringLiteral("/rest/v1/organization_members?select=id&id=eq.") + membership,
            method == "DELETE" ? QByteArray() : toJson(values), caller.accessToken, kRepresentation);
    }
    QJsonArray removals(const QString& org, const QString& target)
    {
        return ws.serviceSelect(QStringLiteral("audit_logs"),
                                QStringLiteral("select=*&action=eq.member_removed&organization_id=eq.%1"
                                               "&target_user_id=eq.%2")
                                    .arg(org, target));
    }
};

} // namespace

// For each calling level: every column of every other level's row, its own row, and deletes.
TEST_F(MemberRulesTest, EveryWriteOfAMembershipFollowsTheAccessTable)
{
    for (const char* callerLevel : MemberLevels) {
        const QString callerRole = QString::fromLatin1(callerLevel);
        const TestWorkspace org = ws.createWorkspace();
        const TestWorkspace second = ws.createWorkspace();
        QHash<QString, WorkspaceUser> members{{QStringLiteral("owner"), org.manager}};
        for (const char* level : MemberLevels) {
            if (QLatin1String(level) != QLatin1String("owner"))
                members.insert(QString::fromLatin1(level), ws.addMember(org, QString::fromLatin1(level)));
        }
        const WorkspaceUser caller = callerRole == QLatin1String("owner")
                                         ? org.manager
                                         : ws.addMember(org, callerRole, QStringLiteral("active"));
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", second.organizationId},
                                     {"user_id", caller.id},
                                     {"role", "admin"}});
        const WorkspaceUser stranger = ws.createUser(WorkspaceServer::uniqueEmail(org.domain));

        struct Target {
            QString label;
            QString role;
            WorkspaceUser user;
        };
        QList<Target> targets;
        for (const char* level : MemberLevels) {
            const QString role = QString::fromLatin1(level);
            if (!(role == callerRole && role == QLatin1String("owner")))
                targets.append({role, role, members.value(role)});
        }
        targets.append({QStringLiteral("itself"), callerRole, caller});

        for (const Target& target : targets) {
            const bool own = target.user.id == caller.id;
            const bool may = !own && mayChange(callerRole, target.role);
            const QString id = membershipId(org.organizationId, target.user.id);
            const QJsonObject before = membershipRow(id);
            SCOPED_TRACE((callerRole + " writing the row of " + target.label).toStdString());

            const struct {
                const char* column;
                QJsonValue value;
            } fixedColumns[] = {
                {"user_id", stranger.id},
                {"organization_id", second.organizationId},
                {"invited_email", QStringLiteral("taken@example.test")},
                {"invited_by", stranger.id},
                {"created_at", QStringLiteral("2001-01-01T00:00:00+00:00")},
            };
            for (const auto& c : fixedColumns) {
                const WorkspaceReply r =
                    write(caller, "PATCH", id, QJsonObject{{QString::fromLatin1(c.column), c.value}});
                EXPECT_EQ(r.json().toArray().size(), 0) << c.column << ": " << r.body.constData();
                EXPECT_EQ(membershipRow(id), before) << c.column;
            }

            // A role the caller could give, other than the member's own.
            const QString newRole = target.role == QLatin1String("front_desk")
                                        ? QStringLiteral("maintenance_staff")
                                        : QStringLiteral("front_desk");
            const WorkspaceReply role = write(caller, "PATCH", id, QJsonObject{{"role", newRole}});
            EXPECT_EQ(role.json().toArray().size(), may ? 1 : 0) << "role: " << role.body.constData();
            EXPECT_EQ(membershipRow(id).value("role").toString(), may ? newRole : target.role);
            ws.serviceUpdate(QStringLiteral("organization_members"), QStringLiteral("id=eq.") + id,
                             QJsonObject{{"role", target.role}});

            const WorkspaceReply status = write(caller, "PATCH", id, QJsonObject{{"status", "suspended"}});
            EXPECT_EQ(status.json().toArray().size(), may ? 1 : 0) << "status: " << status.body.constData();
            EXPECT_EQ(membershipRow(id).value("status").toString(),
                      may ? QStringLiteral("suspended") : QStringLiteral("active"));
            ws.serviceUpdate(QStringLiteral("organization_members"), QStringLiteral("id=eq.") + id,
                             QJsonObject{{"status", "active"}});

            const WorkspaceReply removed = write(caller, "DELETE", id);
            EXPECT_EQ(removed.json().toArray().size(), may ? 1 : 0) << "delete: " << removed.body.constData();
            EXPECT_EQ(membershipRow(id).isEmpty(), may);
            EXPECT_EQ(removals(org.organizationId, target.user.id).size(), may ? 1 : 0);
        }
        // The organization still has its owner, active, whoever tried.
        const QJsonObject owner = membershipRow(membershipId(org.organizationId, org.manager.id));
        EXPECT_EQ(owner.value("role").toString(), QStringLiteral("owner"));
        EXPECT_EQ(owner.value("status").toString(), QStringLiteral("active"));
    }
}

// A client adds only an invitation of a role it may give, as its inviter; a status moves only
// between active and suspended, so no client accepts an invitation for its invitee.
TEST_F(MemberRulesTest, AClientAddsOnlyInvitationsItMayGive)
{
    const TestWorkspace org = ws.createWorkspace();
    const WorkspaceUser manager = ws.addMember(org, QStringLiteral("manager"));
    const WorkspaceUser other = ws.createUser(WorkspaceServer::uniqueEmail(org.domain));
    const auto add = [&](const QJsonObject& extra) {
        QJsonObject row{{"organization_id", org.organizationId}, {"user_id", other.id}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return post(QStringLiteral("/rest/v1/organization_members?select=id,invited_by"), row,
                    manager.accessToken, kRepresentation);
    };
    EXPECT_EQ(add({{"role", "front_desk"}, {"status", "active"}}).status, 403) << "joined without asking";
    EXPECT_EQ(add({{"role", "manager"}, {"status", "invited"}}).status, 403) << "a role it may not give";
    const WorkspaceReply invited =
        add({{"role", "front_desk"}, {"status", "invited"}, {"invited_by", org.manager.id}});
    ASSERT_EQ(invited.status, 201) << invited.body.constData();
    EXPECT_EQ(invited.json()[0][QStringLiteral("invited_by")].toString(), manager.id);

    const QString id = invited.json()[0][QStringLiteral("id")].toString();
    EXPECT_EQ(write(manager, "PATCH", id, QJsonObject{{"status", "active"}}).json().toArray().size(), 0);
    EXPECT_EQ(membershipRow(id).value("status").toString(), QStringLiteral("invited"));
    // Its invitee's sign-in does not answer it either.
    EXPECT_EQ(ws.request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation"), {},
                         ws.signIn(other).accessToken)
                  .status,
              204);
    EXPECT_EQ(membershipRow(id).value("status").toString(), QStringLiteral("invited"));
}

// Nothing, not even the server itself, leaves an organization without an active owner; a second
// owner may go, and removing the whole organization still removes its memberships.
TEST_F(MemberRulesTest, AnOrganizationAlwaysKeepsAnActiveOwner)
{
    const TestWorkspace org = ws.createWorkspace();
    const QString owner = membershipId(org.organizationId, org.manager.id);
    const QString service = ws.serviceKey();
    const QList<QPair<QByteArray, QByteArray>> asService{{"apikey", service.toUtf8()}};
    const QString path = QStringLiteral("/rest/v1/organization_members?id=eq.") + owner;
    EXPECT_EQ(ws.request("PATCH", path, R"({"role":"admin"})", service, asService).status, 403);
    EXPECT_EQ(ws.request("PATCH", path, R"({"status":"suspended"})", service, asService).status, 403);
    EXPECT_EQ(ws.request("DELETE", path, {}, service, asService).status, 403);
    EXPECT_EQ(membershipRow(owner).value("role").toString(), QStringLiteral("owner"));
    EXPECT_EQ(membershipRow(owner).value("status").toString(), QStringLiteral("active"));

    const WorkspaceUser partner = ws.addMember(org, QStringLiteral("owner"));
    EXPECT_EQ(ws.request("PATCH", path, R"({"role":"admin"})", service, asService).status, 204);
    EXPECT_EQ(membershipRow(owner).value("role").toString(), QStringLiteral("admin"));
    // The partner cannot hand the company back by leaving it, nor can the former owner take it.
    EXPECT_EQ(write(partner, "DELETE", membershipId(org.organizationId, partner.id)).json().toArray().size(),
              0);
    EXPECT_EQ(write(org.manager, "PATCH", owner, QJsonObject{{"role", "owner"}}).json().toArray().size(), 0);

    EXPECT_EQ(ws.request("DELETE", QStringLiteral("/rest/v1/organizations?id=eq.") + org.organizationId, {},
                         service, asService)
                  .status,
              204);
    EXPECT_TRUE(membershipRow(owner).isEmpty());
}

// A removal is recorded like a role or status change: who removed whom, with the role it had.
TEST_F(MemberRulesTest, ARemovalIsAudited)
{
    const TestWorkspace org = ws.createWorkspace();
    const WorkspaceUser manager = ws.addMember(org, QStringLiteral("manager"));
    const WorkspaceUser desk = ws.addMember(org, QStringLiteral("front_desk"));
    const WorkspaceReply removed = write(manager, "DELETE", membershipId(org.organizationId, desk.id));
    ASSERT_EQ(removed.json().toArray().size(), 1) << removed.body.constData();
    const QJsonArray rows = removals(org.organizationId, desk.id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][QStringLiteral("user_id")].toString(), manager.id);
    EXPECT_EQ(rows[0][QStringLiteral("metadata")][QStringLiteral("role")].toString(),
              QStringLiteral("front_desk"));
    // The manager reads it as the activity card does.
    const WorkspaceReply seen = get(QStringLiteral("/rest/v1/audit_logs?select=action&organization_id=eq.") +
                                        org.organizationId + QStringLiteral("&action=eq.member_removed"),
                                    manager.accessToken);
    EXPECT_EQ(seen.json().toArray().size(), 1) << seen.body.constData();
}

// An account that already belongs to another company is not joined to a new one by signing in:
// its invitation waits until it follows the invitation's link, and is accepted at sign-in after.
TEST_F(MemberRulesTest, AnExistingAccountJoinsOnlyByFollowingItsInvitation)
{
    const TestWorkspace home = ws.createWorkspace();
    const TestWorkspace inviter = ws.createWorkspace();
    const WorkspaceUser person = ws.addMember(home, QStringLiteral("manager"));
    const WorkspaceReply invited = post(QStringLiteral("/functions/v1/invite_staff"),
                                        QJsonObject{{"email", person.email},
                                                    {"organization_id", inviter.organizationId},
                                                    {"role", "front_desk"}},
                                        inviter.manager.accessToken);
    ASSERT_EQ(invited.status, 200) << invited.body.constData();
    const QString id = membershipId(inviter.organizationId, person.id);
    const auto accept = [&](const WorkspaceUser& user) {
        return ws.request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation"), {},
                          user.accessToken);
    };

    const WorkspaceUser signedIn = ws.signIn(person);
    EXPECT_EQ(accept(signedIn).status, 204);
    EXPECT_EQ(membershipRow(id).value("status").toString(), QStringLiteral("invited"));

    QString invitation;
    for (const RecordedEmail& mail : ws.emailsTo(person.email)) {
        if (mail.kind == QLatin1String("invite"))
            invitation = mail.link;
    }
    ASSERT_FALSE(invitation.isEmpty());
    const QUrl link(invitation);
    EXPECT_EQ(ws.request("GET", link.path() + "?" + link.query()).status, 303);
    EXPECT_EQ(accept(ws.signIn(person)).status, 204);
    EXPECT_EQ(membershipRow(id).value("status").toString(), QStringLiteral("active"));
    EXPECT_EQ(membershipRow(membershipId(home.organizationId, person.id)).value("status").toString(),
              QStringLiteral("active"));
}
