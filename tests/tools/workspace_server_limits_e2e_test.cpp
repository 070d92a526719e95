// Request limits of the workspace server: nesting depth and request line length answered with
// PostgREST's 400, body caps with the hosted service's 413 answers, refused before the body is read.

#include "tools/workspace_server_launch.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Depth 2 with "buildings(" and "id" gives "buildings(buildings(id))". Only the brackets opened by
// `open` are closed here; one opened in `leaf` is left to the caller.
QByteArray nested(const QByteArray& open, const QByteArray& leaf, int depth)
{
    return open.repeated(depth) + leaf + QByteArray(")").repeated(depth);
}

// The tests share one long-running server through `ws`. Those that need other limits start a
// TunedWorkspaceServer and still use `ws` to create their data.
class WorkspaceLimitsTest : public ::testing::Test {
protected:
    WorkspaceServer& ws = WorkspaceServer::shared();

    // Builds only the request head, ending in the blank line, and never adds a body. A test can
    // thus declare a Content-Length and send nothing after it.
    QByteArray head(const QByteArray& method, const QByteArray& target,
                    const QList<QByteArray>& headers = {}) const
    {
        QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: " + ws.origin().host().toUtf8() +
                         "\r\napikey: " + ws.publishableKey().toUtf8() + "\r\n";
        for (const QByteArray& h : headers)
            out += h + "\r\n";
        return out + "\r\n";
    }
};

TEST_F(WorkspaceLimitsTest, DeepNestingIsRefusedWithPostgrestsBadRequestAndTheServerLivesOn)
{
    // `what` labels failures, and `message` is the fragment that tells which parser refused the
    // query.
    struct Case {
        const char* what;
        QByteArray query;
        const char* message;
    };
    // The query key is itself the outermost operator, so mid(3) and mid(4) cut the first "(or" and
    // "(and". The 3000-deep query is about 12 KB, short enough that the nesting check answers it
    // and not the request line limit.
    const QList<Case> cases{
        {"logic tree 3000 deep", "or=" + nested("(or", "(id.eq.1", 3000).mid(3) + ")", "logic tree"},
        {"logic tree 40 deep", "and=" + nested("(and", "(id.eq.1", 40).mid(4) + ")", "logic tree"},
        {"embeds 40 deep", "select=" + nested("buildings(", "id", 40), "select parameter"},
    };
    // Every case goes to the same server, so a crash on one query would show up as a failure of
    // the next request.
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const WorkspaceReply r =
            ws.request("GET", QStringLiteral("/rest/v1/buildings?") + QString::fromLatin1(c.query));
        // The time bound matters as much as the status: a parser that walks the whole nesting at
        // great cost before refusing would fail here.
        EXPECT_LT(timer.elapsed(), 3000) << c.what;
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.left(300).constData();
        EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), QStringLiteral("PGRST100")) << c.what;
        const QString message = r.json()[QStringLiteral("message")].toString();
        EXPECT_TRUE(message.contains(QLatin1String(c.message)) &&
                    message.contains(QStringLiteral("nested more than")))
            << c.what << ": " << qPrintable(message);
    }
    // Nesting within the bound still works.
    const WorkspaceReply shallow = ws.request(
        "GET", QStringLiteral("/rest/v1/buildings?select=id&or=(and(id.is.null,name.is.null),name.eq.x)"), {},
        {}, {{"apikey", ws.serviceKey().toUtf8()}});
    // A filter that matches no rows still answers 200 with an empty list, so this needs no data.
    EXPECT_EQ(shallow.status, 200) << shallow.body.constData();
}

