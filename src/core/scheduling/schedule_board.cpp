/*
 * Works out which entries a day of the week board shows and where and how each card is drawn.
 * entriesForDay picks the entries and adds the person's details to copies of them; layoutDay turns
 * those into minutes and lanes, and place turns each item into coordinates. startMinute, endMinute
 * and timeLine depend on the "_carryOver" and "_position" keys set in that first step, so they
 * need its board entries and not plain schedule rows. A shift past midnight appears twice, on its
 * own day up to 1440 and on the next day from 0.
 */
#include "core/scheduling/schedule_board.h"

#include "core/localization/app_strings.h"
#include "core/scheduling/maintenance_schedule_service.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace ScheduleBoard {

namespace {

const QString AllGroup = QStringLiteral("All");
const QString ConciergeGroup = QStringLiteral("Concierge");

QString boardCell(const Row& row, const char* column)
{
    return MaintenanceScheduleService::cellText(row, column);
}

bool isDayOff(const Row& entry)
{
    return ScheduleWeek::isDayOff(entry);
}

bool inGroup(const QString& position, const QString& workGroup)
{
    // "All" is a marker for no filter and is compared before any position; other groups must equal
    // the position exactly, case included.
    return workGroup == AllGroup || position == workGroup;
}

// The Concierge's 16:00–12:00 is a shift to midnight, not into the next day.
bool isConciergeHalfDay(const Row& entry, const QString& position)
{
    // 960 is 16 × 60 and 720 is 12 × 60. An unreadable time gives an empty optional, which equals
    // neither number, so such an entry is no half day.
    return position == ConciergeGroup && minutes(entry.value(QStringLiteral("start_time"))) == 960 &&
           minutes(entry.value(QStringLiteral("end_time"))) == 720;
}

Row boardEntry(const Row& entry, const Row& staff, const QString& key, const QString& position,
               bool carryOver)
{
    Row row = entry;
    row.insert(QStringLiteral("_staffName"), ScheduleWeek::staffName(staff));
    row.insert(QStringLiteral("_staffKey"), key);
    row.insert(QStringLiteral("_position"), position);
    for (const char* column : {"_colorHex", "_phone", "_photoUrl", "_photoPath", "_photoBytes"})
        row.insert(QLatin1String(column), staff.value(QLatin1String(column)));
    // The key is added only for continuations; isCarryOver reads a missing key as false.
    if (carryOver)
        row.insert(QStringLiteral("_carryOver"), true);
    return row;
}

bool isCarryOver(const Row& entry)
{
    return entry.value(QStringLiteral("_carryOver")).toBool();
}

} // namespace

std::optional<int> minutes(const QVariant& time)
{
    const std::optional<std::pair<int, int>> clock = ScheduleWeek::clockTime(time);
    if (!clock)
        return std::nullopt;
    return clock->first * 60 + clock->second;
}

std::optional<int> normalizedEndMinute(const Row& entry, const QString& position)
{
    const std::optional<int> start = minutes(entry.value(QStringLiteral("start_time")));
    const std::optional<int> end = minutes(entry.value(QStringLiteral("end_time")));
    if (!start || !end)
        return std::nullopt;
    // Left at 720, the end would lie before the start of 960, and entriesForDay would carry the
    // shift into the next day until noon.
    if (isConciergeHalfDay(entry, position))
        return DayMinutes;
    return end;
}

QList<Row> visibleStaff(const ScheduleWeek& week, const QString& workGroup)
{
    QList<Row> rows;
    for (const Row& staff : week.staff()) {
        // The position comes from the week, looked up by the person's key, as in entriesForDay, so
        // both show the same people.
        if (inGroup(week.positionForStaff(boardCell(staff, "_key")), workGroup))
            rows.append(staff);
    }
    return rows;
}

