#include "platform/links/link_opener.h"

#include <QDesktopServices>

LinkOpener::~LinkOpener() = default;

bool DesktopLinkOpener::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
