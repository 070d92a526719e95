#pragma once

#include "core/saas/data/supabase_staff_repository.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// What one load of the user access card read, with the lookups it names people by: the
// signed-in user's role (as stored), the organization, its members and, for the managing roles
// (owner, admin, manager), who has the application open. Rows are maps keyed by column name.
// Before any load: the resident portal's role, nobody listed. A value: a load replaces it whole;
// the online list alone is refreshed in place.
class StaffAccessSnapshot {
public:
    using Row = QVariantMap;

    StaffAccessSnapshot() = default;
    StaffAccessSnapshot(QString role, QString organizationId, QList<Row> members);

    // The members as that role may see them (with their invitation e-mails for a managing role),
    // and for a managing role who is online: a failed online read is kept as its sentence, any
    // other failure is thrown. Without an organization only the role is kept.
    static QCoro::Task<StaffAccessSnapshot> read(SupabaseStaffRepository staff, QString organizationId,
                                                 QString role);

    static bool isManagingRole(const QString& role);

    const QString& role() const { return m_role; }
    const QString& organizationId() const { return m_organizationId; }
    const QList<Row>& members() const { return m_members; }
    const QList<Row>& online() const { return m_online; }
    const QString& onlineError() const { return m_onlineError; }
    // A managing role within an organization: who is online is read and followed.
    bool readsOnline() const { return isManagingRole(m_role) && !m_organizationId.isEmpty(); }

    // A refreshed online list, or the sentence of its failure (the list stays).
    void setOnline(QList<Row> online);
    void setOnlineFailure(const QString& failure);

    // The member a presence row belongs to; null when none matches.
    const Row* memberOf(const Row& presence) const;
    // The trimmed full name, else the trimmed e-mail, else "this staff member".
    static QString memberDisplayName(const Row& row);
    // A presence row by its member's name, "Company user" when no member matches.
    QString onlineName(const Row& presence) const;
    // The role label of the presence row's member, "Online now" without one or without a role.
    QString onlineDetail(const Row& presence) const;

private:
    QString m_role = QStringLiteral("resident_portal");
    QString m_organizationId;
    QList<Row> m_members;
    QList<Row> m_online;
    QString m_onlineError;
};