QList<Row> entriesForDay(const ScheduleWeek& week, const QDate& day, const QString& workGroup)
{
    QList<Row> rows;
    const QDate before = day.addDays(-1);
    for (const Row& staff : week.staff()) {
        const QString key = boardCell(staff, "_key");
        const QString position = week.positionForStaff(key);
        if (!inGroup(position, workGroup))
            continue;
        for (const Row& entry : week.forStaffDay(key, day)) {
            if (!isDayOff(entry))
                rows.append(boardEntry(entry, staff, key, position, false));
        }
        for (const Row& entry : week.forStaffDay(key, before)) {
            if (isDayOff(entry))
                continue;
            const std::optional<int> start = minutes(entry.value(QStringLiteral("start_time")));
            const std::optional<int> end = normalizedEndMinute(entry, position);
            // 22:00–06:00 is 1320 to 360, so it runs on into this day. An end of 00:00 is 0 and
            // stops at midnight, equal start and end times do not carry over, and an entry with an
            // unreadable time is left out.
            if (start && end && *end > 0 && *end < *start)
                rows.append(boardEntry(entry, staff, key, position, true));
        }
    }
    return rows;
}

int startMinute(const Row& boardEntry)
{
    if (isCarryOver(boardEntry))
        return 0;
    return std::clamp(minutes(boardEntry.value(QStringLiteral("start_time"))).value_or(0), 0, DayMinutes);
}

int endMinute(const Row& boardEntry)
{
    const std::optional<int> end = normalizedEndMinute(boardEntry, boardCell(boardEntry, "_position"));
    if (isCarryOver(boardEntry))
        return std::clamp(end.value_or(0), 0, DayMinutes);
    const int start = startMinute(boardEntry);
    const int normalized = end.value_or(0);
    // An end at or before the start means the card fills the rest of the day: 22:00–06:00 gives
    // 1440 here, while its continuation took the branch above and ends at 360. An unreadable end
    // counts as 0 and so also gives 1440.
    return normalized > start ? std::clamp(normalized, 0, DayMinutes) : DayMinutes;
}

// Lanes are filled greedily in the order given, so the order of the entries decides who gets which
// lane. With 8–12, 10–14 and 12–16, the first takes lane 0, the second overlaps it and opens lane
// 1, and the third returns to lane 0 because the strict comparison lets 720 touch 720.
QList<TimelineItem> layoutDay(const QList<Row>& boardEntries)
{
    QList<QList<TimelineItem>> lanes;
    QList<TimelineItem> items;
    items.reserve(boardEntries.size());
    for (const Row& entry : boardEntries) {
        TimelineItem item{entry, startMinute(entry), endMinute(entry), 0, 1};
        int lane = 0;
        for (; lane < lanes.size(); ++lane) {
            const bool overlaps =
                std::any_of(lanes.at(lane).cbegin(), lanes.at(lane).cend(),
                            [&](const TimelineItem& k) { return item.start < k.end && k.start < item.end; });
            if (!overlaps)
                break;
        }
        if (lane == lanes.size())
            lanes.append(QList<TimelineItem>());
        item.lane = lane;
        lanes[lane].append(item);
        items.append(item);
    }
    const int count = std::max(1, int(lanes.size()));
    // The lane count is known only once the last entry is placed, hence this second pass. Each
    // card of the day gets the same count, so one that overlaps nothing is as narrow as the
    // others.
    for (TimelineItem& item : items)
        item = item.copyWith(count);
    return items;
}

QList<TimelineItem> layoutDay(const ScheduleWeek& week, const QDate& day, const QString& workGroup)
{
    return layoutDay(entriesForDay(week, day, workGroup));
}

double hourHeight(bool compact)
{
    return compact ? 34 : 52;
}

double dayWidth(bool compact, double boardWidth)
{
    // The compact width follows the board within limits: 400 gives 314, while 200 would give 114
    // and is raised to 150.
    return compact ? std::clamp(boardWidth - 86, 150.0, 620.0) : 260;
}

CardPlacement place(const TimelineItem& item, double hourHeight, double dayWidth)
{
    // Example with 52 per hour and a day width of 260: 9:00–10:30 in lane 1 of 2 has top 468,
    // height 78, width (260 - 10 - 4) / 2 = 123 and left 127 + 5 = 132. That leaves a margin of 5
    // on both sides and a gap of 4 between lanes.
    CardPlacement p;
    p.top = item.start / 60.0 * hourHeight;
    // A 15-minute entry would be 13 high at that scale and is raised to 30, so a short card can
    // reach below its end time.
    p.height = std::max((item.end - item.start) / 60.0 * hourHeight, MinCardHeight);
    p.width = (dayWidth - 10 - (item.laneCount - 1) * 4) / item.laneCount;
    p.left = item.lane * (p.width + 4) + 5;
    p.shortForm = p.height < TallCardHeight;
    return p;
}

