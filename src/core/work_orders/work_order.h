#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class JsonMembers;

// The fields a copy may change; an unset field keeps its value (completedAt can be set, never
// cleared).
struct WorkOrderChanges {
    std::optional<QString> requestNumber = {};
    std::optional<QString> status = {};
    std::optional<QString> assignedTo = {};
    std::optional<QString> assignedToUserId = {};
    std::optional<QString> notificationStatus = {};
    std::optional<QString> notificationError = {};
    std::optional<QDateTime> completedAt = {};
};

// One service request, which is also the work order staff assign, price, progress and complete.
// A value: a changed request is a new one, built again or made with copyWith().
struct WorkOrder {
    static inline const QString NotSent = QStringLiteral("Not Sent");
    static inline const QString Pending = QStringLiteral("Pending");
    static inline const QString Sent = QStringLiteral("Sent");
    static inline const QString Failed = QStringLiteral("Failed");

    QString id;            // decimal microseconds since the epoch at creation; client_record_id in the cloud
    QString requestNumber; // "SR-000042", or "" (screens then show the id)
    QString apartmentNumber;
    QString requestLocationType = QStringLiteral("Apartment"); // or "Common Area"
    QString commonArea;
    QString residentId;
    QString residentName;
    QString residentPhone;
    QString residentEmail;
    QString title;
    QString requestCategory = QStringLiteral("Other");
    QString requestType = QStringLiteral("Other / Custom Request");
    QString description;
    QString priority = QStringLiteral("Medium"); // Low, Medium, High, Emergency
    QString status = QStringLiteral("Open");     // Open, In Progress, Completed
    QString assignedTo;                          // a staff member's name, "Contractor" or ""
    QString assignedToUserId;                    // "" when unassigned or given to a contractor
    QString vendor;
    double cost = 0;
    QString notificationStatus = NotSent; // or what the notification server answered
    QString notificationError;
    QDateTime createdAt; // local time
    std::optional<QDateTime> completedAt;

    // Missing or null keys take defaults: the number takes "id"; a blank location type is
    // "Apartment"; a blank category or type is derived from the title; priority, status and
    // notification state "Medium", "Open", "Not Sent" (an empty text stays empty); cost 0;
    // an unreadable creation time is now (the environment's clock); completion absent.
    static WorkOrder fromJson(const QJsonObject& json);
    // The same read straight from a stored row's text.
    static WorkOrder fromJson(const JsonMembers& json);
    // The 23 keys; cost a number; times as ISO-8601 text (local times carry no offset),
    // completedAt null when absent.
    QJsonObject toJson() const;
    // Appends toJson() as JSON text with the keys in field order.
    void appendJson(QString& out) const;

    WorkOrder copyWith(const WorkOrderChanges& changes) const;

    bool operator==(const WorkOrder&) const = default;

    // ISO-8601 text of an instant: milliseconds, "Z" for UTC, an offset for other zones and none
    // for local time.
    static QString isoText(const QDateTime& time);
    // Parses ISO-8601 text (any fraction of a second, offset or "Z" optional); invalid when it
    // cannot be read.
    static QDateTime parseIso(const QString& text);
};

// Newest createdAt first; equal times keep their order.
void sortNewestFirst(QList<WorkOrder>& orders);

// The outcome of a resident confirmation e-mail attempt: the notification status and the
// sentence shown to the user.
struct ServiceRequestNotificationResult {
    QString status;
    QString message;
    std::exception_ptr failure = {}; // the call's failure, when it did not get through
    // The outcome as shown: the failure's object is not compared.
    bool operator==(const ServiceRequestNotificationResult& other) const
    {
        return status == other.status && message == other.message;
    }
};
