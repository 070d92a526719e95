#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Finds a program installed outside this one: the first of its usual install paths that is a
// file, else the program of that name on the search path (PATH when none is given). Only
// absolute folders of the search path are looked in, never the working folder, so a program
// planted beside a document is not taken for the real one.
std::optional<QString> locateProgram(const QStringList& installPaths, const QString& name,
                                     const std::optional<QStringList>& searchPath = std::nullopt);
