/*
 * Reads the server's receipt map for display, giving a substitute where a value is missing or
 * malformed. The accessors look values up in the map on each call and mostly go through textOf(),
 * which supplies "null". time() adds receiptTime(), which hands back text it cannot read, so
 * nothing received is hidden.
 */
#include "core/front_desk/parcel_receipt.h"

#include "core/inspections/inspection_date_time.h"
#include "core/store/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

QString ParcelReceipt::textOf(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return jsonText(value);
}

QString ParcelReceipt::text(const QString& key) const
{
    return textOf(m_map.value(key));
}

QString ParcelReceipt::snapshot(const QString& key) const
{
    const QJsonValue snapshot = m_map.value(QStringLiteral("package_snapshot"));
    if (!snapshot.isObject())
        return QStringLiteral("null");
    return textOf(snapshot.toObject().value(key));
}

QString ParcelReceipt::time(const QString& key) const
{
    return receiptTime(text(key));
}

QImage ParcelReceipt::signature() const
{
    const QJsonValue value = m_map.value(QStringLiteral("signature_png"));
    if (!value.isString())
        return {};
    // The abort option matters: by default Qt skips characters outside the Base64 alphabet and
    // decodes the rest. With it, a text starting with "data:image/png;base64," is refused because
    // of the colon.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    QImage image;
    // Bytes that are no readable picture leave the image null, which callers test with isNull().
    image.loadFromData(decoded.decoded);
    return image;
}

QString ParcelReceipt::pickupStatus() const
{
    const QJsonValue notification = m_map.value(QStringLiteral("pickup_notification"));
    if (!notification.isObject())
        return NoNotification;
    return textOf(notification.toObject().value(QStringLiteral("status")));
}

QString ParcelReceipt::pickupError() const
{
    const QJsonValue notification = m_map.value(QStringLiteral("pickup_notification"));
    if (!notification.isObject())
        return {};
    // Uses jsonText() directly, because textOf() would show a missing error as the word "null".
    return jsonText(notification.toObject().value(QStringLiteral("error")));
}

QString ParcelReceipt::suggestedFileName() const
{
    static const QRegularExpression unsafe(QStringLiteral(R"([<>:"/\\|?*\x00-\x1F])"));
    // An id "a/b:1" gives "Parcel_receipt_a_b_1.pdf"; a missing id gives
    // "Parcel_receipt_null.pdf".
    QString id = text(QStringLiteral("id"));
    id.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("Parcel_receipt_") + id + QStringLiteral(".pdf");
}

QString receiptTime(const QString& iso)
{
    const std::optional<InspectionDateTime::Parsed> parsed = InspectionDateTime::parse(iso);
    if (!parsed)
        return iso;
    const QDate date(parsed->year, parsed->month, parsed->day);
    // Microseconds become milliseconds: 50,700,000,000 gives 50,700,000, which is 14:05. A full
    // day is 86,400,000 ms, so the int is wide enough.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(parsed->microsOfDay / 1000));
    if (!date.isValid() || !time.isValid())
        return iso;
    // The test is whether an offset is present, not whether it is zero: an offset of 0 is UTC and
    // must not fall into the local time branch.
    const QDateTime when = parsed->offsetSeconds ? QDateTime(date, time, QTimeZone(*parsed->offsetSeconds))
                                                 : QDateTime(date, time, Qt::LocalTime);
    // An offset beyond what QTimeZone accepts makes the date and time invalid, and the text is
    // returned as received.
    if (!when.isValid())
        return iso;
    const InspectionDateTime::Instant instant = InspectionDateTime::instant(when);
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(instant);
    return QStringLiteral("%1/%2/%3 ").arg(eastern.month).arg(eastern.day).arg(eastern.year) +
           InspectionDateTime::formatEasternTime(instant);
}
