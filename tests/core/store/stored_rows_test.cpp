// A store's list kept as rows beside the preferences: the older layout's text moves into rows
// once (and stays while it cannot), the list reads back in its order after a restart however
// the records were placed, and a save writes its own row only.

#include "core/saas/saas_test_support.h"
#include "core/work_orders/work_order_service.h"
#include "support/prefs_write_log.h"
#include "support/stored_list_text.h"

#include <QSqlDatabase>
#include <QSqlQuery>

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
