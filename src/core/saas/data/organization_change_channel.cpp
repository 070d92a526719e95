/*
 * Opens one realtime channel for an organization, registers the caller's callbacks on it for each
 * table and then starts the join. Joining and leaving run as detached tasks that log their errors,
 * so neither follow() nor close() reports a failed connection. The organization id outlives
 * close(), which is why follow() also tests for an open channel before it ignores a repeated call.
 */
#include "core/saas/data/organization_change_channel.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChangeChannel, "korvalinde.realtime")

namespace {

// Not awaited by follow(), so errors must end here. The guarded pointer reads null once the
// channel object is destroyed.
QCoro::Task<void> joinChangeChannel(QPointer<RealtimeChannel> channel)
{
    try {
        if (channel)
            co_await channel->subscribe();
    } catch (...) {
        qCWarning(lcChangeChannel).noquote()
            << "The changes of a screen could not be watched:" << currentErrorText();
    }
}

QCoro::Task<void> leaveChangeChannel(BackendClient* client, RealtimeChannel* channel)
{
    try {
        co_await client->removeChannel(channel);
    } catch (...) {
        qCInfo(lcChangeChannel).noquote()
            << "A screen's change channel did not close cleanly:" << currentErrorText();
    }
}

} // namespace

OrganizationChangeChannel::OrganizationChangeChannel(QString prefix, QStringList tables)
    : m_prefix(std::move(prefix)), m_tables(std::move(tables))
{
}

OrganizationChangeChannel::~OrganizationChangeChannel()
{
    close();
}

QString OrganizationChangeChannel::channelName() const
{
    return m_channel ? m_channel->name() : QString();
}

void OrganizationChangeChannel::follow(const QString& organizationId, const QString& identity,
                                       std::function<void()> onChange,
                                       std::function<void(const QJsonObject& oldKey)> onDelete)
{
    // A repeated call keeps the channel with the identity and callbacks of the first one; new
    // callbacks take effect only after close().
    if (organizationId == m_organizationId && m_channel)
        return;
    // Looked up before close(), so that without a client the present channel is left alone.
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return;
    close();
    m_organizationId = organizationId;
    RealtimeChannel* channel = client->channel(m_prefix + organizationId + QLatin1Char('-') + identity);
    const QString filter = QStringLiteral("organization_id=eq.") + organizationId;
    for (const QString& table : std::as_const(m_tables)) {
        channel->onPostgresChanges(PostgresChangeEvent::All, QStringLiteral("public"), table, filter,
                                   [onChange](const PostgresChangePayload&) {
                                       if (onChange)
                                           onChange();
                                   });
        if (onDelete)
            channel->onPostgresChanges(
                PostgresChangeEvent::Delete, QStringLiteral("public"), table, QString(),
                [onDelete](const PostgresChangePayload& change) { onDelete(change.oldRecord); });
    }
    m_channel = channel;
    joinChangeChannel(channel);
}

void OrganizationChangeChannel::close()
{
    RealtimeChannel* channel = m_channel.data();
    // Cleared first, so isOpen() is false at once while the leaving still runs.
    m_channel = nullptr;
    BackendClient* client = SaasRuntime::client();
    if (channel && client && SaasRuntime::cloudReady())
        leaveChangeChannel(client, channel);
}
