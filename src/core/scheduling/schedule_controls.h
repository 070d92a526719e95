#pragma once

#include "core/scheduling/schedule_week.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What the controls above the schedule board read: the week's label, each day's coverage card,
// the staff birthdays coming up and the work-group filter. Plain functions over one loaded week;
// "today" is handed in.
namespace ScheduleControls {

using Row = QVariantMap;

inline constexpr int BirthdayHorizonDays = 30;

// "March 3–9, 2025", "March 31 – April 6, 2025", "December 29, 2025 – January 4, 2026".
QString weekLabel(const QDate& weekStart);

// Whether the day is staffed from midnight to midnight without a gap: its own entries and the
// overnight entries of the day before, "Day Off" and unreadable times left out. Intervals that
// touch are continuous. Minutes are those of the wall clock, so a day on which the clocks change
// reads like any other.
bool is24HourCovered(const ScheduleWeek& week, const QDate& day);
// "Monday 3/3".
QString coverageDayTitle(const QDate& day);
// "8" for whole hours, else one decimal: "7.5".
QString hoursText(double hours);

// The occurrence of the birthday in that year; 29 February is 28 February in a common year.
QDate birthdayInYear(const QDate& birthday, int year);
// Calendar days from today to the next occurrence (today's counts 0).
int daysUntilBirthday(const QDate& birthday, const QDate& today);
// The birthday a staff row carries, read as an ISO date or date-time; none when it does not read.
std::optional<QDate> birthdayOf(const Row& staff);
// Copies of the staff rows whose birthday comes within 30 days, nearest first, each with
// "_daysUntil" and "_birthday" (the birthday as read).
QList<Row> upcomingBirthdays(const QList<Row>& staff, const QDate& today);
// "_name", else "name", else "Staff".
QString displayName(const Row& staff);
// The first letters of the first two words, in capitals; "?" for a blank name.
QString initials(const QString& name);
// "Feb 29  •  Today 🎉", "Jan 10  •  In 21 days".
QString birthdayLine(const QDate& birthday, int daysUntil);

// The work groups of the filter, in order.
const QStringList& workGroups();
// "ALL", "PORTER", "MAINTENANCE", "CONCIERGE".
QString workGroupLabel(const QString& group);

} // namespace ScheduleControls
