#pragma once

#include <exception>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class JsonMembers;

// One physical delivery held at the front desk for a resident. A value: a changed parcel is a
// new one, built again or made with copyWith().
//
// receivedAt is an instant: local time for a parcel logged on this computer, UTC once it was read
// back from the cloud. Comparisons use the instant, so both forms mix in one list.
struct PackageRecord {
    static inline const QString Received = QStringLiteral("Received");
    static inline const QString PickedUp = QStringLiteral("Picked Up");
    static inline const QString Returned = QStringLiteral("Returned");
    static inline const QString Pending = QStringLiteral("Pending");
    static inline const QString NotSent = QStringLiteral("Not Sent");
    static inline const QString Sent = QStringLiteral("Sent");
    static inline const QString Parcel = QStringLiteral("Parcel");

    QString id; // "PKG-" and the decimal microseconds since the epoch at logging
    QString residentId;
    QString apartmentNumber;
    QString residentName;
    QString residentEmail;
    QString residentPhone;
    QString barcode;
    QString carrier = QStringLiteral("Other");
    QString parcelType = Parcel;
    QString description;
    QString status = Received;
    QDateTime receivedAt;
    QString receivedBy;
    QString notificationPreference = QStringLiteral("Auto");
    QString notificationStatus = Pending;
    QString notificationError;
    std::optional<QDateTime> pickedUpAt;
    QString pickedUpBy;
    QString signedReceiptId; // set by the server at a signed handover; never written from here

    // Each key's text form; missing or null keys take the defaults above, an unreadable
    // receivedAt the current time (the environment's clock), an unreadable pickedUpAt none.
    static PackageRecord fromJson(const QJsonObject& json);
    // The same read straight from a stored row's text.
    static PackageRecord fromJson(const JsonMembers& json);
    // The nineteen keys in field order; dates as ISO-8601 text as held, pickedUpAt null when absent.
    QJsonObject toJson() const;
    // A cloud row by its column names, with the defaults of fromJson; times with a zone offset
    // read as UTC.
    static PackageRecord fromCloudRow(const QJsonObject& row);
    // The row written by an upsert on "id" (signed_receipt_id is never written).
    QJsonObject toCloudRow(const QString& organizationId) const;

    // A copy with exactly the notification status and error replaced.
    PackageRecord copyWith(const QString& notificationStatus, const QString& notificationError) const;

    bool operator==(const PackageRecord&) const = default;

    // ISO-8601 text: local times without a zone designator, UTC with "Z".
    static QString isoText(const QDateTime& time);
    // ISO-8601 text of the instant in UTC with the suffix "Z".
    static QString utcText(const QDateTime& time);
};

// Newest receivedAt first; equal times keep their order.
void sortNewestFirst(QList<PackageRecord>& packages);

// The outcome of an arrival notification: status, the sentence for the user and the channels used.
struct PackageNotificationResult {
    QString status;
    QString message;
    QStringList channels;
    std::exception_ptr failure = {}; // the call's failure, when it did not get through
    // The outcome as shown: the failure's object is not compared.
    bool operator==(const PackageNotificationResult& other) const
    {
        return status == other.status && message == other.message && channels == other.channels;
    }
};
