/*
 * Reads, marks and listens for the signed-in user's notices through the shared backend client. The
 * user and the active company are looked up afresh for each operation, and the client is fetched
 * again after a suspension because the cloud can go away meanwhile. The live channel is the only
 * connection held between calls; its handler shares the row counter with the service but does not
 * refer to the service itself.
 */
#include "core/portal/resident_notification_service.h"

#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcResidentNotifications, "korvalinde.resident_notifications")

namespace {

// The signed-in user's id; empty without a ready cloud or a session.
QString currentUserId(BackendClient* client)
{
    // Accepts null, so callers can ask for the user before they test the client.
    if (!client)
        return {};
    const auto user = client->auth().currentUser();
    return user ? user->id : QString();
}

QCoro::Task<QString> currentCompany()
{
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    co_return organization.value_or(QString());
}

// ISO 8601 in UTC with milliseconds, taken from the environment's clock, so the read time is this
// computer's and not the server's.
QString nowUtcText()
{
    return Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
}

// For the destructor, which cannot await: a failure has nobody to go to and ends in the log. It
// takes its pointers as arguments because the service is gone by the time it resumes.
QCoro::Task<void> removeChannelQuietly(BackendClient* client, RealtimeChannel* channel)
{
    try {
        co_await client->removeChannel(channel);
    } catch (...) {
        qCWarning(lcResidentNotifications) << "The notification channel could not be left";
    }
}

} // namespace

ResidentNotificationService::~ResidentNotificationService()
{
    // A screen that closed without disposeRealtime() still leaves its channel.
    BackendClient* client = SaasRuntime::client();
    if (m_channel && client)
        removeChannelQuietly(client, m_channel.data());
}

QCoro::Task<QList<ResidentNotification>> ResidentNotificationService::all()
{
    QList<ResidentNotification> result;
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return result;
    // The user is taken before the suspension, so the rows asked for belong to whoever was signed
    // in when the call began.
    const QString user = currentUserId(client);
    const QString company = co_await currentCompany();
    client = SaasRuntime::client(); // the cloud may have gone while the company was asked for
    if (!client || user.isEmpty() || company.isEmpty())
        co_return result;
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), company)
                                .eq(QStringLiteral("recipient_user_id"), user)
                                .order(QStringLiteral("created_at"))
                                .limit(ReadLimit)
                                .execute();
    co_return recordsOf(rows, &ResidentNotification::fromMap);
}

QCoro::Task<bool> ResidentNotificationService::subscribe(Callback callback)
{
    BackendClient* client = SaasRuntime::client();
    const QString user = currentUserId(client);
    if (!client || user.isEmpty())
        co_return false;
    const QString company = co_await currentCompany();
    client = SaasRuntime::client();
    if (!client || company.isEmpty())
        co_return false;
    // The earlier channel must be left before the new one is opened, as both carry the same name
    // for the same user. This suspends again, hence another look at the client.
    co_await disposeRealtime();
    client = SaasRuntime::client();
    if (!client)
        co_return false;

    RealtimeChannel* channel = client->channel(ChannelPrefix + user);
    // Kept before the join is awaited, so that disposeRealtime() can still find the channel when
    // the join throws.
    m_channel = channel;
    // The server sends only this user's rows; the company is checked here, with the user again.
    std::shared_ptr<int> received = m_received;
    // The handler captures values and the shared counter, not `this`, so a late row does no harm
    // after the service is destroyed. User and company stay those of the moment of subscribing; a
    // change of company needs a new subscribe().
    channel->onPostgresChanges(PostgresChangeEvent::Insert, QStringLiteral("public"), Table,
                               QStringLiteral("recipient_user_id=eq.") + user,
                               [callback, user, company, received](const PostgresChangePayload& change) {
                                   // Counted before the check, so rows that are dropped show up in
                                   // receivedCount() too.
                                   ++*received;
                                   const ResidentNotification n =
                                       ResidentNotification::fromMap(change.record);
                                   if (n.recipientUserId == user && n.organizationId == company && callback)
                                       callback(n);
                               });
    co_await channel->subscribe();
    co_return true;
}

QCoro::Task<void> ResidentNotificationService::disposeRealtime()
{
    RealtimeChannel* channel = m_channel.data();
    // Cleared before the suspension, so a second call made meanwhile finds nothing to remove.
    // Without a client the channel is merely forgotten.
    m_channel = nullptr;
    BackendClient* client = SaasRuntime::client();
    if (channel && client)
        co_await client->removeChannel(channel);
}

QCoro::Task<void> ResidentNotificationService::markRead(QString id)
{
    BackendClient* client = SaasRuntime::client();
    const QString user = currentUserId(client);
    if (!client || user.isEmpty() || id.isEmpty())
        co_return;
    const QJsonObject values{{QStringLiteral("is_read"), true}, {QStringLiteral("read_at"), nowUtcText()}};
    // The user filter goes with the id, so another recipient's notice is not matched. An id that
    // matches no row changes nothing.
    co_await client->from(Table)
        .eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("recipient_user_id"), user)
        .update(values);
}

QCoro::Task<void> ResidentNotificationService::markAllRead()
{
    BackendClient* client = SaasRuntime::client();
    const QString user = currentUserId(client);
    if (!client || user.isEmpty())
        co_return;
    const QString company = co_await currentCompany();
    client = SaasRuntime::client();
    if (!client || company.isEmpty())
        co_return;
    const QJsonObject values{{QStringLiteral("is_read"), true}, {QStringLiteral("read_at"), nowUtcText()}};
    // Restricting this to unread rows leaves the read_at of notices read earlier as it was.
    co_await client->from(Table)
        .eq(QStringLiteral("organization_id"), company)
        .eq(QStringLiteral("recipient_user_id"), user)
        .is(QStringLiteral("is_read"), false)
        .update(values);
}

QString ResidentNotificationService::channelName() const
{
    // The guarded pointer turns null when the channel object is destroyed, and the name is then
    // empty too.
    return m_channel ? m_channel->name() : QString();
}
