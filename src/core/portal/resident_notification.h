#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One in-app notice of a resident, as the server wrote it into "resident_notifications". A value:
// read from a row with fromMap(); the portal makes a read copy with asRead().
struct ResidentNotification {
    QString id;
    QString organizationId;
    QString recipientUserId;
    QString residentId;
    QString packageId;
    QString type = QStringLiteral("general");
    QString title;
    QString body;
    QString titleEs;
    QString bodyEs;
    bool isRead = false;
    QDateTime createdAt;

    // Missing or null texts are "" ("general" for type; an empty type stays empty); is_read is
    // true only for the JSON boolean true; a missing or unreadable created_at is now (the
    // environment's clock). No row is refused.
    static ResidentNotification fromMap(const QJsonObject& row);

    ResidentNotification asRead() const;

    bool operator==(const ResidentNotification&) const = default;
};