TEST_F(WorkspaceLimitsTest, AnOverlongRequestLineIsRefusedBeforeItIsParsed)
{
    // 10,000 nested embeds: about 100 KB of URL that once took 40 s to parse.
    const QByteArray deepSelect = "/rest/v1/buildings?select=" + nested("b(", "id", 10000);
    // A flat list with no nesting, so only its length can get it refused. Each id adds 37 bytes
    // until the target passes 20,000, and the last one closes the list without a trailing comma.
    QByteArray longList = "/rest/v1/buildings?select=id&id=in.(";
    while (longList.size() < 20000)
        longList += "00000000-0000-0000-0000-000000000000,";
    longList += "00000000-0000-0000-0000-000000000001)";
    for (const QByteArray& target : {deepSelect, longList}) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray response =
            tlsExchange(ws.origin().host(), quint16(ws.origin().port()), head("GET", target));
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(statusOf(response), 400) << response.left(300).constData();
        const QJsonObject body = QJsonDocument::fromJson(bodyOf(response)).object();
        EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("PGRST100"));
        EXPECT_TRUE(
            body.value(QStringLiteral("message")).toString().contains(QStringLiteral("request line")));
    }
    // Outside the REST path an overlong request line gets the plain HTTP status 414 instead of a
    // PostgREST error.
    EXPECT_EQ(statusOf(tlsExchange(ws.origin().host(), quint16(ws.origin().port()),
                                   head("GET", "/auth/v1/" + QByteArray(20000, 'x')))),
              414);
}

TEST_F(WorkspaceLimitsTest, BodiesOverTheLimitGetTheGatewaysAnswer)
{
    // REST and functions: a body over a few MB.
    const QByteArray big = "[{\"name\":\"" + QByteArray(7 * 1024 * 1024, 'a') + "\"}]";
    for (const QString& path : {QStringLiteral("/rest/v1/buildings"), QStringLiteral("/functions/v1/echo")}) {
        const WorkspaceReply r = ws.request("POST", path, big);
        EXPECT_EQ(r.status, 413) << qPrintable(path) << r.body.left(300).constData();
        EXPECT_EQ(r.json()[QStringLiteral("message")].toString(),
                  QStringLiteral("Request size limit exceeded"))
            << qPrintable(path);
    }
    // A declared length over the limit is answered at once, without waiting for the body.
    QElapsedTimer timer;
    timer.start();
    // The head announces 300 MB and no body follows. A server that waited for the body would let
    // the 5 second timeout run out, leaving an empty response and status 0.
    const QByteArray declared = tlsExchange(
        ws.origin().host(), quint16(ws.origin().port()),
        head("POST", "/rest/v1/buildings", {"Content-Type: application/json", "Content-Length: 314572800"}),
        5000);
    EXPECT_EQ(statusOf(declared), 413) << declared.constData();
    EXPECT_LT(timer.elapsed(), 3000);
    // The connection is closed after the refusal: nothing of the body is read into memory.
    EXPECT_TRUE(declared.toLower().contains("connection: close"));
    // Bodies within the limit go through.
    const WorkspaceReply echo = ws.request(
        "POST", QStringLiteral("/functions/v1/echo"), "{\"ok\":true}", {},
        {{"apikey", ws.serviceKey().toUtf8()}, {"Authorization", "Bearer " + ws.serviceKey().toUtf8()}});
    // Only the size verdict is tested, so any status other than 413 passes.
    EXPECT_NE(echo.status, 413);
}

