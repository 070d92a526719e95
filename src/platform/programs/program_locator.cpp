/*
 * Tries fixed paths in order, then a search by name, answering only with an existing file.
 */
#include "platform/programs/program_locator.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::optional<QString> locateProgram(const QStringList& installPaths, const QString& name,
                                     const std::optional<QStringList>& searchPath)
{
    for (const QString& path : installPaths) {
        if (QFileInfo(path).isFile())
            return path;
    }
    // A given but empty searchPath does not fall back to PATH.
    const QStringList folders =
        searchPath ? *searchPath
                   : QString::fromLocal8Bit(qgetenv("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    QStringList absolute;
    for (const QString& folder : folders) {
        if (QDir::isAbsolutePath(folder))
            absolute.append(folder);
    }
    // findExecutable() searches PATH itself when handed an empty list, which would bring the
    // dropped relative folders back.
    if (absolute.isEmpty())
        return std::nullopt;
    const QString found = QStandardPaths::findExecutable(name, absolute);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return std::nullopt;
    return found;
}
