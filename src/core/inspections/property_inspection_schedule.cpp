/*
 * Turns an inspection schedule into one line of text for local storage and back, and reads it from
 * a cloud row. Both readers start from the default schedule and replace its fields one at a time,
 * with numbers passed through the same clamps as the writer, so values out of range never leave
 * either of them. Neither reader reports bad input; the default simply stays in place.
 */
#include "core/inspections/property_inspection_schedule.h"

#include "core/inspections/property_inspection_record.h"
#include "core/store/json_text.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace {

using Instant = InspectionDateTime::Instant;

// A whole number, already narrowed to the int range so that a huge day still clamps to 31.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // 99999999999 becomes 1000000 here and day 31 later; digits too long for 64 bits fail above
    // instead, so the caller's default applies.
    return int(std::clamp<qint64>(value, -1'000'000, 1'000'000));
}

// Local wall-clock time, milliseconds always, microseconds when not zero, no designator.
QString localText(Instant instant)
{
    const qint64 us = instant.time_since_epoch().count();
    // Rounds down before 1970 too, so the rest stays within 0..999: -1 µs gives ms -1 and extra
    // 999, where plain division would give 0 and -1.
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const qint64 extra = us - ms * 1000;
    QString text =
        QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extra != 0)
        text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString PropertyInspectionSchedule::toLocalText() const
{
    return QStringList{enabled ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(clampDay(dayOfMonth)),
                       QString::number(clampReminder(reminderDaysBefore)),
                       lastCompletedAt ? localText(*lastCompletedAt) : QString()}
        .join(QLatin1Char('|'));
}

PropertyInspectionSchedule PropertyInspectionSchedule::fromLocalText(const QString& text)
{
    PropertyInspectionSchedule s;
    if (text.isEmpty())
        return s;
    const QStringList parts = text.split(QLatin1Char('|'));
    // An empty last field still counts, so "1|15|7|" has four parts; a shorter text is dropped
    // whole rather than read in part.
    if (parts.size() < 4)
        return s;
    s.enabled = parts[0] == QLatin1String("1");
    s.dayOfMonth = clampDay(wholeNumber(parts[1]).value_or(1));
    s.reminderDaysBefore = clampReminder(wholeNumber(parts[2]).value_or(7));
    if (!parts[3].isEmpty())
        s.lastCompletedAt = PropertyInspectionRecord::parseInstant(parts[3]);
    return s;
}

PropertyInspectionSchedule PropertyInspectionSchedule::fromRow(const QJsonObject& row)
{
    PropertyInspectionSchedule s;
    const QJsonValue enabled = row.value(QLatin1String("enabled"));
    s.enabled = enabled.isBool() && enabled.toBool();
    s.dayOfMonth = clampDay(wholeNumber(jsonText(row.value(QLatin1String("day_of_month")))).value_or(1));
    s.reminderDaysBefore =
        clampReminder(wholeNumber(jsonText(row.value(QLatin1String("reminder_days_before")))).value_or(7));
    const QJsonValue completed = row.value(QLatin1String("last_completed_at"));
    if (!completed.isNull() && !completed.isUndefined())
        s.lastCompletedAt = PropertyInspectionRecord::parseInstant(jsonText(completed));
    return s;
}
