#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class RealtimeChannel;
class TimerFactory;
class TimerHandle;

// Reloads a page when a row of the tables it shows changes for the active organization, on
// any workstation: one realtime channel with a subscription per table, filtered by the
// organization on the server, and one reload 250 ms after the last change of a burst. The
// watch carries no row data; the page reloads through its own store. Nothing of the watch
// reaches the page as an error: without a cloud or an organization there are no live updates.
//
// A page makes its watch when it opens, start()s it and dispose()s it when it closes; a
// disposed watch is not started again.
class OrganizationRealtimeWatch : public QObject {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;
    static constexpr int DebounceMs = 250;

    // timers: null for the application's own.
    OrganizationRealtimeWatch(QStringList tables, Reload onChange, TimerFactory* timers = nullptr,
                              QObject* parent = nullptr);
    ~OrganizationRealtimeWatch() override;

    // The reload that awaits (page->*load)() while the page is there.
    template <typename Page> static Reload reloadOf(Page* page, QCoro::Task<void> (Page::*load)())
    {
        QPointer<Page> self(page);
        return [self, load]() { return reloadIfThere(self, load); };
    }

    // Opens the channel for the active organization (replacing one of another organization),
    // or nothing. Completes when the channel is requested, before the service has joined it.
    QCoro::Task<void> start();
    // Cancels a pending reload and removes the channel.
    QCoro::Task<void> dispose();
    // For a page closing with its watch as a child: the watch leaves the page, disposes itself
    // and is deleted once its channel is removed.
    static void release(OrganizationRealtimeWatch* watch);

    QStringList tables() const { return m_tables; }
    // The open channel's name, empty when none is open.
    QString channelName() const;
    // "org-data-<organization>-<tables joined by '-'>-<identity of this watch>".
    QString channelNameFor(const QString& organizationId) const;

private:
    friend class OrganizationRealtimeWatchTest;

    // A coroutine of its own, not a lambda's: it must not read a closure the watch may drop.
    template <typename Page>
    static QCoro::Task<void> reloadIfThere(QPointer<Page> self, QCoro::Task<void> (Page::*load)())
    {
        if (self)
            co_await (self.data()->*load)();
    }

    void scheduleRefresh();
    void runReload();

    QStringList m_tables;
    Reload m_onChange;
    TimerFactory* m_timers;
    QPointer<RealtimeChannel> m_channel;
    std::unique_ptr<TimerHandle> m_debounce;
    std::optional<QString> m_watchedOrganization;
    bool m_disposed = false;
};
