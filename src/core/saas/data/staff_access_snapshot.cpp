/*
 * Loads the staff list of an organization in the detail the given role may see, then answers who a
 * presence row stands for. read() fills the members first and the online list second, and the two
 * are joined on user_id only when a name or detail is asked for. Members and presence therefore
 * stay separate lists, and the online one can be refreshed without reading the members again.
 */
#include "core/saas/data/staff_access_snapshot.h"

#include "core/localization/app_strings.h"
#include "core/saas/tenant/access_control.h"
#include "platform/app_error.h"

namespace {

QString columnText(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

StaffAccessSnapshot::StaffAccessSnapshot(QString role, QString organizationId, QList<Row> members)
    : m_role(std::move(role)), m_organizationId(std::move(organizationId)), m_members(std::move(members))
{
}

QCoro::Task<StaffAccessSnapshot> StaffAccessSnapshot::read(SupabaseStaffRepository staff,
                                                           QString organizationId, QString role)
{
    StaffAccessSnapshot snapshot(std::move(role), std::move(organizationId), {});
    // Asked of the snapshot because role and organization id were moved into it. An owner with an
    // empty id counts as not managing, and the plain list then comes back empty without a request.
    const bool managing = snapshot.readsOnline();
    if (managing)
        snapshot.m_members =
            co_await staff.listCurrentCompanyStaffWithInviteEmails(snapshot.m_organizationId);
    else
        snapshot.m_members = co_await staff.listCurrentCompanyStaff(snapshot.m_organizationId);
    if (!managing)
        co_return snapshot;
    // Only this read is guarded: the members are already loaded and remain usable without the
    // online list.
    try {
        snapshot.m_online = co_await staff.listCurrentlyOnlineStaff(snapshot.m_organizationId);
    } catch (...) {
        snapshot.setOnlineFailure(currentErrorText());
    }
    co_return snapshot;
}

// An exact, case-sensitive match on the stored role: "owner" passes, "Owner" does not.
bool StaffAccessSnapshot::isManagingRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin") ||
           role == QLatin1String("manager");
}

void StaffAccessSnapshot::setOnline(QList<Row> online)
{
    m_online = std::move(online);
    m_onlineError.clear();
}

void StaffAccessSnapshot::setOnlineFailure(const QString& failure)
{
    m_onlineError = stringsOf().uaOnlineFailed().arg(failure);
}

// The result points into m_members, so it must not be kept once the snapshot is replaced or
// destroyed.
const StaffAccessSnapshot::Row* StaffAccessSnapshot::memberOf(const Row& presence) const
{
    const QString user = columnText(presence, "user_id");
    for (const Row& member : m_members) {
        if (columnText(member, "user_id") == user)
            return &member;
    }
    return nullptr;
}

QString StaffAccessSnapshot::memberDisplayName(const Row& row)
{
    const QString name =
        row.value(QStringLiteral("profiles")).toMap().value(QStringLiteral("full_name")).toString().trimmed();
    if (!name.isEmpty())
        return name;
    // Rows from listCurrentCompanyStaff() select no email column, so a nameless member there gets
    // the generic wording.
    const QString email = columnText(row, "email").trimmed();
    return email.isEmpty() ? stringsOf().uaThisStaffMember() : email;
}

QString StaffAccessSnapshot::onlineName(const Row& presence) const
{
    const Row* member = memberOf(presence);
    return member ? memberDisplayName(*member) : stringsOf().uaCompanyUser();
}

QString StaffAccessSnapshot::onlineDetail(const Row& presence) const
{
    const Row* member = memberOf(presence);
    const QString role = member ? columnText(*member, "role") : QString();
    return role.isEmpty() ? stringsOf().uaOnlineNow() : AccessControl::shownLabelFor(role);
}
