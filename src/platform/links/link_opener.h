#pragma once

#include <QString>
#include <QUrl>

// Opens a link (tel:, mailto:, a web address) in the application the system registered for
// it. Reached through Environment::links(); tests install one that records the links.
class LinkOpener {
public:
    virtual ~LinkOpener();
    // False when the system has nothing registered for the link or reports that nothing opened
    // it; throws AppError when opening fails with an error of its own.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's handler lookup (the shell's URL handlers, the registry on Windows).
class DesktopLinkOpener : public LinkOpener {
public:
    bool open(const QUrl& url) override;

    // Whether the desktop names an application for links of the scheme. On Linux the link
    // tool starts whether or not one is set up and reports nothing, so the associations are
    // read first: the mimeapps.list files of the XDG configuration and data folders, the
    // mimeinfo.cache of the data folders and the user's own desktop entries. Elsewhere the
    // system's open call answers for itself: true.
    static bool hasHandler(const QString& scheme);
};
