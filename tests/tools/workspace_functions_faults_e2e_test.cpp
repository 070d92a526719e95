// Workspace server functions, and the fault switches tests use.

#include "support/server_faults.h"
#include "tools/workspace_e2e.h"

namespace {

// The echo function answers with the id of the user whose token called it, so the first reply
// shows that the token reached the function as that user. The other calls vary one thing at a
// time: no token, a key in place of the token, and an unknown function name with a valid token.
TEST_F(WorkspaceServerTest, FunctionsCheckTheJwtFirst)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceReply ok = post(QStringLiteral("/functions/v1/echo"),
                                   QJsonObject{{QStringLiteral("a"), 1}}, w.manager.accessToken);
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json()[QStringLiteral("user_id")].toString(), w.manager.id);
    EXPECT_EQ(post(QStringLiteral("/functions/v1/echo"), QJsonObject{})
                  .json()[QStringLiteral("message")]
                  .toString(),
              QStringLiteral("Missing authorization header"));
    EXPECT_EQ(post(QStringLiteral("/functions/v1/echo"), QJsonObject{}, ws.publishableKey()).status, 401)
        << "a new-format key is no JWT";
    EXPECT_EQ(post(QStringLiteral("/functions/v1/nothing"), QJsonObject{}, w.manager.accessToken).status,
              404);
}

// A rule that answers 503 a set number of times is tried first, then one that leaves its request
// unanswered.
TEST_F(WorkspaceServerTest, FaultRulesFailOnlyTheMatchingRequestsAndCountDown)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace bystander = ws.createWorkspace();
    FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.pathPrefix = QStringLiteral("/rest/v1/buildings");
    // The organization id is part of the query string in `mine`, so this text tells the two
    // workspaces' requests apart although their method and path are the same.
    rule.match = w.organizationId;
    rule.status = 503;
    rule.count = 2;
    ws.addFault(rule);
    const QString mine = QStringLiteral("/rest/v1/buildings?organization_id=eq.") + w.organizationId;
    // The bystander reads before the counted requests: had this read used up one of the two
    // failures, the second read of `mine` below would already get through.
    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings?organization_id=eq.") + bystander.organizationId,
                  bystander.manager.accessToken)
                  .status,
              200);
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 503);
    EXPECT_EQ(get(mine, w.manager.accessToken).body, QByteArray(R"({"message":"Service unavailable"})"));
    // The two reads above took the count from 2 to 0, so the third is answered normally.
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 200);

    // This rule sets no method, path or status: the organization id alone picks its requests. It
    // is ended through its id by removeFault, not by being used up.
    FaultRule hang;
    hang.match = w.organizationId;
    hang.hang = true;
    hang.count = -1;
    const QString id = ws.addFault(hang);
    // The request is built by hand because it needs a transfer timeout of its own.
    QNetworkAccessManager manager;
    QNetworkRequest request(ws.url(mine));
    request.setRawHeader("apikey", ws.publishableKey().toUtf8());
    // After 300 ms without data Qt aborts the request, which emits finished with
    // OperationCanceledError. Without this the loop below would have nothing to end it.
    request.setTransferTimeout(300);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError) << "the hung request timed out";
    delete reply;
    ws.removeFault(id);
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 200);
}

// A rule with a second text takes only the requests holding both: a text other tests' requests
// hold too (an id, a date, a name) fails this organization's request and no other's.
TEST_F(WorkspaceServerTest, ARuleWithASecondTextTakesOnlyRequestsHoldingBoth)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace bystander = ws.createWorkspace();
    // Both callers send the same request but for the organization id and the token, so a
    // difference in status comes from the texts the rule looks for.
    const auto read = [&](const TestWorkspace& of, const QString& filter) {
        return get(QStringLiteral("/rest/v1/buildings?organization_id=eq.") + of.organizationId + filter,
                   of.manager.accessToken)
            .status;
    };
    const QString shared = QStringLiteral("&name=eq.Main");
    ServerFaults faults(ws);
    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/buildings"),
                        {shared, w.organizationId});
    EXPECT_EQ(read(bystander, shared), 200) << "holds the first text only";
    EXPECT_EQ(read(w, QString()), 200) << "holds the second text only";
    EXPECT_EQ(read(w, shared), 503);
    faults.liftAll();
    // The request that failed a moment ago now succeeds, so lifting the faults ended the rule and
    // the filter itself is valid.
    EXPECT_EQ(read(w, shared), 200);
}

TEST_F(WorkspaceServerTest, APrivateServerStopsAndComesBackOnTheSamePort)
{
    // The workspace is made through the shared server, yet the private one accepts its token and
    // reads its rows.
    const TestWorkspace w = ws.createWorkspace();
    PrivateWorkspaceServer server;
    const QString path = QStringLiteral("/rest/v1/buildings?organization_id=eq.") + w.organizationId;
    EXPECT_EQ(server.request("GET", path, {}, w.manager.accessToken).status, 200);
    // Kept from before the stop, since the comparison after the restart is what shows that the
    // port stayed the same.
    const QUrl origin = server.origin();
    server.stop();
    // With the server down there is no HTTP status to return, so the request throws instead.
    EXPECT_THROW(server.request("GET", path, {}, w.manager.accessToken), std::runtime_error);
    server.start();
    EXPECT_EQ(server.origin(), origin);
    EXPECT_EQ(server.request("GET", path, {}, w.manager.accessToken).status, 200)
        << "same database, same keys";
}

} // namespace
