/*
 * Checks how the desktop link opener decides whether an application handles a link's scheme, by
 * writing small XDG association files and asking hasHandler about them. The fixture points the XDG
 * variables at a temporary folder before each test and puts the earlier values back afterwards.
 * One test holds near misses that must not count, the other tries each accepted place alone.
 */
#include "platform/links/link_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// The XDG folders pointed at an empty folder of the test's own (the computer's associations
// out of sight); each file written there is one desktop's set-up.
struct DesktopHandlerTest : ::testing::Test {
    QTemporaryDir root;
    QList<std::pair<QByteArray, QByteArray>> saved;

    void SetUp() override
    {
        // The earlier values are taken before the first variable is changed, as TearDown restores
        // from this list.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"})
            saved.append({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", path("share").toUtf8());
        // A colon-separated list of desktop names. GNOME stands second, and the
        // gnome-mimeapps.list case below depends on it being found there.
        qputenv("XDG_CURRENT_DESKTOP", "Test:GNOME");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            qputenv(name.constData(), value);
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    void write(const QString& relative, const QByteArray& text) const
    {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)

// Nothing set up for telephone links: the opener says so at once instead of starting the link
// tool, which would fail without a word.
TEST_F(DesktopHandlerTest, ATelephoneLinkWithoutAnApplicationIsNotOpened)
{
    // The tel line stands under Removed Associations, so naming dialer.desktop there must not
    // count as a handler.
    write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n"
                                  "[Removed Associations]\nx-scheme-handler/tel=dialer.desktop\n");
    // A key with nothing after the equals sign names no application.
    write("share/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/tel=\n");
    // The scheme telx only begins with tel, so matching by prefix would wrongly find a handler.
    write("data/applications/notes.desktop", "[Desktop Entry]\nMimeType=text/plain;x-scheme-handler/telx;\n");
    EXPECT_FALSE(DesktopLinkOpener::hasHandler(QStringLiteral("tel")));
    DesktopLinkOpener opener;
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("tel:555-0100"))));
    // Finding mailto shows that the files were read, and that tel was not refused merely because
    // nothing was found at all.
    EXPECT_TRUE(DesktopLinkOpener::hasHandler(QStringLiteral("mailto")));
}

// Every place the desktop names an application for a scheme counts.
TEST_F(DesktopHandlerTest, EveryPlaceThatNamesAnApplicationCounts)
{
    const std::pair<const char*, QByteArray> places[] = {
        {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=dialer.desktop;\n"},
        {"config/gnome-mimeapps.list", "[Added Associations]\nx-scheme-handler/tel=dialer.desktop\n"},
        {"etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=dialer.desktop\n"},
        {"data/applications/mimeapps.list", "[Added Associations]\nx-scheme-handler/tel=a.desktop;\n"},
        {"share/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/tel=dialer.desktop;\n"},
        {"data/applications/dialer.desktop", "[Desktop Entry]\nMimeType=x-scheme-handler/tel;\n"},
    };
    for (const auto& [file, text] : places) {
        // The folder is emptied and made again for each place, so a handler written for an earlier
        // case cannot make a later one pass.
        QDir(path(".")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(".")));
        write(QString::fromLatin1(file), text);
        // Asked in capitals while the files say tel, so the scheme has to match whatever its case.
        EXPECT_TRUE(DesktopLinkOpener::hasHandler(QStringLiteral("TEL"))) << file;
    }
}

#endif
