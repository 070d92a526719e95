#pragma once

#include "core/scheduling/schedule_week.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The layout rules of the schedule's week board: which people and entries a day shows, the
// lanes of overlapping entries, where each card sits and how it reads. Plain functions over
// one loaded week; the board draws what they give.
namespace ScheduleBoard {

using Row = QVariantMap;

inline constexpr double CompactBelowWidth = 1560;
inline constexpr double TimeColumnWidth = 82;
inline constexpr double DayHeadHeight = 58;
inline constexpr double TallCardHeight = 58; // lower cards use the short form
inline constexpr double MinCardHeight = 30;
inline constexpr int DayMinutes = 1440;

// One laid-out card: the board entry, its minutes within 0 to 1,440, its lane and the day's
// lane count (at least 1).
struct TimelineItem {
    Row entry;
    int start = 0;
    int end = 0;
    int lane = 0;
    int laneCount = 1;
    TimelineItem copyWith(int count) const
    {
        TimelineItem item = *this;
        item.laneCount = count;
        return item;
    }
};

struct CardPlacement {
    double top = 0;
    double height = 0;
    double left = 0;
    double width = 0;
    bool shortForm = false;
};

// hour × 60 + minute of "HH:MM…", no range check; none below five characters.
std::optional<int> minutes(const QVariant& time);
// The entry's end minutes; a Concierge 16:00–12:00 ends at midnight (1,440).
std::optional<int> normalizedEndMinute(const Row& entry, const QString& position);
// The staff rows shown under the work group ("All": every one).
QList<Row> visibleStaff(const ScheduleWeek& week, const QString& workGroup);
// The board entries of day D in staff order: each visible person's entries on D that are not
// "Day Off", then their entries of the day before that run past midnight, as continuations.
QList<Row> entriesForDay(const ScheduleWeek& week, const QDate& day, const QString& workGroup);
int startMinute(const Row& boardEntry);
int endMinute(const Row& boardEntry);
// Lanes: each entry in the first lane where it overlaps nothing (touching entries share).
QList<TimelineItem> layoutDay(const QList<Row>& boardEntries);
QList<TimelineItem> layoutDay(const ScheduleWeek& week, const QDate& day, const QString& workGroup);

double hourHeight(bool compact);
double dayWidth(bool compact, double boardWidth);
CardPlacement place(const TimelineItem& item, double hourHeight, double dayWidth);

// Background of a card: by type, else the person's colour, else by position.
QString cardColor(const QString& position, const QVariant& type, const QVariant& personColor);
// "HH:MM", or "--:--" below five characters.
QString timeText(const QVariant& time);
// "start – end"; a Concierge 16:00–12:00 reads "16:00 – 00:00".
QString timeLine(const Row& boardEntry);

// The day's "OFF: …" line, or "No scheduled days off".
QString dayOffLine(const ScheduleWeek& week, const QDate& day, const QString& workGroup);
// "Weekly Shift Timeline", or "<group> Schedule".
QString title(const QString& workGroup);
// "12:00 AM" … "11:00 PM".
QString hourLabel(int hour);
// "MON" … "SUN".
QString weekdayAbbreviation(const QDate& day);
// "Mar 9".
QString monthDay(const QDate& day);
// "MON 3".
QString chipLabel(const QDate& day);

} // namespace ScheduleBoard
