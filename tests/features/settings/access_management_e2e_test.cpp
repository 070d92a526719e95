#include "features/settings/access_management_page_state.h"

#include "core/activity/shift_log_repository.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/counting_network.h"
#include "support/manual_timers.h"

using namespace std::chrono_literals;

namespace {

using Row = AccessManagementPageState::Row;

// The card against the workspace server, over a fresh organization whose owner is
// workspace.manager.
struct AccessCardE2eTest : DataE2eFixture {
    ManualTimerFactory timers;
    QStringList notices;
    struct Question {
        QString title, text, yes;
    };
    QList<Question> questions;
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        network = CountingNetwork::install();
    }

    std::unique_ptr<AccessManagementPageState> openCard()
    {
        auto card = std::make_unique<AccessManagementPageState>();
        QObject::connect(card.get(), &PageState::notice,
                         [this](const QString& text) { notices.append(text); });
        QObject::connect(card.get(), &AccessManagementPageState::statusQuestion,
                         [this](const QString& title, const QString& text, const QString& yes) {
                             questions.append({title, text, yes});
                         });
        card->setTimers(&timers);
        card->open();
        EXPECT_TRUE(waitUntil([&] { return !card->loading(); }, 15000));
        return card;
    }
    static QVariantMap lineOf(const AccessManagementPageState& card, const QString& userOrEmail)
    {
        for (const QVariant& line : card.members()) {
            const QVariantMap row = line.toMap().value("row").toMap();
            if (row.value("user_id").toString() == userOrEmail ||
                row.value("email").toString() == userOrEmail)
                return line.toMap();
        }
        return {};
    }
    static Row rowOf(const AccessManagementPageState& card, const QString& user)
    {
        return lineOf(card, user).value("row").toMap();
    }
    QJsonObject membership(const QString& userId)
    {
        const QJsonArray rows = ws.serviceSelect(
            "organization_members", QStringLiteral("select=*&organization_id=eq.%1&user_id=eq.%2")
                                        .arg(workspace.organizationId, userId));
        return rows.isEmpty() ? QJsonObject{} : rows.at(0).toObject();
    }
    QJsonArray staffingEntries()
    {
        return ws.serviceSelect(ShiftLogRepository::Table,
                                QStringLiteral("select=*&shift_label=eq.Staffing&organization_id=eq.") +
                                    workspace.organizationId);
    }
    int presenceReads() const { return network->count("GET", QStringLiteral("/rest/v1/staff_presence")); }
    int memberReads() const
    {
        return network->count("POST", QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"));
    }
    void seePresence(const QString& userId)
    {
        ws.serviceInsert(
            "staff_presence",
            QJsonObject{{"organization_id", workspace.organizationId},
                        {"user_id", userId},
                        {"last_seen_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    }
};

} // namespace

// A card closed while its reads and its invitation are on the way is left alone by their ends.
TEST_F(AccessCardE2eTest, ClosingBeforeTheWorkEndsIsSafe)
{
    signIn(workspace.manager);
    auto card = std::make_unique<AccessManagementPageState>();
    card->setTimers(&timers);
    card->open();
    card.reset();
    ASSERT_TRUE(waitUntil([&] { return network->allAnswered(); }, 15000));

    card = openCard();
    card->setEmail(WorkspaceServer::uniqueEmail(workspace.domain, "late"));
    card->chooseInviteRole("front_desk");
    card->invite();
    card.reset();
    ASSERT_TRUE(waitUntil([&] { return network->allAnswered(); }, 15000));
    timers.advance(30s);
    EXPECT_TRUE(notices.isEmpty());
}

// A manager is offered every level but Manager and the choice moves on at the first load; an
// administrator has no menu on the owner, another administrator or their own line, and one
// offering Manager on a manager; a technician reads Maintenance Staff and both may change it.
TEST_F(AccessCardE2eTest, TheMenusFollowTheRolesAsStored)
{
    const WorkspaceUser admin = ws.addMember(workspace, "admin", "active", "Ada Admin");
    const WorkspaceUser otherAdmin = ws.addMember(workspace, "admin", "active", "Abe Admin");
    const WorkspaceUser manager = ws.addMember(workspace, "manager", "active", "Max Manager");
    const WorkspaceUser tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");

    signIn(manager);
    auto asManager = openCard();
    ASSERT_EQ(asManager->error(), QString());
    EXPECT_EQ(asManager->inviteRole(), QStringLiteral("maintenance_staff"));
    EXPECT_EQ(asManager->roleChoices().size(), 3);
    for (const QVariant& choice : asManager->roleChoices())
        EXPECT_NE(choice.toMap().value("value").toString(), QStringLiteral("manager"));
    EXPECT_TRUE(lineOf(*asManager, tech.id).value("canEdit").toBool());
    EXPECT_FALSE(lineOf(*asManager, manager.id).value("canEdit").toBool());
    EXPECT_FALSE(lineOf(*asManager, admin.id).value("canEdit").toBool());
    // The managing read carries the e-mails, shown under the names.
    EXPECT_EQ(lineOf(*asManager, tech.id).value("emailLine").toString(), tech.email.toLower());
    asManager.reset();

    signIn(admin);
    auto asAdmin = openCard();
    EXPECT_EQ(asAdmin->inviteRole(), QStringLiteral("manager"));
    const struct {
        QString user;
        bool menu;
    } cases[] = {{workspace.manager.id, false},
                 {otherAdmin.id, false},
                 {admin.id, false},
                 {manager.id, true},
                 {tech.id, true}};
    for (const auto& c : cases)
        EXPECT_EQ(lineOf(*asAdmin, c.user).value("canEdit").toBool(), c.menu) << c.user.toStdString();
    EXPECT_EQ(asAdmin->roleChoices().size(), 4);
    const QVariantMap techLine = lineOf(*asAdmin, tech.id);
    EXPECT_EQ(techLine.value("title").toString(), QStringLiteral("Tomas Tech"));
    EXPECT_EQ(techLine.value("detail").toString(), QStringLiteral("Maintenance Staff • Active"));
}

// The address is sent trimmed and in lower case; the invited line is titled by it once. Another
// role's invitation writes the Staffing entry and says so, a Resident Portal one writes none, and
// an entry the server refuses is told at the end of the message.
TEST_F(AccessCardE2eTest, InvitationsReachTheServerAndTheActivityLog)
{
    signIn(workspace.manager);
    auto card = openCard();
    const QString address = WorkspaceServer::uniqueEmail(workspace.domain, "New.Person");

    card->setEmail("  " + address.toUpper() + " ");
    card->chooseInviteRole("front_desk");
    runTask(card->sendInvitation());
    ASSERT_EQ(card->error(), QString());
    EXPECT_FALSE(card->busy());
    EXPECT_EQ(card->email(), QString());
    EXPECT_EQ(notices.value(0),
              QStringLiteral("Invitation sent as Front Desk / Concierge. Shift log updated."));
    const RecordedEmail invitation = emailTo(address.toLower(), "invite");
    EXPECT_EQ(invitation.to, address.toLower());
    const QVariantMap invited = lineOf(*card, address.toLower());
    EXPECT_EQ(invited.value("title").toString(), address.toLower());
    EXPECT_EQ(invited.value("emailLine").toString(), QString());
    EXPECT_EQ(invited.value("detail").toString(), QStringLiteral("Front Desk / Concierge • Invited"));
    const QJsonArray entries = staffingEntries();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.at(0).toObject();
    EXPECT_EQ(
        entry.value("entry").toString(),
        QStringLiteral("A Front Desk / Concierge invitation was sent. The staff member will be available for "
                       "assignments after accepting and activating the account."));
    EXPECT_EQ(entry.value("entry_type").toString(), QStringLiteral("activity"));
    EXPECT_EQ(entry.value("author_user_id").toString(), workspace.manager.id);
    EXPECT_EQ(entry.value("shift_date").toString(),
              env.clock().now().toLocalTime().date().toString(Qt::ISODate));

    card->setEmail(WorkspaceServer::uniqueEmail(workspace.domain, "resident"));
    card->chooseInviteRole("resident_portal");
    runTask(card->sendInvitation());
    EXPECT_EQ(notices.value(1), QStringLiteral("Invitation sent as Resident Portal."));
    EXPECT_EQ(staffingEntries().size(), 1);

    // Refused before any call.
    const int calls = network->functionCalls("invite_staff");
    card->setEmail("nobody.example.test");
    runTask(card->sendInvitation());
    EXPECT_EQ(card->error(), QStringLiteral("Enter a valid employee email address."));
    EXPECT_EQ(network->functionCalls("invite_staff"), calls);

    // The server's refusal in its own words; the address stays for another try.
    card->setEmail(address);
    card->chooseInviteRole("maintenance_staff");
    runTask(card->sendInvitation());
    EXPECT_EQ(card->error(), QStringLiteral("This person is already a member of this company."));
    EXPECT_EQ(card->email(), address);
    EXPECT_EQ(notices.size(), 2);

    faults.failRequests("POST", "/rest/v1/shift_log_entries", workspace.organizationId);
    card->setEmail(WorkspaceServer::uniqueEmail(workspace.domain, "tech"));
    runTask(card->sendInvitation());
    EXPECT_EQ(card->error(), QString()); // the invitation cleared it
    EXPECT_EQ(notices.value(2),
              QStringLiteral("Invitation sent as Maintenance Staff. Shift log update could not be saved."));
}

// A change the card allows but the server refuses (the card's role is stale) changes nothing and
// says so; an allowed one is stored and told. The card's own refusal makes no call.
TEST_F(AccessCardE2eTest, RoleChangesFollowTheServersAnswer)
{
    const WorkspaceUser admin = ws.addMember(workspace, "admin", "active", "Ada Admin");
    const WorkspaceUser manager = ws.addMember(workspace, "manager", "active", "Max Manager");
    const WorkspaceUser tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");
    signIn(admin);
    auto card = openCard();

    runTask(card->applyRole(rowOf(*card, tech.id), "front_desk"));
    EXPECT_EQ(card->error(), QString());
    EXPECT_EQ(membership(tech.id).value("role").toString(), QStringLiteral("front_desk"));
    EXPECT_EQ(notices.value(0), QStringLiteral("Access changed to Front Desk / Concierge."));
    EXPECT_EQ(lineOf(*card, tech.id).value("detail").toString(),
              QStringLiteral("Front Desk / Concierge • Active"));

    ws.serviceUpdate(
        "organization_members",
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(workspace.organizationId, admin.id),
        QJsonObject{{"role", "manager"}});
    runTask(card->applyRole(rowOf(*card, manager.id), "maintenance_staff"));
    EXPECT_EQ(card->error(), QStringLiteral("You do not have permission to change this member."));
    EXPECT_EQ(membership(manager.id).value("role").toString(), QStringLiteral("manager"));
    EXPECT_EQ(notices.size(), 1);

    runTask(card->load()); // now a manager to the card as well
    const int patches = network->count("PATCH", QStringLiteral("/rest/v1/organization_members"));
    runTask(card->applyRole(rowOf(*card, tech.id), "manager"));
    EXPECT_EQ(card->error(), QStringLiteral("Your access level cannot make that change."));
    EXPECT_EQ(network->count("PATCH", QStringLiteral("/rest/v1/organization_members")), patches);
}

// Suspending and restoring ask first; a no changes nothing.
TEST_F(AccessCardE2eTest, SuspendAndRestoreAskFirst)
{
    const WorkspaceUser tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");
    signIn(workspace.manager);
    auto card = openCard();

    runTask(card->askMemberStatus(rowOf(*card, tech.id), "suspended"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Suspend access?"));
    EXPECT_EQ(
        questions[0].text,
        QStringLiteral("Suspend Tomas Tech from this company? They will lose access to its cloud data."));
    EXPECT_EQ(questions[0].yes, QStringLiteral("Suspend"));
    const int calls = network->count("POST", QStringLiteral("/rest/v1/rpc/set_organization_member_status"));
    card->answerStatus(false); // a no goes no further
    card->answerStatus(true);  // nor does a late yes to a question already answered
    EXPECT_EQ(network->count("POST", QStringLiteral("/rest/v1/rpc/set_organization_member_status")), calls);

    runTask(card->askMemberStatus(rowOf(*card, tech.id), "suspended"));
    card->answerStatus(true);
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, 15000));
    EXPECT_EQ(notices[0], QStringLiteral("Company access suspended."));
    EXPECT_EQ(membership(tech.id).value("status").toString(), QStringLiteral("suspended"));
    const QVariantMap suspended = lineOf(*card, tech.id);
    EXPECT_EQ(suspended.value("detail").toString(), QStringLiteral("Maintenance Staff • Suspended"));
    EXPECT_EQ(suspended.value("statusActionLabel").toString(), QStringLiteral("Restore access"));

    runTask(card->askMemberStatus(rowOf(*card, tech.id), "active"));
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[2].title, QStringLiteral("Restore access?"));
    EXPECT_EQ(questions[2].text, QStringLiteral("Restore Tomas Tech access to this company?"));
    EXPECT_EQ(questions[2].yes, QStringLiteral("Restore"));
    card->answerStatus(true);
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }, 15000));
    EXPECT_EQ(notices[1], QStringLiteral("Company access restored."));
    EXPECT_EQ(membership(tech.id).value("status").toString(), QStringLiteral("active"));
}

