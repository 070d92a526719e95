/*
 * Turns stored date-time text into microseconds since the Unix epoch and back, and splits such an
 * instant into New York calendar and clock fields. The work is done on whole qint64 microseconds,
 * with Julian day numbers standing for the date. fromStored() parses the payload's text or the
 * column's text, subtracts any offset, and chooses between the time as labelled and the same
 * digits read as Eastern. toStorage() and toEastern() go the other way, cutting the count into a
 * day and a time of day. The one piece of shared state is the cached zone, which newYork() hands
 * out as a copy under its lock.
 */
#include "core/inspections/inspection_date_time.h"

#include "core/app_error.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

using std::chrono::microseconds;
using Instant = InspectionDateTime::Instant;

constexpr qint64 MicrosPerSecond = 1'000'000;
constexpr qint64 MicrosPerDay = 86'400 * MicrosPerSecond;
constexpr qint64 UnixEpochJulianDay = 2'440'588;

// The zone is looked up once and kept; a failed look-up is tried again at the next call. Record
// lists are read on the store's worker thread, hence the lock.
QTimeZone newYork()
{
    static QMutex lock;
    static std::optional<QTimeZone> zone;
    QMutexLocker locker(&lock);
    if (!zone) {
        QTimeZone found(QByteArrayLiteral("America/New_York"));
        if (!found.isValid())
            throw AppError::state(QStringLiteral("The time zone America/New_York is not available."));
        zone = found;
    }
    return *zone;
}

// C++ division rounds towards zero, which would put times before 1970 on the wrong day. Rounding
// down keeps the remainder non-negative: -1 µs divided by a day gives -1, leaving 86,399,999,999
// µs into the previous day.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 micros(Instant instant)
{
    return instant.time_since_epoch().count();
}

Instant fromMicros(qint64 us)
{
    return Instant(microseconds(us));
}

// Microseconds since the epoch of these fields read as UTC.
qint64 fieldsAsUtc(const InspectionDateTime::Parsed& p)
{
    const qint64 days = QDate(p.year, p.month, p.day).toJulianDay() - UnixEpochJulianDay;
    return days * MicrosPerDay + p.microsOfDay;
}

// The result is in seconds east of UTC, so it is negative for New York and local time is UTC plus
// this value.
int offsetAt(const QTimeZone& zone, qint64 us)
{
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(floorDiv(us, 1000), Qt::UTC));
}

// The instant at which New York's clocks show this wall-clock time (given as if it were UTC).
// Two passes find the offset in force; a time inside a spring-forward gap lands an hour later.
qint64 easternWallClockToUtc(const QTimeZone& zone, qint64 wallAsUtc)
{
    // The first offset is looked up at the wrong instant, hours early, so it can miss a clock
    // change. When daylight time starts at 07:00 UTC, wall time 03:30 first finds -5 h and guesses
    // 08:30 UTC; the second look-up there finds -4 h and gives 07:30 UTC, which is 03:30 daylight
    // time.
    const qint64 guess = wallAsUtc - qint64(offsetAt(zone, wallAsUtc)) * MicrosPerSecond;
    return wallAsUtc - qint64(offsetAt(zone, guess)) * MicrosPerSecond;
}

// Takes the 16 digits before the underscore as microseconds since the epoch, so
// "1700000000000000_ab" gives 1,700,000,000,000,000. An identifier of another shape gives none,
// and fromStored() then makes no repair.
std::optional<qint64> creationFromIdentifier(const QString& recordId)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{16})_.+$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(recordId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 us = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(us) : std::nullopt;
}

} // namespace

std::optional<InspectionDateTime::Parsed> InspectionDateTime::parse(const QString& text)
{
    // The groups are nested: minutes need an hour, seconds need minutes and a fraction needs
    // seconds. A designator is accepted only after a time, so a bare date comes out without an
    // offset.
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d\\d)-(\\d\\d)"
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?\\s?(Z|z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Parsed p;
    p.year = m.captured(1).toInt();
    p.month = m.captured(2).toInt();
    p.day = m.captured(3).toInt();
    // The pattern checks digits alone; this turns away dates such as 30 February.
    if (!QDate(p.year, p.month, p.day).isValid())
        return std::nullopt;
    // A group that took no part in the match is captured as empty text, which toInt() reads as 0,
    // so a bare date means midnight.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Padding and cutting to six digits makes the fraction a count of microseconds: "5" becomes
    // 500000, and "1234567" becomes 123456 without rounding.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    p.microsOfDay = (qint64(hour) * 3600 + minute * 60 + second) * MicrosPerSecond + fraction.toLongLong();
    const QString zone = m.captured(8);
    // Text without a designator leaves offsetSeconds empty, which is not the same as 0:
    // fromStored() reads the former as New York time and the latter as UTC.
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        p.offsetSeconds = 0;
    } else if (!zone.isEmpty()) {
        // Without the colon the digits sit at fixed places: "+05:30" becomes "+0530" and gives
        // 19800 seconds, while "-05" has no minutes and gives -18000.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int hours = digits.mid(1, 2).toInt();
        const int mins = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (hours > 23 || mins > 59)
            return std::nullopt;
        const int sign = digits.startsWith(QLatin1Char('-')) ? -1 : 1;
        p.offsetSeconds = sign * (hours * 3600 + mins * 60);
    }
    return p;
}

InspectionDateTime::Instant InspectionDateTime::instant(const QDateTime& dateTime)
{
    return fromMicros(dateTime.toMSecsSinceEpoch() * 1000);
}

