#pragma once

#include <QColor>
#include <QString>

class AppStrings;

// How the screens and the work order document present a request: the same rules, each with
// its own shades.

// A request's age or time to completion: whole days, hours (0-23) and minutes (0-59), each only
// when above 0, joined by a blank ("1d 2h 5m", "2d"); "0m" when nothing else is written or the
// duration is negative. Seconds are dropped.
QString workOrderDurationText(qint64 seconds);

// A stored status or priority (and the filter "All") as the language of the strings names it; other values as
// they are.
QString workOrderValueLabel(const QString& value, const AppStrings& strings);

// The colours a request's status and priority take. Which status or priority takes which
// colour is the same everywhere; the shades are the caller's.
struct WorkOrderPalette {
    QColor completed;
    QColor inProgress;
    QColor openStatus; // "Open" and any status not known
    QColor emergency;
    QColor high;
    QColor low;
    QColor mediumPriority; // "Medium" and any priority not known

    QColor statusColor(const QString& status) const;
    QColor priorityColor(const QString& priority) const;
};
