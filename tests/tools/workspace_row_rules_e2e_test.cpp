// Workspace server row rules: anonymous callers, other organizations, member status, expired and
// altered tokens.

#include "tools/workspace_e2e.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Tries to reach the second organization first without a token and then as the first one's
// manager. Reads and updates of foreign rows find nothing, while inserts are refused with an
// error.
TEST_F(WorkspaceServerTest, RowRulesRefuseAnonymousCallersAndOtherOrganizations)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    const QString buildingB = addBuilding(b, QStringLiteral("B house"));

    for (const QString& table : {QStringLiteral("organizations"), QStringLiteral("buildings"),
                                 QStringLiteral("organization_members")}) {
        const WorkspaceReply anon = get(QStringLiteral("/rest/v1/") + table);
        EXPECT_EQ(anon.status, 401) << qPrintable(table);
        EXPECT_EQ(anon.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));
    }
    // Without a token a refused insert answers 401. The signed-in manager's attempt below gets
    // 403.
    EXPECT_EQ(post(QStringLiteral("/rest/v1/buildings"),
                   QJsonObject{{QStringLiteral("organization_id"), b.organizationId}})
                  .status,
              401);

    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings?organization_id=eq.") + b.organizationId,
                  a.manager.accessToken)
                  .json()
                  .toArray()
                  .size(),
              0);
    // Profiles carry no organization filter here, so the rules themselves must hide a user of
    // another organization.
    EXPECT_EQ(get(QStringLiteral("/rest/v1/profiles?id=eq.") + b.manager.id, a.manager.accessToken)
                  .json()
                  .toArray()
                  .size(),
              0);
    const WorkspaceReply intrude = post(QStringLiteral("/rest/v1/buildings"),
                                        QJsonObject{{QStringLiteral("organization_id"), b.organizationId},
                                                    {QStringLiteral("name"), QStringLiteral("x")}},
                                        a.manager.accessToken);
    EXPECT_EQ(intrude.status, 403);
    EXPECT_EQ(intrude.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));
    const QString aBuilding = addBuilding(a, QStringLiteral("A house"));
    // The organization is the caller's own and only the building is foreign, so checking
    // organization_id alone would let this row in.
    const WorkspaceReply crossLink =
        post(QStringLiteral("/rest/v1/apartments"),
             QJsonObject{{QStringLiteral("organization_id"), a.organizationId},
                         {QStringLiteral("building_id"), buildingB},
                         {QStringLiteral("apartment_number"), QStringLiteral("1")}},
             a.manager.accessToken);
    EXPECT_EQ(crossLink.status, 403) << "an apartment may not hang off another organization's building";
    // The filter names a row the caller cannot see, so the update matches nothing: 200 with an
    // empty list rather than an error.
    const WorkspaceReply patched =
        ws.request("PATCH", QStringLiteral("/rest/v1/buildings?id=eq.") + buildingB, R"({"name":"taken"})",
                   a.manager.accessToken, kRepresentation);
    EXPECT_EQ(patched.status, 200);
    EXPECT_EQ(patched.json().toArray().size(), 0);
    // Read back through the service helper, since the caller could not see whether the name had
    // changed.
    EXPECT_EQ(ws.serviceSelect(QStringLiteral("buildings"),
                               QStringLiteral("select=name&id=eq.") + buildingB)[0][QStringLiteral("name")]
                  .toString(),
              QStringLiteral("B house"));
    EXPECT_FALSE(aBuilding.isEmpty());
}

