#pragma once

#include "core/saas/data/data_e2e_fixture.h"

#include <QJsonArray>
#include <QString>

// A schedule store over a fresh organization on the workspace server, its manager signed in.
template <class Store> struct ScheduleStoreFixture : DataE2eFixture {
    QString org;

    // The store over the process's backend client, as a page's work is handed it.
    Store store() { return Store(client()); }

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        signIn(workspace.manager);
    }

    // The organization's rows of a table in the order written, read with the server key.
    QJsonArray rows(const QString& table, const QString& filter = {}) const
    {
        return ws.serviceSelect(table, QStringLiteral("select=*&order=created_at.asc&organization_id=eq.") +
                                           org + filter);
    }
};
