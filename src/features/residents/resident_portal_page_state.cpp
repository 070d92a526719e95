/*
 * Keeps the signed-in resident's notifications in memory and turns them into ready-to-show tiles,
 * an unread count and a live flag. start() sets off a load, a channel subscription and a device
 * registration without awaiting them, so their results may arrive in any order. Loads, live rows
 * and read marks replace the list through setNotifications(), whose listChanged signal makes the
 * screen read the derived values again. Calls in flight hold their own reference to the service,
 * because they can outlast the page.
 */
#include "resident_portal_page_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/portal/resident_notification_service.h"
#include "core/portal/resident_push_notification_service.h"
#include "core/saas/auth/saas_auth_service.h"
#include "platform/app_error.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcResidentPortal, "korvalinde.resident_portal")

namespace {

QCoro::Task<void> registerPushNotifications()
{
    co_await ResidentPushNotificationService::registerCurrentResidentDevice();
}

// Takes the pointer by value: the coroutine then owns a reference to the service until the channel
// is left, although the page that started it is being destroyed.
QCoro::Task<void> disposeQuietly(std::shared_ptr<ResidentNotificationService> service)
{
    // The destructor drops this task, so no caller could handle a failure. It ends here as a
    // warning in the log.
    try {
        co_await service->disposeRealtime();
    } catch (...) {
        qCWarning(lcResidentPortal).noquote() << QStringLiteral("Channel not left: ") + currentErrorText();
    }
}

} // namespace

ResidentPortalPageState::ResidentPortalPageState(QObject* parent)
    : PageState(parent), m_service(std::make_shared<ResidentNotificationService>())
{
    // Tiles and the pill hold translated text built on each read, so a language change must
    // announce the list again although its entries are the same.
    connect(&AppContext::current().locale(), &AppLocaleController::changed, this,
            &ResidentPortalPageState::listChanged);
}

ResidentPortalPageState::~ResidentPortalPageState()
{
    // Leaving the channel outlives the page; calls in flight keep the service until they end.
    disposeQuietly(m_service);
}

void ResidentPortalPageState::start()
{
    // componentComplete() and a call from QML can both get here. The flag lets the first through,
    // so the channel is not joined twice.
    if (m_started)
        return;
    m_started = true;
    loadNotifications();
    subscribe();
    registerPushNotifications();
}

void ResidentPortalPageState::reload()
{
    loadNotifications();
}

void ResidentPortalPageState::markRead(const QString& id)
{
    markReadNow(id);
}

void ResidentPortalPageState::markAllRead()
{
    markAllReadNow();
}

QCoro::Task<void> ResidentPortalPageState::loadNotifications()
{
    // Unread, the list stays as it is; only the first load holds the page.
    std::shared_ptr<ResidentNotificationService> service = m_service;
    const auto standIn = m_notifications;
    const auto readStep = [&]() -> QCoro::Task<QList<ResidentNotification>> {
        co_return co_await service->all();
    };
    const std::optional<QList<ResidentNotification>> list = co_await readOr(standIn, readStep, !m_loadedOnce);
    if (!list)
        co_return;
    m_loadedOnce = true;
    setNotifications(*list);
    emit loaded();
}

QCoro::Task<void> ResidentPortalPageState::subscribe()
{
    // Without a session there is no user channel to join. The signal is sent only if the flag was
    // on.
    if (!SaasAuthService().currentSession()) {
        if (m_connected) {
            m_connected = false;
            emit connectedChanged();
        }
        co_return;
    }
    // Not joined, the chip keeps waiting: no channel acknowledged the join.
    QPointer<ResidentPortalPageState> page(this); // the channel's callback outlives the page
    std::shared_ptr<ResidentNotificationService> service = m_service;
    const auto standIn2 = false;
    const auto read2Step = [&]() -> QCoro::Task<bool> {
        ResidentNotificationService::Callback onLive = [page](const ResidentNotification& n) {
            // The pointer turns null once the page is destroyed, so a late row is dropped.
            if (page)
                page->receiveLive(n);
        };
        co_return co_await service->subscribe(onLive);
    };
    const std::optional<bool> joined = co_await readOr(standIn2, read2Step);
    if (joined && *joined && !m_connected) {
        m_connected = true;
        emit connectedChanged();
    }
}

