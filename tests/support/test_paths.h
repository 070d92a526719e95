#pragma once

#include <QString>

// The checkout and the build folder the tests run from, with the relative path appended
// ("/tests/data/..."). Only their own source is compiled with the folders' names, so every other
// test source compiles the same in each clone and the compiler cache can serve it.
QString sourcePath(const QString& relative = {});
QString buildPath(const QString& relative = {});