QDateTime InspectionDateTime::toDateTime(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(micros(instant), 1000), Qt::UTC);
}

QString InspectionDateTime::toStorage(Instant instant)
{
    const qint64 us = micros(instant);
    const qint64 day = floorDiv(us, MicrosPerDay);
    // Between 0 and one microsecond short of a day, also before 1970, because the day was rounded
    // down.
    const qint64 ofDay = us - day * MicrosPerDay;
    const QDate date = QDate::fromJulianDay(day + UnixEpochJulianDay);
    const qint64 seconds = ofDay / MicrosPerSecond;
    const qint64 fraction = ofDay % MicrosPerSecond;
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                       .arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    // A fraction of 123456 is written as ".123" and then "456"; 123000 stays ".123".
    if (fraction % 1000 != 0)
        text += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

namespace {

// The payload's "inspectedAtUtc" when it is a text naming a zone.
std::optional<InspectionDateTime::Parsed> declaredZoned(const QJsonObject& payload)
{
    const QJsonValue declared = payload.value(QStringLiteral("inspectedAtUtc"));
    if (!declared.isString())
        return std::nullopt;
    std::optional<InspectionDateTime::Parsed> utc = InspectionDateTime::parse(declared.toString());
    // A text without a zone is ambiguous here, so it is passed over and the stored column decides.
    if (!utc || !utc->offsetSeconds)
        return std::nullopt;
    return utc;
}

} // namespace

// Tries the same two sources as fromStored(), so the two must change together.
bool InspectionDateTime::readable(const QJsonObject& payload, const QString& stored)
{
    return declaredZoned(payload) || parse(stored);
}

InspectionDateTime::Instant InspectionDateTime::fromStored(const QJsonObject& payload,
                                                           const QString& recordId, const QString& stored)
{
    if (const std::optional<Parsed> utc = declaredZoned(payload))
        return fromMicros(fieldsAsUtc(*utc) - qint64(*utc->offsetSeconds) * MicrosPerSecond);

    const std::optional<Parsed> parsed = parse(stored);
    if (!parsed)
        throw AppError::format(QStringLiteral("Invalid date format: %1").arg(stored));

    // The stored fields (for a zoned text, those of its instant in UTC) as New York wall-clock.
    const qint64 storedInstant =
        fieldsAsUtc(*parsed) - qint64(parsed->offsetSeconds.value_or(0)) * MicrosPerSecond;
    const QTimeZone zone = newYork();
    // For zoned text the UTC digits are read again as New York clock time; unzoned text is read
    // that way as written.
    const qint64 candidate =
        easternWallClockToUtc(zone, parsed->offsetSeconds ? storedInstant : fieldsAsUtc(*parsed));
    if (!parsed->offsetSeconds)
        return fromMicros(candidate);

    // An Eastern time saved with a UTC label reads four or five hours early, so before the
    // record was created; read as Eastern it falls within a day after the creation.
    const std::optional<qint64> created = creationFromIdentifier(recordId);
    // With an identifier created at 14:00 UTC in July, a stored 10:05Z lies before the creation;
    // read as Eastern it is 14:05Z, five minutes after it, and is repaired. Equal offsets are
    // required, so a clock change between creation and candidate rules the repair out.
    const bool repair = created && storedInstant < *created &&
                        offsetAt(zone, candidate) == offsetAt(zone, *created) && candidate - *created >= 0 &&
                        candidate - *created <= MicrosPerDay;
    return fromMicros(repair ? candidate : storedInstant);
}

InspectionDateTime::Eastern InspectionDateTime::toEastern(Instant instant)
{
    const QTimeZone zone = newYork();
    const qint64 us = micros(instant);
    const int offset = offsetAt(zone, us);
    // Shifting the count by the offset lets the fields be cut out exactly as toStorage() does for
    // UTC.
    const qint64 local = us + qint64(offset) * MicrosPerSecond;
    const qint64 day = floorDiv(local, MicrosPerDay);
    const qint64 ofDay = local - day * MicrosPerDay;
    const QDate date = QDate::fromJulianDay(day + UnixEpochJulianDay);

    Eastern e;
    e.instant = instant;
    e.year = date.year();
    e.month = date.month();
    e.day = date.day();
    const qint64 seconds = ofDay / MicrosPerSecond;
    e.hour = int(seconds / 3600);
    e.minute = int(seconds / 60 % 60);
    e.second = int(seconds % 60);
    e.millisecond = int(ofDay % MicrosPerSecond / 1000);
    // Holds just the last three digits: a fraction of 123456 gives millisecond 123 and microsecond
    // 456.
    e.microsecond = int(ofDay % 1000);
    e.offset = std::chrono::seconds(offset);
    // Standard time is five hours behind UTC; daylight time (and the war-time hours) four.
    e.abbreviation = offset <= -5 * 3600 ? QStringLiteral("EST") : QStringLiteral("EDT");
    return e;
}

QString InspectionDateTime::formatEasternTime(Instant instant)
{
    const Eastern e = toEastern(instant);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = e.hour % 12 == 0 ? 12 : e.hour % 12;
    return QStringLiteral("%1:%2 %3 %4")
        .arg(hour12)
        .arg(e.minute, 2, 10, QLatin1Char('0'))
        .arg(e.hour > 11 ? QStringLiteral("PM") : QStringLiteral("AM"), e.abbreviation);
}
