#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppLifecycle;
class TimerFactory;
class TimerHandle;

// Marks the signed-in user as online in the active organization ("staff_presence") every
// 30 seconds while the application is in use, at start and on every return to the
// foreground. When a heartbeat is refused and the user's membership is no longer active, it
// runs the revocation callback once (the shell signs the user out). Works only with a ready
// cloud. One service per shell.
class StaffPresenceService : public QObject {
    Q_OBJECT
public:
    static constexpr int HeartbeatIntervalMs = 30000;

    // lifecycle, timers: null for the application's own.
    explicit StaffPresenceService(AppLifecycle* lifecycle = nullptr, TimerFactory* timers = nullptr,
                                  QObject* parent = nullptr);
    ~StaffPresenceService() override;

    // Once, with a ready cloud: follows the lifecycle, sends a heartbeat and starts the
    // periodic one. Completes after the first heartbeat.
    QCoro::Task<void> start(std::function<void()> onRevoked);
    void dispose();

    bool isRunning() const { return m_running; }
    bool isForeground() const { return m_foreground; }
    bool isRevoked() const { return m_revoked; }
    // A heartbeat is under way (one at a time).
    bool isSending() const { return m_sending; }

private:
    void onForegroundChanged(bool foreground);
    QCoro::Task<void> ensurePresence();
    QCoro::Task<void> sendHeartbeat();
    QCoro::Task<bool> membershipRevoked(QString organizationId, QString userId);
    void reportRevocation();

    QPointer<AppLifecycle> m_lifecycle;
    TimerFactory* m_timers;
    bool m_running = false;
    bool m_foreground = true;
    bool m_sending = false;
    bool m_revoked = false;
    bool m_observing = false;
    std::optional<QString> m_userId;
    std::optional<QString> m_organizationId;
    std::unique_ptr<TimerHandle> m_heartbeat;
    std::function<void()> m_onRevoked;
};
