/*
 * Reads and changes an organization's staff through the backend client and hands rows out as maps
 * keyed by column name. The member lists share readMembers(), which builds the query;
 * readMembersWithPhotos() adds a filter and the photo requests on top. The list with invitation
 * e-mails comes from a server function instead and is reshaped to the same nested form, so callers
 * read names in one way. Errors reach the caller, except those of a single photo.
 */
#include "core/saas/data/supabase_staff_repository.h"

#include "core/app_error.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString MembersTable = QStringLiteral("organization_members");
// PostgREST's embedding syntax: the part after "!" names the foreign key to follow, and the joined
// columns arrive as a nested object under "profiles".
const QString ProfileJoin = QStringLiteral("profiles!organization_members_user_id_profiles_fkey");

// Entries that are not objects are skipped, so the result can be shorter than the reply.
QList<QVariantMap> mapRows(const QJsonArray& rows)
{
    QList<QVariantMap> result;
    for (const QJsonValue& row : rows) {
        if (row.isObject())
            result.append(row.toObject().toVariantMap());
    }
    return result;
}

} // namespace

// Falls back to the first eight characters of the user id when the profile is missing or its name
// is blank: "3f2a91c4-77b0" gives "Company member (3f2a91c4)".
QString SupabaseStaffRepository::storedName(const Row& row)
{
    const QVariant profiles = row.value(QStringLiteral("profiles"));
    const QString fullName = profiles.typeId() == QMetaType::QVariantMap
                                 ? profiles.toMap().value(QStringLiteral("full_name")).toString().trimmed()
                                 : QString();
    if (!fullName.isEmpty())
        return fullName;
    return QStringLiteral("Company member (") + row.value(QStringLiteral("user_id")).toString().left(8) +
           QLatin1Char(')');
}

bool SupabaseStaffRepository::isAssignableRole(const QString& role)
{
    static const QStringList roles{
        QStringLiteral("owner"),      QStringLiteral("admin"),
        QStringLiteral("manager"),    QStringLiteral("maintenance_staff"),
        QStringLiteral("front_desk"), QStringLiteral("inspector"),
        QStringLiteral("technician"),
    };
    // Spaces and case are ignored here, so " Manager " is accepted, unlike in
    // StaffAccessSnapshot::isManagingRole().
    return roles.contains(role.trimmed().toLower());
}

QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::listCurrentCompanyStaff(QString organizationId) const
{
    // The filter accepts every row, so members who are not active are listed too.
    co_return co_await readMembersWithPhotos(organizationId, [](const Row&) { return true; });
}

QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::listMaintenanceStaff(QString organizationId) const
{
    // Role and status are compared here rather than in the query, which lets the match ignore
    // case.
    co_return co_await readMembersWithPhotos(organizationId, [](const Row& row) {
        return row.value(QStringLiteral("role")).toString().toLower() == QLatin1String("maintenance_staff") &&
               row.value(QStringLiteral("status")).toString().toLower() == QLatin1String("active");
    });
}

// The members of the organization, newest first, with the given profile columns; none without
// an organization.
QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::readMembers(QString organizationId, QString profileColumns, bool activeOnly) const
{
    if (organizationId.isEmpty())
        co_return {};
    // With profileColumns "full_name" the select ends in
    // "profiles!organization_members_user_id_profiles_fkey(full_name)", so callers choose only
    // what is read from the profile.
    PostgrestQuery query = m_client->from(MembersTable)
                               .select(QStringLiteral("id, user_id, role, status, created_at, ") +
                                       ProfileJoin + QLatin1Char('(') + profileColumns + QLatin1Char(')'))
                               .eq(QStringLiteral("organization_id"), organizationId);
    if (activeOnly)
        query = query.eq(QStringLiteral("status"), QStringLiteral("active"));
    const QJsonArray rows = co_await query.order(QStringLiteral("created_at")).execute();
    co_return mapRows(rows);
}

QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::readMembersWithPhotos(QString organizationId,
                                               std::function<bool(const Row&)> keep) const
{
    QList<Row> members =
        co_await readMembers(organizationId, QStringLiteral("full_name, avatar_path"), false);
    QList<Row> result;
    for (Row& row : members) {
        // Filtered before the photo step, so a row that is dropped costs no storage requests.
        if (!keep(row))
            continue;
        // attachPhoto() writes into this row by reference; awaiting it here keeps the row alive
        // and in place until it is moved into the result.
        co_await attachPhoto(row); // one member after the other
        result.append(std::move(row));
    }
    co_return result;
}

