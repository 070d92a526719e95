#pragma once

// The cloud connected to the workspace server (no user interface linked): a fresh organization
// whose owner the test signs in.

#include "core/saas/saas_test_support.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/server_faults.h"
#include "support/workspace_server.h"

#include <memory>

struct PackageCloudFixture : SaasFixture {
    WorkspaceServer& ws = WorkspaceServer::shared();
    TestWorkspace workspace;
    ServerFaults faults{ws};

    void SetUp() override
    {
        SaasFixture::SetUp();
        workspace = ws.createWorkspace();
        connectTo(ws.origin());
    }
    void TearDown() override
    {
        faults.liftAll();
        SaasFixture::TearDown();
    }
    // Cloud mode on that server, the runtime started as the start-up gate does.
    void connectTo(const QUrl& origin)
    {
        env.env().setSecretStore(std::make_shared<InMemorySecretStore>());
        storeCloudSetup(origin.toString(), ws.publishableKey());
        runTask(SaasRuntime::initialize());
        ASSERT_TRUE(SaasRuntime::cloudReady());
    }
    BackendClient& client() { return *SaasRuntime::client(); }
    void signIn(const WorkspaceUser& user)
    {
        runTask(client().auth().signInWithPassword(user.email, user.password));
        const auto current = client().auth().currentUser();
        ASSERT_TRUE(current && current->email.compare(user.email, Qt::CaseInsensitive) == 0);
    }
};