TEST_F(WorkspaceLimitsTest, StorageUploadsAreCappedAtTheConfiguredFileSizeLimit)
{
    // The limit is 262,144 bytes. The three uploads below are 204,800, 307,200 and 3,145,728
    // bytes: one under it and two over it, refused at different stages.
    TunedWorkspaceServer server({QStringLiteral("--file-size-limit"), QString::number(256 * 1024)});
    ASSERT_TRUE(server.running());
    // Created through the shared server, yet valid on the tuned one, because both use the same
    // database and keys.
    const TestWorkspace w = ws.createWorkspace();
    const QString base = QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId +
                         QStringLiteral("/limits/");
    const QList<QPair<QByteArray, QByteArray>> jpeg{{"Content-Type", "image/jpeg"}};

    const WorkspaceReply small = ws.requestAt(server.origin(), "POST", base + QStringLiteral("small.jpg"),
                                              QByteArray(200 * 1024, 'x'), w.manager.accessToken, jpeg);
    EXPECT_EQ(small.status, 200) << small.body.constData();
    // Just over the limit: read, then refused by the file check.
    const WorkspaceReply over = ws.requestAt(server.origin(), "POST", base + QStringLiteral("over.jpg"),
                                             QByteArray(300 * 1024, 'x'), w.manager.accessToken, jpeg);
    // Far over: refused before the body is read.
    const WorkspaceReply far = ws.requestAt(server.origin(), "POST", base + QStringLiteral("far.jpg"),
                                            QByteArray(3 * 1024 * 1024, 'x'), w.manager.accessToken, jpeg);
    // Both refusals must look the same to a client, whichever stage made them. The code is read
    // from the JSON body, where it is a string.
    for (const WorkspaceReply& r : {over, far}) {
        EXPECT_EQ(r.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("413"))
            << r.body.constData();
        EXPECT_EQ(r.json()[QStringLiteral("message")].toString(),
                  QStringLiteral("The object exceeded the maximum allowed size"));
    }
    // Listing the folder shows that the refused uploads left no object behind.
    const QJsonArray listed =
        ws.requestAt(server.origin(), "POST", QStringLiteral("/storage/v1/object/list/inspection-media"),
                     QJsonDocument(QJsonObject{{QStringLiteral("prefix"),
                                                w.organizationId + QStringLiteral("/limits")}})
                         .toJson(),
                     w.manager.accessToken)
            .json()
            .toArray();
    // Fatal on purpose: the next line reads the first element and needs it to exist.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("small.jpg"));
}

} // namespace

// As the hosted service's max-rows: a table read returns at most the configured number of rows
// whatever limit it asks for; offset pages past it.
TEST_F(WorkspaceLimitsTest, TableReadsAreCappedAtTheConfiguredMaxRows)
{
    TunedWorkspaceServer server({QStringLiteral("--max-rows"), QStringLiteral("3")});
    ASSERT_TRUE(server.running());
    const TestWorkspace w = ws.createWorkspace();
    QJsonArray buildings;
    // Five rows, two more than the cap, named B0 to B4 so that sorting by name gives a known
    // order.
    for (int i = 0; i < 5; ++i)
        buildings.append(QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                     {QStringLiteral("name"), QStringLiteral("B%1").arg(i)}});
    ws.serviceInsert(QStringLiteral("buildings"), buildings);
    // The organization filter keeps rows of other tests out, and the fixed order makes the pages
    // predictable.
    const QString query =
        QStringLiteral("/rest/v1/buildings?select=name&order=name.asc&organization_id=eq.") +
        w.organizationId;
    // An error reply is no JSON array and gives an empty list, so it fails the comparisons below.
    const auto names = [&](const QString& paging) {
        const WorkspaceReply r =
            ws.requestAt(server.origin(), "GET", query + paging, {}, w.manager.accessToken);
        QStringList out;
        for (const QJsonValue& row : r.json().toArray())
            out.append(row[QStringLiteral("name")].toString());
        return out;
    };
    EXPECT_EQ(names({}), (QStringList{"B0", "B1", "B2"}));
    EXPECT_EQ(names(QStringLiteral("&limit=50")), (QStringList{"B0", "B1", "B2"}));
    // A limit below the cap is honoured: the smaller of the two decides, here 2 rather than 3.
    EXPECT_EQ(names(QStringLiteral("&limit=2")), (QStringList{"B0", "B1"}));
    // The offset skips B0 to B2, and the two rows left fit under the cap.
    EXPECT_EQ(names(QStringLiteral("&limit=50&offset=3")), (QStringList{"B3", "B4"}));
    // The shared server keeps the hosted default of 1,000.
    EXPECT_EQ(ws.request("GET", query, {}, w.manager.accessToken).json().toArray().size(), 5);
}