// The online list names its members; a failed presence read shows the migration sentence while
// the members still load, and a failed member read keeps the rows on screen.
TEST_F(AccessCardE2eTest, TheOnlineListAndItsFailures)
{
    const WorkspaceUser desk = ws.addMember(workspace, "front_desk", "active", "Dee Desk");
    const WorkspaceUser tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");
    seePresence(desk.id);
    seePresence(tech.id);
    signIn(workspace.manager);
    auto card = openCard();
    EXPECT_EQ(card->onlineCount(), QStringLiteral("2 online"));
    QStringList names;
    for (const QVariant& line : card->online())
        names.append(line.toMap().value("name").toString() + " / " + line.toMap().value("detail").toString());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Dee Desk / Front Desk / Concierge", "Tomas Tech / Maintenance Staff"}));

    faults.failRequests("GET", "/rest/v1/staff_presence", workspace.organizationId, 500,
                        R"({"message":"relation \"staff_presence\" does not exist"})");
    runTask(card->load());
    EXPECT_EQ(card->onlineError(),
              QStringLiteral("Online status could not be refreshed. Check migration 0031. "
                             "relation \"staff_presence\" does not exist"));
    EXPECT_EQ(card->memberRows().size(), 3);
    EXPECT_EQ(card->error(), QString());

    faults.failRequests("POST", "/rest/v1/rpc/list_org_staff_with_invite_emails", workspace.organizationId,
                        503, R"({"message":"Members are resting"})");
    runTask(card->load());
    EXPECT_EQ(card->error(), QStringLiteral("Members are resting"));
    EXPECT_EQ(card->memberRows().size(), 3);
}

