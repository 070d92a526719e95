#pragma once

#include <QUrl>

// Opens a web address in the user's default browser.
class ExternalLinks {
public:
    ExternalLinks() = delete;
    // False when no browser took it.
    static bool open(const QUrl& url);
};
