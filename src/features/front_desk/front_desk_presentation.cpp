/*
 * Turns the front desk's plain values (a status, a carrier, a filter name, a timestamp) into
 * colours and display text. The functions keep no state, so the order of calls does not matter,
 * and each colour lookup ends in a fallback that also covers empty text.
 */
#include "front_desk_presentation.h"

#include "core/localization/app_strings.h"

namespace FrontDeskPresentation {

QColor notificationColor(const QString& status)
{
    // The match is exact: "sent" in lower case falls through to the last colour.
    if (status == QLatin1String("Sent"))
        return QColor(0x00, 0xA8, 0x96);
    if (status == QLatin1String("Pending"))
        return QColor(0xF0, 0x8A, 0x24);
    return QColor(0xD6, 0x45, 0x50);
}

QColor carrierAccent(const QString& carrier)
{
    // Case is evened out but spaces are not: "UPS" matches, "ups " gets the default.
    const QString key = carrier.toLower();
    if (key == QLatin1String("amazon"))
        return QColor(0xFF, 0x99, 0x00);
    if (key == QLatin1String("ups"))
        return QColor(0x4B, 0x2E, 0x1F);
    if (key == QLatin1String("fedex"))
        return QColor(0x4F, 0x46, 0xE5);
    if (key == QLatin1String("usps"))
        return QColor(0x25, 0x63, 0xEB);
    if (key == QLatin1String("dhl"))
        return QColor(0xFF, 0xCC, 0x00);
    return QColor(0x14, 0x6C, 0xBE);
}

QColor filterColor(const QString& filter)
{
    if (filter == QLatin1String("Picked Up"))
        return QColor(0x00, 0xA8, 0x96);
    if (filter == QLatin1String("Returned"))
        return QColor(0xF0, 0x8A, 0x24);
    if (filter == QLatin1String("All"))
        return QColor(0x6C, 0x63, 0xFF);
    return QColor(0x14, 0x6C, 0xBE);
}

QString parcelIconText(const QString& carrier)
{
    const QString upper = carrier.toUpper();
    // "Messenger" becomes "MESSENG…", eight characters in all.
    return upper.size() > 7 ? upper.left(7) + QChar(0x2026) : upper;
}

QString formatDate(const QDateTime& time, const AppStrings& strings)
{
    // Converted before the date is read, since the zone shift can change the day too.
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1/%2/%3 ")
               .arg(local.date().month())
               .arg(local.date().day())
               .arg(local.date().year(), 4, 10, QLatin1Char('0')) +
           strings.timeOfDay(local.time());
}

} // namespace FrontDeskPresentation
