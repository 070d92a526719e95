#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The platform layer sits below everything else: an include of an upper layer there would tie
// the backend client, the preferences store and the other platform parts to the application.
TEST(Layering, PlatformIncludesNoUpperLayer)
{
    const QString root = QStringLiteral(KORVALINDE_SOURCE_DIR "/src/platform");
    const QRegularExpression upper(QStringLiteral(R"(^\s*#\s*include\s*[<"](core|app|features)/[^">]*[">])"),
                                   QRegularExpression::MultilineOption);
    QStringList offenders;
    int scanned = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++scanned;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = upper.globalMatch(text);
        while (matches.hasNext())
            offenders << QDir(root).relativeFilePath(file.fileName()) + QStringLiteral(": ") +
                             matches.next().captured(0).trimmed();
    }
    EXPECT_GT(scanned, 10) << "the platform sources were not found under " << root.toStdString();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
