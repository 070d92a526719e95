#pragma once

#include <QJsonArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The organization's audit events, cloud table "audit_logs", which only the workspace writes:
// the newest events with the names of the user who acted and of the user acted upon. Rows are
// objects keyed by column name; the backend's errors pass to the caller.
class AuditLogRepository {
public:
    static inline const QString Table = QStringLiteral("audit_logs");
    static inline const QString Columns =
        QStringLiteral("id,user_id,target_user_id,action,metadata,created_at,"
                       "actor:profiles!audit_logs_user_id_profiles_fkey(full_name),"
                       "target:profiles!audit_logs_target_user_id_profiles_fkey(full_name)");
    static constexpr int NewestLimit = 15;

    explicit AuditLogRepository(BackendClient& client);
    // Over the process's backend client; none without a ready cloud.
    static std::optional<AuditLogRepository> current();

    // The newest events (rows without a time last), at most `limit`.
    QCoro::Task<QJsonArray> newest(QString organizationId, int limit = NewestLimit) const;

private:
    BackendClient* m_client;
};
