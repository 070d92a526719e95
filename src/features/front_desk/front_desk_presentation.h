#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

class AppStrings;

// How the front desk shows a parcel's state: the colours that carry meaning and the date text.
namespace FrontDeskPresentation {

// "Sent" green, "Pending" orange, any other status red.
QColor notificationColor(const QString& status);
// The carrier's accent by its lower-case text; any carrier without one of its own is blue.
QColor carrierAccent(const QString& carrier);
// "Received" blue, "Picked Up" green, "Returned" orange, "All" violet.
QColor filterColor(const QString& filter);
// The carrier in upper case, cut to its first seven characters and "…" when longer.
QString parcelIconText(const QString& carrier);
// Month/day/year and the time of day in the language's form, in local time: "3/7/2026 9:05 PM",
// "3/7/2026 21:05".
QString formatDate(const QDateTime& time, const AppStrings& strings);

} // namespace FrontDeskPresentation
