#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct PrefsFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }
};
} // namespace

TEST_F(PrefsFixture, ValuesSurviveReopenWithTheirTypes)
{
    {
        PreferencesStore s(path());
        ASSERT_TRUE(s.setString(QStringLiteral("a.string"), QStringLiteral("héllo…")));
        ASSERT_TRUE(s.setStringList(QStringLiteral("a.list"), {QStringLiteral("x"), QString(), QStringLiteral("z,\"q\"")}));
        ASSERT_TRUE(s.setBool(QStringLiteral("a.bool"), true));
        ASSERT_TRUE(s.setInt(QStringLiteral("a.int"), -9007199254740993LL));
        ASSERT_TRUE(s.setString(QStringLiteral("a.string"), QStringLiteral("second")));
    }
    PreferencesStore s(path());
    EXPECT_EQ(s.getString(QStringLiteral("a.string")), QStringLiteral("second"));
    EXPECT_EQ(s.getStringList(QStringLiteral("a.list")),
              (QStringList{QStringLiteral("x"), QString(), QStringLiteral("z,\"q\"")}));
    EXPECT_EQ(s.getBool(QStringLiteral("a.bool")), true);
    EXPECT_EQ(s.getInt(QStringLiteral("a.int")), -9007199254740993LL);
    EXPECT_TRUE(s.setAsidePath().isEmpty());
}

TEST_F(PrefsFixture, MissingRemovedAndMismatchedKeysReadAsMissing)
{
    PreferencesStore s(path());
    EXPECT_FALSE(s.getString(QStringLiteral("nope")).has_value());
    EXPECT_EQ(s.stringOr(QStringLiteral("nope"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    s.setString(QStringLiteral("flag"), QStringLiteral("true"));
    EXPECT_FALSE(s.getBool(QStringLiteral("flag")).has_value()); // a string is no bool
    EXPECT_FALSE(s.boolOr(QStringLiteral("flag"), false));
    EXPECT_FALSE(s.getInt(QStringLiteral("flag")).has_value());
    EXPECT_FALSE(s.getStringList(QStringLiteral("flag")).has_value());

    // Writing another type replaces the value and its type.
    s.setBool(QStringLiteral("flag"), true);
    EXPECT_EQ(s.getBool(QStringLiteral("flag")), true);
    EXPECT_FALSE(s.getString(QStringLiteral("flag")).has_value());

    EXPECT_TRUE(s.remove(QStringLiteral("flag")));
    EXPECT_TRUE(s.remove(QStringLiteral("never-there")));
    EXPECT_FALSE(s.contains(QStringLiteral("flag")));
    PreferencesStore reopened(path());
    EXPECT_FALSE(reopened.contains(QStringLiteral("flag")));
}

TEST_F(PrefsFixture, CorruptFileIsSetAsideAndAFreshStoreStarts)
{
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    PreferencesStore s(path());
    ASSERT_TRUE(s.isOpen());
    EXPECT_FALSE(s.setAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(s.setAsidePath()));
    EXPECT_TRUE(s.keys().isEmpty());
    EXPECT_TRUE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
    PreferencesStore again(path());
    EXPECT_EQ(again.getString(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(again.setAsidePath().isEmpty());
}

TEST_F(PrefsFixture, UnwritableFolderKeepsValuesInMemoryAndReportsFailedWrites)
{
    // The folder is a plain file: nothing can be created below it, even as root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore s(dir.filePath(QStringLiteral("blocker/prefs.sqlite")));
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(s.getString(QStringLiteral("k")), QStringLiteral("v"));
}
