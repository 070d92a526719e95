/*
 * Indexes a loaded week once, in the constructor, and answers lookups by day and by person from
 * those indexes. The entry lists stay in place and the hashes hold positions in them, so results
 * come out in loaded order. Staff rows and entries meet through a prefixed key: schedulingStaff
 * writes it on staff rows and scheduleStaffKey derives the same form from an entry. Clock texts go
 * through clockTime, then minutes, then shiftHours, which the day totals add up.
 */
#include "core/scheduling/schedule_week.h"

#include "core/scheduling/maintenance_schedule_service.h"

#include <QSet>

namespace {

// The value as text when present, else null; the picture bytes stay bytes.
QVariant weekTextOrNull(const QVariant& value)
{
    // A variant holding nullptr is valid yet null, so the row keeps the key while isNull() still
    // reports a missing value. An empty string stays an empty string.
    if (!value.isValid() || value.isNull())
        return QVariant::fromValue(nullptr);
    return value.toString();
}

} // namespace

// The hashes store indexes into m_entries rather than pointers, so they still fit after the object
// is copied or moved. Any change to m_entries after construction would put them out of step.
ScheduleWeek::ScheduleWeek(QList<Row> entries, QList<Row> staff)
    : m_entries(std::move(entries)), m_staff(std::move(staff))
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const std::optional<QDate> date =
            MaintenanceScheduleService::readDate(m_entries.at(i).value(QStringLiteral("schedule_date")));
        if (!date)
            continue;
        m_byDay[*date].append(int(i));
        // An entry naming nobody is still found by day; it just has no place under a person.
        if (const std::optional<QString> key = scheduleStaffKey(m_entries.at(i)))
            m_byStaff[*key][*date].append(int(i));
    }
    for (const Row& row : m_staff) {
        const QString key = MaintenanceScheduleService::cellText(row, "_key");
        // The check keeps the first row's position when a key occurs twice; a plain insert would
        // keep the last.
        if (!m_positions.contains(key))
            m_positions.insert(key, MaintenanceScheduleService::cellText(row, "_position"));
    }
}

QString ScheduleWeek::profileName(const Row& member)
{
    const QVariant profiles = member.value(QStringLiteral("profiles"));
    if (profiles.typeId() == QMetaType::QVariantMap) {
        // Trimmed before the test, so a name of spaces falls through to the user id.
        const QString name = MaintenanceScheduleService::cellText(profiles.toMap(), "full_name").trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString userId = MaintenanceScheduleService::cellText(member, "user_id");
    return userId.isEmpty() ? QStringLiteral("Maintenance Staff") : userId;
}

QList<ScheduleWeek::Row> ScheduleWeek::schedulingStaff(const QList<Row>& members, const QList<Row>& roster)
{
    QList<Row> rows;
    rows.reserve(members.size() + roster.size());
    for (const Row& member : members) {
        Row row = member;
        row.insert(QStringLiteral("_source"), QStringLiteral("user"));
        // The prefix keeps a member and a roster person with the same id apart. It must stay
        // identical to the one in scheduleStaffKey, or entries no longer find their person.
        row.insert(QStringLiteral("_key"),
                   QStringLiteral("user:") + MaintenanceScheduleService::cellText(member, "user_id"));
        row.insert(QStringLiteral("_name"), profileName(member));
        row.insert(QStringLiteral("_position"), QStringLiteral("Maintenance Staff"));
        row.insert(QStringLiteral("_colorHex"), weekTextOrNull(member.value(QStringLiteral("color_hex"))));
        row.insert(QStringLiteral("_phone"), weekTextOrNull(member.value(QStringLiteral("phone"))));
        row.insert(QStringLiteral("_photoUrl"), weekTextOrNull(member.value(QStringLiteral("photo_url"))));
        row.insert(QStringLiteral("_photoPath"), weekTextOrNull(member.value(QStringLiteral("photo_path"))));
        // Copied without weekTextOrNull, since turning picture bytes into text could damage them.
        row.insert(QStringLiteral("_photoBytes"), member.value(QStringLiteral("_photoBytes")));
        rows.append(row);
    }
    for (const Row& person : roster) {
        Row row = person;
        const QString name = MaintenanceScheduleService::cellText(person, "name");
        const QString position = MaintenanceScheduleService::cellText(person, "position");
        row.insert(QStringLiteral("_source"), QStringLiteral("roster"));
        row.insert(QStringLiteral("_key"),
                   QStringLiteral("roster:") + MaintenanceScheduleService::cellText(person, "id"));
        row.insert(QStringLiteral("_name"), name.isEmpty() ? QStringLiteral("Staff") : name);
        // Roster people keep their own position, while members above are given a fixed one.
        row.insert(QStringLiteral("_position"),
                   position.isEmpty() ? QStringLiteral("Maintenance") : position);
        row.insert(QStringLiteral("_colorHex"), weekTextOrNull(person.value(QStringLiteral("color_hex"))));
        row.insert(QStringLiteral("_phone"), weekTextOrNull(person.value(QStringLiteral("phone"))));
        row.insert(QStringLiteral("_photoUrl"), weekTextOrNull(person.value(QStringLiteral("photo_url"))));
        row.insert(QStringLiteral("_photoPath"), weekTextOrNull(person.value(QStringLiteral("photo_path"))));
        row.insert(QStringLiteral("_photoBytes"), person.value(QStringLiteral("_photoBytes")));
        rows.append(row);
    }
    return rows;
}

QDateTime ScheduleWeek::startOfWeek(const QDateTime& instant)
{
    const QDate local = instant.toLocalTime().date();
    // dayOfWeek runs from Monday 1 to Sunday 7, so Wednesday moves back 2 days and Sunday 6.
    // Stepping by dates rather than by 24 hours keeps the result at the start of a day when the
    // clocks change.
    return local.addDays(1 - local.dayOfWeek()).startOfDay();
}

// Counts from the local date it is given without checking the weekday, so callers should pass a
// result of startOfWeek.
QList<QDateTime> ScheduleWeek::weekDays(const QDateTime& weekStart)
{
    QList<QDateTime> days;
    const QDate monday = weekStart.toLocalTime().date();
    for (int i = 0; i < 7; ++i)
        days.append(monday.addDays(i).startOfDay());
    return days;
}

std::optional<QString> ScheduleWeek::scheduleStaffKey(const Row& entry)
{
    // The roster id is read first and wins when an entry carries both ids.
    const QString roster = MaintenanceScheduleService::cellText(entry, "roster_staff_id");
    if (!roster.isEmpty())
        return QStringLiteral("roster:") + roster;
    const QString member = MaintenanceScheduleService::cellText(entry, "staff_user_id");
    if (!member.isEmpty())
        return QStringLiteral("user:") + member;
    return std::nullopt;
}

std::optional<std::pair<int, int>> ScheduleWeek::clockTime(const QVariant& time)
{
    const QString text = time.isNull() ? QString() : time.toString();
    if (text.size() < 5)
        return std::nullopt;
    // "08:30:00" is cut to "08:30" and gives 8 and 30. The hour needs two digits: "8:30" is too
    // short, and "8:30:00" is cut to "8:30:", which splits into three parts and is refused.
    const QStringList parts = text.left(5).split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).toInt(&hourOk);
    const int minute = parts.at(1).toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    return std::pair{hour, minute};
}

