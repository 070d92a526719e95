#include "core/activity/shift_log_repository.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"

QJsonObject ShiftLogValues::columns() const
{
    QJsonObject row;
    row.insert(QStringLiteral("shift_date"), shiftDate.toString(QStringLiteral("yyyy-MM-dd")));
    row.insert(QStringLiteral("shift_label"), shiftLabel);
    row.insert(QStringLiteral("entry"), entry);
    row.insert(QStringLiteral("entry_type"), managerInstruction ? ManagerInstruction : Activity);
    return row;
}

ShiftLogRepository::ShiftLogRepository(BackendClient& client) : m_client(&client) {}

std::optional<ShiftLogRepository> ShiftLogRepository::current()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return std::nullopt;
    return ShiftLogRepository(*client);
}

QCoro::Task<QJsonArray> ShiftLogRepository::newest(QString organizationId, int limit) const
{
    co_return co_await m_client->from(Table)
        .select(Columns)
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("created_at"))
        .limit(limit)
        .execute();
}

QCoro::Task<void> ShiftLogRepository::add(QString organizationId, QString authorUserId,
                                          ShiftLogValues values) const
{
    QJsonObject row = values.columns();
    row.insert(QStringLiteral("organization_id"), organizationId);
    row.insert(QStringLiteral("author_user_id"), authorUserId);
    const QJsonValue rows = row;
    co_await m_client->from(Table).insert(rows);
}

QCoro::Task<void> ShiftLogRepository::update(QString organizationId, QString id, ShiftLogValues values) const
{
    const QJsonObject changes = values.columns();
    const QJsonArray changed = co_await m_client->from(Table)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .eq(QStringLiteral("id"), id)
                                   .update(changes, true);
    if (changed.isEmpty())
        throw AppError::state(NothingChanged);
}
