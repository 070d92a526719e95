/*
 * Reads an organization's latest audit rows through the cloud runtime's backend client: current()
 * gives a repository only when there is a client, and newest() runs one filtered, ordered and
 * limited query on it.
 */
#include "core/activity/audit_log_repository.h"

#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"

AuditLogRepository::AuditLogRepository(BackendClient& client) : m_client(&client) {}

std::optional<AuditLogRepository> AuditLogRepository::current()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return std::nullopt;
    return AuditLogRepository(*client);
}

QCoro::Task<QJsonArray> AuditLogRepository::newest(QString organizationId, int limit) const
{
    co_return co_await m_client->from(Table)
        .select(Columns)
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("created_at"))
        .limit(limit)
        .execute();
}
