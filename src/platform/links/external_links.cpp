/*
 * Hands only valid http and https addresses to the desktop, refusing all others.
 */
#include "platform/links/external_links.h"

#include <QDesktopServices>

bool ExternalLinks::open(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}