// The photo's bytes and a signed address; either becomes null when its request fails.
QCoro::Task<void> SupabaseStaffRepository::attachPhoto(Row& row) const
{
    const QVariant profiles = row.value(QStringLiteral("profiles"));
    if (profiles.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariant avatar = profiles.toMap().value(QStringLiteral("avatar_path"));
    const QString path = avatar.typeId() == QMetaType::QString ? avatar.toString() : QString();
    // Without a usable path the row gets neither photo key. Once there is a path both keys are
    // set, possibly to null.
    if (path.trimmed().isEmpty())
        co_return;
    const StorageBucket bucket = m_client->storage().from(AssetsBucket);
    QVariant bytes;
    // Download and signed address have a try block each, so the failure of one leaves the other's
    // result intact and the member stays in the list.
    try {
        bytes = co_await bucket.download(path);
    } catch (const std::exception&) {
    }
    QVariant url;
    try {
        url = (co_await bucket.createSignedUrl(path, PhotoUrlSeconds)).toString();
    } catch (const std::exception&) {
    }
    row.insert(QStringLiteral("_photoBytes"), bytes);
    row.insert(QStringLiteral("photo_url"), url);
}

QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::listAssignableStaff(QString organizationId) const
{
    // Active members only, selected by the server, and names without avatar paths, since this list
    // requests no photos.
    QList<Row> members = co_await readMembers(organizationId, QStringLiteral("full_name"), true);
    QList<Row> result;
    for (Row& row : members) {
        // The role is tested after the read, because isAssignableRole() also accepts spellings
        // that differ in case or surrounding spaces.
        if (isAssignableRole(row.value(QStringLiteral("role")).toString()))
            result.append(std::move(row));
    }
    co_return result;
}

// Unlike readMembers() this sends the request even for an empty organization id;
// StaffAccessSnapshot::read() calls it only when there is one.
QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::listCurrentCompanyStaffWithInviteEmails(QString organizationId) const
{
    QJsonObject args;
    args.insert(QStringLiteral("p_organization_id"), organizationId);
    const QJsonValue reply =
        co_await m_client->rpc(QStringLiteral("list_org_staff_with_invite_emails"), args);
    if (!reply.isArray())
        throw AppError::format(QStringLiteral("The staff list reply is not a list."));
    QList<Row> result = mapRows(reply.toArray());
    for (Row& row : result) {
        // The function returns full_name as a flat column. It is moved under "profiles", where
        // storedName() and memberDisplayName() look: {full_name: "Ann"} becomes {profiles:
        // {full_name: "Ann"}}. A null or absent name becomes an empty string, which triggers their
        // fallbacks.
        const QVariant fullName = row.take(QStringLiteral("full_name"));
        QVariantMap profile;
        profile.insert(QStringLiteral("full_name"), fullName.isNull() ? QVariant(QString()) : fullName);
        row.insert(QStringLiteral("profiles"), profile);
    }
    co_return result;
}

QCoro::Task<QList<SupabaseStaffRepository::Row>>
SupabaseStaffRepository::listCurrentlyOnlineStaff(QString organizationId) const
{
    // Being online means having a recent enough heartbeat: StaffPresenceService writes
    // last_seen_at and does not delete the row when it stops, so a user drops out of this list
    // once the window has passed.
    const QDateTime since = Environment::current().clock().nowUtc().addSecs(-OnlineWindowSeconds);
    const QJsonArray rows = co_await m_client->from(QStringLiteral("staff_presence"))
                                .select(QStringLiteral("user_id, last_seen_at"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .gte(QStringLiteral("last_seen_at"), since.toString(Qt::ISODateWithMs))
                                .order(QStringLiteral("last_seen_at"))
                                .execute();
    co_return mapRows(rows);
}

QCoro::Task<void> SupabaseStaffRepository::inviteStaff(QString email, QString organizationId,
                                                       QString role) const
{
    BackendClient& client = *m_client;
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("organization_id"), organizationId},
                           {QStringLiteral("role"), role}};
    // The reply is not used, so success means only that the call did not throw.
    co_await client.functions().invoke(QStringLiteral("invite_staff"), body);
}

// memberId is the id of the membership row, not the user id that setMemberStatus() takes.
QCoro::Task<bool> SupabaseStaffRepository::changeMemberRole(QString memberId, QString organizationId,
                                                            QString role) const
{
    BackendClient& client = *m_client;
    const QJsonObject values{{QStringLiteral("role"), role}};
    // Both filters must match, so an id from another organization changes nothing. That is not an
    // error: the list of changed rows is then empty and the result is false.
    const QJsonArray changed = co_await client.from(MembersTable)
                                   .select(QStringLiteral("id"))
                                   .eq(QStringLiteral("id"), memberId)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .update(values, true);
    co_return !changed.isEmpty();
}

QCoro::Task<void> SupabaseStaffRepository::setMemberStatus(QString organizationId, QString memberUserId,
                                                           QString status) const
{
    BackendClient& client = *m_client;
    const QJsonObject args{{QStringLiteral("p_organization_id"), organizationId},
                           {QStringLiteral("p_member_user_id"), memberUserId},
                           {QStringLiteral("p_new_status"), status}};
    // A status other than "active" removes the member from listAssignableStaff() and
    // listMaintenanceStaff(), and membershipRevoked() reports it when that user's heartbeat next
    // fails.
    co_await client.rpc(QStringLiteral("set_organization_member_status"), args);
}
