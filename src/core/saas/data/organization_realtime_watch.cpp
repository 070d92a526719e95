/*
 * Turns row changes of the watched tables into debounced calls of the reload callback. start()
 * looks up the organization, opens a channel and binds every table to scheduleRefresh(), whose
 * timer ends in runReload(). The watch may be disposed, deleted or started again while start() is
 * suspended, so start() checks its state again after a wait before it goes on. Work that may
 * outlast the watch sits in free coroutines that log a failure instead of passing it on.
 */
#include "core/saas/data/organization_realtime_watch.h"

#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/app_error.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/timers.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRealtimeWatch, "korvalinde.realtime")

namespace {

// The page's reload; whatever it throws, at once or later, stays here.
QCoro::Task<void> runQuietly(OrganizationRealtimeWatch::Reload reload)
{
    // The callback is this coroutine's own copy, so it stays alive even if the watch is deleted
    // while the reload is suspended.
    try {
        co_await reload();
    } catch (...) {
        qCWarning(lcRealtimeWatch).noquote()
            << QStringLiteral("Reload after a change failed: ") + currentErrorText();
    }
}

// Joining is not awaited by start(): a channel that cannot join simply delivers nothing.
QCoro::Task<void> subscribeQuietly(QPointer<RealtimeChannel> channel)
{
    try {
        if (channel)
            co_await channel->subscribe();
    } catch (...) {
        qCWarning(lcRealtimeWatch).noquote()
            << QStringLiteral("Channel could not join: ") + currentErrorText();
    }
}

QCoro::Task<void> removeQuietly(BackendClient* client, RealtimeChannel* channel)
{
    try {
        co_await client->removeChannel(channel);
    } catch (...) {
        qCWarning(lcRealtimeWatch).noquote()
            << QStringLiteral("Channel could not be removed: ") + currentErrorText();
    }
}

} // namespace

OrganizationRealtimeWatch::OrganizationRealtimeWatch(QStringList tables, Reload onChange,
                                                     TimerFactory* timers, QObject* parent)
    : QObject(parent), m_tables(std::move(tables)), m_onChange(std::move(onChange)),
      m_timers(timers ? timers : &Environment::current().timers())
{
}

OrganizationRealtimeWatch::~OrganizationRealtimeWatch()
{
    m_debounce.reset();
    BackendClient* client = SaasRuntime::client();
    // removeQuietly() touches no member of the watch, so its dropped task can finish after the
    // watch is gone. After dispose() m_channel is already null and nothing is removed twice.
    if (m_channel && client)
        removeQuietly(client, m_channel.data()); // a page closed without dispose(): leave anyway
}

QString OrganizationRealtimeWatch::channelName() const
{
    return m_channel ? m_channel->name() : QString();
}

QString OrganizationRealtimeWatch::channelNameFor(const QString& organizationId) const
{
    // The object's address keeps two watches of the same tables apart: organization "o1" with
    // tables "a" and "b" gives "org-data-o1-a-b-" followed by the address in decimal.
    return QStringLiteral("org-data-%1-%2-%3")
        .arg(organizationId, m_tables.join(QLatin1Char('-')),
             QString::number(reinterpret_cast<quintptr>(this)));
}

QCoro::Task<void> OrganizationRealtimeWatch::start()
{
    QPointer<OrganizationRealtimeWatch> self(this);
    BackendClient* client = SaasRuntime::client();
    if (!client || m_disposed)
        co_return;
    std::optional<QString> organization;
    try {
        organization = co_await OrganizationSource::current().activeOrganizationId();
    } catch (...) {
        qCWarning(lcRealtimeWatch).noquote()
            << QStringLiteral("Organization unknown, nothing watched: ") + currentErrorText();
        co_return;
    }
    // The page may have closed while the organization was looked up.
    if (!self || m_disposed || !organization || organization->isEmpty() || m_tables.isEmpty())
        co_return;
    if (m_watchedOrganization == organization)
        co_return;
    // Recorded before the wait below so that an overlapping start() is noticed: if B is replacing
    // A and a start() for C runs meanwhile, B resumes, finds C here and stops before it opens a
    // channel.
    m_watchedOrganization = organization;
    if (m_channel) {
        RealtimeChannel* previous = m_channel.data();
        m_channel = nullptr;
        co_await removeQuietly(client, previous);
        if (!self || m_disposed || m_watchedOrganization != organization)
            co_return;
    }
    const QString filter = QStringLiteral("organization_id=eq.") + *organization;
    RealtimeChannel* channel = client->channel(channelNameFor(*organization));
    for (const QString& table : std::as_const(m_tables)) {
        // The handler holds a QPointer, not this, because the channel may still deliver once the
        // watch is deleted.
        channel->onPostgresChanges(PostgresChangeEvent::All, QStringLiteral("public"), table, filter,
                                   [self](const PostgresChangePayload&) {
                                       if (self)
                                           self->scheduleRefresh();
                                   });
    }
    m_channel = channel;
    subscribeQuietly(channel);
}

void OrganizationRealtimeWatch::release(OrganizationRealtimeWatch* watch)
{
    // Without a parent the watch survives the page's destruction while dispose() is waiting.
    watch->setParent(nullptr);
    // The watch is an argument, not a capture: the closure ends with this statement, while
    // arguments live on in the coroutine's frame.
    [](OrganizationRealtimeWatch* w) -> QCoro::Task<void> {
        co_await w->dispose();
        w->deleteLater();
    }(watch);
}

QCoro::Task<void> OrganizationRealtimeWatch::dispose()
{
    // Set before the wait, so a start() that is still suspended opens nothing when it resumes.
    m_disposed = true;
    m_debounce.reset();
    RealtimeChannel* channel = m_channel.data();
    m_channel = nullptr;
    BackendClient* client = SaasRuntime::client();
    if (channel && client)
        co_await removeQuietly(client, channel);
}

void OrganizationRealtimeWatch::scheduleRefresh()
{
    if (m_disposed)
        return;
    // A new handle replaces the pending one, so each change restarts the wait: changes at 0, 100
    // and 200 ms give one reload at 450 ms.
    m_debounce = m_timers->singleShot(std::chrono::milliseconds(DebounceMs), [this] { runReload(); });
}

void OrganizationRealtimeWatch::runReload()
{
    if (m_onChange && !m_disposed)
        runQuietly(m_onChange);
}
