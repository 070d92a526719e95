// Invitations: each is accepted only through its own link (a membership a client inserts has none),
// an invitee's own sign-up is their own and makes their own company, and an invitation not yet
// answered is no membership: its organization can neither give its invitee work nor read them.

#include "tools/workspace_e2e.h"

#include <QUrl>

namespace {

struct InvitationsTest : WorkspaceServerTest {
    QString statusOf(const QString& org, const QString& user)
    {
        const QJsonArray rows = ws.serviceSelect(
            QStringLiteral("organization_members"),
            QStringLiteral("select=status&organization_id=eq.%1&user_id=eq.%2").arg(org, user));
        return rows.isEmpty() ? QString() : rows.at(0)[QStringLiteral("status")].toString();
    }
    WorkspaceReply invite(const TestWorkspace& org, const QString& email)
    {
        return post(
            QStringLiteral("/functions/v1/invite_staff"),
            QJsonObject{{"email", email}, {"organization_id", org.organizationId}, {"role", "front_desk"}},
            org.manager.accessToken);
    }
    // A manager's own insert of an invitation row: no e-mail, no link.
    void insertInvitation(const TestWorkspace& org, const QString& user)
    {
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/organization_members"),
                                      QJsonObject{{"organization_id", org.organizationId},
                                                  {"user_id", user},
                                                  {"role", "maintenance_staff"},
                                                  {"status", "invited"}},
                                      org.manager.accessToken);
        ASSERT_EQ(r.status, 201) << r.body.constData();
    }
    QString linkOf(const QString& email, const QString& kind)
    {
        QString link;
        for (const RecordedEmail& mail : ws.emailsTo(email)) {
            if (mail.kind == kind)
                link = mail.link;
        }
        return link;
    }
    int follow(const QString& link)
    {
        const QUrl url(link);
        return ws.request("GET", url.path() + QLatin1Char('?') + url.query()).status;
    }
    int accept(const QString& accessToken)
    {
        return ws
            .request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation"), {}, accessToken)
            .status;
    }
};

} // namespace

// A's manager inserts an invitation for B's technician; C invites the same person by e-mail.
// Following C's link and signing in makes them a member of C only.
TEST_F(InvitationsTest, AnInvitationIsAcceptedOnlyThroughItsOwnLink)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    const TestWorkspace c = ws.createWorkspace();
    const WorkspaceUser person = ws.addMember(b, QStringLiteral("maintenance_staff"));
    insertInvitation(a, person.id);
    ASSERT_EQ(invite(c, person.email).status, 200);
    const QString link = linkOf(person.email, QStringLiteral("invite"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_EQ(follow(link), 303);
    EXPECT_EQ(accept(ws.signIn(person).accessToken), 204);
    EXPECT_EQ(statusOf(c.organizationId, person.id), QStringLiteral("active"));
    EXPECT_EQ(statusOf(a.organizationId, person.id), QStringLiteral("invited"))
        << "another company's link accepted the row A inserted";
    EXPECT_EQ(statusOf(b.organizationId, person.id), QStringLiteral("active"));
}

// An address with no account is invited; the person then signs up on their own with their own
// company. The sign-up makes that company, with them as its owner, and their sign-in does not
// join the inviting company; its link still does.
TEST_F(InvitationsTest, AnInviteesOwnSignUpMakesTheirOwnCompany)
{
    const TestWorkspace inviter = ws.createWorkspace();
    const QString email =
        WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain(), QStringLiteral("self"));
    const WorkspaceReply invited = invite(inviter, email);
    ASSERT_EQ(invited.status, 200) << invited.body.constData();
    const QString user = invited.json()[QStringLiteral("user_id")].toString();
    const QString company =
        QStringLiteral("Own Company ") + QString::number(WorkspaceServer::uniqueRecordNumber());
    const WorkspaceReply signup =
        post(QStringLiteral("/auth/v1/signup"),
             QJsonObject{{"email", email},
                         {"password", "Own-pass-123"},
                         {"data", QJsonObject{{"full_name", "Self Starter"}, {"company_name", company}}}});
    ASSERT_EQ(signup.status, 200) << signup.body.constData();
    const QString confirmLink = linkOf(email, QStringLiteral("signup"));
    ASSERT_FALSE(confirmLink.isEmpty());
    EXPECT_EQ(follow(confirmLink), 303);

    const QJsonArray owned = ws.serviceSelect(QStringLiteral("organizations"),
                                              QStringLiteral("select=id,name&created_by=eq.") + user);
    ASSERT_EQ(owned.size(), 1) << "the sign-up made no company";
    EXPECT_EQ(owned[0][QStringLiteral("name")].toString(), company);
    const QString own = owned[0][QStringLiteral("id")].toString();
    EXPECT_EQ(statusOf(own, user), QStringLiteral("active"));

    WorkspaceUser person{user, email, QStringLiteral("Own-pass-123"), {}, {}, {}};
    person = ws.signIn(person);
    EXPECT_EQ(accept(person.accessToken), 204);
    EXPECT_EQ(statusOf(inviter.organizationId, user), QStringLiteral("invited"))
        << "signing in joined the inviting company";
    // A second sign-up of the same unconfirmed account makes no second company.
    EXPECT_EQ(
        ws.serviceSelect(QStringLiteral("organizations"), QStringLiteral("select=id&created_by=eq.") + user)
            .size(),
        1);

    EXPECT_EQ(follow(linkOf(email, QStringLiteral("invite"))), 303);
    EXPECT_EQ(accept(ws.signIn(person).accessToken), 204);
    EXPECT_EQ(statusOf(inviter.organizationId, user), QStringLiteral("active"));
    EXPECT_EQ(statusOf(own, user), QStringLiteral("active"));
}

