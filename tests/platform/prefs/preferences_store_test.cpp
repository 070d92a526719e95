/*
 * Checks a preferences store kept in an SQLite file: typed values, stored rows, recovery from
 * unusable files and groups of writes. Each test gets its own temporary folder, and many write
 * through one store and read through a second on the same path, which shows that the values came
 * from the file and not from memory. Parameterised tests run the same checks over several kinds of
 * damage and several ways a write group can end. Warnings are counted through Qt's message
 * handler, which is shared by the whole process.
 */
#include "platform/prefs/preferences_store.h"

#include "support/prefs_write_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {
struct PrefsFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }
};

// Counts the store's warnings while it lives.
class WarningCount {
public:
    // The handler is a plain function pointer, so the state is static and one counter may live at
    // a time: a second would record handle as its own predecessor and reset the count.
    WarningCount()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCount::handle);
    }
    ~WarningCount() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Counted warnings stop here; the rest go on to the previous handler. qstrcmp also copes
        // with a null category.
        if (type == QtWarningMsg && qstrcmp(context.category, "korvalinde.prefs") == 0)
            ++s_count;
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};
} // namespace

TEST_F(PrefsFixture, ValuesSurviveReopenWithTheirTypes)
{
    {
        PreferencesStore s(path());
        ASSERT_TRUE(s.setString(QStringLiteral("a.string"), QStringLiteral("héllo…")));
        // The empty item, the comma and the quotes would be lost or split if the list were kept as
        // plainly joined text.
        ASSERT_TRUE(s.setStringList(QStringLiteral("a.list"),
                                    {QStringLiteral("x"), QString(), QStringLiteral("z,\"q\"")}));
        ASSERT_TRUE(s.setBool(QStringLiteral("a.bool"), true));
        // One beyond 2^53 in size, the first whole number a double cannot hold: a detour through
        // floating point would give back -9007199254740992.
        ASSERT_TRUE(s.setInt(QStringLiteral("a.int"), -9007199254740993LL));
        ASSERT_TRUE(s.setString(QStringLiteral("a.string"), QStringLiteral("second")));
    }
    PreferencesStore s(path());
    EXPECT_EQ(s.getString(QStringLiteral("a.string")), QStringLiteral("second"));
    EXPECT_EQ(s.getStringList(QStringLiteral("a.list")),
              (QStringList{QStringLiteral("x"), QString(), QStringLiteral("z,\"q\"")}));
    EXPECT_EQ(s.getBool(QStringLiteral("a.bool")), true);
    EXPECT_EQ(s.getInt(QStringLiteral("a.int")), -9007199254740993LL);
    // A sound file is opened in place, so no path of a file set aside is reported.
    EXPECT_TRUE(s.setAsidePath().isEmpty());
}

