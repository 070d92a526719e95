/*
 * Turns the values of a service request into the texts and colours its screens show. Durations,
 * value labels and colour rules are handed on to the shared work order presentation; decided here
 * are the palette, the layout of dates and the wording of notification states.
 */
#include "work_order_display.h"

#include "core/localization/app_strings.h"
#include "core/work_orders/work_order_presentation.h"

namespace {

const WorkOrderPalette& screenPalette()
{
    // Built at the first call and shared from then on. The colours go in by position, so their
    // order has to match WorkOrderPalette's members.
    static const WorkOrderPalette palette{WorkOrderDisplay::Completed, WorkOrderDisplay::InProgress,
                                          WorkOrderDisplay::Orange,    WorkOrderDisplay::Emergency,
                                          WorkOrderDisplay::High,      WorkOrderDisplay::Low,
                                          WorkOrderDisplay::Orange};
    return palette;
}

} // namespace

QString WorkOrderDisplay::durationText(qint64 seconds)
{
    return workOrderDurationText(seconds);
}

QString WorkOrderDisplay::formatDateTime(const QDateTime& time, const QLocale& locale)
{
    const QDateTime local = time.toLocalTime();
    // The pattern sets only the order of the parts; the names of day and month come from the
    // locale.
    const bool spanish = locale.language() == QLocale::Spanish;
    const QString date = locale.toString(local.date(), spanish ? QStringLiteral("ddd d MMM yyyy")
                                                               : QStringLiteral("ddd, MMM d, yyyy"));
    return date + QStringLiteral(" • ") + AppStrings(locale).timeOfDay(local.time());
}

QColor WorkOrderDisplay::statusColor(const QString& status)
{
    return screenPalette().statusColor(status);
}

QColor WorkOrderDisplay::priorityColor(const QString& priority)
{
    return screenPalette().priorityColor(priority);
}

QString WorkOrderDisplay::valueLabel(const QString& value, const AppStrings& strings)
{
    return workOrderValueLabel(value, strings);
}

QString WorkOrderDisplay::notificationLabel(const QString& status, const AppStrings& strings)
{
    // The match is exact: "sent" is not "Sent" and falls through to the last line, untranslated.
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
