#pragma once

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"

#include <QJsonArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The newest rows of one of the organization's tables by creation (rows without a time last),
// at most `limit`, with the given columns; the backend's errors pass to the caller.
QCoro::Task<QJsonArray> newestOrganizationRows(BackendClient& client, QString table, QString columns,
                                               QString organizationId, int limit);

// What the activity repositories share: a value over the backend client that reads the
// organization's newest rows. Repository names its Table, Columns and NewestLimit.
template <class Repository> class ActivityTable {
public:
    explicit ActivityTable(BackendClient& client) : m_client(&client) {}

    // Over the process's backend client; none without a ready cloud.
    static std::optional<Repository> current()
    {
        BackendClient* client = SaasRuntime::client();
        if (!client)
            return std::nullopt;
        return Repository(*client);
    }
    // current()'s newest rows; throws (state) without a ready cloud.
    static QCoro::Task<QJsonArray> newestOfCloud(QString organizationId);

    // The newest rows by creation (rows without a time last), at most `limit`.
    QCoro::Task<QJsonArray> newest(QString organizationId, int limit = Repository::NewestLimit) const
    {
        return newestOrganizationRows(*m_client, Repository::Table, Repository::Columns,
                                      std::move(organizationId), limit);
    }

protected:
    BackendClient* m_client;
};

template <class Repository>
QCoro::Task<QJsonArray> ActivityTable<Repository>::newestOfCloud(QString organizationId)
{
    const std::optional<Repository> repository = current();
    if (!repository)
        throw AppError::state(QStringLiteral("The cloud is not ready"));
    co_return co_await repository->newest(organizationId);
}
