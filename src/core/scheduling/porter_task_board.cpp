/*
 * Turns the porter planner's loaded rows into what its board and library show, and decides which
 * drops are taken. Cells may be missing or null, so the readers fall back: integer gives 0,
 * porterBoardCell gives empty text. A drag begins as ofPlacement or ofTemplate, can travel as a
 * plain map through toMap and fromMap, and is then judged by chipAccepts and isSamePlace. Along
 * that path the presence of placementId is what tells a placed task from a library one. The rows
 * passed in are not changed, and the only state kept is a few constant tables.
 */
#include "core/scheduling/porter_task_board.h"

#include "core/localization/app_strings.h"
#include "core/scheduling/porter_daily_task_pdf_service.h"
#include "core/scheduling/porter_daily_task_service.h"
#include "core/text/search_text.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace {

QString porterBoardCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

QString porterIdText(const QVariantMap& row, const char* column)
{
    return porterBoardCell(row, column);
}

} // namespace

PorterTaskDrag PorterTaskDrag::ofPlacement(const QVariantMap& row)
{
    // The column "id" names the placement here but the template in ofTemplate. placementId is set
    // even when the row has no id, since a missing cell reads as empty text, so such a drag still
    // counts as a placement.
    return PorterTaskDrag{.templateId = porterIdText(row, "task_template_id"),
                          .placementId = porterIdText(row, "id"),
                          .row = row,
                          .minuteOfDay = PorterTaskBoard::minuteOf(row)};
}

PorterTaskDrag PorterTaskDrag::ofTemplate(const QVariantMap& templateRow)
{
    return PorterTaskDrag{.templateId = porterIdText(templateRow, "id"),
                          .placementId = std::nullopt,
                          .row = std::nullopt,
                          .minuteOfDay = PorterTaskBoard::LibraryMinute};
}

QVariantMap PorterTaskDrag::toMap() const
{
    // All four keys are written each time; an absent optional goes in as an invalid QVariant,
    // which fromMap reads back as none.
    return QVariantMap{{QStringLiteral("templateId"), templateId},
                       {QStringLiteral("placementId"), placementId ? QVariant(*placementId) : QVariant()},
                       {QStringLiteral("row"), row ? QVariant(*row) : QVariant()},
                       {QStringLiteral("minuteOfDay"), minuteOfDay}};
}

std::optional<PorterTaskDrag> PorterTaskDrag::fromMap(const QVariantMap& map)
{
    if (!map.contains(QStringLiteral("templateId")))
        return std::nullopt;
    PorterTaskDrag drag;
    drag.templateId = map.value(QStringLiteral("templateId")).toString();
    const QVariant placement = map.value(QStringLiteral("placementId"));
    if (!placement.isNull() && placement.isValid())
        drag.placementId = placement.toString();
    const QVariant row = map.value(QStringLiteral("row"));
    // A value of another type than QVariantMap leaves row empty, and isSamePlace then answers
    // false.
    if (row.typeId() == QMetaType::QVariantMap)
        drag.row = row.toMap();
    drag.minuteOfDay = map.value(QStringLiteral("minuteOfDay"), PorterTaskBoard::LibraryMinute).toInt();
    return drag;
}

