#pragma once

#include "support/cloud_sign_in_fixture.h"
#include "support/server_faults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// The cloud connected to the workspace server, with a fresh organization whose owner the
// test signs in when it needs to.
struct DataE2eFixture : CloudSignInFixture {
    TestWorkspace workspace;
    ServerFaults faults{ws};

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        workspace = ws.createWorkspace();
        connectCloud();
    }
    void TearDown() override
    {
        faults.liftAll();
        CloudSignInFixture::TearDown();
    }

    void signIn(const WorkspaceUser& user)
    {
        runTask(client().auth().signInWithPassword(user.email, user.password));
        ASSERT_TRUE(signedInAs(user.email));
    }

    // Another fresh organization the signed-in owner also belongs to, with that role.
    TestWorkspace alsoMemberOf(const QString& role, const QString& organizationName = {})
    {
        const TestWorkspace other = ws.createWorkspace(organizationName);
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", other.organizationId},
                                     {"user_id", workspace.manager.id},
                                     {"role", role},
                                     {"status", "active"}});
        return other;
    }

    // A request with the server key, past the row rules.
    WorkspaceReply serviceRequest(const QByteArray& method, const QString& pathAndQuery,
                                  const QByteArray& body = {},
                                  const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        auto all = headers;
        all.append({"apikey", ws.serviceKey().toUtf8()});
        return ws.request(method, pathAndQuery, body, ws.serviceKey(), all);
    }
};

// A test on a workspace server process of its own (on the shared database, with the shared
// keys), which it stops and starts to play an outage.
struct PrivateServerE2eFixture : DataE2eFixture {
    std::unique_ptr<PrivateWorkspaceServer> own;

    void TearDown() override
    {
        own.reset();
        DataE2eFixture::TearDown();
    }
    // The application started again on the test's own server, the organization's owner signed in.
    void signInOnOwnServer()
    {
        own = std::make_unique<PrivateWorkspaceServer>();
        restart();
        workspaceOrigin = own->origin();
        connectCloud();
        signIn(workspace.manager);
    }
};
