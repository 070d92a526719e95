#pragma once

#include "core/portal/resident_notification.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class RealtimeChannel;

// The signed-in resident's in-app notices in the cloud table "resident_notifications": read
// (newest first, at most 100), marked read, and received live over the channel
// "resident-notifications-<user>". Nothing is kept on this computer. Without a ready cloud or a
// signed-in user every operation is empty or does nothing; the list, the live channel and marking
// all read also need an active company. Errors of the backend client reach the caller.
//
// One per screen: subscribe() once, disposeRealtime() when the screen closes.
class ResidentNotificationService {
public:
    static inline const QString Table = QStringLiteral("resident_notifications");
    static inline const QString ChannelPrefix = QStringLiteral("resident-notifications-");
    static constexpr int ReadLimit = 100;

    using Callback = std::function<void(const ResidentNotification&)>;

    ResidentNotificationService() = default;
    ~ResidentNotificationService();
    ResidentNotificationService(const ResidentNotificationService&) = delete;
    ResidentNotificationService& operator=(const ResidentNotificationService&) = delete;

    QCoro::Task<QList<ResidentNotification>> all();
    // Opens the channel for the user and company of this moment (closing an earlier one first)
    // and completes once the service acknowledged the join: true then, false when nothing was
    // opened (no cloud, user or company). The server sends only the user's rows; a row of another
    // company is dropped here. Throws the client's error when the join is refused or unanswered
    // (the channel stays and keeps trying).
    QCoro::Task<bool> subscribe(Callback callback);
    QCoro::Task<void> disposeRealtime();
    QCoro::Task<void> markRead(QString id);
    QCoro::Task<void> markAllRead();

    // The open channel's name, empty without one.
    QString channelName() const;
    // Rows the channel delivered, passed on or not.
    int receivedCount() const { return *m_received; }

private:
    QPointer<RealtimeChannel> m_channel;
    std::shared_ptr<int> m_received = std::make_shared<int>(0);
};