// Takes the id by value, since the caller's string may be gone when the coroutine resumes. The
// list changes after the service accepted the mark, so a failed call leaves the tile unread.
QCoro::Task<void> ResidentPortalPageState::markReadNow(QString id)
{
    // Starts as true so that an id missing from the list ends the call like one already read: no
    // request is sent.
    bool alreadyRead = true;
    for (const ResidentNotification& n : std::as_const(m_notifications)) {
        if (n.id == id) {
            alreadyRead = n.isRead;
            break;
        }
    }
    if (alreadyRead)
        co_return;
    std::shared_ptr<ResidentNotificationService> service = m_service;
    const auto step3 = [&]() -> QCoro::Task<void> { co_await service->markRead(id); };
    const PageWork how3{.busy = false, .asNotice = true};
    const bool marked = co_await work(step3, how3);
    if (!marked)
        co_return;
    // Copied after the wait, not before it, so live rows that arrived during the call are kept.
    QList<ResidentNotification> list = m_notifications;
    for (ResidentNotification& n : list) {
        if (n.id == id)
            n = n.asRead();
    }
    setNotifications(std::move(list));
}

QCoro::Task<void> ResidentPortalPageState::markAllReadNow()
{
    std::shared_ptr<ResidentNotificationService> service = m_service;
    const auto step4 = [&]() -> QCoro::Task<void> { co_await service->markAllRead(); };
    const PageWork how4{.busy = false, .asNotice = true};
    const bool marked = co_await work(step4, how4);
    // Reloads instead of flipping the flags here, so the read state shown is the one the service
    // holds.
    if (marked)
        co_await loadNotifications();
}

void ResidentPortalPageState::receiveLive(const ResidentNotification& notification)
{
    QList<ResidentNotification> list{notification};
    // A load may already have brought the same notification, so the old entry is skipped. Entries
    // a, b, c and an arriving b give b, a, c.
    for (const ResidentNotification& n : std::as_const(m_notifications)) {
        if (n.id != notification.id)
            list.append(n);
    }
    setNotifications(std::move(list));
    showNotice(stringsOf().newParcelArrived() + QStringLiteral(": ") + bodyOf(notification), LiveNoticeMs);
}

void ResidentPortalPageState::setNotifications(QList<ResidentNotification> list)
{
    m_notifications = std::move(list);
    emit listChanged();
}

int ResidentPortalPageState::unread() const
{
    // Counted on each read instead of kept in a field, so it cannot drift from the list.
    int count = 0;
    for (const ResidentNotification& n : m_notifications)
        count += n.isRead ? 0 : 1;
    return count;
}

QString ResidentPortalPageState::unreadPill() const
{
    return QString::number(unread()) + QLatin1Char(' ') + stringsOf().newLabel();
}

QVariantList ResidentPortalPageState::tiles() const
{
    QVariantList result;
    result.reserve(m_notifications.size());
    const QString source = stringsOf().appNotification();
    for (const ResidentNotification& n : m_notifications) {
        result.append(QVariantMap{{QStringLiteral("id"), n.id},
                                  {QStringLiteral("title"), titleOf(n)},
                                  {QStringLiteral("body"), bodyOf(n)},
                                  {QStringLiteral("footer"), footerOf(n)},
                                  {QStringLiteral("source"), source},
                                  {QStringLiteral("unread"), !n.isRead}});
    }
    return result;
}

QString ResidentPortalPageState::formatDate(const QDateTime& instant)
{
    const QDateTime local = instant.toLocalTime();
    const int hour = local.time().hour();
    // Hours 0 and 12 leave remainder 0 but are written as 12: 0 gives 12 AM, 12 gives 12 PM, 15
    // gives 3 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order. Minutes
    // are padded to two digits: 9:05, not 9:5.
    return QStringLiteral("%1/%2/%3 %4:%5 %6")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.date().year())
        .arg(hour12)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString ResidentPortalPageState::titleOf(const ResidentNotification& n)
{
    const AppStrings strings = stringsOf();
    if (strings.es() && !n.titleEs.isEmpty())
        return n.titleEs;
    // A row without a titleEs falls back to its title, and one without either gets a fixed text,
    // so the tile has a heading.
    return n.title.isEmpty() ? strings.frontDeskParcel() : n.title;
}

QString ResidentPortalPageState::bodyOf(const ResidentNotification& n)
{
    // An empty bodyEs falls back to body. Unlike the title there is no further fallback, so the
    // result can be empty.
    return stringsOf().es() && !n.bodyEs.isEmpty() ? n.bodyEs : n.body;
}

QString ResidentPortalPageState::footerOf(const ResidentNotification& n)
{
    return stringsOf().parcelReceived() + QStringLiteral(": ") + formatDate(n.createdAt);
}
