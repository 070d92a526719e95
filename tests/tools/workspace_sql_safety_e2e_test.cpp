// Workspace server SQL safety: request text is data or refused, never SQL.

#include "tools/workspace_e2e.h"

namespace {

// Stores a building whose name carries quotes, a semicolon and a DROP statement, then puts similar
// text where a request names a column, relation, cast, table or function. The stored name must
// come back unchanged, while the text used as an identifier must be refused with a client error.
// One workspace and its manager's token serve all requests. The closing row count relies on the
// first insert being the only one that succeeds.
TEST_F(WorkspaceServerTest, HostileIdentifiersAreRefusedAndHostileValuesStayData)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString hostile = QStringLiteral("O'Brien \"Tower\"; DROP TABLE public.buildings; --");
    const WorkspaceReply stored = post(
        QStringLiteral("/rest/v1/buildings?select=name"),
        QJsonObject{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("name"), hostile}},
        w.manager.accessToken, kRepresentation);
    ASSERT_EQ(stored.status, 201);
    EXPECT_EQ(stored.json()[0][QStringLiteral("name")].toString(), hostile);

    const QString drop = enc(QStringLiteral("x\"; DROP TABLE public.buildings; --"));
    // One entry for each identifier position: selected column, filter column, sort column,
    // embedded relation, cast type, table and function.
    const QStringList refused{
        QStringLiteral("/rest/v1/buildings?select=") + drop,
        QStringLiteral("/rest/v1/buildings?") + drop + QStringLiteral("=eq.1"),
        QStringLiteral("/rest/v1/buildings?order=") + drop,
        QStringLiteral("/rest/v1/buildings?select=id,") + drop + QStringLiteral("(id)"),
        QStringLiteral("/rest/v1/buildings?select=id::") +
            enc(QStringLiteral("text; DROP TABLE public.buildings")),
        QStringLiteral("/rest/v1/") + enc(QStringLiteral("buildings; DROP TABLE public.buildings")),
        QStringLiteral("/rest/v1/rpc/") +
            enc(QStringLiteral("accept_organization_invitation(); DROP TABLE public.buildings; --")),
    };
    for (const QString& path : refused) {
        const WorkspaceReply r = get(path, w.manager.accessToken);
        EXPECT_TRUE(r.status == 400 || r.status == 404)
            << qPrintable(path) << " -> " << r.status << r.body.constData();
    }
    // A conflict target is an identifier too. Were this insert accepted, the workspace would hold
    // a second building and the last count would fail.
    const WorkspaceReply conflict = post(QStringLiteral("/rest/v1/buildings?on_conflict=") + drop,
                                         QJsonObject{{QStringLiteral("organization_id"), w.organizationId}},
                                         w.manager.accessToken, {{"Prefer", "resolution=merge-duplicates"}});
    EXPECT_EQ(conflict.status, 400);
    // The same text after "eq." is a value, so it must match exactly the row stored above.
    const WorkspaceReply asValue =
        get(QStringLiteral("/rest/v1/buildings?select=name&name=eq.") + enc(hostile), w.manager.accessToken);
    ASSERT_EQ(asValue.status, 200);
    EXPECT_EQ(asValue.json().toArray().size(), 1) << "quotes and semicolons in a value are only compared";
    EXPECT_EQ(ws.serviceSelect(QStringLiteral("buildings"),
                               QStringLiteral("select=id&organization_id=eq.") + w.organizationId)
                  .size(),
              1)
        << "the table is still there with its row";
}

} // namespace
