// A store's list kept as rows beside the preferences: the older layout's text moves into rows
// once (and stays while it cannot), the list reads back in its order after a restart however
// the records were placed, and a save writes its own row only.

#include "core/directory/directory_state.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/saas/saas_test_support.h"
#include "core/store/local_rows.h"
#include "core/work_orders/work_order_service.h"
#include "support/local_zone.h"
#include "support/prefs_write_log.h"
#include "support/stored_list_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace {

struct StoredRowsTest : SaasFixture {
    WorkOrderService store;

    static WorkOrder request(const QString& id, qint64 secondsAfterStart)
    {
        WorkOrder w;
        w.id = id;
        w.title = QStringLiteral("Leak ") + id;
        w.status = QStringLiteral("Open");
        w.createdAt = QDateTime(QDate(2026, 2, 1), QTime(8, 0)).addSecs(secondsAfterStart);
        return w;
    }
    static QStringList idsOf(const QList<WorkOrder>& list)
    {
        QStringList ids;
        for (const WorkOrder& w : list)
            ids.append(w.id);
        return ids;
    }
    // The rows of the store's key in the file, counted past the preferences store.
    int rowCount()
    {
        const QString name = QStringLiteral("stored-rows-count");
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(prefs().filePath());
            db.open();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT count(*) FROM store_rows WHERE store = ?"));
            q.addBindValue(WorkOrderService::LocalKey);
            if (q.exec() && q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }
};

// A record that counts its copies, with the hooks of a list of them.
struct Counted {
    QString id;
    qint64 at = 0;
    static inline thread_local int copies = 0; // those made on the thread that reads it

    Counted() = default;
    Counted(QString i, qint64 t) : id(std::move(i)), at(t) {}
    Counted(const Counted& other) : id(other.id), at(other.at) { ++copies; }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted& other)
    {
        id = other.id;
        at = other.at;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) = default;
    bool operator==(const Counted&) const = default;
    static Counted fromJson(const QJsonObject& o)
    {
        return Counted(o[u"id"].toString(), o[u"at"].toInteger());
    }
};

struct CountedHooks : LocalRowHooks<Counted> {
    QList<Counted> decode(const QByteArray& stored) const override
    {
        QList<Counted> list;
        for (const QJsonValue& v : QJsonDocument::fromJson(stored).array())
            list.append(Counted(v[u"id"].toString(), v[u"at"].toInteger()));
        return list;
    }
    QString encode(const QList<Counted>& records) const override
    {
        QJsonArray list;
        for (const Counted& r : records)
            list.append(QJsonObject{{u"id"_qs, r.id}, {u"at"_qs, r.at}});
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
    QString listUnwritable() const override { return QStringLiteral("The list could not be written."); }
    bool newer(const Counted& a, const Counted& b) const override { return a.at > b.at; }
};

QStringList countedIds(const QList<Counted>& list)
{
    QStringList ids;
    for (const Counted& r : list)
        ids.append(r.id);
    return ids;
}

} // namespace

// The older layout's list moves into rows at the first read, its text removed with it; a text
// written there later (a restored backup) replaces the rows at the next read.
TEST_F(StoredRowsTest, TheOlderLayoutMovesIntoRowsOnceAndALaterTextReplacesThem)
{
    const QList<WorkOrder> older{request("a", 3000), request("b", 2000), request("c", 1000)};
    prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(older));

    EXPECT_EQ(idsOf(runTask(store.all())), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(prefs().contains(WorkOrderService::LocalKey));
    EXPECT_EQ(rowCount(), 3);
    restart();
    EXPECT_EQ(idsOf(runTask(WorkOrderService().all())), (QStringList{"a", "b", "c"}));

    prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode({request("z", 5000)}));
    EXPECT_EQ(idsOf(runTask(WorkOrderService().all())), QStringList{"z"});
    EXPECT_EQ(rowCount(), 1);
}

// The move reads the older text's records away from the thread, so a large list's move leaves
// the window drawing (the event loop turns while the text is still there); a save that comes
// meanwhile waits for the move and is kept beside every moved record.
TEST_F(StoredRowsTest, TheMoveReadsAwayFromTheThreadAndASaveMeanwhileWaitsForIt)
{
    QList<WorkOrder> older;
    for (int i = 0; i < 20000; ++i)
        older.append(request(QStringLiteral("w%1").arg(i), 100000 - i));
    prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(older));
    int turnsWhileMoving = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (prefs().contains(WorkOrderService::LocalKey))
            ++turnsWhileMoving;
    });
    turns.start();

    WorkOrderService front;
    QCoro::Task<QList<WorkOrder>> reading = store.all();
    QCoro::Task<bool> saving = front.save(request("new", 200000));
    const QList<WorkOrder> read = runTask(std::move(reading));
    EXPECT_TRUE(runTask(std::move(saving)));
    turns.stop();

    EXPECT_GE(turnsWhileMoving, 10);
    EXPECT_EQ(read.size(), older.size());
    EXPECT_FALSE(prefs().contains(WorkOrderService::LocalKey));
    restart();
    const QList<WorkOrder> after = runTask(WorkOrderService().all());
    ASSERT_EQ(after.size(), older.size() + 1);
    EXPECT_EQ(after.front().id, QStringLiteral("new"));
    EXPECT_EQ(after.back().id, older.back().id);
    EXPECT_EQ(rowCount(), older.size() + 1);
}