// An invitation row a manager inserts for another company's technician gives that manager
// nothing of them: no work order, schedule or inspection names them, their profile stays unseen
// (the staff list shows the invitation without their name) and no parcel notice of the company
// reaches their account. Once they are an active member, all of it is allowed.
TEST_F(InvitationsTest, AnUnansweredInvitationIsNoMembership)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    const WorkspaceUser person = ws.addMember(b, QStringLiteral("maintenance_staff"));
    insertInvitation(a, person.id);
    const auto rows = [&](const QString& ref) {
        return QList<QPair<QString, QJsonObject>>{
            {QStringLiteral("work_orders"),
             QJsonObject{
                 {"organization_id", a.organizationId},
                 {"client_record_id", QStringLiteral("wo-%1").arg(WorkspaceServer::uniqueRecordNumber())},
                 {"assigned_to", ref}}},
            {QStringLiteral("maintenance_schedules"), QJsonObject{{"organization_id", a.organizationId},
                                                                  {"schedule_date", "2030-01-01"},
                                                                  {"staff_user_id", ref}}},
            {QStringLiteral("inspections"),
             QJsonObject{
                 {"organization_id", a.organizationId},
                 {"client_record_id", QStringLiteral("i-%1").arg(WorkspaceServer::uniqueRecordNumber())},
                 {"inspector_user_id", ref}}},
        };
    };
    const auto profileSeen = [&] {
        return get(QStringLiteral("/rest/v1/profiles?select=full_name&id=eq.") + person.id,
                   a.manager.accessToken)
                   .json()
                   .toArray()
                   .size() == 1;
    };
    const auto listedName = [&] {
        const WorkspaceReply r =
            post(QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"),
                 QJsonObject{{"p_organization_id", a.organizationId}}, a.manager.accessToken);
        for (const QJsonValue& row : r.json().toArray()) {
            if (row[QStringLiteral("user_id")].toString() == person.id)
                return row[QStringLiteral("full_name")].toString();
        }
        return QStringLiteral("<not listed>");
    };
    // A parcel for the address the account signs in with, and its notice: the in-app notices the
    // account then holds from this company.
    const auto noticesAfterAParcel = [&] {
        const QString parcel = QStringLiteral("PKG-%1").arg(WorkspaceServer::uniqueRecordNumber());
        ws.serviceInsert(QStringLiteral("packages"), QJsonObject{{"id", parcel},
                                                                 {"organization_id", a.organizationId},
                                                                 {"resident_email", person.email}});
        const WorkspaceReply sent = post(
            QStringLiteral("/functions/v1/notify_package_arrival"),
            QJsonObject{{"organization_id", a.organizationId}, {"package_id", parcel}, {"channel", "email"}},
            a.manager.accessToken);
        EXPECT_EQ(sent.status, 200) << sent.body.constData();
        return ws
            .serviceSelect(QStringLiteral("resident_notifications"),
                           QStringLiteral("select=id&organization_id=eq.%1&recipient_user_id=eq.%2")
                               .arg(a.organizationId, person.id))
            .size();
    };
    for (const auto& [table, row] : rows(person.id)) {
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/") + table, row, a.manager.accessToken);
        EXPECT_EQ(r.status, 409) << qPrintable(table) << ": " << r.body.constData();
    }
    EXPECT_FALSE(profileSeen()) << "the inviter reads the profile of an account that never answered";
    EXPECT_EQ(listedName(), QString());
    EXPECT_EQ(noticesAfterAParcel(), 0) << "a company's notice reached an account that never joined it";

    ws.serviceUpdate(QStringLiteral("organization_members"),
                     QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(a.organizationId, person.id),
                     QJsonObject{{"status", "active"}});
    for (const auto& [table, row] : rows(person.id)) {
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/") + table, row, a.manager.accessToken);
        EXPECT_EQ(r.status, 201) << qPrintable(table) << ": " << r.body.constData();
    }
    EXPECT_TRUE(profileSeen());
    EXPECT_EQ(listedName(), person.fullName);
    EXPECT_EQ(noticesAfterAParcel(), 1);
}
