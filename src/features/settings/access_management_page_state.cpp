/*
 * Reads an organization's members from the cloud, shows them as rows for QML, and lets a permitted
 * user invite, change or suspend them. Each successful load ends in apply(), which replaces the
 * one snapshot, m_read, and signals the row models to build their rows from it again. A timer, a
 * presence channel and a membership watch refresh that snapshot later. Each user action follows
 * one path: check the role rules, wait for the tenancy, run the server call through work(),
 * reload, then show a notice. The page can be destroyed during a wait, so the coroutines hold a
 * QPointer to it and test that before using members again.
 */
#include "features/settings/access_management_page_state.h"

#include "core/activity/shift_log_repository.h"
#include "core/cloud_card_state.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/data/supabase_staff_repository.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/access_control.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/timers.h"

namespace {

using Row = AccessManagementPageState::Row;

// Serves both as the list of choices, in this order, and as the set of roles canInviteRole
// accepts. A role change uses it too, so a member can be moved away from "viewer" or "technician"
// but not to them.
const QStringList InvitableRoles{QStringLiteral("manager"), QStringLiteral("maintenance_staff"),
                                 QStringLiteral("front_desk"), QStringLiteral("resident_portal")};
// Who an admin may change; a manager the same less "manager".
const QStringList AdminChangeableRoles{QStringLiteral("manager"),    QStringLiteral("maintenance_staff"),
                                       QStringLiteral("front_desk"), QStringLiteral("resident_portal"),
                                       QStringLiteral("inspector"),  QStringLiteral("technician"),
                                       QStringLiteral("viewer")};

// A missing key and a null value both give an empty string, so callers test for absence with
// isEmpty() alone.
QString textOf(const Row& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString();
}

// The name sits in a nested "profiles" map. If that map is missing, toMap() gives an empty one and
// the result is an empty string, which memberLine replaces with another title.
QString fullNameOf(const Row& row)
{
    return row.value(QStringLiteral("profiles"))
        .toMap()
        .value(QStringLiteral("full_name"))
        .toString()
        .trimmed();
}

// "active" when the row has none.
QString statusOf(const Row& row)
{
    const QString status = textOf(row, "status");
    return status.isEmpty() ? QStringLiteral("active") : status;
}

QString statusText(const QString& status)
{
    const AppStrings s = stringsOf();
    if (status == QLatin1String("active"))
        return s.uaStatusActive();
    if (status == QLatin1String("suspended"))
        return s.uaStatusSuspended();
    if (status == QLatin1String("invited"))
        return s.uaStatusInvited();
    // A status without its own text is shown as stored with a capital first letter, so "pending"
    // reads "Pending".
    return status.left(1).toUpper() + status.mid(1);
}

// The row as QML hands it back: without the screen-only keys (a photo's bytes among them).
QVariantMap plainRow(const Row& row)
{
    // Keys that start with an underscore are left out. The keys the change methods read later,
    // "id", "user_id" and "role", pass through, so the returned row is enough to act on.
    QVariantMap plain;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (!it.key().startsWith(QLatin1Char('_')))
            plain.insert(it.key(), it.value());
    }
    return plain;
}

QDate accessToday()
{
    // The time is made local before the date is taken: at 23:30 UTC, a user two hours ahead gets
    // the next day.
    return Environment::current().clock().now().toLocalTime().date();
}

} // namespace

// Each model gets its role names and a callback that builds the rows. The names must match the map
// keys made by roleChoicesFor, memberLine and online(). Cloud readiness is sampled once for the
// constant property, while reload() asks for it afresh.
AccessManagementPageState::AccessManagementPageState(QObject* parent)
    : PageState(parent), m_cloudReady(SaasRuntime::cloudReady()),
      m_roleChoiceModel(new RowListModel(
          {"value", "label"}, [this] { return roleChoices(); }, this)),
      m_memberModel(new RowListModel(
          {"title", "emailLine", "detail", "canEdit", "statusAction", "statusActionLabel", "row"},
          [this] { return members(); }, this)),
      m_onlineModel(new RowListModel(
          {"name", "detail"}, [this] { return online(); }, this))
{
    // The role choices depend on the user's own role, which arrives with the members, so this
    // model listens to membersChanged as well.
    connect(this, &AccessManagementPageState::membersChanged, m_roleChoiceModel, &RowListModel::reread);
    connect(this, &AccessManagementPageState::membersChanged, m_memberModel, &RowListModel::reread);
    connect(this, &AccessManagementPageState::onlineChanged, m_onlineModel, &RowListModel::reread);
}

