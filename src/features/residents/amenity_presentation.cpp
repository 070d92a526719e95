/*
 * Turns amenity and reservation JSON into the text a user reads, and lists residents as id and
 * label pairs. The functions share no state: each works from its arguments and the current app
 * strings. Reservation times pass through localInstant() before formatting, so the date and time
 * formatters expect a value already in local time.
 */
#include "features/residents/amenity_presentation.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

#include <QHash>

namespace AmenityPresentation {

// Month, day and year without zero padding: 5 March 2024 gives 3/5/2024.
QString formatDate(const QDateTime& local)
{
    const QDate d = local.date();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

QString formatTime(const QDateTime& local)
{
    return stringsOf().timeOfDay(local.time());
}

std::optional<QDateTime> localInstant(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // Text with a UTC offset or Z is converted to local time below; text without one is parsed as
    // local time already and keeps its clock reading.
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

bool isActive(const QJsonObject& amenity)
{
    const QJsonValue v = amenity.value(QStringLiteral("is_active"));
    // Only a JSON true counts; a missing field, null, 1 or "true" reads as inactive.
    return v.isBool() && v.toBool();
}

QString amenityName(const QJsonArray& amenities, const QString& id)
{
    for (const QJsonValue& v : amenities) {
        const QJsonObject a = v.toObject();
        if (jsonText(a.value(QStringLiteral("id"))) != id)
            continue;
        const QJsonValue name = a.value(QStringLiteral("name"));
        // A null or missing name gets the same generic label as an id that matches no row.
        return name.isNull() || name.isUndefined() ? stringsOf().amAmenityLabel() : jsonText(name);
    }
    return stringsOf().amAmenityLabel();
}

QString whenLine(const QJsonObject& reservation)
{
    const auto start = localInstant(reservation.value(QStringLiteral("starts_at")));
    const auto end = localInstant(reservation.value(QStringLiteral("ends_at")));
    // One unreadable end empties the whole line, so a half range is never shown.
    if (!start || !end)
        return {};
    return formatDate(*start) + QStringLiteral(" · ") + formatTime(*start) + QChar(0x2013) + formatTime(*end);
}

QList<QPair<QString, QString>> residentLabels(const QJsonArray& residents, const QJsonArray& apartments)
{
    QHash<QString, QString> numbers;
    for (const QJsonValue& v : apartments) {
        const QJsonObject a = v.toObject();
        numbers.insert(jsonText(a.value(QStringLiteral("id"))),
                       jsonText(a.value(QStringLiteral("apartment_number"))));
    }
    const QString apt = QStringLiteral(" · ") + stringsOf().fdApt();
    QList<QPair<QString, QString>> labels;
    for (const QJsonValue& v : residents) {
        if (!v.isObject())
            continue;
        const QJsonObject r = v.toObject();
        const QString id = jsonText(r.value(QStringLiteral("id")));
        if (id.isEmpty())
            continue;
        QString label = jsonText(r.value(QStringLiteral("name"))).trimmed();
        // An unknown apartment id looks up as an empty string, which leaves the label as the name
        // alone.
        const QString apartment = numbers.value(jsonText(r.value(QStringLiteral("apartment_id")))).trimmed();
        if (!apartment.isEmpty())
            label += apt + apartment;
        // A second row with the same id replaces the label in place, as a map would.
        bool replaced = false;
        // A list keeps the order of first appearance, which QHash would not: ids A, B, A give A
        // with its second label, then B.
        for (auto& entry : labels) {
            if (entry.first == id) {
                entry.second = label;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            labels.append({id, label});
    }
    return labels;
}

} // namespace AmenityPresentation