QString cardColor(const QString& position, const QVariant& type, const QVariant& personColor)
{
    // The four types tested below win over the person's own colour. A null type counts as a
    // regular shift, matches none of them and goes on to the person's colour and then the
    // position.
    const QString kind = type.isNull() ? QStringLiteral("Regular Shift") : type.toString();
    if (kind == QLatin1String("Vacation"))
        return QStringLiteral("#E5DFFF");
    if (kind == QLatin1String("Sick"))
        return QStringLiteral("#FFDCDC");
    if (kind == QLatin1String("On Call"))
        return QStringLiteral("#FFD45C");
    if (kind == QLatin1String("Overtime"))
        return QStringLiteral("#DCEBFF");
    const QString color = personColor.isNull() ? QString() : personColor.toString();
    if (MaintenanceScheduleService::isColorHex(color))
        return color;
    if (position == ConciergeGroup)
        return QStringLiteral("#9FD0DE");
    if (position == QLatin1String("Porter"))
        return QStringLiteral("#D9E7B9");
    if (position == QLatin1String("Maintenance Technician"))
        return QStringLiteral("#C9BEE1");
    return QStringLiteral("#E6F1F5");
}

QString timeText(const QVariant& time)
{
    const QString text = time.isNull() ? QString() : time.toString();
    // The first five characters are kept, so "16:00:00" reads "16:00".
    return text.size() < 5 ? QStringLiteral("--:--") : text.left(5);
}

QString timeLine(const Row& boardEntry)
{
    const QString end = isConciergeHalfDay(boardEntry, boardCell(boardEntry, "_position"))
                            ? QStringLiteral("00:00")
                            : timeText(boardEntry.value(QStringLiteral("end_time")));
    return timeText(boardEntry.value(QStringLiteral("start_time"))) + QStringLiteral(" – ") + end;
}

QString dayOffLine(const ScheduleWeek& week, const QDate& day, const QString& workGroup)
{
    const AppStrings s = stringsOf();
    QStringList names;
    QSet<QString> seen;
    for (const Row& staff : week.staff()) {
        const QString key = boardCell(staff, "_key");
        // A key enters the set only once the person is found to be off, so someone listed twice in
        // the staff is named once.
        if (seen.contains(key) || !inGroup(week.positionForStaff(key), workGroup))
            continue;
        const QList<Row> entries = week.forStaffDay(key, day);
        // One day-off entry is enough, even if the person has other entries that day.
        if (std::any_of(entries.cbegin(), entries.cend(), isDayOff)) {
            seen.insert(key);
            names.append(ScheduleWeek::staffName(staff));
        }
    }
    return names.isEmpty() ? s.schedNoDaysOff() : s.schedOffLine().arg(names.join(QStringLiteral(", ")));
}

QString title(const QString& workGroup)
{
    const AppStrings s = stringsOf();
    return workGroup == AllGroup ? s.schedWeeklyTimeline() : s.schedGroupSchedule().arg(workGroup);
}

QString hourLabel(int hour)
{
    // Hours 0 and 12 both leave remainder 0 and are shown as 12; 13 gives "1:00 PM".
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(shown) + QStringLiteral(":00 ") +
           (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString weekdayAbbreviation(const QDate& day)
{
    // Short day names can be longer than three characters in some languages, so they are cut to
    // keep the heads narrow.
    return stringsOf().locale().dayName(day.dayOfWeek(), QLocale::ShortFormat).left(3).toUpper();
}

QString monthDay(const QDate& day)
{
    return stringsOf().locale().monthName(day.month(), QLocale::ShortFormat).left(3) + QLatin1Char(' ') +
           QString::number(day.day());
}

QString chipLabel(const QDate& day)
{
    return weekdayAbbreviation(day) + QLatin1Char(' ') + QString::number(day.day());
}

} // namespace ScheduleBoard