// One online refresh at a time: while a slow one runs, the timer, a presence change and a
// membership change (through the watch, after its reload) are dropped, not queued.
TEST_F(AccessCardE2eTest, OnlineRefreshesNeverOverlap)
{
    const WorkspaceUser tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");
    signIn(workspace.manager);
    auto card = openCard();
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name == card->presenceChannelName(); }));
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name == card->watchChannelName(); }));
    const int before = presenceReads();

    // Only the timer's read is slow (the rule takes one request): the reload's own read answers
    // at once.
    ws.addFault({.method = "GET",
                 .pathPrefix = "/rest/v1/staff_presence",
                 .match = workspace.organizationId,
                 .count = 1,
                 .delayMs = 4000});
    timers.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return presenceReads() == before + 1; }));
    seePresence(tech.id); // the presence channel asks while it runs
    ws.serviceUpdate(
        "organization_members",
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(workspace.organizationId, tech.id),
        QJsonObject{{"role", "front_desk"}}); // the watch reloads, then asks
    ASSERT_TRUE(waitUntil(
        [&] {
            return lineOf(*card, tech.id).value("detail") ==
                   QStringLiteral("Front Desk / Concierge • Active");
        },
        10000));
    timers.advance(30s);                    // and the timer again
    EXPECT_EQ(presenceReads(), before + 2); // the slow one and the reload's own read
    ASSERT_TRUE(waitUntil([&] { return network->allAnswered(); }, 15000));
    EXPECT_EQ(presenceReads(), before + 2);

    // The flag is down again: the next tick reads.
    timers.advance(30s);
    EXPECT_TRUE(waitUntil([&] { return presenceReads() == before + 3; }));
}
