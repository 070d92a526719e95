#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Makes this program the handler of "<scheme>:" links for the current user. Windows: three
// writes of the registry tool (reg.exe), each run with an argument list; their exit codes
// are not read. Linux: a desktop entry in the user's applications folder, made the default
// for x-scheme-handler/<scheme> with xdg-mime. Throws AppError when a file cannot be written
// or a program cannot be started.
class UrlScheme {
public:
    UrlScheme() = delete;

    static inline const QString Scheme = QStringLiteral("vantorel");
    static inline const QString Description = QStringLiteral("URL:Vantorel Authentication");
    static inline const QString DesktopFileName = QStringLiteral("korvalinde-vantorel.desktop");

    // executablePath: the program the links start (the running one by default).
    static QCoro::Task<void> registerHandler(QString executablePath = {});

    // The argument lists given to reg.exe, in order.
    static QList<QStringList> windowsRegistryArguments(const QString& executablePath);
    // The desktop entry text; throws AppError for a path with control characters.
    static QString linuxDesktopEntry(const QString& executablePath);
    // Where the desktop entry is written (the user's applications folder).
    static QString linuxDesktopFilePath();
};