// Adds the range check that clockTime leaves out: "08:30" gives 510, while "25:10" passes
// clockTime and stops here. The largest result is 1439.
std::optional<int> ScheduleWeek::minutes(const QVariant& time)
{
    const std::optional<std::pair<int, int>> clock = clockTime(time);
    if (!clock || clock->first < 0 || clock->first > 23 || clock->second < 0 || clock->second > 59)
        return std::nullopt;
    return clock->first * 60 + clock->second;
}

bool ScheduleWeek::isDayOff(const Row& entry)
{
    return MaintenanceScheduleService::cellText(entry, "schedule_type") == QLatin1String("Day Off");
}

double ScheduleWeek::shiftHours(const QVariant& start, const QVariant& end)
{
    const std::optional<int> s = minutes(start);
    const std::optional<int> e = minutes(end);
    if (!s || !e)
        return 0;
    int span = *e - *s;
    // 22:00 to 06:30 is 390 - 1320 = -930, plus 1440 makes 510 minutes, or 8.5 hours. Equal times
    // give 24 hours, not 0.
    if (span <= 0)
        span += 1440;
    return span / 60.0;
}

QList<ScheduleWeek::Row> ScheduleWeek::forStaffDay(const QString& staffKey, const QDate& day) const
{
    QList<Row> rows;
    const auto person = m_byStaff.constFind(staffKey);
    if (person == m_byStaff.constEnd())
        return rows;
    // A day without entries yields an empty list from value(), which adds nothing to the hash.
    for (const int i : person->value(day))
        rows.append(m_entries.at(i));
    return rows;
}

QList<ScheduleWeek::Row> ScheduleWeek::forDay(const QDate& day) const
{
    QList<Row> rows;
    for (const int i : m_byDay.value(day))
        rows.append(m_entries.at(i));
    return rows;
}

QString ScheduleWeek::staffName(const Row& staff)
{
    const QString name = MaintenanceScheduleService::cellText(staff, "_name");
    // "Staff" stands in for a missing or null name; a name stored as an empty string is returned
    // empty.
    return name.isEmpty() && staff.value(QStringLiteral("_name")).isNull() ? QStringLiteral("Staff") : name;
}

QString ScheduleWeek::positionForStaff(const QString& staffKey) const
{
    const auto found = m_positions.constFind(staffKey);
    return found == m_positions.constEnd() ? QStringLiteral("Maintenance") : *found;
}

// A shift counts in full on the day it is dated: 22:00 to 06:00 adds 8 hours there and none to the
// next day, whereas ScheduleControls::is24HourCovered splits it. Unreadable times add 0.
double ScheduleWeek::hoursForDay(const QDate& day) const
{
    double hours = 0;
    for (const int i : m_byDay.value(day)) {
        const Row& entry = m_entries.at(i);
        if (!isDayOff(entry))
            hours += shiftHours(entry.value(QStringLiteral("start_time")),
                                entry.value(QStringLiteral("end_time")));
    }
    return hours;
}

// Collects keys in a set, so a person with two shifts that day counts once.
int ScheduleWeek::scheduledPeople(const QDate& day) const
{
    QSet<QString> people;
    for (const int i : m_byDay.value(day)) {
        const Row& entry = m_entries.at(i);
        if (isDayOff(entry))
            continue;
        if (const std::optional<QString> key = scheduleStaffKey(entry)) {
            people.insert(*key);
            continue;
        }
        const QString id = MaintenanceScheduleService::cellText(entry, "id");
        // The "schedule:" prefix cannot collide with "user:" or "roster:" keys. An entry with
        // neither a person nor an id is not counted.
        if (!id.isEmpty())
            people.insert(QStringLiteral("schedule:") + id);
    }
    return int(people.size());
}
