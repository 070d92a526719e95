#include "work_order_display.h"

#include "core/localization/app_strings.h"

#include <QStringList>

QString WorkOrderDisplay::durationText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    QStringList parts;
    if (days > 0)
        parts.append(QString::number(days) + QLatin1Char('d'));
    if (hours > 0)
        parts.append(QString::number(hours) + QLatin1Char('h'));
    if (minutes > 0 || parts.isEmpty())
        parts.append(QString::number(minutes) + QLatin1Char('m'));
    return parts.join(QLatin1Char(' '));
}

QString WorkOrderDisplay::formatDateTime(const QDateTime& time, const QLocale& locale)
{
    const QDateTime local = time.toLocalTime();
    const bool spanish = locale.language() == QLocale::Spanish;
    const QString date = locale.toString(local.date(), spanish ? QStringLiteral("ddd d MMM yyyy")
                                                               : QStringLiteral("ddd, MMM d, yyyy"));
    const QString clock =
        locale.toString(local.time(), spanish ? QStringLiteral("H:mm") : QStringLiteral("h:mm AP"));
    return date + QStringLiteral(" • ") + clock;
}

QColor WorkOrderDisplay::statusColor(const QString& status)
{
    if (status == QLatin1String("Completed"))
        return Completed;
    if (status == QLatin1String("In Progress"))
        return InProgress;
    return Orange;
}

QColor WorkOrderDisplay::priorityColor(const QString& priority)
{
    if (priority == QLatin1String("Emergency"))
        return Emergency;
    if (priority == QLatin1String("High"))
        return High;
    if (priority == QLatin1String("Low"))
        return Low;
    return Orange;
}

QString WorkOrderDisplay::valueLabel(const QString& value, const AppStrings& strings)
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
    return value;
}

QString WorkOrderDisplay::notificationLabel(const QString& status, const AppStrings& strings)
{
    if (status == QLatin1String("Not Sent"))
        return strings.srNotifyNotSent();
    if (status == QLatin1String("Pending"))
        return strings.srNotifyPending();
    if (status == QLatin1String("Sent"))
        return strings.srNotifySent();
    if (status == QLatin1String("Failed"))
        return strings.srNotifyFailed();
    return status.toLower();
}

QString WorkOrderLook::label(const QString& value) const
{
    return WorkOrderDisplay::valueLabel(value, stringsOf());
}
