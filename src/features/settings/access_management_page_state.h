#pragma once

#include "core/page_state.h"
#include "core/saas/data/organization_change_channel.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class OrganizationRealtimeWatch;
class TimerFactory;
class TimerHandle;

// The settings page's "User Access" card, on the cloud alone: the company's members with their
// access levels, invitations by e-mail, role changes, suspending and restoring a member, and for
// the managing roles (owner, admin, manager) who has the application open now. Roles are
// compared exactly as stored. The server holds the same rules: the card's checks only spare a
// call it would refuse.
//
// Member loads are not serialised (the last reply sets the list); online refreshes never
// overlap: one asked for while another runs (timer, presence channel or membership watch) is
// dropped. Only an invitation makes the card busy. An error stays until the next invitation
// starts or another failure replaces it.
class AccessManagementPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString ownRole READ ownRole NOTIFY membersChanged)
    Q_PROPERTY(bool managing READ managing NOTIFY membersChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString inviteRole READ inviteRole WRITE chooseInviteRole NOTIFY inviteRoleChanged)
    // The "Access level" list: value and label.
    Q_PROPERTY(QVariantList roleChoices READ roleChoices NOTIFY membersChanged)
    // One line per member: title, emailLine, detail, canEdit, statusAction ("suspended",
    // "active" or ""), statusActionLabel, row.
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    // One line per presence row: name, detail.
    Q_PROPERTY(QVariantList online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QString onlineCount READ onlineCount NOTIFY onlineChanged)
    Q_PROPERTY(QString onlineError READ onlineError NOTIFY onlineChanged)

public:
    using Row = QVariantMap;
    static constexpr int OnlineRefreshMs = 30000;
    static inline const QString PresenceChannelPrefix = QStringLiteral("staff-presence-");
    static inline const QString StaffingLabel = QStringLiteral("Staffing");

    explicit AccessManagementPageState(QObject* parent = nullptr);
    ~AccessManagementPageState() override;

    // Timers of the 30-second refresh; null for the application's own. Before open().
    void setTimers(TimerFactory* timers) { m_timers = timers; }

    bool cloudReady() const { return m_cloudReady; }
    bool loading() const { return m_loading; }
    QString ownRole() const { return m_ownRole; }
    bool managing() const { return isManagingRole(m_ownRole); }
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString inviteRole() const { return m_inviteRole; }
    // No choice counts as "manager".
    void chooseInviteRole(const QString& role);
    QVariantList roleChoices() const { return roleChoicesFor(m_ownRole); }
    QVariantList members() const;
    QVariantList online() const;
    QString onlineCount() const;
    QString onlineError() const { return m_onlineError; }
    const QList<Row>& memberRows() const { return m_members; }
    const QList<Row>& onlineRows() const { return m_online; }
    QString presenceChannelName() const { return m_presence.channelName(); }
    QString watchChannelName() const;

    // The rules, for the signed-in user's own role (as stored) and user id.
    static bool isManagingRole(const QString& role);
    static bool canInviteRole(const QString& ownRole, const QString& role);
    static bool canEditMember(const QString& ownRole, const QString& userId, const Row& row);
    bool canInviteRole(const QString& role) const { return canInviteRole(m_ownRole, role); }
    bool canEditMember(const Row& row) const;
    // The roles an invitation or a change offers to that own role: value and label.
    static QVariantList roleChoicesFor(const QString& ownRole);
    // A member's line as the card shows it (see `members`).
    static QVariantMap memberLine(const Row& row, const QString& ownRole, const QString& userId);

    // The names shown: the trimmed full name, else the trimmed e-mail, else "this staff member";
    // an online row by its member's name, "Company user" when no member matches.
    static QString memberDisplayName(const Row& row);
    static QString onlineName(const Row& presence, const QList<Row>& members);
    // The role label of the presence row's member, "Online now" without one or without a role.
    static QString onlineDetail(const Row& presence, const QList<Row>& members);

    // The card opened: the first load and the 30-second refresh.
    Q_INVOKABLE void open();
    Q_INVOKABLE void invite();
    Q_INVOKABLE void changeRole(const QVariantMap& row, const QString& role);
    // Checks, then asks through statusQuestion; answerStatus(true) goes on.
    Q_INVOKABLE void changeMemberStatus(const QVariantMap& row, const QString& status);
    Q_INVOKABLE void answerStatus(bool yes);

    QCoro::Task<void> load();
    QCoro::Task<void> loadOnline();
    void subscribeToPresence(const QString& organizationId);
    QCoro::Task<void> sendInvitation();
    QCoro::Task<void> applyRole(Row row, QString role);
    QCoro::Task<void> askMemberStatus(Row row, QString status);

signals:
    void loadingChanged();
    void membersChanged();
    void onlineChanged();
    void emailChanged();
    void inviteRoleChanged();
    // The confirmation of a status change; answered through answerStatus.
    void statusQuestion(const QString& title, const QString& text, const QString& yes);

private:
    struct Loaded {
        QString role;
        QString organizationId;
        QList<Row> members;
        QList<Row> online;
        QString onlineError;
    };
    // The load; true when it succeeded and the card is still there.
    QCoro::Task<bool> reload();
    // The membership watch's action: the members, then the online list.
    QCoro::Task<void> reloadThenRefreshOnline();
    QCoro::Task<void> runStatusChange(Row row, QString status, QString organizationId);
    void apply(const Loaded& loaded);
    void setLoading(bool loading);
    void startWatch();

    bool m_cloudReady;
    bool m_loading = true;
    QString m_email;
    QString m_inviteRole = QStringLiteral("manager");
    QString m_ownRole = QStringLiteral("resident_portal");
    QString m_userId;
    QList<Row> m_members;
    QList<Row> m_online;
    QString m_onlineError;
    bool m_onlineRunning = false;
    OrganizationChangeChannel m_presence{PresenceChannelPrefix,
                                         QStringList{QStringLiteral("staff_presence")}};
    QPointer<OrganizationRealtimeWatch> m_watch;
    TimerFactory* m_timers = nullptr;
    std::unique_ptr<TimerHandle> m_refreshTimer;
    std::function<void()> m_afterStatusAnswer;
};
