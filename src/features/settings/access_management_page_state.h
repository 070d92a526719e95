#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/saas/data/organization_change_channel.h"
#include "core/saas/data/staff_access_snapshot.h"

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
    // The "Access level" list: roles value and label.
    Q_PROPERTY(RowListModel* roleChoices READ roleChoiceModel NOTIFY membersChanged)
    // One line per member: roles title, emailLine, detail, canEdit, statusAction ("suspended",
    // "active" or ""), statusActionLabel, row.
    Q_PROPERTY(RowListModel* members READ memberModel NOTIFY membersChanged)
    // One line per presence row: roles name, detail.
    Q_PROPERTY(RowListModel* online READ onlineModel NOTIFY onlineChanged)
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
    QString ownRole() const { return m_read.role(); }
    bool managing() const { return isManagingRole(m_read.role()); }
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString inviteRole() const { return m_inviteRole; }
    // No choice counts as "manager".
    void chooseInviteRole(const QString& role);
    // The lists' rows as the models hold them.
    QVariantList roleChoices() const { return roleChoicesFor(m_read.role()); }
    QVariantList members() const;
    QVariantList online() const;
    RowListModel* roleChoiceModel() const { return m_roleChoiceModel; }
    RowListModel* memberModel() const { return m_memberModel; }
    RowListModel* onlineModel() const { return m_onlineModel; }
    QString onlineCount() const;
    QString onlineError() const { return m_read.onlineError(); }
    // What the last load read, the online list as last refreshed.
    const StaffAccessSnapshot& lastRead() const { return m_read; }
    const QList<Row>& memberRows() const { return m_read.members(); }
    const QList<Row>& onlineRows() const { return m_read.online(); }
    QString presenceChannelName() const { return m_presence.channelName(); }
    QString watchChannelName() const;

    // The rules, for the signed-in user's own role (as stored) and user id.
    static bool isManagingRole(const QString& role) { return StaffAccessSnapshot::isManagingRole(role); }
    static bool canInviteRole(const QString& ownRole, const QString& role);
    static bool canEditMember(const QString& ownRole, const QString& userId, const Row& row);
    bool canInviteRole(const QString& role) const { return canInviteRole(m_read.role(), role); }
    bool canEditMember(const Row& row) const;
    // The roles an invitation or a change offers to that own role: value and label.
    static QVariantList roleChoicesFor(const QString& ownRole);
    // A member's line as the card shows it (see `members`).
    static QVariantMap memberLine(const Row& row, const QString& ownRole, const QString& userId);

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
    // The load; true when it succeeded and the card is still there.
    QCoro::Task<bool> reload();
    // The membership watch's action: the members, then the online list.
    QCoro::Task<void> reloadThenRefreshOnline();
    QCoro::Task<void> runStatusChange(Row row, QString status, QString organizationId);
    void apply(const StaffAccessSnapshot& read);
    void setLoading(bool loading);
    void startWatch();

    bool m_cloudReady;
    bool m_loading = true;
    QString m_email;
    QString m_inviteRole = QStringLiteral("manager");
    QString m_userId;
    StaffAccessSnapshot m_read;
    RowListModel* m_roleChoiceModel;
    RowListModel* m_memberModel;
    RowListModel* m_onlineModel;
    bool m_onlineRunning = false;
    OrganizationChangeChannel m_presence{PresenceChannelPrefix,
                                         QStringList{QStringLiteral("staff_presence")}};
    QPointer<OrganizationRealtimeWatch> m_watch;
    TimerFactory* m_timers = nullptr;
    std::unique_ptr<TimerHandle> m_refreshTimer;
    std::function<void()> m_afterStatusAnswer;
};