// A list written whole while the move reads the older text (an import replacing it) is the
// list that stays: the move's records, read from the text before it, are not written over it.
TEST_F(StoredRowsTest, AListWrittenWholeWhileTheMoveReadsStays)
{
    const QString key = directoryKeyOf(ResidentDirectoryService::BaseKey, QString());
    const auto resident = [](int i) {
        Resident r;
        r.id = QStringLiteral("r%1").arg(i);
        r.name = QStringLiteral("Resident %1").arg(i);
        r.apartmentNumber = QString::number(100 + i % 50);
        return r;
    };
    QList<Resident> older;
    for (int i = 0; i < 5000; ++i)
        older.append(resident(i));
    prefs().setString(key, ResidentDirectoryService::encode(older));
    const QList<Resident> imported{resident(90001), resident(90002)};
    const auto ids = [](const QList<Resident>& list) {
        QStringList out;
        for (const Resident& r : list)
            out.append(r.id);
        return out;
    };

    ResidentDirectoryService directory;
    QCoro::Task<QList<Resident>> reading = directory.loadSaved();
    runTask(directory.save(imported));
    runTask(std::move(reading));

    EXPECT_EQ(ids(runTask(directory.loadSaved())), ids(imported));
    restart();
    EXPECT_EQ(ids(runTask(ResidentDirectoryService().loadSaved())), ids(imported));
}

// A file that refuses writes keeps the older text (never dropped before the rows are in) and
// the list still reads from it; the save fails with the store's sentence.
TEST_F(StoredRowsTest, AMoveThatCannotBeWrittenKeepsTheTextAndTheList)
{
    const QString text = WorkOrderService::encode({request("a", 2000), request("b", 1000)});
    prefs().setString(WorkOrderService::LocalKey, text);
    PrefsWriteLog log(prefs().filePath());
    log.refuseWrites();

    EXPECT_EQ(idsOf(runTask(store.all())), (QStringList{"a", "b"}));
    EXPECT_THROW(runTask(store.save(request("c", 3000))), AppError);
    restart();
    EXPECT_EQ(prefs().getString(WorkOrderService::LocalKey), text);
    EXPECT_EQ(idsOf(runTask(WorkOrderService().all())), (QStringList{"a", "b"}));
}

// Records placed again and again at one spot of the list (each between the last one and the
// oldest) use up the room between two positions; the list is numbered afresh and reads back in
// order after a restart. Records that move (a new time) and deletions keep the order too.
TEST_F(StoredRowsTest, TheListReadsBackInOrderWhereverRecordsWentAndHowOften)
{
    runTask(store.save(request("oldest", 0)));
    runTask(store.save(request("newest", 1'000'000)));
    QStringList expected{"newest"};
    for (int i = 1; i <= 80; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        runTask(store.save(request(id, 1'000'000 - i)));
        expected.append(id);
    }
    expected.append(QStringLiteral("oldest"));
    // One moves to the front, one to the end, one goes.
    runTask(store.save(request("r40", 2'000'000)));
    runTask(store.save(request("r10", -5)));
    runTask(store.remove(QStringLiteral("r20")));
    expected.removeAll(QStringLiteral("r40"));
    expected.prepend(QStringLiteral("r40"));
    expected.removeAll(QStringLiteral("r10"));
    expected.append(QStringLiteral("r10"));
    expected.removeAll(QStringLiteral("r20"));

    EXPECT_EQ(idsOf(runTask(store.all())), expected);
    EXPECT_EQ(idsOf(WorkOrderService::decode(storedListText(WorkOrderService::LocalKey))), expected);
    restart();
    EXPECT_EQ(idsOf(runTask(WorkOrderService().all())), expected);
    EXPECT_EQ(rowCount(), expected.size());
}

