/*
 * Turns a request's raw values into what the user sees: seconds into a short duration, stored
 * status and priority words into colours and translated labels, with a fallback for a word that
 * matches nothing.
 */
#include "core/work_orders/work_order_presentation.h"

#include "core/localization/app_strings.h"

#include <QStringList>

QString workOrderDurationText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Each unit is cut from what the larger ones leave: 93900 s gives 1 day, the 7500 s left give
    // 2 hours, and the 300 s left after those give 5 minutes.
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    QStringList parts;
    if (days > 0)
        parts.append(QString::number(days) + QLatin1Char('d'));
    if (hours > 0)
        parts.append(QString::number(hours) + QLatin1Char('h'));
    // An empty list here means neither days nor hours were written, so 45 s gives "0m" while 86400
    // s gives "1d" alone.
    if (minutes > 0 || parts.isEmpty())
        parts.append(QString::number(minutes) + QLatin1Char('m'));
    return parts.join(QLatin1Char(' '));
}

QColor WorkOrderPalette::statusColor(const QString& status) const
{
    if (status == QLatin1String("Completed"))
        return completed;
    if (status == QLatin1String("In Progress"))
        return inProgress;
    return openStatus;
}

QColor WorkOrderPalette::priorityColor(const QString& priority) const
{
    if (priority == QLatin1String("Emergency"))
        return emergency;
    if (priority == QLatin1String("High"))
        return high;
    if (priority == QLatin1String("Low"))
        return low;
    return mediumPriority;
}

QString workOrderValueLabel(const QString& value, const AppStrings& strings)
{
    if (value == QLatin1String("Open"))
        return strings.srStatusOpen();
    if (value == QLatin1String("In Progress"))
        return strings.srStatusInProgress();
    if (value == QLatin1String("Completed"))
        return strings.srStatusCompleted();
    if (value == QLatin1String("All"))
        return strings.srFilterAll();
    if (value == QLatin1String("Low"))
        return strings.srPriorityLow();
    if (value == QLatin1String("Medium"))
        return strings.srPriorityMedium();
    if (value == QLatin1String("High"))
        return strings.srPriorityHigh();
    if (value == QLatin1String("Emergency"))
        return strings.srPriorityEmergency();
    // The comparisons are exact, so a word in another case, such as "open", also ends here and is
    // shown untranslated.
    return value;
}
