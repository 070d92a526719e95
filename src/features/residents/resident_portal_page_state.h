#pragma once

#include "core/page_state.h"
#include "core/portal/resident_notification.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class ResidentNotificationService;

// The resident portal: the signed-in resident's notifications (read from the cloud, kept live
// over the user's channel, marked read on a tap or all at once) and the live status chip. Opening
// starts the first load, the subscription and the device registration side by side; closing
// leaves the channel. Nothing is stored on this computer. Busy while the first load runs.
class ResidentPortalPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(int unread READ unread NOTIFY listChanged)
    Q_PROPERTY(QString unreadPill READ unreadPill NOTIFY listChanged)
    // One map per notification in display order: id, title, body, footer, source, unread.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY listChanged)
public:
    static constexpr int LiveNoticeMs = 6000;

    explicit ResidentPortalPageState(QObject* parent = nullptr);
    ~ResidentPortalPageState() override;

    // The three start-up actions, once. QML runs it when the page is complete.
    Q_INVOKABLE void start();
    // Pull-to-refresh.
    Q_INVOKABLE void reload();
    // A tile's tap.
    Q_INVOKABLE void markRead(const QString& id);
    Q_INVOKABLE void markAllRead();

    QCoro::Task<void> loadNotifications();
    QCoro::Task<void> subscribe();
    QCoro::Task<void> markReadNow(QString id);
    QCoro::Task<void> markAllReadNow();
    // A new row from the channel: put first (an entry of the same id leaves its place) and
    // announced.
    void receiveLive(const ResidentNotification& notification);

    bool connected() const { return m_connected; }
    int unread() const;
    QString unreadPill() const;
    QVariantList tiles() const;
    const QList<ResidentNotification>& notifications() const { return m_notifications; }
    ResidentNotificationService& service() { return *m_service; }

    // "M/d/yyyy h:mm AM" in local time.
    static QString formatDate(const QDateTime& instant);
    // The tile's texts in the chosen language.
    static QString titleOf(const ResidentNotification& n);
    static QString bodyOf(const ResidentNotification& n);
    static QString footerOf(const ResidentNotification& n);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void connectedChanged();
    void listChanged();
    // A load was applied (or failed and cleared the progress).
    void loaded();

private:
    void setNotifications(QList<ResidentNotification> list);

    // Shared with the calls in flight, which keep it alive after the page closed.
    std::shared_ptr<ResidentNotificationService> m_service;
    QList<ResidentNotification> m_notifications;
    bool m_started = false;
    bool m_loadedOnce = false;
    bool m_connected = false;
};
