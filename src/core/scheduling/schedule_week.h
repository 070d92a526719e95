#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// One loaded week of the staff schedule as the page and its board read it: the entry rows in
// loaded order (latest date and start first) and the staff rows (members, then roster people),
// with the lookups by person and day. Entries whose date does not read are left out of every
// lookup. Rows are maps keyed by column name; screen-only keys begin with "_".
class ScheduleWeek {
public:
    using Row = QVariantMap;

    ScheduleWeek() = default;
    ScheduleWeek(QList<Row> entries, QList<Row> staff);

    // The staff rows of the page: members first ("user:" keys), then roster rows ("roster:" keys),
    // each a copy of its source with "_source", "_key", "_name", "_position", "_colorHex",
    // "_phone", "_photoUrl", "_photoPath" and "_photoBytes".
    static QList<Row> schedulingStaff(const QList<Row>& members, const QList<Row>& roster);
    // The member's profile full name, trimmed, else its user id, else "Maintenance Staff".
    static QString profileName(const Row& member);

    // The local midnight of the Monday of the instant's calendar week.
    static QDateTime startOfWeek(const QDateTime& instant);
    // The local midnights of the seven days from that Monday.
    static QList<QDateTime> weekDays(const QDateTime& weekStart);

    // "roster:" + roster_staff_id, else "user:" + staff_user_id, else none.
    static std::optional<QString> scheduleStaffKey(const Row& entry);
    // hour × 60 + minute of "HH:MM…" with the hour 0–23 and the minute 0–59, else none.
    static std::optional<int> minutes(const QVariant& time);
    // The hour and minute of "HH:MM…" as written, before any range check; none when the text is
    // not of that form.
    static std::optional<std::pair<int, int>> clockTime(const QVariant& time);
    // A "Day Off" entry.
    static bool isDayOff(const Row& entry);
    // The hours from start to end, through midnight when the end is not after the start; 0
    // when either does not read.
    static double shiftHours(const QVariant& start, const QVariant& end);

    const QList<Row>& entries() const { return m_entries; }
    const QList<Row>& staff() const { return m_staff; }

    // The person's entries on that day, in loaded order.
    QList<Row> forStaffDay(const QString& staffKey, const QDate& day) const;
    // The entries of that day, in loaded order, whatever the work group.
    QList<Row> forDay(const QDate& day) const;
    // "_name", else "Staff".
    static QString staffName(const Row& staff);
    // "_position" of the first staff row with that key, else "Maintenance".
    QString positionForStaff(const QString& staffKey) const;
    // Hours of the day's entries that are not "Day Off".
    double hoursForDay(const QDate& day) const;
    // Distinct people among the day's entries that are not "Day Off" (an entry naming nobody
    // counts under its own id).
    int scheduledPeople(const QDate& day) const;

private:
    QList<Row> m_entries;
    QList<Row> m_staff;
    QHash<QDate, QList<int>> m_byDay;                   // entry indexes in loaded order
    QHash<QString, QHash<QDate, QList<int>>> m_byStaff; // staff key → day → entry indexes
    QHash<QString, QString> m_positions;                // first staff row's position per key
};
