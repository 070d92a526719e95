/*
 * Appends paths unchanged, leading slash included, to folders fixed at compile time.
 */
#include "support/test_paths.h"

QString sourcePath(const QString& relative)
{
    return QStringLiteral(KORVALINDE_SOURCE_DIR) + relative;
}

QString buildPath(const QString& relative)
{
    return QStringLiteral(KORVALINDE_BINARY_DIR) + relative;
}