TEST_F(WorkspaceServerTest, OnlyActiveMembersMarkThemselvesPresent)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser suspended = ws.addMember(w, QStringLiteral("concierge"), QStringLiteral("suspended"));
    const QList<QPair<QByteArray, QByteArray>> upsert{{"Prefer", "resolution=merge-duplicates"}};
    // Sends the same key and the same time on each call, with the user's own id and token, so only
    // the member's status and an earlier heartbeat can change the answer.
    auto heartbeat = [&](const WorkspaceUser& u) {
        return post(QStringLiteral("/rest/v1/staff_presence?on_conflict=organization_id,user_id"),
                    QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                {QStringLiteral("user_id"), u.id},
                                {QStringLiteral("last_seen_at"), QStringLiteral("2026-12-14T12:00:00Z")}},
                    u.accessToken, upsert);
    };
    // The first heartbeat inserts the presence row and answers 201. The second finds it by
    // organization and user and answers 200.
    EXPECT_EQ(heartbeat(w.manager).status, 201);
    EXPECT_EQ(heartbeat(w.manager).status, 200);
    EXPECT_EQ(heartbeat(suspended).status, 403);
    // Asked with the suspended member's own token, to show that the refusal above does not lock
    // them out of everything.
    const WorkspaceReply own =
        get(QStringLiteral("/rest/v1/organization_members?select=status&organization_id=eq.") +
                w.organizationId + QStringLiteral("&user_id=eq.") + suspended.id,
            suspended.accessToken);
    EXPECT_EQ(toJson(own.json()), QByteArray(R"([{"status":"suspended"}])"))
        << "a member still reads their own status";
}

TEST_F(WorkspaceServerTest, ExpiredAccessTokensAreRefused)
{
    const TestWorkspace w = ws.createWorkspace();
    // Must come before the sign-in, because a token's expiry is fixed when it is issued. The 0
    // makes the new token expire at once.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 0});
    const WorkspaceUser expired = ws.signIn(w.manager);
    const WorkspaceReply r = get(QStringLiteral("/rest/v1/buildings"), expired.accessToken);
    EXPECT_EQ(r.status, 401);
    // An expired token has a code of its own, distinct from the PGRST301 of one whose signature
    // does not fit.
    EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), QStringLiteral("PGRST303"));
    // The auth endpoints refuse the same token under their own error name.
    EXPECT_EQ(get(QStringLiteral("/auth/v1/user"), expired.accessToken, kNewErrors)
                  .json()[QStringLiteral("code")]
                  .toString(),
              QStringLiteral("bad_jwt"));
}

// A token the server has already accepted is remembered, and must still lapse at its "exp" and
// still be refused when its signature is changed.
TEST_F(WorkspaceServerTest, AnAcceptedAccessTokenIsRefusedOnceExpiredOrAltered)
{
    const TestWorkspace w = ws.createWorkspace();
    // Leaves the token a short life: long enough to be accepted once below, short enough to run
    // out while the test waits.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 2});
    const WorkspaceUser user = ws.signIn(w.manager);
    ASSERT_EQ(get(QStringLiteral("/rest/v1/buildings"), user.accessToken).status, 200);

    // Changes the signature's last character but one. The very last may carry unused bits in
    // base64url, so changing it could decode to the same bytes. Swapping A for B, and anything
    // else for A, guarantees a difference.
    QString altered = user.accessToken;
    altered[altered.size() - 2] =
        altered[altered.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // Sent while the genuine token is already remembered, so a match on the unchanged header and
    // payload must not be enough.
    const WorkspaceReply forged = get(QStringLiteral("/rest/v1/buildings"), altered);
    EXPECT_EQ(forged.status, 401);
    EXPECT_EQ(forged.json()[QStringLiteral("code")].toString(), QStringLiteral("PGRST301"));

    QElapsedTimer timer;
    timer.start();
    WorkspaceReply r = get(QStringLiteral("/rest/v1/buildings"), user.accessToken);
    // Asks again about every 100 ms until the first answer other than 200, and gives up after 6
    // seconds so that a token that never lapses fails the test instead of hanging it.
    while (r.status == 200 && timer.elapsed() < 6000) {
        // Waits in an event loop, so Qt keeps handling its events during the pause.
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
        r = get(QStringLiteral("/rest/v1/buildings"), user.accessToken);
    }
    EXPECT_EQ(r.status, 401) << "still accepted " << timer.elapsed() << " ms on";
    // The code shows that the token was refused for its age and not for some other fault.
    EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), QStringLiteral("PGRST303"));
}

} // namespace
