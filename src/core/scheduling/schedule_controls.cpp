/*
 * Turns a week's entries, staff rows and plain dates into the texts and answers shown around the
 * schedule board, keeping no state beyond a constant pattern and a constant list of groups.
 * Wording and the names of months and weekdays are fetched through stringsOf() during the call.
 * Coverage reads entries from ScheduleWeek, turns them into minute intervals and sweeps them once
 * in order of start. Birthdays run from birthdayOf through daysUntilBirthday, which leans on
 * birthdayInYear, into the row copies made by upcomingBirthdays.
 */
#include "core/scheduling/schedule_controls.h"

#include "core/localization/app_strings.h"
#include "core/scheduling/maintenance_schedule_service.h"
#include "core/scheduling/schedule_board.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ScheduleControls {

namespace {

constexpr int DayMinutes = 1440;

QString controlsCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// Matches the stored English word exactly, so it has to see the raw row and not text that
// ScheduleTerms::shown has translated.
bool isDayOff(const Row& entry)
{
    return controlsCell(entry, "schedule_type") == QLatin1String("Day Off");
}

QString monthName(const QDate& date)
{
    return stringsOf().locale().monthName(date.month(), QLocale::LongFormat);
}

QString capitalized(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

} // namespace

QString weekLabel(const QDate& weekStart)
{
    const AppStrings s = stringsOf();
    const QDate end = weekStart.addDays(6);
    const QString startDay = QString::number(weekStart.day());
    const QString endDay = QString::number(end.day());
    // The year is tested before the month: a week over New Year differs in both, and the two-month
    // form has room for one year.
    if (weekStart.year() != end.year()) {
        return s.schedWeekTwoYears().arg(monthName(weekStart), startDay, QString::number(weekStart.year()),
                                         monthName(end), endDay, QString::number(end.year()));
    }
    const QString year = QString::number(end.year());
    if (weekStart.month() != end.month())
        return s.schedWeekTwoMonths().arg(monthName(weekStart), startDay, monthName(end), endDay, year);
    return s.schedWeekOneMonth().arg(monthName(weekStart), startDay, endDay, year);
}

bool is24HourCovered(const ScheduleWeek& week, const QDate& day)
{
    // [start, end) in minutes of the day's wall clock, 0 to 1,440.
    QList<QPair<int, int>> intervals;
    for (const Row& entry : week.forDay(day)) {
        if (isDayOff(entry))
            continue;
        const std::optional<int> s = ScheduleWeek::minutes(entry.value(QStringLiteral("start_time")));
        const std::optional<int> e = ScheduleWeek::minutes(entry.value(QStringLiteral("end_time")));
        // ScheduleWeek::minutes rejects hours above 23, so an entry ending at "24:00" is skipped;
        // a shift up to midnight counts when its end is "00:00".
        if (!s || !e)
            continue;
        // An end not after the start runs past midnight; equal times are a whole day.
        const int end = std::min(*e <= *s ? *e + DayMinutes : *e, DayMinutes);
        // 22:00 to 06:00 gives 1320 and 360 + 1440 = 1800, cut to 1440, so this day receives
        // [1320, 1440). The hours after midnight belong to the following day's check.
        if (*s < end)
            intervals.append({*s, end});
    }
    for (const Row& entry : week.forDay(day.addDays(-1))) {
        if (isDayOff(entry))
            continue;
        const std::optional<int> s = ScheduleWeek::minutes(entry.value(QStringLiteral("start_time")));
        const std::optional<int> e = ScheduleWeek::minutes(entry.value(QStringLiteral("end_time")));
        // Only the previous day's overnight entries reach into this one, up to their end.
        if (!s || !e || *e > *s)
            continue;
        // 22:00 to 06:00 on the day before adds [0, 360) here. Equal times reach this point too:
        // 08:00 to 08:00 adds [0, 480). An end of 00:00 stops where this day starts and adds
        // nothing.
        if (*e > 0)
            intervals.append({0, *e});
    }
    if (intervals.isEmpty())
        return false;
    // Pairs sort by start, then end. The sweep depends on it: once one interval starts past the
    // cursor, the later ones do too, so the gap is certain.
    std::sort(intervals.begin(), intervals.end());
    int cursor = 0;
    // [0, 360), [360, 840), [840, 1440) move the cursor 0, 360, 840, 1440 and the day is covered.
    // Were the second to start at 390, 390 > 360 would end the sweep with false.
    for (const auto& [start, end] : intervals) {
        if (start > cursor)
            return false;
        // An interval can lie inside an earlier one: after [0, 600), [60, 120) must not pull the
        // cursor back to 120.
        cursor = std::max(cursor, end);
        if (cursor >= DayMinutes)
            return true;
    }
    // Reached when the intervals run out before midnight, for instance with a last end of 1380.
    return false;
}

QString coverageDayTitle(const QDate& day)
{
    const QString weekday = capitalized(stringsOf().locale().dayName(day.dayOfWeek(), QLocale::LongFormat));
    return stringsOf().schedCoverageDay().arg(weekday, QString::number(day.month()),
                                              QString::number(day.day()));
}

QString hoursText(double hours)
{
    const double whole = std::round(hours);
    // Sums of minutes divided by 60.0 can miss a whole number by a tiny rounding error; the
    // tolerance keeps such a total from being shown with a decimal.
    if (std::abs(hours - whole) < 1e-9)
        return QString::number(qint64(whole));
    return stringsOf().locale().toString(hours, 'f', 1);
}

QDate birthdayInYear(const QDate& birthday, int year)
{
    // QDate(2025, 2, 29) would be an invalid date, so the day is moved before the date is built.
    if (birthday.month() == 2 && birthday.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, birthday.month(), birthday.day());
}

int daysUntilBirthday(const QDate& birthday, const QDate& today)
{
    QDate next = birthdayInYear(birthday, today.year());
    // The strict comparison keeps a birthday that falls today at 0 days. For January 10 seen on
    // December 20, 2025, this year's date has passed, so January 10, 2026 is taken: 11 + 10 = 21
    // days.
    if (next < today)
        next = birthdayInYear(birthday, today.year() + 1);
    return int(std::max<qint64>(0, today.daysTo(next)));
}

std::optional<QDate> birthdayOf(const Row& staff)
{
    return MaintenanceScheduleService::readDate(staff.value(QStringLiteral("birthday")));
}

QList<Row> upcomingBirthdays(const QList<Row>& staff, const QDate& today)
{
    QList<Row> kept;
    for (const Row& row : staff) {
        const std::optional<QDate> birthday = birthdayOf(row);
        if (!birthday)
            continue;
        const int days = daysUntilBirthday(*birthday, today);
        // The horizon is inclusive: 30 days ahead is kept, 31 is dropped.
        if (days > BirthdayHorizonDays)
            continue;
        Row copy = row;
        copy.insert(QStringLiteral("_daysUntil"), days);
        copy.insert(QStringLiteral("_birthday"), *birthday);
        kept.append(copy);
    }
    // A stable sort leaves people who share a day in the order of the staff list.
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) {
        return a.value(QStringLiteral("_daysUntil")).toInt() < b.value(QStringLiteral("_daysUntil")).toInt();
    });
    return kept;
}

