/*
 * Builds the query the activity repositories share, so the organization filter, the order and the
 * limit are the same for every table read through it.
 */
#include "core/activity/activity_table.h"

#include "platform/backend/backend_client.h"

// The strings are copied into the coroutine, but the client is a reference and must outlive the
// wait.
QCoro::Task<QJsonArray> newestOrganizationRows(BackendClient& client, QString table, QString columns,
                                               QString organizationId, int limit)
{
    co_return co_await client.from(table)
        .select(columns)
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("created_at"))
        .limit(limit)
        .execute();
}
