/*
 * Keeps a last-seen row up to date for the signed-in user and notices when the user's membership
 * has ended. The timer, the return to the foreground and start() all go through ensurePresence(),
 * which settles user and organization before sendHeartbeat() writes the row. Only a failed write
 * leads to membershipRevoked(), and from there to reportRevocation(). m_running, m_foreground and
 * m_sending gate each attempt, and a QPointer tells a resumed coroutine whether the service still
 * exists.
 */
#include "core/saas/data/staff_presence_service.h"

#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/app_error.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/timers.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcPresence, "korvalinde.presence")

StaffPresenceService::StaffPresenceService(AppLifecycle* lifecycle, TimerFactory* timers, QObject* parent)
    : QObject(parent), m_lifecycle(lifecycle ? lifecycle : &Environment::current().lifecycle()),
      m_timers(timers ? timers : &Environment::current().timers())
{
}

StaffPresenceService::~StaffPresenceService()
{
    dispose();
}

QCoro::Task<void> StaffPresenceService::start(std::function<void()> onRevoked)
{
    if (m_running || !SaasRuntime::cloudReady())
        co_return;
    QPointer<StaffPresenceService> self(this);
    m_running = true;
    m_onRevoked = std::move(onRevoked);
    // Connected before the first heartbeat is awaited, so a move to the background during that
    // wait is not missed.
    connect(m_lifecycle, &AppLifecycle::foregroundChanged, this, &StaffPresenceService::onForegroundChanged);
    m_observing = true;
    co_await ensurePresence();
    // The shell may have closed, or the membership been found revoked, meanwhile.
    if (!self || !m_running || m_revoked)
        co_return;
    // Created last: a revocation found by the first heartbeat has then already set m_revoked, and
    // no timer is started after it. The callback may use this because the service owns the handle.
    m_heartbeat = m_timers->periodic(std::chrono::milliseconds(HeartbeatIntervalMs), [this] {
        if (m_foreground)
            ensurePresence();
    });
}

// May be called repeatedly, and the destructor calls it again. Clearing m_running also makes a
// start() that is still waiting return without creating the timer.
void StaffPresenceService::dispose()
{
    m_running = false;
    m_heartbeat.reset();
    if (m_observing && m_lifecycle)
        disconnect(m_lifecycle, &AppLifecycle::foregroundChanged, this,
                   &StaffPresenceService::onForegroundChanged);
    m_observing = false;
}

void StaffPresenceService::onForegroundChanged(bool foreground)
{
    // Stored first because ensurePresence() does nothing while this flag is false.
    m_foreground = foreground;
    if (foreground)
        ensurePresence(); // back in use: tell the others at once
}

QCoro::Task<void> StaffPresenceService::ensurePresence()
{
    if (!m_running || !m_foreground || m_sending)
        co_return;
    BackendClient* client = SaasRuntime::client();
    const auto user = client ? client->auth().currentUser() : std::nullopt;
    if (!client || !user || user->id.isEmpty())
        co_return;
    // Another user has signed in, so the organization found for the previous one no longer applies
    // and is looked up again.
    if (m_userId != user->id) {
        m_userId = user->id;
        m_organizationId.reset();
    }
    if (!m_organizationId) {
        QPointer<StaffPresenceService> self(this);
        std::optional<QString> organization;
        try {
            organization = co_await OrganizationSource::current().activeOrganizationId();
        } catch (...) {
            qCWarning(lcPresence).noquote()
                << QStringLiteral("Organization unknown, no heartbeat: ") + currentErrorText();
            // m_organizationId stays unset, so the next tick or return to the foreground repeats
            // the lookup.
            co_return;
        }
        if (!self || !organization || organization->isEmpty())
            co_return;
        // If the user changed during the lookup, the answer belongs to the earlier user and is not
        // stored.
        if (m_userId == user->id)
            m_organizationId = organization;
    }
    co_await sendHeartbeat();
}

QCoro::Task<void> StaffPresenceService::sendHeartbeat()
{
    BackendClient* client = SaasRuntime::client();
    // Checked again because ensurePresence() may have waited: m_sending is set only below, so two
    // calls can both be looking up the organization, and the second to arrive here stops.
    if (!m_running || !m_foreground || m_sending || !client || !m_organizationId || !m_userId)
        co_return;
    QPointer<StaffPresenceService> self(this);
    // Copies, because the members may change during the waits, and the membership check must ask
    // about the same pair that was written.
    const QString organization = *m_organizationId;
    const QString user = *m_userId;
    m_sending = true;
    bool failed = false;
    try {
        const QJsonObject row{
            {QStringLiteral("organization_id"), organization},
            {QStringLiteral("user_id"), user},
            {QStringLiteral("last_seen_at"),
             Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs)},
        };
        // The conflict columns make this one row per user and organization: later heartbeats move
        // last_seen_at on instead of adding rows.
        co_await client->from(QStringLiteral("staff_presence"))
            .upsert(row, QStringLiteral("organization_id,user_id"));
    } catch (...) {
        failed = true;
        qCWarning(lcPresence).noquote() << QStringLiteral("Heartbeat failed: ") + currentErrorText();
    }
    // Done after the try block because co_await is not allowed inside a catch handler. m_sending
    // stays set meanwhile, so no other heartbeat overlaps the check.
    if (failed && self) {
        const bool revoked = co_await membershipRevoked(organization, user);
        if (self && revoked)
            reportRevocation();
    }
    // Tested once more, since the revocation callback may have deleted the service.
    if (self)
        m_sending = false;
}

// Only a read that shows no active membership counts; a failed read tells nothing.
QCoro::Task<bool> StaffPresenceService::membershipRevoked(QString organizationId, QString userId)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return false;
    try {
        const QJsonArray rows = co_await client->from(QStringLiteral("organization_members"))
                                    .select(QStringLiteral("status"))
                                    .eq(QStringLiteral("organization_id"), organizationId)
                                    .eq(QStringLiteral("user_id"), userId)
                                    .limit(1)
                                    .execute();
        // No row means the user is no longer a member. A row with any other status, or with none,
        // counts as revoked too.
        co_return rows.isEmpty() ||
            rows.first().toObject().value(QStringLiteral("status")) != QJsonValue(QStringLiteral("active"));
    } catch (...) {
        qCWarning(lcPresence).noquote()
            << QStringLiteral("Membership could not be checked: ") + currentErrorText();
        co_return false;
    }
}

void StaffPresenceService::reportRevocation()
{
    if (m_revoked)
        return;
    // Set before the callback runs, so a repeated report, even one from within the callback,
    // returns at once.
    m_revoked = true;
    m_heartbeat.reset();
    if (m_onRevoked)
        m_onRevoked();
}
