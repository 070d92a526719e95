#pragma once

#include <QUrl>

// Opens a link (tel:, mailto:, a web address) in the application the system registered for
// it. Reached through Environment::links(); tests install one that records the links.
class LinkOpener {
public:
    virtual ~LinkOpener();
    // False when the system reports that nothing opened the link; throws AppError when opening
    // fails with an error of its own.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's handler lookup (the shell's URL handlers, the registry on Windows).
class DesktopLinkOpener : public LinkOpener {
public:
    bool open(const QUrl& url) override;
};