QString displayName(const Row& staff)
{
    // "_name" is what ScheduleWeek::schedulingStaff fills in, while "name" serves rows that did
    // not pass through it. An empty string counts as present and is returned as it is.
    for (const char* key : {"_name", "name"}) {
        const QVariant v = staff.value(QLatin1String(key));
        if (v.isValid() && !v.isNull())
            return v.toString();
    }
    return QStringLiteral("Staff");
}

QString initials(const QString& name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Runs of whitespace count as one separator, so "ana  maria lopez" gives "AM" and a single
    // word gives one letter.
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString letters;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        letters += words.at(i).left(1);
    return letters.toUpper();
}

QString birthdayLine(const QDate& birthday, int daysUntil)
{
    const AppStrings s = stringsOf();
    const QString distance = daysUntil == 0   ? s.schedBirthdayToday()
                             : daysUntil == 1 ? s.schedBirthdayTomorrow()
                                              : s.schedBirthdayInDays().arg(daysUntil);
    return ScheduleBoard::monthDay(birthday) + QStringLiteral("  •  ") + distance;
}

const QStringList& workGroups()
{
    // These are filter values, not display text: workGroupLabel compares against the same
    // spellings, so a changed or added group needs its branch there as well.
    static const QStringList groups{QStringLiteral("All"), QStringLiteral("Porter"),
                                    QStringLiteral("Maintenance Technician"), QStringLiteral("Concierge")};
    return groups;
}

QString workGroupLabel(const QString& group)
{
    const AppStrings s = stringsOf();
    if (group == QLatin1String("All"))
        return s.schedGroupAll();
    if (group == QLatin1String("Porter"))
        return s.schedGroupPorter();
    if (group == QLatin1String("Maintenance Technician"))
        return s.schedGroupMaintenance();
    if (group == QLatin1String("Concierge"))
        return s.schedGroupConcierge();
    // A group without a translation is still labelled, by its own value in capitals.
    return group.toUpper();
}

} // namespace ScheduleControls
