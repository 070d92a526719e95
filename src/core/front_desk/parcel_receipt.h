#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A signed parcel receipt as the server keeps it (the "receipt" action of the parcel handover
// function), read leniently: the dialog and the PDF show whatever arrived and never fail on it.
// Values are shown by their text form, so a missing one reads "null".
class ParcelReceipt {
public:
    explicit ParcelReceipt(QJsonObject map = {}) : m_map(std::move(map)) {}

    const QJsonObject& map() const { return m_map; }
    // The text form of a top-level value; "null" when missing or null.
    QString text(const QString& key) const;
    // The text form of a value of `package_snapshot`; "null" when the snapshot or the value is
    // missing, or the snapshot is no map.
    QString snapshot(const QString& key) const;
    // receiptTime() of a top-level value's text form.
    QString time(const QString& key) const;
    // `signature_png` decoded from Base64 as a picture; a null image when it is missing, not
    // Base64 or no picture.
    QImage signature() const;
    static inline const QString NoNotification = QStringLiteral("No notification recorded for this receipt.");

    // NoNotification when `pickup_notification` is null or no map, else the text form of its `status`.
    QString pickupStatus() const;
    // The text form of the pickup notification's `error`; "" for a null or missing error.
    QString pickupError() const;
    // "Parcel_receipt_<id>.pdf", the characters a file name may not hold in the id made "_".
    QString suggestedFileName() const;

    static QString textOf(const QJsonValue& value);

private:
    QJsonObject m_map;
};

// An ISO-8601 date and time as US Eastern time: "1/15/2025 2:05 PM EST". A text with a zone
// designator or offset is that instant; one without is read as the computer's local time. A
// text that is no ISO-8601 date and time is returned as received.
QString receiptTime(const QString& iso);
