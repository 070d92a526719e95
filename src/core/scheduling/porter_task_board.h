#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What a drag in the porter planner carries: a library task (no placement) or a placed one.
struct PorterTaskDrag {
    QString templateId;                 // "" when a placement row lacks it
    std::optional<QString> placementId; // none for a library task
    std::optional<QVariantMap> row;     // the dragged placement's row
    int minuteOfDay = 360;

    // A placed card's payload; a library card's (the template's id, 6:00 AM).
    static PorterTaskDrag ofPlacement(const QVariantMap& row);
    static PorterTaskDrag ofTemplate(const QVariantMap& templateRow);
    // The form QML carries across a drag, and back; a map without "templateId" reads as nothing.
    QVariantMap toMap() const;
    static std::optional<PorterTaskDrag> fromMap(const QVariantMap& map);
};

// The porter planner's rules on the rows it loaded: how rows read, how the board and the
// library are laid out and worded, and which drops are taken. Plain functions.
namespace PorterTaskBoard {

inline constexpr int LibraryMinute = 360;      // a library task dragged in starts at 6:00 AM
inline constexpr qreal SideBySideWidth = 1450; // from this width the library stands left of the board
inline constexpr qreal ColumnUnit = 230;       // a day column's share of the board's width
inline constexpr qreal ColumnGap = 8;

// The value's text parsed as a decimal integer; 0 when absent or not a number.
int integer(const QVariant& value);
// task_time as minutes: "HH:MM[:SS]"; fewer than two parts gives 0.
int taskMinutes(const QVariantMap& placement);
// The same reading for a dragged card, except that fewer than two parts give 360.
int minuteOf(const QVariantMap& placement);
// The embedded task_template (a map, or the first map of a list).
std::optional<QVariantMap> taskTemplate(const QVariantMap& placement);
// Its title, or "Unavailable task".
QString taskTitle(const QVariantMap& placement);
// Its details, trimmed ("" when missing).
QString taskDetails(const QVariantMap& placement);
// "6:30 AM" in the language in use.
QString formatTime(int minuteOfDay);

// The n-th name trimmed, or "Porter n" when out of range or empty.
QString porterName(const QStringList& names, int n);
// "PORTER n" when the name is "porter n" in any case, else "PORTER n · <name as entered>".
QString porterLabel(const QStringList& names, int n);
int workdayCount(const QList<QVariantMap>& placements);

// The error card's wording of an error text.
QString displayError(const QString& error);
// A failed porter name save's text: the names-table hint when the table is missing.
QString porterNameFailure(const QString& error);

// Columns per board row (1 to 7) and each column's width for a board's inner width.
int columnsPerRow(qreal innerWidth);
qreal columnWidth(qreal innerWidth);

// Weekday d's placements, earliest first; equal times in read order.
QList<QVariantMap> dayPlacements(const QList<QVariantMap>& placements, int weekday);
// The library as listed: active ones (all while archived are shown) matching the search in
// title or details, in the given order.
QList<QVariantMap> visibleTemplates(const QList<QVariantMap>& templates, bool showArchived,
                                    const QString& search);
bool isActive(const QVariantMap& templateRow);
int activeCount(const QList<QVariantMap>& templates);
// The active templates by title A to Z, ignoring case, for "ADD TASK".
QList<QVariantMap> choosableTemplates(const QList<QVariantMap>& templates);

// A day column takes library tasks and placements alike; a porter chip only placements.
bool dayAccepts(bool canEdit, bool busy);
bool chipAccepts(bool canEdit, bool busy, const PorterTaskDrag& drag);
// A placement dropped where it already is: same porter, weekday and start.
bool isSamePlace(const PorterTaskDrag& drag, int porter, int minuteOfDay, int weekday);

// "Porter_2_Day_Crew_Weekly_Tasks_2026-07-03.pdf".
QString pdfFileName(int porter, const QString& name, const QDate& today);

// The day's colour (1 Monday … 7 Sunday) and the porter's (1 … 6); blue outside.
QColor dayColor(int weekday);
QColor porterColor(int porter);
// "Monday" … "Sunday" in the language in use; "" outside 1 to 7.
QString weekdayName(int weekday);

} // namespace PorterTaskBoard
