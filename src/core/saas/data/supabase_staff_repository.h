#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BackendClient;

// The company's people, the user access domain: reads the members with their profile names and
// photos, the members work can be assigned to, the maintenance staff, the member list with
// invitation e-mails and the members online in the last 90 seconds; invites staff and changes a
// member's role or access. Rows are maps keyed by column name; the member's profile is the nested
// map "profiles". A value over the backend client it is handed; the caller gives the organization
// and every read gives the empty list without one. NotConnected is the callers' sentence for a
// change without a ready cloud. The server's errors pass to the caller.
class SupabaseStaffRepository {
public:
    using Row = QVariantMap;
    static constexpr int OnlineWindowSeconds = 90;
    static constexpr int PhotoUrlSeconds = 3600;
    static inline const QString AssetsBucket = QStringLiteral("organization-assets");
    static inline const QString NotConnected = QStringLiteral("The cloud workspace is not connected.");

    explicit SupabaseStaffRepository(BackendClient& client) : m_client(&client) {}

    // All members of the organization, newest first. A member whose profile has a photo also gets
    // "_photoBytes" (the bytes, or null) and "photo_url" (a signed address valid an hour, or null).
    QCoro::Task<QList<Row>> listCurrentCompanyStaff(QString organizationId) const;
    // Members of the organization whose role is "maintenance_staff" and whose status is "active"
    // (any case), with photos as above.
    QCoro::Task<QList<Row>> listMaintenanceStaff(QString organizationId) const;
    // Active members of the organization whose role may receive work, newest first, with
    // "profiles" holding "full_name".
    QCoro::Task<QList<Row>> listAssignableStaff(QString organizationId) const;
    // The remote procedure's rows ("email" among them) with "full_name" moved into "profiles".
    // Throws AppError when the reply is not a list.
    QCoro::Task<QList<Row>> listCurrentCompanyStaffWithInviteEmails(QString organizationId) const;
    // "user_id" and "last_seen_at" of the presence rows of the last 90 seconds, newest first.
    QCoro::Task<QList<Row>> listCurrentlyOnlineStaff(QString organizationId) const;

    // Invites the address with the role through the server function "invite_staff", which
    // refuses (an error) a role the caller may not give.
    QCoro::Task<void> inviteStaff(QString email, QString organizationId, QString role) const;
    // Gives the organization's membership `memberId` the role; false when the server changed no
    // row (its rules refused the change).
    QCoro::Task<bool> changeMemberRole(QString memberId, QString organizationId, QString role) const;
    // "suspended" or "active" for the member's access to the organization.
    QCoro::Task<void> setMemberStatus(QString organizationId, QString memberUserId, QString status) const;

    // The name a request keeps for the member it is assigned to: the profile's full name, else
    // "Company member (" and the first 8 characters of the user id ")". One form whatever the
    // language shown, so that every screen and computer stores the same assignee.
    static QString storedName(const Row& row);

    // The roles that may receive work ("concierge" may not).
    static bool isAssignableRole(const QString& role);

private:
    QCoro::Task<QList<Row>> readMembers(QString organizationId, QString profileColumns,
                                        bool activeOnly) const;
    QCoro::Task<QList<Row>> readMembersWithPhotos(QString organizationId,
                                                  std::function<bool(const Row&)> keep) const;
    QCoro::Task<void> attachPhoto(Row& row) const;

    BackendClient* m_client;
};