// A save writes its own row: the file's other rows are not written again.
TEST_F(StoredRowsTest, ASaveWritesItsOwnRowOnly)
{
    QList<WorkOrder> many;
    for (int i = 0; i < 500; ++i)
        many.append(request(QStringLiteral("m%1").arg(i), 10'000 - i));
    prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(many));
    runTask(store.all());

    const QString name = QStringLiteral("stored-rows-log");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(prefs().filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE rows_written (id TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER rows_written_insert AFTER INSERT ON store_rows "
                                          "BEGIN INSERT INTO rows_written VALUES (new.id); END")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER rows_written_delete AFTER DELETE ON store_rows "
                                          "BEGIN INSERT INTO rows_written VALUES (old.id); END")));
    }
    QSqlDatabase::removeDatabase(name);

    runTask(store.save(request("new", 20'000))); // first
    WorkOrder changed = request("m250", 10'000 - 250);
    changed.status = QStringLiteral("Completed");
    runTask(store.save(changed));            // changed in place
    runTask(store.save(request("m100", 5))); // moved near the end

    QStringList written;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(prefs().filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT id FROM rows_written")));
        while (q.next())
            written.append(q.value(0).toString());
    }
    QSqlDatabase::removeDatabase(name);
    // A row replaced in place is one write; a record that moves leaves its row for a new one.
    EXPECT_EQ(written, (QStringList{"new", "m250", "m100", "m100"}));
}

// The move keeps each record's text as the older version wrote it: fields this version does not
// know stay byte for byte, strings holding quotes and braces and any script are cut at the right
// place, and a text whose records the reading sorts finds each record's own text by its id.
TEST_F(StoredRowsTest, TheMoveKeepsEachRecordsTextAsItWasWritten)
{
    const auto object = [](const WorkOrder& w, const QString& unknown) {
        const QString one = WorkOrderService::encode({w});
        QString text = one.mid(1, one.size() - 2); // {...}
        if (!unknown.isEmpty())
            text.insert(1, unknown + QLatin1Char(','));
        return text;
    };
    WorkOrder a = request("a", 3000);
    a.title = QStringLiteral("Fuite d'eau — 漏水 ☂ 😀 \"B\" {7} [x]");
    const QString objectA =
        object(a, QStringLiteral(R"("laterField":{"note":"say \"hi\" }],{[","n":[1,{"k":"]"}]})"));
    const QString objectB = object(request("b", 2000), QStringLiteral(R"("tag":"\\\"")"));
    const QString objectC = object(request("c", 1000), QString());
    // Written oldest in the middle: the reading sorts newest first.
    prefs().setString(WorkOrderService::LocalKey, QLatin1Char('[') + objectA + QStringLiteral(",\n  ") +
                                                      objectC + QLatin1Char(',') + objectB +
                                                      QLatin1Char(']'));

    const QList<WorkOrder> read = runTask(store.all());
    EXPECT_EQ(idsOf(read), (QStringList{"a", "b", "c"}));
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.front().title, a.title);
    EXPECT_FALSE(prefs().contains(WorkOrderService::LocalKey));
    const QList<StoredRow> rows = prefs().rows(WorkOrderService::LocalKey).value_or(QList<StoredRow>());
    QStringList texts;
    QStringList ids;
    for (const StoredRow& row : rows) {
        texts.append(QString::fromUtf8(row.json));
        ids.append(row.id);
    }
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(texts, (QStringList{objectA, objectB, objectC}));

    restart();
    const QList<WorkOrder> again = runTask(WorkOrderService().all());
    EXPECT_EQ(idsOf(again), (QStringList{"a", "b", "c"}));
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.front().title, a.title);
}

// A text the move cannot take stays as it is, rows unwritten: one that cannot be read (the read
// fails, as it always has), and ones that read as nothing (no list, or a list of no records).
TEST_F(StoredRowsTest, ATextTheMoveCannotTakeStays)
{
    struct Case {
        const char* name;
        QString text;
        bool readFails;
    };
    const Case cases[] = {
        {"unreadable", QStringLiteral(R"([{"id":"a","title":"cut)"), true},
        {"an object, no list", QStringLiteral(R"({"id":"a","title":"one"})"), false},
        {"a list of no records", QStringLiteral("[1,\"two\",[3]]"), false},
    };
    for (const Case& c : cases) {
        prefs().setString(WorkOrderService::LocalKey, c.text);
        if (c.readFails)
            EXPECT_THROW(runTask(WorkOrderService().all()), AppError) << c.name;
        else
            EXPECT_TRUE(runTask(WorkOrderService().all()).isEmpty()) << c.name;
        EXPECT_EQ(prefs().getString(WorkOrderService::LocalKey), c.text) << c.name;
        EXPECT_EQ(rowCount(), 0) << c.name;
        restart();
        EXPECT_EQ(prefs().getString(WorkOrderService::LocalKey), c.text) << c.name;
    }
}

// Figures over many records read only the members they show: in the list's order, the first
// records whole, each other with the named members as a whole read gives them and its other
// fields left empty, and one holding a named member as no string read whole. Where the list is
// in memory already (the older layout's text moved into rows, or a read made), it is given whole.
TEST_F(StoredRowsTest, FiguresReadTheNamedMembersOfEachRecordInTheListsOrder)
{
    QString numbered = WorkOrderService::encode({request("d", 0)});
    numbered.replace(QStringLiteral("\"status\":\"Open\""), QStringLiteral("\"status\":7"));
    const QString older =
        WorkOrderService::encode({request("a", 3000), request("b", 2000), request("c", 1000)});
    prefs().setString(WorkOrderService::LocalKey, older.chopped(1) + u',' + numbered.mid(1));
    const QList<QLatin1String> members{QLatin1String("status"), QLatin1String("priority")};

    const auto figures = [&] { return runTask(WorkOrderService().allWith(members, 1)); };
    const QList<WorkOrder> moved = figures();
    restart();
    const QList<WorkOrder> fromRows = figures();
    const QList<WorkOrder> whole = runTask(WorkOrderService().all());
    const QList<WorkOrder> inMemory = figures();

    ASSERT_EQ(idsOf(whole), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(whole[3].status, QStringLiteral("7"));
    ASSERT_EQ(fromRows.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(fromRows[i].status, whole[i].status) << i;
        EXPECT_EQ(fromRows[i].priority, whole[i].priority) << i;
        const bool readWhole = i == 0 || i == 3;
        EXPECT_EQ(fromRows[i].id, readWhole ? whole[i].id : QString()) << i;
        EXPECT_EQ(fromRows[i].title, readWhole ? whole[i].title : QString()) << i;
    }
    EXPECT_EQ(idsOf(moved), idsOf(whole));
    EXPECT_EQ(moved[1].title, whole[1].title);
    EXPECT_EQ(idsOf(inMemory), idsOf(whole));
}

// A page holds the list it shows: saves made meanwhile (one in place, one back-dated into the
// middle, one first, a batch, a removal) copy none of its records, the page's list stays as it
// was read, and the next read gives every change, as the rows do after a restart.
TEST_F(StoredRowsTest, SavesWhileAReaderHoldsTheListCopyNoneOfIt)
{
    const CountedHooks hooks;
    const QString key = QStringLiteral("test.counted.local");
    QList<Counted> list;
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        list.append(Counted(QStringLiteral("r%1").arg(i), 10'000 - 2 * i));
        expected.append(list.back().id);
    }
    runTask(hooks.writeLocal(key, list));
    list.clear();
    const QList<Counted> held = runTask(hooks.readLocal(key));

    Counted::copies = 0;
    runTask(hooks.putLocal(key, Counted(QStringLiteral("r10"), 10'000 - 20))); // the same, in place
    runTask(hooks.putLocal(key, Counted(QStringLiteral("back"), 10'000 - 501)));
    runTask(hooks.putLocal(key, Counted(QStringLiteral("first"), 20'000)));
    runTask(
        hooks.putManyLocal(key, {Counted(QStringLiteral("r2"), 30'000), Counted(QStringLiteral("b2"), 1)}));
    runTask(hooks.removeLocal(key, QStringLiteral("r900")));
    EXPECT_LT(Counted::copies, 20);

    EXPECT_EQ(countedIds(held), expected.first(1000));
    expected.insert(251, QStringLiteral("back"));
    expected.prepend(QStringLiteral("first"));
    expected.removeAll(QStringLiteral("r2"));
    expected.prepend(QStringLiteral("r2"));
    expected.removeAll(QStringLiteral("r900"));
    expected.append(QStringLiteral("b2"));
    const QList<Counted> read = runTask(hooks.readLocal(key));
    EXPECT_EQ(countedIds(read), expected);
    EXPECT_EQ(countedIds(hooks.decode(storedListText(key).toUtf8())), expected);
    restart();
    EXPECT_EQ(countedIds(runTask(hooks.readLocal(key))), expected);
}

// A page reads the list again after each save and keeps only the list it read last: those reads
// copy none of it on the reading thread either (the list the page let go of takes the changes,
// and where there is none, a copy made away from that thread since the save), and no list a
// reader still holds changes, however many it holds.
TEST_F(StoredRowsTest, ReadsAfterSavesWhileAReaderHoldsTheListCopyNoneOfIt)
{
    const CountedHooks hooks;
    const QString key = QStringLiteral("test.counted.local");
    QList<Counted> list;
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        list.append(Counted(QStringLiteral("r%1").arg(i), 10'000 - 2 * i));
        expected.append(list.back().id);
    }
    runTask(hooks.writeLocal(key, list));
    list.clear();
    QList<Counted> shown = runTask(hooks.readLocal(key));
    QList<Counted> older; // a second reader, in the rounds that keep one
    QStringList olderIds;
    for (int round = 0; round < 8; ++round) {
        switch (round % 4) {
        case 0: // in place, changed
            runTask(hooks.putLocal(key, Counted(QStringLiteral("r%1").arg(round), 10'000 - 2 * round - 1)));
            break;
        case 1: { // back-dated into the middle, after r500 and then after r501
            const QString id = QStringLiteral("back%1").arg(round);
            runTask(hooks.putLocal(key, Counted(id, 10'000 - 1001 - round / 2)));
            expected.insert(expected.indexOf(QStringLiteral("r%1").arg(500 + round / 4)) + 1, id);
            break;
        }
        case 2: { // first, and a batch
            const QString id = QStringLiteral("first%1").arg(round);
            runTask(
                hooks.putManyLocal(key, {Counted(id, 20'000 + round), Counted(QStringLiteral("r900"), 3)}));
            expected.prepend(id);
            expected.removeAll(QStringLiteral("r900"));
            expected.append(QStringLiteral("r900"));
            break;
        }
        case 3: // a removal
            runTask(hooks.removeLocal(key, QStringLiteral("r%1").arg(700 + round)));
            expected.removeAll(QStringLiteral("r%1").arg(700 + round));
            break;
        }
        const QStringList shownIds = countedIds(shown);
        Counted::copies = 0;
        QList<Counted> next = runTask(hooks.readLocal(key));
        EXPECT_LT(Counted::copies, 20) << "round " << round;
        EXPECT_EQ(countedIds(next), expected) << "round " << round;
        EXPECT_EQ(countedIds(shown), shownIds) << "round " << round;
        if (!older.isEmpty()) {
            EXPECT_EQ(countedIds(older), olderIds) << "round " << round;
        }
        // Round 4 keeps the list it let go of with a second reader until round 6.
        if (round == 4) {
            older = shown;
            olderIds = shownIds;
        } else if (round == 6) {
            older.clear();
        }
        shown = std::move(next);
    }
    restart();
    EXPECT_EQ(countedIds(runTask(hooks.readLocal(key))), expected);
}

// A list longer than the pieces its rows' ids, positions and texts are kept in takes saves
// anywhere (back-dated into each piece, many into one place until it splits, moved within the
// list, first, last, removed, the list written whole without its head and one of those put
// back) while a page holds it: every read gives the list in order, each
// list a reader holds stays as it was read, and the rows give the same after a restart.
TEST_F(StoredRowsTest, SavesAnywhereInALongListReadInOrderWhileAReaderHoldsIt)
{
    const CountedHooks hooks;
    const QString key = QStringLiteral("test.counted.local");
    QList<Counted> expected;
    for (int i = 0; i < 3000; ++i)
        expected.append(Counted(QStringLiteral("r%1").arg(i), 100'000 - 10 * i));
    runTask(hooks.writeLocal(key, expected));
    // Where a save puts a record: in place while it stays in order, else before the first
    // record not newer than it.
    const auto put = [&](const Counted& record) {
        const qsizetype at = std::find_if(expected.cbegin(), expected.cend(),
                                          [&](const Counted& r) { return r.id == record.id; }) -
                             expected.cbegin();
        if (at < expected.size()) {
            if ((at == 0 || !hooks.newer(record, expected[at - 1])) &&
                (at + 1 == expected.size() || !hooks.newer(expected[at + 1], record))) {
                expected[at] = record;
                return;
            }
            expected.removeAt(at);
        }
        qsizetype place = 0;
        while (place < expected.size() && hooks.newer(expected[place], record))
            ++place;
        expected.insert(place, record);
    };
    QList<Counted> shown = runTask(hooks.readLocal(key));
    int round = 0;
    const auto check = [&] {
        const QStringList shownIds = countedIds(shown);
        QList<Counted> next = runTask(hooks.readLocal(key));
        ASSERT_EQ(countedIds(next), countedIds(expected)) << "round " << round;
        EXPECT_EQ(countedIds(shown), shownIds) << "round " << round;
        shown = std::move(next);
        ++round;
    };
    // Back-dated into each piece of the list, then many times into one place until it splits.
    for (const int at : {5, 1500, 2990, 1023, 1024, 2047, 2048})
        runTask(hooks.putLocal(key, Counted(QStringLiteral("back%1").arg(at), 100'000 - 10 * at - 5)));
    for (const int at : {5, 1500, 2990, 1023, 1024, 2047, 2048})
        put(Counted(QStringLiteral("back%1").arg(at), 100'000 - 10 * at - 5));
    check();
    for (int batch = 0; batch < 20; ++batch) {
        QList<Counted> records;
        for (int i = 0; i < 60; ++i)
            records.append(Counted(QStringLiteral("mid%1-%2").arg(batch).arg(i), 100'000 - 10 * 700 - 1 - i));
        runTask(hooks.putManyLocal(key, records));
        for (const Counted& r : std::as_const(records))
            put(r);
        if (batch % 5 == 0)
            check();
    }
    check();
    // Moved within the list, first, last.
    for (const Counted& record :
         {Counted(QStringLiteral("r10"), 100'000 - 10 * 2500 - 3),
          Counted(QStringLiteral("r2900"), 100'000 - 10 * 100 - 3), Counted(QStringLiteral("first"), 200'000),
          Counted(QStringLiteral("last"), 1), Counted(QStringLiteral("r1500"), 100'000 - 10 * 1500 + 1)}) {
        runTask(hooks.putLocal(key, record));
        put(record);
        check();
    }
    // Removed, then the head of the list dropped in one write and one of it put back.
    for (int i = 0; i < 1100; i += 97) {
        runTask(hooks.removeLocal(key, QStringLiteral("r%1").arg(i)));
        expected.removeIf([&](const Counted& r) { return r.id == QStringLiteral("r%1").arg(i); });
    }
    check();
    QList<Counted> head;
    for (qsizetype i = 0; i < 1100; ++i)
        head.append(expected[i]);
    runTask(hooks.writeLocal(key, expected.sliced(1100)));
    expected = expected.sliced(1100);
    runTask(hooks.putLocal(key, head[500]));
    put(head[500]);
    check();
    EXPECT_EQ(countedIds(hooks.decode(storedListText(key).toUtf8())), countedIds(expected));
    restart();
    EXPECT_EQ(countedIds(runTask(hooks.readLocal(key))), countedIds(expected));
}

// A list's first read after a start decodes its rows away from the thread, so the window keeps
// drawing meanwhile (the event loop turns before the list is in memory), and gives what the
// rows hold in their order. A save made while the rows are read is not lost: the list read
// then, and every read after it, holds it.
TEST_F(StoredRowsTest, TheFirstReadDecodesAwayFromTheThreadAndASaveMeanwhileIsKept)
{
    const CountedHooks hooks;
    const QString key = QStringLiteral("test.counted.local");
    QList<Counted> list;
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        list.append(Counted(QStringLiteral("r%1").arg(i), 100'000 - i));
        expected.append(list.back().id);
    }
    runTask(hooks.writeLocal(key, list));
    list.clear();
    restart();

    int turnsWhileReading = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { ++turnsWhileReading; });
    turns.start();
    QCoro::Task<QList<Counted>> reading = hooks.readLocal(key);
    turns.stop();
    EXPECT_FALSE(reading.isReady());
    turns.start();
    const QList<Counted> read = runTask(std::move(reading));
    turns.stop();
    EXPECT_GE(turnsWhileReading, 1);
    EXPECT_EQ(countedIds(read), expected);

    restart();
    QCoro::Task<QList<Counted>> again = hooks.readLocal(key);
    runTask(hooks.putLocal(key, Counted(QStringLiteral("new"), 200'000))); // written here, meanwhile
    expected.prepend(QStringLiteral("new"));
    EXPECT_EQ(countedIds(runTask(std::move(again))), expected);
    EXPECT_EQ(countedIds(runTask(hooks.readLocal(key))), expected);
    restart();
    EXPECT_EQ(countedIds(runTask(hooks.readLocal(key))), expected);
}

// Figures read from the rows away from the thread are read again when a save comes meanwhile.
TEST_F(StoredRowsTest, FiguresReadWhileASaveIsMadeHoldTheSave)
{
    const CountedHooks hooks;
    const QString key = QStringLiteral("test.counted.local");
    QList<Counted> list;
    for (int i = 0; i < 20000; ++i)
        list.append(Counted(QStringLiteral("r%1").arg(i), 100'000 - i));
    runTask(hooks.writeLocal(key, list));
    restart();
    const QList<QLatin1String> members{QLatin1String("id")};

    QCoro::Task<QList<Counted>> reading = hooks.readLocalWith(key, members, 0);
    runTask(hooks.putLocal(key, Counted(QStringLiteral("new"), 200'000))); // written here, meanwhile
    const QList<Counted> read = runTask(std::move(reading));
    ASSERT_EQ(read.size(), list.size() + 1);
    EXPECT_EQ(read.front().id, QStringLiteral("new"));
    EXPECT_EQ(countedIds(runTask(hooks.readLocalWith(key, members, 0))), countedIds(read));
}

// A long list's rows are decoded in pieces at once; the list read is the one the rows decoded
// whole give, whatever they hold: odd members (missing, of the wrong type, unicode, escapes),
// rows out of the list's order, a row that is no object, or one that does not read (which fails
// the read as the whole decode does).
TEST_F(StoredRowsTest, ALongListReadsAsItsRowsDecodedWhole)
{
    const QList<QByteArray> members{
        R"("title":"Leak","status":"Open","priority":"High","cost":12.5)",
        R"("title":5,"status":null,"cost":"12","completedAt":17,"requestNumber":false)",
        R"("title":"Fuga de agua \u2014 ba\u00f1o \ud83d\ude00","residentName":"Zoë Ångström ☃ 😀")",
        R"("description":"line\nnext \"quoted\" \\ back\/slash \t tab","vendor":"")",
        R"("requestCategory":"  ","requestType":"","status":"Completed","completedAt":"2026-03-01T10:00:00")",
        R"("unknownField":{"nested":[1,2,{"a":null}]},"apartmentNumber":"4B")",
    };
    enum Odd { None, OutOfOrder, NotAnObject, Unreadable };
    for (const Odd odd : {None, OutOfOrder, NotAnObject, Unreadable}) {
        SCOPED_TRACE(int(odd));
        QList<StoredRow> rows;
        for (int i = 0; i < 6000; ++i) {
            const qint64 seconds = odd == OutOfOrder ? i : 100'000 - i;
            const QString created =
                QDateTime(QDate(2026, 2, 1), QTime(8, 0)).addSecs(seconds).toString(Qt::ISODateWithMs);
            QByteArray json = "{\"id\":\"w" + QByteArray::number(i) + "\",\"createdAt\":\"" +
                              created.toUtf8() + "\"," + members[i % members.size()] + "}";
            if (i == 4500 && odd == NotAnObject)
                json = "5";
            if (i == 4500 && odd == Unreadable)
                json = "{\"id\":\"w4500\",";
            rows.append(StoredRow{qint64(i) * 1000, QStringLiteral("w%1").arg(i), json});
        }
        StoredRowChange change;
        change.clear = true;
        change.put = rows;
        ASSERT_TRUE(prefs().changeRows(WorkOrderService::LocalKey, change));
        restart();

        if (odd == Unreadable) {
            std::string expected;
            try {
                WorkOrderService::decode(joinedRows(rows));
            } catch (const std::exception& error) {
                expected = error.what();
            }
            ASSERT_FALSE(expected.empty());
            try {
                runTask(WorkOrderService().all());
                ADD_FAILURE() << "an unreadable row read";
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), expected);
            }
            continue;
        }
        const QList<WorkOrder> read = runTask(WorkOrderService().all());
        const QList<WorkOrder> whole = WorkOrderService::decode(joinedRows(rows));
        ASSERT_EQ(read.size(), whole.size());
        EXPECT_TRUE(read == whole);
    }
}

// Figures counted over the stored rows (in SQLite, no record made of each row) are those counted
// over the records the figures' read gives, whatever the rows hold: members missing (the
// decode's defaults), repeated, escaped, of another type or null, repeated ids, rows that are no
// object or do not read (the count then fails as the read does), objects led by blanks, members
// repeated among the newest (read whole, as the records read them), and for the parcels' arrival
// times every form the decode reads or not, around the local day's bounds.
TEST_F(StoredRowsTest, FiguresCountedOverTheRowsAreThoseOfTheRecordsRead)
{
    const LocalZone zone("America/New_York");
    const QDate today(2026, 3, 8); // a spring-forward day: 23 hours
    env.clock().set(QDateTime(today, QTime(15, 0)));
    const QList<QLatin1String> orderMembers{QLatin1String("status"), QLatin1String("priority")};
    const QList<QLatin1String> parcelMembers{QLatin1String("status"), QLatin1String("receivedAt")};
    const QList<QLatin1String> residentMembers{QLatin1String("apartmentNumber")};
    const QList<MemberSpans> spans{
        {QLatin1String("receivedAt"), {today.startOfDay(), today.addDays(1).startOfDay()}}};
    const QString parcelsKey = PackageService::BaseKey + QStringLiteral(".local");
    const QString residentsKey = ResidentDirectoryService::BaseKey + QStringLiteral(".local");

    const auto put = [this](const QString& key, const QList<QByteArray>& rows) {
        StoredRowChange change;
        change.clear = true;
        for (qsizetype i = 0; i < rows.size(); ++i)
            change.put.append(StoredRow{qint64(i) * 1000, QStringLiteral("r%1").arg(i), rows[i]});
        ASSERT_TRUE(prefs().changeRows(key, change));
    };
    // Each figure as the page shows it, over the records read or over the counts.
    const auto orderFigures = [](const QList<WorkOrder>& all, const QList<WorkOrder>& first, qsizetype total,
                                 qsizetype open, qsizetype urgent) {
        QStringList newest;
        for (const WorkOrder& w : first)
            newest.append(w.id + u'/' + w.title + u'/' + w.status + u'/' + w.priority);
        Q_UNUSED(all);
        return QStringLiteral("%1 open %2 urgent %3 newest %4")
            .arg(total)
            .arg(open)
            .arg(urgent)
            .arg(newest.join(u' '));
    };
    const auto isOpen = [](const WorkOrder& w) { return w.status != QLatin1String("Completed"); };
    const auto isUrgent = [](const WorkOrder& w) {
        return w.priority == QLatin1String("High") || w.priority == QLatin1String("Emergency");
    };
    const auto awaiting = [](const PackageRecord& p) { return p.status == PackageRecord::Received; };
    const auto receivedToday = [today](const PackageRecord& p) {
        return p.receivedAt.isValid() && p.receivedAt.toLocalTime().date() == today;
    };
    const auto ordersRead = [&]() -> QString {
        try {
            const QList<WorkOrder> read = runTask(WorkOrderService().allWith(orderMembers, 2));
            return orderFigures(read, read.mid(0, 2), read.size(),
                                std::count_if(read.cbegin(), read.cend(), isOpen),
                                std::count_if(read.cbegin(), read.cend(), isUrgent));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };
    const auto ordersCounted = [&]() -> QString {
        try {
            const RecordCounts<WorkOrder> counted = runTask(WorkOrderService().countedWith(orderMembers, 2));
            return orderFigures(counted.kinds, counted.first, counted.total(), counted.countOf(isOpen),
                                counted.countOf(isUrgent));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };
    const auto parcelsRead = [&]() -> QString {
        try {
            const QList<PackageRecord> read = runTask(PackageService().allWith(parcelMembers));
            return QStringLiteral("%1 awaiting %2 today %3")
                .arg(read.size())
                .arg(std::count_if(read.cbegin(), read.cend(), awaiting))
                .arg(std::count_if(read.cbegin(), read.cend(), receivedToday));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };
    const auto parcelsCounted = [&]() -> QString {
        try {
            const RecordCounts<PackageRecord> counted =
                runTask(PackageService().countedWith(parcelMembers, spans));
            return QStringLiteral("%1 awaiting %2 today %3")
                .arg(counted.total())
                .arg(counted.countOf(awaiting))
                .arg(counted.countOf(receivedToday));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };
    const auto apartments = [](const QList<Resident>& residents) {
        QStringList numbers;
        for (const Resident& r : residents)
            numbers.append(u'[' + r.apartmentNumber + u']');
        numbers.sort();
        numbers.removeDuplicates();
        return numbers.join(u' ');
    };
    const auto residentsRead = [&]() -> QString {
        try {
            const QList<Resident> read = runTask(ResidentDirectoryService().loadSavedWith(residentMembers));
            return QStringLiteral("%1 in %2").arg(read.size()).arg(apartments(read));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };
    const auto residentsCounted = [&]() -> QString {
        try {
            const RecordCounts<Resident> counted =
                runTask(ResidentDirectoryService().countSavedWith(residentMembers));
            return QStringLiteral("%1 in %2").arg(counted.total()).arg(apartments(counted.kinds));
        } catch (const std::exception&) {
            return QStringLiteral("fails");
        }
    };

    const struct {
        const char* name;
        QString key;
        QList<QByteArray> rows;
        std::function<QString()> read;
        std::function<QString()> counted;
        bool inSql; // counted over the rows, the records not read
    } cases[] = {
        {"orders of every kind, members missing, repeated, escaped, ids repeated",
         WorkOrderService::LocalKey,
         {R"({"id":"a","title":"Leak","status":"Open","priority":"High"})",
          R"( {"id":"b","title":"Door","status":"Completed","priority":"Emergency"})",
          R"({"id":"a","status":"In Progress","priority":"Low"})", R"({"id":"c"})", R"({})",
          R"({"id":"d","status":"Comp\u006ceted","priority":"Hig\u0068"})",
          R"({"id":"e","status":"Completed","status":"Open","priority":"High","priority":"Low"})",
          R"({"id":"f","status":"","priority":"emergency","title":{"x":1}})",
          "{\"id\":\"g\",\"status\":\"Ab\xc3\xa9rto \xe2\x98\x83\",\"priority\":\"High\"}"},
         ordersRead,
         ordersCounted,
         true},
        {"members repeated among the newest, read whole",
         WorkOrderService::LocalKey,
         {R"({"id":"a","status":"Completed","status":"Open","priority":"Low"})",
          R"({"id":"b","status":"Open","priority":"Low","priority":"High"})",
          R"({"id":"c","status":"Completed","status":"Open","priority":"Low","priority":"High"})"},
         ordersRead,
         ordersCounted,
         true},
        {"an order's status a number",
         WorkOrderService::LocalKey,
         {R"({"id":"z","status":"Open"})", R"({"id":"a","status":"Open"})",
          R"({"id":"b","status":7,"priority":"High"})"},
         ordersRead,
         ordersCounted,
         false},
        {"an order's priority null",
         WorkOrderService::LocalKey,
         {R"({"id":"z","status":"Open"})", R"({"id":"a","status":"Open"})",
          R"({"id":"b","status":"Completed","priority":null})"},
         ordersRead,
         ordersCounted,
         false},
        {"a row that is no object",
         WorkOrderService::LocalKey,
         {R"({"id":"a","status":"Open"})", "[1]", "5"},
         ordersRead,
         ordersCounted,
         false},
        {"a row that does not read",
         WorkOrderService::LocalKey,
         {R"({"id":"a","status":"Open"})", R"({"id":"b","status":)"},
         ordersRead,
         ordersCounted,
         false},
        {"a row holding a raw control character",
         WorkOrderService::LocalKey,
         {R"({"id":"z","status":"Open"})", R"({"id":"a","status":"Open"})",
          "{\"id\":\"b\",\"status\":\"Op\ten\"}"},
         ordersRead,
         ordersCounted,
         false},
        {"parcels around the day's bounds, in every form",
         parcelsKey,
         {R"({"id":"p1","status":"Received","receivedAt":"2026-03-08T05:00:00.000Z"})",  // 00:00 local
          R"({"id":"p2","status":"Received","receivedAt":"2026-03-08T04:59:59.999Z"})",  // yesterday
          R"({"id":"p3","status":"Picked Up","receivedAt":"2026-03-09T03:59:59.999Z"})", // 23:59 EDT
          R"({"id":"p4","status":"Received","receivedAt":"2026-03-09T04:00:00.000Z"})",  // tomorrow
          R"({"id":"p5","status":"Received","receivedAt":"2026-03-08T12:00:00.000"})",   // local
          R"({"id":"p6","status":"Received","receivedAt":"2026-02-30T12:00:00.000Z"})",  // no such day
          R"({"id":"p7","status":"Received","receivedAt":"2026-03-07T24:00:00.000Z"})",
          R"({"id":"p8","receivedAt":"2026-03-08T10:00:00.000+05:00"})",
          R"({"id":"p9","status":"received","receivedAt":"2026-03-08T10:00:00.123456Z"})",
          R"({"id":"p10","status":"Received","receivedAt":"2026-03-08 10:00:00+00"})",
          R"({"id":"p11","status":"Received","receivedAt":"not a time"})",
          R"({"id":"p12","status":"Received"})",
          R"({"id":"p13","status":"Received","receivedAt":"2026-03-08T15:00:00.000Z "})",
          R"({"id":"p14","status":"Received","receivedAt":"2024-02-29T23:00:00.000Z"})",
          R"({"id":"p15","status":"Received","receivedAt":"0999-03-08T15:00:00.000Z"})",
          R"({"id":"p16","status":"Received","receivedAt":"2026-03-08T15:00:60.000Z"})",
          R"({"id":"p1","status":"Picked Up","receivedAt":"2026-03-08T15:00:00.000Z"})"},
         parcelsRead,
         parcelsCounted,
         true},
        {"a parcel's arrival a number",
         parcelsKey,
         {R"({"id":"p1","status":"Received","receivedAt":"2026-03-08T15:00:00.000Z"})",
          R"({"id":"p2","status":"Received","receivedAt":1772982000000})"},
         parcelsRead,
         parcelsCounted,
         false},
        {"residents' apartments as stored, missing, repeated",
         residentsKey,
         {R"({"id":"r1","apartmentNumber":"7"})", R"({"id":"r2","apartmentNumber":"7 "})",
          R"({"id":"r1","apartmentNumber":"7"})", R"({"id":"r3"})", R"({"id":"r4","apartmentNumber":""})",
          R"({"id":"r5","apartmentNumber":"1\u0041"})", R"({"id":"r6","apartmentNumber":"1A"})"},
         residentsRead,
         residentsCounted,
         true},
        {"a resident's apartment a number",
         residentsKey,
         {R"({"id":"r1","apartmentNumber":"7"})", R"({"id":"r2","apartmentNumber":7})"},
         residentsRead,
         residentsCounted,
         false},
        {"a resident row that does not read",
         residentsKey,
         {R"({"id":"r1","apartmentNumber":"7"})", R"({"id":"r2","apartmentNumber")"},
         residentsRead,
         residentsCounted,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.key, c.rows);
        restart();
        env.clock().set(QDateTime(today, QTime(15, 0)));
        const QString read = c.read();
        put(c.key, c.rows); // as they were: a read may write rows that did not line up again
        restart();
        env.clock().set(QDateTime(today, QTime(15, 0)));
        EXPECT_EQ(c.counted().toStdString(), read.toStdString());
        const bool recordsRead =
            StoredListImages<WorkOrder>::current().readsWithMembers.count(c.key) > 0 ||
            StoredListImages<PackageRecord>::current().readsWithMembers.count(c.key) > 0 ||
            StoredListImages<Resident>::current().readsWithMembers.count(c.key) > 0;
        EXPECT_EQ(recordsRead, !c.inSql && read != QStringLiteral("fails"));
    }
}
