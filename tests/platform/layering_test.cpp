#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Every line under src/<folder> that the pattern matches (an include, a call), as "<file>: <line>";
// fails the test when the folder holds too few sources to be the real one.
QStringList linesMatching(const QString& folder, const QString& pattern)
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
        linesMatching(QStringLiteral("platform"),
                      QStringLiteral(R"(^\s*#\s*include\s*[<"](core|app|features)/[^">]*[">])"));
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// Pages reach the cloud's tables, files, functions and channels only through the core's
// repositories and services; the backend's error and sign-in types are theirs to read.
TEST(Layering, FeaturesReachTheCloudOnlyThroughTheCore)
{
    const QStringList offenders = linesMatching(
        QStringLiteral("features"),
        QStringLiteral(
            R"(^\s*#\s*include\s*[<"]platform/backend/(?!backend_error\.h|auth_types\.h)[^">]*[">])"));
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// The home (core/app_context) knows no service, and the composition root (src/app/composition)
// that makes and wires them sits above the core: a home that included a service, or a core unit
// that included the root, would close an include cycle through every service again.
TEST(Layering, TheHomeIncludesNoServiceAndTheCoreNoApplication)
{
    QStringList offenders;
    for (const QString& line :
         linesMatching(QStringLiteral("core"), QStringLiteral(R"(^\s*#\s*include\s*"core/[^"]*")"))) {
        if (line.startsWith(QLatin1String("app_context.")) &&
            !line.endsWith(QLatin1String("\"core/app_context.h\"")))
            offenders << line;
    }
    offenders << linesMatching(QStringLiteral("core"),
                               QStringLiteral(R"(^\s*#\s*include\s*[<"]app/[^">]*[">])"));
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// Services and page states are handed the tenancy through the OrganizationSource the root
// installs; none asks the home for the tenant session or the access control.
TEST(Layering, NoServiceOrPageAsksTheHomeForTheTenancy)
{
    const QString ask =
        QStringLiteral(R"(AppContext::current\(\)\s*\.\s*(tenantSession|accessControl)\s*\()");
    QStringList offenders = linesMatching(QStringLiteral("core"), ask);
    offenders << linesMatching(QStringLiteral("features"), ask);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// A feature's QML imports no other feature's module: what one feature shows of another reaches it
// through the shell (home), which hands it the other module's components. The resident's own
// requests page, which shows the service requests page itself, and the report center, which opens
// the two inventories as its own screens, are the pages that embed another module's piece.
TEST(Layering, FeaturePagesImportNoOtherFeature)
{
    const QString root = sourcePath(QStringLiteral("/src/features/"));
    const QRegularExpression module(QStringLiteral(R"(korvalinde_qml_module\(\w+\s+(Korvalinde\.\w+))"));
    QMap<QString, QString> moduleOf; // folder -> module
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmake(root + folder + QStringLiteral("/CMakeLists.txt"));
        if (cmake.open(QIODevice::ReadOnly)) {
            const auto match = module.match(QString::fromUtf8(cmake.readAll()));
            if (match.hasMatch())
                moduleOf.insert(folder, match.captured(1));
        }
    }
    ASSERT_GT(moduleOf.size(), 8) << "the feature modules were not found under " << root.toStdString();
    const QStringList embedded{
        QStringLiteral("residents/ResidentServiceRequestsPage.qml: Korvalinde.WorkOrders"),
        QStringLiteral("reports/ReportsPage.qml: Korvalinde.Inventory")};
    QStringList offenders;
    for (auto it = moduleOf.cbegin(); it != moduleOf.cend(); ++it) {
        if (it.key() == QLatin1String("home"))
            continue;
        QDirIterator files(root + it.key(), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (const QString& other : moduleOf) {
                if (other == it.value() ||
                    !text.contains(QRegularExpression(
                        QStringLiteral(R"(^\s*import\s+%1\s*$)").arg(QRegularExpression::escape(other)),
                        QRegularExpression::MultilineOption)))
                    continue;
                const QString where =
                    QDir(root).relativeFilePath(file.fileName()) + QStringLiteral(": ") + other;
                if (!embedded.contains(where))
                    offenders << where;
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