AccessManagementPageState::~AccessManagementPageState()
{
    // The timer goes first, so no tick comes while the rest is torn down. The watch is released
    // here, before the QObject base would delete it as a child.
    m_refreshTimer.reset();
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

void AccessManagementPageState::setEmail(const QString& email)
{
    if (m_email == email)
        return;
    // The text is kept as typed, but the unsaved mark follows the trimmed text, so typing blanks
    // alone does not count as input.
    m_email = email;
    // An address typed for an invitation not yet sent is input a way out would drop.
    setUnsavedInput(!m_email.trimmed().isEmpty());
    emit emailChanged();
}

void AccessManagementPageState::chooseInviteRole(const QString& role)
{
    const QString chosen = role.isEmpty() ? QStringLiteral("manager") : role;
    if (m_inviteRole == chosen)
        return;
    m_inviteRole = chosen;
    emit inviteRoleChanged();
}

void AccessManagementPageState::setLoading(bool loading)
{
    // Loading starts out true and reload() sets it to false. Nothing here sets it back, so later
    // refreshes leave the list on display.
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QString AccessManagementPageState::watchChannelName() const
{
    return m_watch ? m_watch->channelName() : QString();
}

bool AccessManagementPageState::canInviteRole(const QString& ownRole, const QString& role)
{
    // The list check comes first, so "owner" and "admin" can be given to nobody, not even by an
    // owner. A manager may give "front_desk" but not "manager", and roles outside the three named
    // here may give none.
    if (!InvitableRoles.contains(role))
        return false;
    if (ownRole == QLatin1String("owner") || ownRole == QLatin1String("admin"))
        return true;
    return ownRole == QLatin1String("manager") && role != QLatin1String("manager");
}

bool AccessManagementPageState::canEditMember(const QString& ownRole, const QString& userId, const Row& row)
{
    // The user's own row, rows without a user id and owners' rows are refused before the user's
    // role counts. An owner may then change anyone else, whatever role is stored. An admin is held
    // to the list, so "technician" passes but another "admin" does not.
    const QString member = textOf(row, "user_id");
    if (member.isEmpty() || member == userId)
        return false;
    const QString role = textOf(row, "role");
    if (role == QLatin1String("owner"))
        return false;
    if (ownRole == QLatin1String("owner"))
        return true;
    if (ownRole == QLatin1String("admin"))
        return AdminChangeableRoles.contains(role);
    if (ownRole == QLatin1String("manager"))
        return role != QLatin1String("manager") && AdminChangeableRoles.contains(role);
    return false;
}

bool AccessManagementPageState::canEditMember(const Row& row) const
{
    return canEditMember(m_read.role(), m_userId, row);
}

QVariantList AccessManagementPageState::roleChoicesFor(const QString& ownRole)
{
    QVariantList choices;
    // Only a manager's list is shortened. A role that may invite nobody still gets all four
    // entries, so canInviteRole decides, not this list.
    for (const QString& role : InvitableRoles) {
        if (role == QLatin1String("manager") && ownRole == QLatin1String("manager"))
            continue;
        choices.append(QVariantMap{{QStringLiteral("value"), role},
                                   {QStringLiteral("label"), AccessControl::shownLabelFor(role)}});
    }
    return choices;
}

QVariantMap AccessManagementPageState::memberLine(const Row& row, const QString& ownRole,
                                                  const QString& userId)
{
    const AppStrings s = stringsOf();
    const QString status = statusOf(row);
    const QString email = textOf(row, "email").trimmed();
    // An invited member is titled by e-mail. Others, or an invited row without an e-mail, get the
    // profile name, then a general label. When the e-mail became the title, the e-mail line below
    // is left empty so it does not show twice.
    QString title = status == QLatin1String("invited") ? email : QString();
    if (title.isEmpty())
        title = fullNameOf(row);
    if (title.isEmpty())
        title = s.uaCompanyUser();
    const QString role = textOf(row, "role");
    // This holds the status to change to, not the present one: an active member gets "suspended"
    // and a suspended one "active". Any other status, such as "invited", leaves it empty and so
    // has no action label.
    QString action;
    if (status == QLatin1String("active"))
        action = QStringLiteral("suspended");
    else if (status == QLatin1String("suspended"))
        action = QStringLiteral("active");
    return QVariantMap{
        {QStringLiteral("title"), title},
        {QStringLiteral("emailLine"), email == title ? QString() : email},
        {QStringLiteral("detail"),
         AccessControl::shownLabelFor(role.isEmpty() ? QStringLiteral("resident_portal") : role) +
             QStringLiteral(" • ") + statusText(status)},
        {QStringLiteral("canEdit"), canEditMember(ownRole, userId, row)},
        {QStringLiteral("statusAction"), action},
        {QStringLiteral("statusActionLabel"),
         action.isEmpty() ? QString()
                          : (action == QLatin1String("active") ? s.uaRestoreAccess() : s.uaSuspendAccess())},
        {QStringLiteral("row"), plainRow(row)},
    };
}

QVariantList AccessManagementPageState::members() const
{
    QVariantList lines;
    for (const Row& row : m_read.members())
        lines.append(memberLine(row, m_read.role(), m_userId));
    return lines;
}

QVariantList AccessManagementPageState::online() const
{
    QVariantList lines;
    for (const Row& row : m_read.online())
        lines.append(QVariantMap{{QStringLiteral("name"), m_read.onlineName(row)},
                                 {QStringLiteral("detail"), m_read.onlineDetail(row)}});
    return lines;
}

QString AccessManagementPageState::onlineCount() const
{
    return stringsOf().uaOnlineCount().arg(m_read.online().size());
}

void AccessManagementPageState::open()
{
    // The timer is made once, so opening again only reloads. The factory is read here, which is
    // why setTimers has no effect after the first open. Ticks before the first successful load do
    // nothing, because loadOnline finds no organization to ask about.
    if (!m_refreshTimer) {
        TimerFactory& timers = m_timers ? *m_timers : Environment::current().timers();
        QPointer<AccessManagementPageState> self(this);
        m_refreshTimer = timers.periodic(std::chrono::milliseconds(OnlineRefreshMs), [self]() {
            if (self)
                self->loadOnline();
        });
    }
    load();
}

QCoro::Task<void> AccessManagementPageState::load()
{
    // Drops the result of reload(), for callers that need only the loading itself.
    co_await reload();
}

QCoro::Task<bool> AccessManagementPageState::reload()
{
    if (!SaasRuntime::cloudReady()) {
        setLoading(false);
        co_return false;
    }
    QPointer<AccessManagementPageState> self(this);
    StaffAccessSnapshot read;
    // The lambda works on locals of this coroutine and not on the page, so its references hold
    // while the read is waiting.
    const auto reading = [&]() -> QCoro::Task<void> {
        const std::optional<TenantMembership> membership =
            co_await OrganizationSource::current().currentMembership();
        const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
        // A user without a membership is treated as "resident_portal", which has no managing
        // rights.
        const QString role = membership ? membership->role : QStringLiteral("resident_portal");
        // Without a client there is nothing to read.
        if (!cloud) {
            read = StaffAccessSnapshot(role, QString(), {});
            co_return;
        }
        read = co_await StaffAccessSnapshot::read(SupabaseStaffRepository(*cloud->client),
                                                  cloud->organizationId, role);
    };
    const PageWork how{.busy = false, .keepError = true};
    const bool done = co_await work(reading, how);
    if (!self)
        co_return false;
    // Cleared before the result is looked at, so a failed first load also ends the loading state.
    setLoading(false);
    if (!done)
        co_return false;
    readShown();
    // The snapshot must be in place before presence is followed: loadOnline checks managing(),
    // which reads the role from m_read.
    apply(read);
    if (read.readsOnline())
        subscribeToPresence(read.organizationId());
    // The watch is started once, on the first load that finds an organization, and whatever the
    // user's role. Later reloads, including those the watch itself sets off, find it in place.
    if (!read.organizationId().isEmpty() && !m_watch)
        startWatch();
    co_return true;
}

void AccessManagementPageState::apply(const StaffAccessSnapshot& read)
{
    // Snapshot and user id are both set before the signals, since the models reread at once and
    // memberLine compares each row with m_userId. This also replaces the online list, hence the
    // second signal.
    m_read = read;
    m_userId = CloudCardState::signedInUserId();
    // The preset invitation role is "manager", which a manager may neither give nor find in the
    // choices, so it moves to the first role that is offered.
    if (m_read.role() == QLatin1String("manager") && m_inviteRole == QLatin1String("manager"))
        chooseInviteRole(QStringLiteral("maintenance_staff"));
    emit membersChanged();
    emit onlineChanged();
}

void AccessManagementPageState::startWatch()
{
    m_watch = new OrganizationRealtimeWatch(
        QStringList{QStringLiteral("organization_members")},
        OrganizationRealtimeWatch::reloadOf(this, &AccessManagementPageState::reloadThenRefreshOnline),
        nullptr, this);
    m_watch->start();
}

QCoro::Task<void> AccessManagementPageState::reloadThenRefreshOnline()
{
    QPointer<AccessManagementPageState> self(this);
    // The members come first so that loadOnline judges by the fresh role: a manager just changed
    // to "front_desk" no longer reads the online list. A failed reload does not stop the refresh.
    co_await reload();
    if (self)
        co_await self->loadOnline();
}

void AccessManagementPageState::subscribeToPresence(const QString& organizationId)
{
    QPointer<AccessManagementPageState> self(this);
    // The second argument is this object's address as a decimal number, which no other living page
    // shares.
    m_presence.follow(organizationId, QString::number(reinterpret_cast<quintptr>(this)), [self]() {
        if (self)
            self->loadOnline();
    });
}

QCoro::Task<void> AccessManagementPageState::loadOnline()
{
    const QString organization = m_presence.organizationId();
    if (organization.isEmpty() || !managing() || m_onlineRunning)
        co_return;
    // Set with no wait since the check above, so two refreshes cannot both pass it.
    m_onlineRunning = true;
    QPointer<AccessManagementPageState> self(this);
    std::optional<QList<Row>> rows;
    QString failure;
    // Failures are caught here so that the flag is cleared below. An exception leaving this
    // coroutine would keep it set and block later refreshes.
    try {
        // Without a ready cloud nobody is online.
        const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
        if (cloud)
            rows = co_await SupabaseStaffRepository(*cloud->client).listCurrentlyOnlineStaff(organization);
        else
            rows = QList<Row>();
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    // No value means the read failed, while an empty list is a good answer. The result goes into
    // the present m_read, which a reload may have replaced during the wait.
    if (rows)
        m_read.setOnline(*rows);
    else
        m_read.setOnlineFailure(failure);
    m_onlineRunning = false;
    emit onlineChanged();
}

void AccessManagementPageState::invite()
{
    // The busy check is made here and not in sendInvitation, so code calling that directly must
    // make its own.
    if (!busy())
        sendInvitation();
}

QCoro::Task<void> AccessManagementPageState::sendInvitation()
{
    const AppStrings s = stringsOf();
    // The address is trimmed and put in lower case before it is sent. The check below asks only
    // for some text with an "@" in it; anything more is left to the server.
    const QString email = m_email.trimmed().toLower();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        setError(s.uaEnterValidEmail());
        co_return;
    }
    if (!canInviteRole(m_inviteRole)) {
        setError(s.uaCannotInviteRole());
        co_return;
    }
    QPointer<AccessManagementPageState> self(this);
    const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
    if (!self)
        co_return;
    if (!cloud || cloud->organizationId.isEmpty()) {
        setError(s.uaNoWorkspace());
        co_return;
    }
    const QString org = cloud->organizationId;
    const SupabaseStaffRepository staff(*cloud->client);
    // Copied because the chosen role can change while the calls run. The activity entry and the
    // notice must name the role that was sent.
    const QString role = m_inviteRole;
    const auto sending = [&]() -> QCoro::Task<void> { co_await staff.inviteStaff(email, org, role); };
    // Busy stays on through the reload and the activity row, until the message.
    const PageWork how{.keepBusy = true};
    const bool sent = co_await work(sending, how);
    if (!sent)
        co_return;
    // Cleared only after the invitation went out, so a failed one leaves the address to try again.
    // This also takes back the unsaved mark.
    setEmail(QString());
    const bool loaded = co_await reload();
    if (!self)
        co_return;
    // The invitation has been sent, but with a failed reload no notice follows. Since keepBusy
    // left the card busy, each way out from here on, while the page lives, has to release it.
    if (!loaded) {
        releaseBusy();
        co_return;
    }
    const QString label = AccessControl::labelFor(role);
    const QString shownLabel = AccessControl::shownLabelFor(role);
    // Portal invitations get no activity entry, as that text speaks of a staff member ready for
    // assignments.
    if (role == QLatin1String("resident_portal")) {
        releaseBusy();
        showNotice(s.uaInvitationSent().arg(shownLabel));
        co_return;
    }
    bool logged = false;
    // The invitation cannot be taken back at this point, so a missing log, a missing user or a
    // failed write changes only the closing notice and adds a warning to the log.
    try {
        const std::optional<ShiftLogRepository> log = ShiftLogRepository::current();
        const QString user = CloudCardState::signedInUserId();
        if (!log || user.isEmpty())
            throw AppError::generic(QStringLiteral("No signed-in user."));
        // Stored in one form whatever the language shown, as every activity entry.
        const ShiftLogValues entry{
            accessToday(), StaffingLabel,
            QStringLiteral("A ") + label +
                QStringLiteral(" invitation was sent. The staff member will be available for "
                               "assignments after accepting and activating the account."),
            false};
        co_await log->add(org, user, entry);
        logged = true;
    } catch (...) {
        qCWarning(lcPageWork).noquote()
            << "The invitation's activity entry was not written:" << currentErrorText();
    }
    if (!self)
        co_return;
    releaseBusy();
    showNotice((logged ? s.uaInvitationLogged() : s.uaInvitationNotLogged()).arg(shownLabel));
}

void AccessManagementPageState::changeRole(const QVariantMap& row, const QString& role)
{
    applyRole(row, role);
}

// Row and role are taken by value, because the coroutine goes on after changeRole and its
// arguments are gone.
QCoro::Task<void> AccessManagementPageState::applyRole(Row row, QString role)
{
    // The first check concerns the role the member has, the second the role to be given. A manager
    // may turn a "viewer" into "front_desk", but "manager" as the new role fails the second check.
    if (!canEditMember(row) || !canInviteRole(role)) {
        setError(stringsOf().uaCannotChange());
        co_return;
    }
    // A role change names the membership by its "id", while a status change uses "user_id".
    // Without an id it ends silently.
    const QString id = textOf(row, "id");
    if (!SaasRuntime::cloudReady() || id.isEmpty())
        co_return;
    QPointer<AccessManagementPageState> self(this);
    const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
    if (!self || !cloud || cloud->organizationId.isEmpty())
        co_return;
    const QString org = cloud->organizationId;
    const SupabaseStaffRepository staff(*cloud->client);
    bool changed = false;
    const auto updating = [&]() -> QCoro::Task<void> {
        changed = co_await staff.changeMemberRole(id, org, role);
    };
    const PageWork how{.busy = false, .keepError = true};
    const bool done = co_await work(updating, how);
    if (!done)
        co_return;
    // The call can succeed and still change nothing. That is told as a lack of permission, and no
    // reload follows.
    if (!changed) {
        setError(stringsOf().uaNoPermission());
        co_return;
    }
    const bool loaded = co_await reload();
    if (loaded)
        showNotice(stringsOf().uaAccessChanged().arg(AccessControl::shownLabelFor(role)));
}

void AccessManagementPageState::changeMemberStatus(const QVariantMap& row, const QString& status)
{
    askMemberStatus(row, status);
}

QCoro::Task<void> AccessManagementPageState::askMemberStatus(Row row, QString status)
{
    if (!canEditMember(row)) {
        setError(stringsOf().uaCannotChange());
        co_return;
    }
    const QString member = textOf(row, "user_id");
    QPointer<AccessManagementPageState> self(this);
    const std::optional<CloudTenancy> cloud = co_await CloudTenancy::ready();
    if (!self || member.isEmpty() || !cloud || cloud->organizationId.isEmpty())
        co_return;
    const AppStrings s = stringsOf();
    // Any status other than "suspended" gets the wording for restoring access.
    const bool suspending = status == QLatin1String("suspended");
    const QString name = StaffAccessSnapshot::memberDisplayName(row);
    const QString org = cloud->organizationId;
    // Set before the question goes out, so an answer given at once is taken.
    m_afterStatusAnswer = [self, row, status, org]() {
        if (self)
            self->runStatusChange(row, status, org);
    };
    emit statusQuestion(suspending ? s.uaSuspendTitle() : s.uaRestoreTitle(),
                        (suspending ? s.uaSuspendQuestion() : s.uaRestoreQuestion()).arg(name),
                        suspending ? s.uaSuspend() : s.uaRestore());
}

void AccessManagementPageState::answerStatus(bool yes)
{
    // The action is taken out before it runs, so one answer uses it up: a second yes does nothing,
    // and a no discards it.
    std::function<void()> then = std::exchange(m_afterStatusAnswer, nullptr);
    if (yes && then)
        then();
}

QCoro::Task<void> AccessManagementPageState::runStatusChange(Row row, QString status, QString organizationId)
{
    const QString member = textOf(row, "user_id");
    // The client is fetched inside the work, so an error raised there is reported like one from
    // the call itself.
    const auto changing = [&]() -> QCoro::Task<void> {
        const SupabaseStaffRepository staff(
            CloudTenancy::clientOr(AppError::state(SupabaseStaffRepository::NotConnected)));
        co_await staff.setMemberStatus(organizationId, member, status);
    };
    const PageWork how{.busy = false, .keepError = true};
    const bool done = co_await work(changing, how);
    if (!done)
        co_return;
    // The notice waits for the reload, so it appears once the list has been read again with the
    // new status.
    const bool loaded = co_await reload();
    if (loaded) {
        const AppStrings s = stringsOf();
        showNotice(status == QLatin1String("suspended") ? s.uaAccessSuspended() : s.uaAccessRestored());
    }
}
