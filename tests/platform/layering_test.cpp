#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Every include under src/<folder> that the pattern matches, as "<file>: <line>"; fails the
// test when the folder holds too few sources to be the real one.
QStringList includesMatching(const QString& folder, const QString& pattern)
{
    const QString root = sourcePath(QStringLiteral("/src/")) + folder;
    const QRegularExpression include(pattern, QRegularExpression::MultilineOption);
    QStringList offenders;
    int scanned = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++scanned;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = include.globalMatch(text);
        while (matches.hasNext())
            offenders << QDir(root).relativeFilePath(file.fileName()) + QStringLiteral(": ") +
                             matches.next().captured(0).trimmed();
    }
    EXPECT_GT(scanned, 10) << "the sources were not found under " << root.toStdString();
    return offenders;
}

// The platform layer sits below everything else: an include of an upper layer there would tie
// the backend client, the preferences store and the other platform parts to the application.
TEST(Layering, PlatformIncludesNoUpperLayer)
{
    const QStringList offenders =
        includesMatching(QStringLiteral("platform"),
                         QStringLiteral(R"(^\s*#\s*include\s*[<"](core|app|features)/[^">]*[">])"));
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// Pages reach the cloud's tables, files, functions and channels only through the core's
// repositories and services; the backend's error and sign-in types are theirs to read.
TEST(Layering, FeaturesReachTheCloudOnlyThroughTheCore)
{
    const QStringList offenders = includesMatching(
        QStringLiteral("features"),
        QStringLiteral(
            R"(^\s*#\s*include\s*[<"]platform/backend/(?!backend_error\.h|auth_types\.h)[^">]*[">])"));
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