namespace PorterTaskBoard {

int integer(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    // Going through text lets the number 3 and the text " 3 " read alike, while "3.5" or "abc"
    // fails to parse and gives 0. As 0 is neither a weekday nor a porter number, unreadable rows
    // stay out of days 1 to 7.
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

int taskMinutes(const QVariantMap& placement)
{
    return PorterDailyTaskPdfService::minutesOf(placement);
}

int minuteOf(const QVariantMap& placement)
{
    // Text without a colon, empty text included, splits into one part and gives 360; "06:30" has
    // two parts and goes on to taskMinutes.
    if (porterBoardCell(placement, "task_time").split(QLatin1Char(':')).size() < 2)
        return LibraryMinute;
    return taskMinutes(placement);
}

std::optional<QVariantMap> taskTemplate(const QVariantMap& placement)
{
    return PorterDailyTaskPdfService::templateOf(placement);
}

QString taskTitle(const QVariantMap& placement)
{
    const std::optional<QVariantMap> task = taskTemplate(placement);
    const QString title = task ? porterBoardCell(*task, "title") : QString();
    return title.isEmpty() ? stringsOf().plannerUnavailableTask() : title;
}

QString taskDetails(const QVariantMap& placement)
{
    const std::optional<QVariantMap> task = taskTemplate(placement);
    return task ? porterBoardCell(*task, "details").trimmed() : QString();
}

QString formatTime(int minuteOfDay)
{
    // 390 splits into hour 6 and minute 30. The minute must lie in 0 to 1439, since 1440 would ask
    // QTime for hour 24, which is invalid.
    return stringsOf().timeOfDay(QTime(minuteOfDay / 60, minuteOfDay % 60));
}

QString porterName(const QStringList& names, int n)
{
    // n counts from 1, so n = 2 reads index 1. The bounds test must come first, because at()
    // requires a valid index.
    const QString name = n >= 1 && n <= names.size() ? names.at(n - 1).trimmed() : QString();
    return name.isEmpty() ? PorterDailyTaskService::defaultName(n) : name;
}

QString porterLabel(const QStringList& names, int n)
{
    const QString name = porterName(names, n);
    const AppStrings s = stringsOf();
    // porterName has already put the default in for a blank or out-of-range name, so those take
    // the short label too.
    if (name.compare(PorterDailyTaskService::defaultName(n), Qt::CaseInsensitive) == 0)
        return s.plannerPorterLabel().arg(n);
    // The name goes in last, so a "%1" typed in it is not filled by a later arg call.
    return s.plannerPorterLabelNamed().arg(n).arg(name);
}

// Counts distinct weekdays, not rows: weekdays 1, 1, 3 and 9 give 2, as 9 is out of range.
int workdayCount(const QList<QVariantMap>& placements)
{
    QList<int> days;
    for (const QVariantMap& row : placements) {
        const int day = integer(row.value(QStringLiteral("weekday")));
        if (day >= 1 && day <= 7 && !days.contains(day))
            days.append(day);
    }
    return int(days.size());
}

QString displayError(const QString& error)
{
    const AppStrings s = stringsOf();
    // The names table is tested first, so an error that mentions both it and a task table gets the
    // names wording.
    if (error.contains(QLatin1String("maintenance_porter_names")))
        return s.plannerNamesMissing();
    if (error.contains(QLatin1String("maintenance_recurring_tasks")) ||
        error.contains(QLatin1String("maintenance_task_templates")))
        return s.plannerTablesMissing();
    return error;
}

QString porterNameFailure(const QString& error)
{
    if (error.contains(QLatin1String("maintenance_porter_names")) ||
        error.toLower().contains(QLatin1String("schema cache")))
        return stringsOf().plannerNamesMigration();
    return error;
}

int columnsPerRow(qreal innerWidth)
{
    // The cast drops the fraction: a width of 1000 gives 4.3, so 4 columns, and columnWidth then
    // shares out 1000 - 3 × 8 as 244 each. The lower bound of 1 also keeps columnWidth from
    // dividing by zero.
    return std::clamp(int(innerWidth / ColumnUnit), 1, 7);
}

qreal columnWidth(qreal innerWidth)
{
    const int columns = columnsPerRow(innerWidth);
    return (innerWidth - ColumnGap * (columns - 1)) / columns;
}

QList<QVariantMap> dayPlacements(const QList<QVariantMap>& placements, int weekday)
{
    QList<QVariantMap> day;
    for (const QVariantMap& row : placements) {
        if (integer(row.value(QStringLiteral("weekday"))) == weekday)
            day.append(row);
    }
    std::stable_sort(day.begin(), day.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return taskMinutes(a) < taskMinutes(b);
    });
    return day;
}

bool isActive(const QVariantMap& templateRow)
{
    const QVariant v = templateRow.value(QStringLiteral("is_active"));
    // Only a real boolean true counts; a missing cell, the number 1 or the text "true" reads as
    // archived.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QList<QVariantMap> visibleTemplates(const QList<QVariantMap>& templates, bool showArchived,
                                    const QString& search)
{
    const QString needle = SearchText::folded(search.trimmed());
    QList<QVariantMap> shown;
    for (const QVariantMap& row : templates) {
        if (!showArchived && !isActive(row))
            continue;
        if (!SearchText::matches(SearchText::folded(porterBoardCell(row, "title")), needle) &&
            !SearchText::matches(SearchText::folded(porterBoardCell(row, "details")), needle))
            continue;
        shown.append(row);
    }
    return shown;
}

int activeCount(const QList<QVariantMap>& templates)
{
    return int(std::count_if(templates.begin(), templates.end(), isActive));
}

QList<QVariantMap> choosableTemplates(const QList<QVariantMap>& templates)
{
    QList<QVariantMap> active;
    for (const QVariantMap& row : templates) {
        if (isActive(row))
            active.append(row);
    }
    std::stable_sort(active.begin(), active.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return porterBoardCell(a, "title").compare(porterBoardCell(b, "title"), Qt::CaseInsensitive) < 0;
    });
    return active;
}

bool dayAccepts(bool canEdit, bool busy)
{
    return canEdit && !busy;
}

bool chipAccepts(bool canEdit, bool busy, const PorterTaskDrag& drag)
{
    return canEdit && !busy && drag.placementId.has_value();
}

bool isSamePlace(const PorterTaskDrag& drag, int porter, int minuteOfDay, int weekday)
{
    if (!drag.placementId)
        return false;
    const QVariantMap row = drag.row.value_or(QVariantMap());
    // The start is read again from the row and not taken from drag.minuteOfDay, so a time with
    // fewer than two parts counts as 0 here, not as 360. Without a row, the test on drag.row makes
    // the answer false.
    const int from = drag.row ? taskMinutes(row) : -1;
    return drag.row && integer(row.value(QStringLiteral("weekday"))) == weekday &&
           integer(row.value(QStringLiteral("porter_number"))) == porter && from == minuteOfDay;
}

QString pdfFileName(int porter, const QString& name, const QDate& today)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString safe = name;
    // Each run of other characters becomes one underscore, so "Day & Crew" gives "Day_Crew".
    safe.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("Porter_%1_%2_Weekly_Tasks_%3.pdf")
        .arg(porter)
        .arg(safe, today.toString(QStringLiteral("yyyy-MM-dd")));
}

QColor dayColor(int weekday)
{
    static const QColor colours[] = {QColor(0x146CBE), QColor(0x00A896), QColor(0x6C63FF), QColor(0xF08A24),
                                     QColor(0xCE5C75), QColor(0x397DB5), QColor(0x6A7A8D)};
    return weekday >= 1 && weekday <= 7 ? colours[weekday - 1] : colours[0];
}

QColor porterColor(int porter)
{
    static const QColor colours[] = {QColor(0x146CBE), QColor(0xF08A24), QColor(0x00A896),
                                     QColor(0x6C63FF), QColor(0xCE5C75), QColor(0x397DB5)};
    return porter >= 1 && porter <= 6 ? colours[porter - 1] : colours[0];
}

QString weekdayName(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return {};
    QString name = stringsOf().locale().dayName(weekday, QLocale::LongFormat);
    // Some languages write day names in lower case, as French does with "lundi". The emptiness
    // test guards the access to the first character.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

} // namespace PorterTaskBoard
