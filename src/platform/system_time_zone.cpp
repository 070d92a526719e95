#include "platform/system_time_zone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

void SystemTimeZone::cache()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The file the C library reads when TZ is unset; an absent file means UTC either way.
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
