#pragma once

#include "support/cloud_sign_in_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

// The cloud connected to the workspace server, with a fresh organization whose owner the
// test signs in when it needs to.
struct DataE2eFixture : CloudSignInFixture {
    TestWorkspace workspace;

    void SetUp() override
    {
        CloudSignInFixture::SetUp();
        workspace = ws.createWorkspace();
        connectCloud();
    }

    void signIn(const WorkspaceUser& user)
    {
        runTask(client().auth().signInWithPassword(user.email, user.password));
        ASSERT_TRUE(signedInAs(user.email));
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