TEST_F(PrefsFixture, MissingRemovedAndMismatchedKeysReadAsMissing)
{
    PreferencesStore s(path());
    EXPECT_FALSE(s.getString(QStringLiteral("nope")).has_value());
    EXPECT_EQ(s.stringOr(QStringLiteral("nope"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    s.setString(QStringLiteral("flag"), QStringLiteral("true"));
    EXPECT_FALSE(s.getBool(QStringLiteral("flag")).has_value()); // a string is no bool
    // The text reads "true" but the fallback false comes back, so a stored string is not
    // converted.
    EXPECT_FALSE(s.boolOr(QStringLiteral("flag"), false));
    EXPECT_FALSE(s.getInt(QStringLiteral("flag")).has_value());
    EXPECT_FALSE(s.getStringList(QStringLiteral("flag")).has_value());

    // Writing another type replaces the value and its type.
    s.setBool(QStringLiteral("flag"), true);
    EXPECT_EQ(s.getBool(QStringLiteral("flag")), true);
    EXPECT_FALSE(s.getString(QStringLiteral("flag")).has_value());

    EXPECT_TRUE(s.remove(QStringLiteral("flag")));
    // Removing a key that does not exist counts as success.
    EXPECT_TRUE(s.remove(QStringLiteral("never-there")));
    EXPECT_FALSE(s.contains(QStringLiteral("flag")));
    // The first store is still open here, so the removal must have reached the file at once and
    // not on closing.
    PreferencesStore reopened(path());
    EXPECT_FALSE(reopened.contains(QStringLiteral("flag")));
}

namespace {

// Ways a preferences file can be unusable; each is set aside and a fresh store starts.
struct Corruption {
    const char* name;
    // Puts the unusable thing at the path; it runs before the tested store is opened.
    std::function<void(const QString& path)> make;
};

// GoogleTest finds this through the namespace of the type and prints the case's name instead of
// its raw bytes.
void PrintTo(const Corruption& c, std::ostream* os)
{
    *os << c.name;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A real store whose pages after the header are overwritten with noise.
void damagePages(const QString& path)
{
    {
        // The store is closed before its file is overwritten. 200 values of 200 characters make
        // 40000 characters, which takes the file well past the 8192 bytes checked below.
        PreferencesStore s(path);
        for (int i = 0; i < 200; ++i)
            s.setString(QStringLiteral("key.%1").arg(i), QString(200, QLatin1Char('v')));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 8192);
    // The first 4096 bytes stay, so SQLite still recognises the file by its header, and the size
    // does not change; the damage shows up further in.
    f.seek(4096);
    f.write(QByteArray(f.size() - 4096, '\x5a'));
}

// A sound database with a "prefs" table of another shape.
void foreignTable(const QString& path)
{
    // A connection name of its own keeps this database apart from other connections. The handle
    // and the query must be gone before removeDatabase, which is why they live in an inner scope.
    const QString name = QStringLiteral("foreign-prefs");
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE prefs (name TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class CorruptPrefsTest : public PrefsFixture, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptPrefsTest, IsSetAsideOnceAndAFreshStoreStarts)
{
    GetParam().make(path());
    // Created before the store, because the expected warning comes while the store is being
    // opened.
    const WarningCount warnings;
    PreferencesStore s(path());
    EXPECT_EQ(warnings.count(), 1);
    ASSERT_TRUE(s.isOpen());
    EXPECT_FALSE(s.setAsidePath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(s.setAsidePath()));
    EXPECT_TRUE(s.keys().isEmpty());
    EXPECT_TRUE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
    // Finds the value written a moment ago and sets nothing aside, so the replacement is a sound
    // file and the recovery happens once, not on each start.
    PreferencesStore again(path());
    EXPECT_EQ(again.getString(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(again.setAsidePath().isEmpty());
}

// The names become part of the test names, so they hold just letters. The last case puts a folder
// where the file should be, so the recovery cannot assume a regular file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptPrefsTest,
    ::testing::Values(Corruption{"noise", [](const QString& p) { writeBytes(p, QByteArray(8192, 'x')); }},
                      Corruption{"headerThenNoise",
                                 [](const QString& p) {
                                     // The explicit length keeps the zero byte that ends SQLite's
                                     // 16-byte signature; 16 and 8176 bytes make 8192, the same
                                     // size as the pure noise.
                                     writeBytes(p, QByteArray("SQLite format 3\0", 16) +
                                                       QByteArray(8176, '\x7f'));
                                 }},
                      Corruption{"damagedPages", damagePages}, Corruption{"foreignTable", foreignTable},
                      Corruption{"folderInTheWay", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(PrefsFixture, UnwritableFolderKeepsValuesInMemoryAndReportsFailedWrites)
{
    // The folder is a plain file: nothing can be created below it, even as root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const WarningCount warnings;
    PreferencesStore s(dir.filePath(QStringLiteral("blocker/prefs.sqlite")));
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_TRUE(s.setAsidePath().isEmpty()) << "nothing was there to set aside";
    // The result tells whether the value reached the file; the value itself can still be read from
    // this store afterwards.
    EXPECT_FALSE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(s.getString(QStringLiteral("k")), QStringLiteral("v"));
}

// Rows keep their text exactly, whatever its characters, and a later change replaces a row at
// its position; both survive a reopen.
TEST_F(PrefsFixture, RowsReadBackAsWrittenAfterAReopen)
{
    const QString store = QStringLiteral("vantorel.residents.v1");
    const QString accented = QStringLiteral(R"({"id":"r1","name":"Ångström, Zoë – 大楼 🏢"})");
    {
        PreferencesStore s(path());
        StoredRowChange first;
        first.put = {StoredRow{0, QStringLiteral("r1"), accented.toUtf8()},
                     StoredRow{1024, QStringLiteral("r2"), QByteArrayLiteral(R"({"id":"r2"})")}};
        ASSERT_TRUE(s.changeRows(store, first));
        // Names position 1024 again, so it takes the place of the r2 row. The two rows counted
        // after the reopen show that it was not added as a third.
        StoredRowChange second;
        second.put = {
            StoredRow{1024, QStringLiteral("r2"), QStringLiteral(R"({"id":"r2","name":"Ñu"})").toUtf8()}};
        ASSERT_TRUE(s.changeRows(store, second));
    }
    PreferencesStore reopened(path());
    const std::optional<QList<StoredRow>> rows = reopened.rows(store);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(QString::fromUtf8(rows->at(0).json), accented);
    EXPECT_EQ(rows->at(0).id, QStringLiteral("r1"));
    EXPECT_EQ(rows->at(1).position, 1024);
    EXPECT_EQ(QString::fromUtf8(rows->at(1).json), QStringLiteral(R"({"id":"r2","name":"Ñu"})"));
}

namespace {

// How a write group that met a failed write is left.
struct GroupEnd {
    const char* name;
    bool throws; // left by the exception of its failed write, else ended by commit()
    bool nested; // inside another group, which the caller commits
};

void PrintTo(const GroupEnd& e, std::ostream* os)
{
    *os << e.name;
}

// Joins the temporary folder of the fixture with one GroupEnd for each run.
class WriteGroupFailureTest : public PrefsFixture, public ::testing::WithParamInterface<GroupEnd> {};

} // namespace

// A group is one write, all of it or none: a row's removal and a preference written in it are
// undone with the put after them that failed, whether the group is left by the failure's
// exception (inside another group too) or ended by commit(), and the file keeps the row as it was.
TEST_P(WriteGroupFailureTest, NothingOfAGroupWithAFailedWriteIsKept)
{
    const QString store = QStringLiteral("vantorel.work_orders.v1");
    const QByteArray kept = QByteArrayLiteral(R"({"id":"w1"})");
    {
        PreferencesStore s(path());
        StoredRowChange first;
        first.put = {StoredRow{0, QStringLiteral("w1"), kept}};
        ASSERT_TRUE(s.changeRows(store, first));
        // Comes after the first row is stored, so that w1 gets in and a later put with the id
        // "refused" fails.
        PrefsWriteLog(path()).refuseRowsOf(QStringLiteral("refused"));

        bool committed = false;
        // Optional so that it exists just in the nested case. It is declared outside save, so it
        // is still open when the exception destroys the inner group.
        std::optional<PreferencesStore::WriteGroup> outer;
        if (GetParam().nested)
            outer.emplace(s);
        const auto save = [&] {
            PreferencesStore::WriteGroup group(s);
            StoredRowChange removal;
            removal.removed = {0};
            // Writes inside a group report success on their own before the group is decided, so
            // true here does not mean that the removal will last.
            EXPECT_TRUE(s.changeRows(store, removal));
            EXPECT_TRUE(s.setString(QStringLiteral("queue"), QStringLiteral("w2")));
            StoredRowChange put;
            put.put = {StoredRow{0, QStringLiteral("refused"), QByteArrayLiteral(R"({"id":"refused"})")}};
            // The put is tried in each case. When it fails and the case throws, the exception
            // leaves the lambda and the group is destroyed without a commit.
            if (!s.changeRows(store, put) && GetParam().throws)
                throw std::runtime_error("the put failed");
            // Reached without the exception; commit must answer false, since a put in the group
            // failed.
            committed = group.commit();
        };
        if (GetParam().throws)
            EXPECT_THROW(save(), std::runtime_error);
        else
            save();
        // The outer commit stands first so that it runs whatever committed holds. It must fail
        // too, although its own level saw no failed write: the inner failure spoils the whole
        // group.
        if (outer)
            committed = outer->commit() || committed;
        EXPECT_FALSE(committed);
        // Asked of the store that did the writing, so what it holds in memory must be undone as
        // well as the file.
        EXPECT_FALSE(s.getString(QStringLiteral("queue")).has_value());
        const std::optional<QList<StoredRow>> rows = s.rows(store);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 1);
        EXPECT_EQ(rows->front().json, kept);
    }
    // Opened after the first store and its groups are gone, so this reads what the file really
    // kept: w1 at its place and no queue value.
    PreferencesStore reopened(path());
    EXPECT_FALSE(reopened.getString(QStringLiteral("queue")).has_value());
    const std::optional<QList<StoredRow>> rows = reopened.rows(store);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->front().json, kept);
}

// After the name come throws and nested: the first case throws alone, the second runs on to
// commit, the third throws inside an outer group.
INSTANTIATE_TEST_SUITE_P(EveryEnd, WriteGroupFailureTest,
                         ::testing::Values(GroupEnd{"leftByTheException", true, false},
                                           GroupEnd{"committed", false, false},
                                           GroupEnd{"innerLeftByTheException", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
