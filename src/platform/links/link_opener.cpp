/*
 * Opens a link through the desktop after checking, for schemes other than web and file, that some
 * application is registered for it. On Unix desktops the check searches association files in the
 * configuration folders, then lists and caches in the data folders, and last the user's own
 * desktop entries. The first match ends the search. A file that cannot be opened counts as naming
 * no handler.
 */
#include "platform/links/link_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStringList>

LinkOpener::~LinkOpener() = default;

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)

// An empty variable counts as unset and takes the fallback. Empty parts are dropped: "/a::/b"
// gives /a and /b.
QStringList xdgFolders(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts);
}

// Whether the file gives the type a non-empty value in one of the sections that name
// applications ([Default Applications], [Added Associations], [MIME Cache]).
bool fileNamesHandler(const QString& path, const QString& type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The equals sign ends the key, so a search for tel does not match a line for telnet.
    const QString key = type + u'=';
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == u"[Default Applications]" || line == u"[Added Associations]" ||
                        line == u"[MIME Cache]";
            continue;
        }
        // Semicolons are removed before the test, so a line such as "x-scheme-handler/tel=;" names
        // no handler.
        if (inSection && line.startsWith(key) && !line.mid(key.size()).remove(u';').trimmed().isEmpty())
            return true;
    }
    return false;
}

// A desktop entry of the user's that lists the type (such entries may lack a cache).
bool entryListsType(const QString& path, const QString& type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The first 9 characters are "MimeType="; the rest is split so that the type must equal a
        // whole entry, not part of one.
        if (line.startsWith(u"MimeType=") && line.mid(9).split(u';').contains(type))
            return true;
    }
    return false;
}

#endif

} // namespace

bool DesktopLinkOpener::hasHandler(const QString& scheme)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    const QString type = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    const QString home = QDir::homePath();
    QStringList desktops;
    // With the variable at "ubuntu:GNOME" the names tried are ubuntu-mimeapps.list,
    // gnome-mimeapps.list and then the plain mimeapps.list.
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops.append(d.toLower() + QStringLiteral("-mimeapps.list"));
    desktops.append(QStringLiteral("mimeapps.list"));

    QStringList configFolders = xdgFolders("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    configFolders += xdgFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& folder : std::as_const(configFolders)) {
        for (const QString& name : std::as_const(desktops)) {
            if (fileNamesHandler(folder + u'/' + name, type))
                return true;
        }
    }
    // Kept apart from the system's data folders because the last search, which opens desktop
    // entries one by one, covers only the user's.
    const QStringList userData = xdgFolders("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    QStringList dataFolders = userData;
    dataFolders += xdgFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& folder : std::as_const(dataFolders)) {
        const QString applications = folder + QStringLiteral("/applications/");
        for (const QString& name : std::as_const(desktops)) {
            if (fileNamesHandler(applications + name, type))
                return true;
        }
        if (fileNamesHandler(applications + QStringLiteral("mimeinfo.cache"), type))
            return true;
    }
    // Comes last as the costliest step: it may read every desktop entry in the folder.
    for (const QString& folder : userData) {
        const QDir applications(folder + QStringLiteral("/applications"));
        for (const QString& entry : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            if (entryListsType(applications.filePath(entry), type))
                return true;
        }
    }
    return false;
#else
    Q_UNUSED(scheme);
    return true;
#endif
}

bool DesktopLinkOpener::open(const QUrl& url)
{
    // A web page or a file always has a program behind it (a browser, a file manager); the
    // other schemes (tel:, mailto:) only when one was set up.
    static const QStringList always = {QStringLiteral("http"), QStringLiteral("https"),
                                       QStringLiteral("file")};
    // The list is tested first, so web and file links skip the search through the association
    // files.
    if (!always.contains(url.scheme().toLower()) && !hasHandler(url.scheme()))
        return false;
    return QDesktopServices::openUrl(url);
}
