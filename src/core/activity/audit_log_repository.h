#pragma once

#include "core/activity/activity_table.h"

#include <QString>

// The organization's audit events, cloud table "audit_logs", which only the workspace writes:
// the newest events with the names of the user who acted and of the user acted upon. Rows are
// objects keyed by column name; the backend's errors pass to the caller.
class AuditLogRepository : public ActivityTable<AuditLogRepository> {
public:
    static inline const QString Table = QStringLiteral("audit_logs");
    static inline const QString Columns =
        QStringLiteral("id,user_id,target_user_id,action,metadata,created_at,"
                       "actor:profiles!audit_logs_user_id_profiles_fkey(full_name),"
                       "target:profiles!audit_logs_target_user_id_profiles_fkey(full_name)");
    static constexpr int NewestLimit = 15;

    using ActivityTable::ActivityTable;
};
