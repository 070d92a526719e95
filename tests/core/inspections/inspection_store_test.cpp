#include "core/inspections/inspection_database_service.h"

#include "core/app_error.h"
#include "core/store/store_lock.h"
#include "platform/files/record_file.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/inspection_rows.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;

Instant utcAt(const char* isoUtc)
{
    return InspectionDateTime::instant(QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs));
}

InspectionDraft draft(const QString& id, const QString& apartment, const char* when,
                      const QString& type = QStringLiteral("Move Out Inspection"))
{
    InspectionDraft d;
    d.id = id;
    d.apartmentNumber = apartment;
    d.residentName = QStringLiteral("Ana Ruiz");
    d.inspector = QStringLiteral("Sam");
    d.inspectedAt = utcAt(when);
    d.total = 61;
    d.satisfactory = 58;
    d.defects = 2;
    d.na = 1;
    d.payload = {{"version", 2}, {"items", QJsonObject{}}};
    if (!type.isEmpty())
        d.payload.insert(QStringLiteral("inspectionType"), type);
    return d;
}

struct InspectionStoreTest : ::testing::Test {
    TestEnv env;
    InspectionDatabaseService& store = InspectionDatabaseService::shared();

    QString documents() { return env.env().documentsDir(); }
    QStringList ids(const QList<InspectionRecord>& records)
    {
        QStringList out;
        for (const auto& r : records)
            out << r.id;
        return out;
    }
    QString writeFile(const QString& relative, const QByteArray& bytes = "jpeg")
    {
        const QString path = QDir(env.dir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The rows' table as the first version made it, in the database of the query.
    static void createFirstVersionTable(QSqlQuery& q)
    {
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE inspections (id TEXT PRIMARY KEY, apartment_number TEXT NOT NULL, "
            "resident_name TEXT NOT NULL, inspector TEXT NOT NULL, inspected_at TEXT NOT NULL, "
            "total INTEGER NOT NULL, satisfactory INTEGER NOT NULL, defects INTEGER NOT NULL, "
            "na INTEGER NOT NULL, payload TEXT NOT NULL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 1")));
    }
    // A row put into the file past the store, as an older program or a damaged file has it.
    void insertRaw(const QString& id, const QString& apartment, const QString& inspectedAt,
                   const QString& payload)
    {
        ASSERT_TRUE(insertInspectionRow(runTask(store.database()), id, apartment, inspectedAt, payload));
    }
};

} // namespace

TEST_F(InspectionStoreTest, LocalModeKeepsOneFileAndWritesNoSyncKeys)
{
    EXPECT_TRUE(
        runTask(store.saveInspection(draft("1736521200000000_4B", "4B", "2025-01-10T15:00:00.000Z"))));
    EXPECT_EQ(store.openDatabasePath(), QDir(documents()).filePath(QStringLiteral("vantorel_local.db")));
    EXPECT_TRUE(QFileInfo::exists(store.openDatabasePath()));
    for (const QString& key : env.env().prefs().keys())
        EXPECT_FALSE(key.startsWith(InspectionDatabaseService::BaseKey)) << key.toStdString();
}

// A count in a home that never kept an inspection is none, and leaves no file behind: the
// dashboard counts at every sign-in, and a new home's first one waits for no file to be made.
TEST_F(InspectionStoreTest, ACountWhereNoFileIsKeptIsNoneAndMakesNoFile)
{
    const QString path = QDir(documents()).filePath(QStringLiteral("vantorel_local.db"));
    EXPECT_EQ(runTask(store.inspectionCount()), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(
        runTask(store.saveInspection(draft("1736521200000000_4B", "4B", "2025-01-10T15:00:00.000Z"))));
    EXPECT_EQ(runTask(store.inspectionCount()), 1);
}

TEST_F(InspectionStoreTest, ASaveReplacesTheRowOfItsIdentifierAndStampsThePayload)
{
    runTask(store.saveInspection(draft("1_4B", "4B", "2025-01-10T15:00:00.000Z")));
    InspectionDraft second = draft("1_4B", "4B", "2025-01-11T16:30:00.000Z", QString());
    second.inspector = QStringLiteral("Lee");
    runTask(store.saveInspection(second));

    const auto records = runTask(store.allInspections());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].inspector, QStringLiteral("Lee"));
    EXPECT_EQ(InspectionDateTime::toStorage(records[0].inspectedAt),
              QStringLiteral("2025-01-11T16:30:00.000Z"));
    const std::optional<InspectionRecord> whole = runTask(store.inspection(QStringLiteral("1_4B")));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->payload.value(QStringLiteral("inspectedAtUtc")).toString(),
              QStringLiteral("2025-01-11T16:30:00.000Z"));
    // No "inspectionType" in the payload: the default type.
    EXPECT_EQ(records[0].inspectionType, QStringLiteral("Move In Inspection"));
    EXPECT_EQ(records[0].total, 61);
    EXPECT_EQ(records[0].defects, 2);
}

TEST_F(InspectionStoreTest, TheRowKeepsTheItemsInTheDraftsOrder)
{
    InspectionDraft d = draft("1_4B", "4B", "2025-01-10T15:00:00.000Z");
    const QJsonObject item{{"status", QJsonValue::Null}, {"photos", QJsonArray{}}};
    d.payload.insert(
        QStringLiteral("items"),
        QJsonObject{{"KITCHEN::Sink", item}, {"BATHROOM::Sink", item}, {"GENERAL::Doors", item}});
    // One key of the order is not in the payload; one payload key is not in the order.
    d.itemOrder = QStringList{"KITCHEN::Sink", "GONE::Item", "BATHROOM::Sink"};
    runTask(store.saveInspection(d));

    const std::optional<InspectionRecord> record = runTask(store.inspection(QStringLiteral("1_4B")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->itemOrder, (QStringList{"KITCHEN::Sink", "BATHROOM::Sink", "GENERAL::Doors"}));
    EXPECT_EQ(record->payload.value(QStringLiteral("items")).toObject().size(), 3);
    EXPECT_EQ(record->payload.value(QStringLiteral("version")).toInt(), 2);
    EXPECT_FALSE(runTask(store.inspection(QStringLiteral("2_4B"))));
}

// A list holds what it shows, never the checklists: the entries are the whole records less the
// payload and its order, whichever way the row came (saved here or written past the store).
TEST_F(InspectionStoreTest, TheListsEntriesCarryNoChecklistAndOneInspectionIsReadWhole)
{
    InspectionDraft d =
        draft("1_4B", "4B", "2025-01-10T15:00:00.000Z", QStringLiteral("Move Out Inspection"));
    d.payload.insert(QStringLiteral("items"), QJsonObject{{"KITCHEN::Sink", QJsonObject{{"status", "ok"}}}});
    d.itemOrder = QStringList{"KITCHEN::Sink"};
    runTask(store.saveInspection(d));
    insertRaw(QStringLiteral("2_4C"), QStringLiteral("4C"), QStringLiteral("2025-02-01 08:30:00"),
              QStringLiteral(R"({"items":{"A::B":{}}})"));

    const auto listed = runTask(store.allInspections());
    ASSERT_EQ(listed.size(), 2);
    for (const InspectionRecord& entry : listed) {
        EXPECT_TRUE(entry.payload.isEmpty()) << entry.id.toStdString();
        EXPECT_TRUE(entry.itemOrder.isEmpty()) << entry.id.toStdString();
        const std::optional<InspectionRecord> whole = runTask(store.inspection(entry.id));
        ASSERT_TRUE(whole);
        EXPECT_FALSE(whole->payload.value(QStringLiteral("items")).toObject().isEmpty());
        EXPECT_EQ(entry.apartmentNumber, whole->apartmentNumber);
        EXPECT_EQ(entry.inspectionType, whole->inspectionType);
        EXPECT_EQ(entry.inspectedAt, whole->inspectedAt);
        EXPECT_EQ(entry.inspector, whole->inspector);
        EXPECT_EQ(entry.residentName, whole->residentName);
        EXPECT_EQ(entry.total, whole->total);
        EXPECT_EQ(entry.defects, whole->defects);
    }
    EXPECT_EQ(listed[1].inspectionType, QStringLiteral("Move Out Inspection"));
    EXPECT_EQ(listed[0].inspectionType, QStringLiteral("Move In Inspection"));
}

TEST_F(InspectionStoreTest, ListsAreNewestFirstByTheInstantAndFilteredByApartmentExactly)
{
    EXPECT_TRUE(runTask(store.allInspections()).isEmpty());
    runTask(store.saveInspection(draft("a_4B", "4B", "2025-01-10T15:00:00.000Z")));
    runTask(store.saveInspection(draft("b_4B", "4B", "2025-02-01T09:00:00.000Z")));
    runTask(store.saveInspection(draft("c_4C", "4C", "2025-03-01T09:00:00.000Z")));
    runTask(store.saveInspection(draft("d_14B", "14B", "2025-03-02T09:00:00.000Z")));
    // An older row with Eastern wall-clock text: 2025-02-01 08:30 Eastern is 13:30Z, after b's
    // 09:00Z, though its text sorts before it.
    insertRaw(QStringLiteral("e_4B"), QStringLiteral("4B"), QStringLiteral("2025-02-01 08:30:00"),
              QStringLiteral("{}"));

    EXPECT_EQ(ids(runTask(store.inspectionsForApartment(QStringLiteral("4B")))),
              (QStringList{"e_4B", "b_4B", "a_4B"}));
    EXPECT_EQ(ids(runTask(store.allInspections())), (QStringList{"d_14B", "c_4C", "e_4B", "b_4B", "a_4B"}));
}

// The summary a hub shows is the listing's, read without making the other entries: the count of
// the readable rows, the newest (the instant, then the identifier), and the refused ones however
// old.
TEST_F(InspectionStoreTest, TheSummaryIsTheListingsCountNewestAndRefused)
{
    EXPECT_EQ(runTask(store.summary(5)).count, 0);
    runTask(store.saveInspection(draft("a_4B", "4B", "2025-01-10T15:00:00.000Z")));
    runTask(store.saveInspection(draft("b_4B", "4B", "2025-02-01T09:00:00.000Z")));
    runTask(store.saveInspection(draft("c_4C", "4C", "2025-02-01T09:00:00.000Z")));
    runTask(store.saveInspection(draft("d_14B", "14B", "2025-03-02T09:00:00.000Z")));
    insertRaw(QStringLiteral("e_4B"), QStringLiteral("4B"), QStringLiteral("2025-02-01 08:30:00"),
              QStringLiteral("{}"));
    insertRaw(QStringLiteral("z_4B"), QStringLiteral("4B"), QStringLiteral("soon"), QStringLiteral("{}"));
    env.env().prefs().setString(InspectionDatabaseService::BaseKey + QStringLiteral(".local") +
                                    InspectionDatabaseService::ParkedSuffix,
                                QStringLiteral(R"({"a_4B":"Too large.","gone":"Not here."})"));

    const InspectionDatabaseService::Listing listed = runTask(store.listing(std::nullopt));
    for (const int newest : {0, 3, 10}) {
        const InspectionDatabaseService::Summary summary = runTask(store.summary(newest));
        const InspectionDatabaseService::Summary expected =
            InspectionDatabaseService::Summary::of(listed, newest);
        EXPECT_EQ(summary.count, 5);
        EXPECT_EQ(summary.count, expected.count);
        EXPECT_EQ(ids(summary.newest), ids(expected.newest)) << newest;
        EXPECT_EQ(ids(summary.refused), QStringList{"a_4B"});
        EXPECT_EQ(ids(summary.refused), ids(expected.refused));
        EXPECT_EQ(summary.parked, expected.parked);
    }
    EXPECT_EQ(ids(runTask(store.summary(3)).newest), (QStringList{"d_14B", "e_4B", "c_4C"}));
    const InspectionRecord first = runTask(store.summary(1)).newest.value(0);
    EXPECT_EQ(first.apartmentNumber, QStringLiteral("14B"));
    EXPECT_EQ(first.inspectedAt, utcAt("2025-03-02T09:00:00.000Z"));
    EXPECT_EQ(first.inspectionType, QStringLiteral("Move Out Inspection"));
    EXPECT_EQ(first.defects, 2);
}

TEST_F(InspectionStoreTest, AnUnreadableRowIsSkippedAndLoggedOnce)
{
    runTask(store.saveInspection(draft("good_4B", "4B", "2025-01-10T15:00:00.000Z")));
    insertRaw(QStringLiteral("list_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-10T15:00:00Z"),
              QStringLiteral("[1,2]"));
    insertRaw(QStringLiteral("time_4B"), QStringLiteral("4B"), QStringLiteral("soon"), QStringLiteral("{}"));

    LogCapture log;
    EXPECT_EQ(ids(runTask(store.allInspections())), QStringList{"good_4B"});
    EXPECT_EQ(ids(runTask(store.inspectionsForApartment(QStringLiteral("4B")))), QStringList{"good_4B"});
    EXPECT_EQ(log.lines().filter(QStringLiteral("list_4B")).size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("time_4B")).size(), 1);
    EXPECT_EQ(runTask(store.inspectionCount()), 1);
    EXPECT_FALSE(runTask(store.inspection(QStringLiteral("list_4B"))));
    // Rewritten readable by a save, the row is listed and counted again.
    runTask(store.saveInspection(draft("list_4B", "4B", "2025-01-11T15:00:00.000Z")));
    EXPECT_EQ(ids(runTask(store.allInspections())), (QStringList{"list_4B", "good_4B"}));
    EXPECT_EQ(runTask(store.inspectionCount()), 2);
}

// The home of an older version keeps every inspection it stored: opened here, its readable rows
// are listed and counted, and a row that version writes again afterwards (it keeps no list
// columns) is listed and counted as it now reads.
TEST_F(InspectionStoreTest, AnOlderVersionsRowsAreListedAndCountedAsTheyReadAfterItWritesAgain)
{
    const QString path = QDir(documents()).filePath(QStringLiteral("vantorel_local.db"));
    QDir().mkpath(documents());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_NO_FATAL_FAILURE(createFirstVersionTable(q));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    insertRaw(QStringLiteral("a_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-10T15:00:00Z"),
              QStringLiteral(R"({"inspectionType":"Move Out Inspection"})"));
    insertRaw(QStringLiteral("b_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-11T15:00:00Z"),
              QStringLiteral("{}"));
    insertRaw(QStringLiteral("c_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-12T15:00:00Z"),
              QStringLiteral("[1]"));

    EXPECT_EQ(ids(runTask(store.allInspections())), (QStringList{"b_4B", "a_4B"}));
    EXPECT_EQ(runTask(store.inspectionCount()), 2);

    // The older version again: one row made unreadable, one readable, one of another type.
    insertRaw(QStringLiteral("a_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-10T15:00:00Z"),
              QStringLiteral("[2]"));
    insertRaw(QStringLiteral("c_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-12T15:00:00Z"),
              QStringLiteral("{}"));
    insertRaw(QStringLiteral("b_4B"), QStringLiteral("4B"), QStringLiteral("2025-01-13T15:00:00Z"),
              QStringLiteral(R"({"inspectionType":"Move Out Inspection"})"));
    const QList<InspectionRecord> listed = runTask(store.allInspections());
    EXPECT_EQ(ids(listed), (QStringList{"b_4B", "c_4B"}));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].inspectionType, QStringLiteral("Move Out Inspection"));
    EXPECT_EQ(InspectionDateTime::toStorage(listed[0].inspectedAt),
              QStringLiteral("2025-01-13T15:00:00.000Z"));
    EXPECT_EQ(runTask(store.inspectionCount()), 2);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM inspections WHERE id = 'c_4B'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    EXPECT_EQ(runTask(store.inspectionCount()), 1);
}

TEST_F(InspectionStoreTest, PhotoCopiesAreNamedByTimeNumberAndTheFileNamesExtension)
{
    env.clock().set(QDateTime::fromMSecsSinceEpoch(1736521260123, Qt::UTC));
    const QString record = QStringLiteral("1736521200000000_4B");
    const QString folder =
        QDir(documents()).filePath(QStringLiteral("Vantorel/inspections/local/1736521200000000_4B"));
    const struct {
        const char* source;
        const char* name;
    } cases[] = {
        // The clock stands still: each copy takes the next microsecond.
        {"Temp/CAP_001.jpg", "photo_1736521260123000_3.jpg"},
        {"Temp/CAPTURE", "photo_1736521260123001_3.jpg"},
        // A dot in a folder name is no extension.
        {"cam.roll/CAPTURE", "photo_1736521260123002_3.jpg"},
        {"Temp/shot.PNG", "photo_1736521260123003_3.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        QDir(folder).removeRecursively();
        const QString source = writeFile(QString::fromLatin1(c.source));
        const QString copy = runTask(store.copyPhoto(3, record, source));
        EXPECT_EQ(QDir::fromNativeSeparators(copy), QDir(folder).filePath(QString::fromLatin1(c.name)));
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("jpeg"));
    }
    // Two photos taken in the same microsecond stay two files.
    const QString source = writeFile(QStringLiteral("Temp/CAP_001.jpg"));
    EXPECT_NE(runTask(store.copyPhoto(3, record, source)), runTask(store.copyPhoto(3, record, source)));
}

TEST_F(InspectionStoreTest, APhotoWhoseSourceVanishedKeepsItsPathAndMakesNoFolder)
{
    const QString missing = QDir(env.dir()).filePath(QStringLiteral("Temp/gone.jpg"));
    EXPECT_EQ(runTask(store.copyPhoto(0, QStringLiteral("1_4B"), missing)), missing);
    EXPECT_FALSE(QFileInfo::exists(InspectionDatabaseService::photoRoot()));
}

TEST_F(InspectionStoreTest, DeleteRemovesTheRowAndItsPhotoFolder)
{
    runTask(store.saveInspection(draft("1_4B", "4B", "2025-01-10T15:00:00.000Z")));
    runTask(store.saveInspection(draft("2_4B", "4B", "2025-01-10T16:00:00.000Z")));
    const QString copy =
        runTask(store.copyPhoto(0, QStringLiteral("1_4B"), writeFile(QStringLiteral("a.jpg"))));
    const QString kept =
        runTask(store.copyPhoto(0, QStringLiteral("2_4B"), writeFile(QStringLiteral("b.jpg"))));

    runTask(store.deleteInspection(QStringLiteral("1_4B")));
    EXPECT_EQ(ids(runTask(store.allInspections())), QStringList{"2_4B"});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// The identifier carries the apartment number, which is outside input: it never leads a copy
// or the recursive delete out of the photo root.
TEST_F(InspectionStoreTest, IdentifiersNeverLeadOutsideThePhotoRoot)
{
    const QString outside = writeFile(QStringLiteral("outside/keep.txt"));
    const QString vantorelFile = QDir(documents()).filePath(QStringLiteral("Vantorel/keep.txt"));
    QDir().mkpath(QFileInfo(vantorelFile).absolutePath());
    QFile(outside).copy(vantorelFile);

    for (const QString& id : {QStringLiteral("1736521200000000_../../.."), QStringLiteral("../../x"),
                              QStringLiteral(".."), QStringLiteral("a/../../../outside")}) {
        SCOPED_TRACE(id.toStdString());
        InspectionDraft d = draft(id, QStringLiteral("../../.."), "2025-01-10T15:00:00.000Z");
        runTask(store.saveInspection(d));
        const std::optional<QString> folder =
            InspectionDatabaseService::photoFolder(QStringLiteral("local"), id);
        if (folder) {
            EXPECT_TRUE(
                folder->startsWith(InspectionDatabaseService::photoRoot() + QStringLiteral("/local/")));
            const QString copy = runTask(store.copyPhoto(0, id, outside));
            EXPECT_TRUE(QDir::fromNativeSeparators(copy).startsWith(*folder + QLatin1Char('/')));
        } else {
            EXPECT_THROW(runTask(store.copyPhoto(0, id, outside)), AppError);
        }
        runTask(store.deleteInspection(id));
        EXPECT_TRUE(QFileInfo::exists(outside));
        EXPECT_TRUE(QFileInfo::exists(vantorelFile));
        EXPECT_TRUE(QFileInfo::exists(InspectionDatabaseService::photoRoot() + QStringLiteral("/local")));
    }
    EXPECT_TRUE(runTask(store.allInspections()).isEmpty());
}

TEST_F(InspectionStoreTest, ARecordFolderThatIsALinkIsUnlinkedNotEmptied)
{
    const QString outside = writeFile(QStringLiteral("elsewhere/keep.jpg"));
    const QString folder =
        *InspectionDatabaseService::photoFolder(QStringLiteral("local"), QStringLiteral("1_4B"));
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), folder));

    runTask(store.deleteInspection(QStringLiteral("1_4B")));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
}

TEST_F(InspectionStoreTest, AfterCloseTheNextReadOpensTheFileAgain)
{
    runTask(store.saveInspection(draft("1_4B", "4B", "2025-01-10T15:00:00.000Z")));
    runTask(store.close());
    EXPECT_TRUE(store.openDatabasePath().isEmpty());
    EXPECT_EQ(ids(runTask(store.allInspections())), QStringList{"1_4B"});
    EXPECT_FALSE(store.openDatabasePath().isEmpty());
}

namespace {

QCoro::Task<void> listInto(InspectionDatabaseService& store, bool& resumed)
{
    co_await store.allInspections();
    resumed = true;
}

} // namespace

// A page reading when its home goes (the dashboard reads as soon as the shell opens): the read
// never comes back into the store that went, and the next home reads the same file.
TEST_F(InspectionStoreTest, AHomeTornDownWithAReadInFlightIsNeverReachedByThatRead)
{
    for (const bool fileOpen : {false, true}) {
        SCOPED_TRACE(fileOpen ? "reading the open file" : "opening the file");
        InspectionDatabaseService& going = InspectionDatabaseService::shared();
        if (fileOpen)
            runTask(going.database());
        bool resumed = false;
        QCoro::Task<void> read = listInto(going, resumed);
        env.restart();
        ASSERT_TRUE(deliverQueuedEvents());
        EXPECT_FALSE(resumed);
    }
    runTask(
        InspectionDatabaseService::shared().saveInspection(draft("1_4B", "4B", "2025-01-10T15:00:00.000Z")));
    EXPECT_EQ(ids(runTask(InspectionDatabaseService::shared().allInspections())), QStringList{"1_4B"});
}

// The same read waiting for its turn behind another operation of the store: that operation ends
// just before the home goes, and the turn it passed on is never taken into the store that went.
TEST_F(InspectionStoreTest, AHomeTornDownAsAReadIsHandedItsTurnIsNeverReachedByThatRead)
{
    HeldOpen gate;
    const auto holder = [&gate]() -> QCoro::Task<void> {
        auto turn = co_await storeLockFor(InspectionDatabaseService::BaseKey).acquire();
        co_await gate.wait();
    };
    QCoro::Task<void> held = holder();
    bool resumed = false;
    QCoro::Task<void> read = listInto(InspectionDatabaseService::shared(), resumed);
    gate.open();
    env.restart();
    ASSERT_TRUE(deliverQueuedEvents());
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(runTask(InspectionDatabaseService::shared().allInspections()).isEmpty());
}

namespace {

QString journalModeOf(const QString& path)
{
    QString mode;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mode"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
                mode = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mode"));
    return mode;
}

QStringList idsInFile(const QString& path)
{
    QStringList ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT id FROM inspections ORDER BY id")))
                while (q.next())
                    ids << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return ids;
}

} // namespace

// A power cut loses what the disk was not told to keep: the log's pages and the folder's new names
// unless flushed. The test keeps, at each flush, a copy of the file and its log as the disk then
// holds them; a save is acknowledged only once such a copy holds it, with the folder flushed after
// the log first appeared and no rollback journal left to undo it.
TEST_F(InspectionStoreTest, AnAcknowledgedSaveIsFlushedToTheDiskBeforeItReturns)
{
    const QString path = QDir(documents()).filePath(QStringLiteral("vantorel_local.db"));
    const QString flushed = QDir(env.dir()).filePath(QStringLiteral("flushed/vantorel_local.db"));
    QDir().mkpath(QFileInfo(flushed).absolutePath());
    QStringList steps;
    RecordFile::setFlushObserver([&](RecordFile::Flushed what, const QString& at) {
        if (what == RecordFile::Flushed::Folder) {
            steps << QStringLiteral("folder ") + QDir(at).dirName();
            return;
        }
        steps << QStringLiteral("log ") + QFileInfo(at).fileName();
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile::remove(flushed + suffix);
            QFile::copy(path + suffix, flushed + suffix);
        }
    });
    const bool saved = runTask(store.saveInspection(draft("1_4B", "4B", "2025-01-10T15:00:00.000Z")));
    RecordFile::setFlushObserver({});

    ASSERT_TRUE(saved);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.mid(0, 2), (QStringList{QStringLiteral("log vantorel_local.db-wal"),
                                            QStringLiteral("folder ") + QDir(documents()).dirName()}));
    EXPECT_EQ(steps.count(QStringLiteral("folder ") + QDir(documents()).dirName()), 1);
    EXPECT_EQ(idsInFile(flushed), QStringList{QStringLiteral("1_4B")});
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(journalModeOf(path), QStringLiteral("wal"));
}

// A save never waits for the log's copy into the file (SQLite's own checkpoint runs inside the
// save whose commit crosses its threshold, with two more flushes): the copy runs once the file is
// idle. Saves that never pause still copy it once the log reaches its bound, so it cannot grow
// without limit. The file itself changes only when the log is copied into it.
TEST_F(InspectionStoreTest, TheLogIsCopiedIntoTheFileWhenIdleNotInsideASaveAndStaysBounded)
{
    const QString path = QDir(documents()).filePath(QStringLiteral("vantorel_local.db"));
    const auto saveWithNote = [&](int n, qsizetype bytes) {
        InspectionDraft d =
            draft(QStringLiteral("%1_4B").arg(n), QStringLiteral("4B"), "2025-01-10T15:00:00.000Z");
        d.payload.insert(QStringLiteral("notes"), QString(bytes, QLatin1Char('a' + n % 26)));
        return runTask(store.saveInspection(d));
    };
    ASSERT_TRUE(saveWithNote(0, 10));
    const qint64 fileAtStart = QFileInfo(path).size();
    // Past SQLite's usual threshold of 1,000 pages of the log.
    int n = 1;
    for (; n <= 20; ++n) {
        ASSERT_TRUE(saveWithNote(n, 256 * 1024));
        ASSERT_EQ(QFileInfo(path).size(), fileAtStart) << "the save " << n << " waited for a checkpoint";
    }
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(path).size() > fileAtStart; }, 10000));

    // Without a pause, past the bound of the log.
    const qint64 fileAfterIdle = QFileInfo(path).size();
    const int past = n + RecordFile::BoundFrames / 256 + 1; // saves of 1 MiB: 256 pages each
    for (; n <= past; ++n)
        ASSERT_TRUE(saveWithNote(n, 1024 * 1024));
    EXPECT_GT(QFileInfo(path).size(), fileAfterIdle);
    EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), qint64(RecordFile::BoundFrames + 600) * 4120);
    EXPECT_EQ(ids(runTask(store.allInspections())).size(), n);
}

// A file an older version left mid-write in the rollback journal: opened, the journal undoes the
// unfinished write first, then the file moves to the log and keeps its rows.
TEST_F(InspectionStoreTest, AnOlderFileWithAHotJournalIsRolledBackThenKeptInTheLog)
{
    const QString old = QDir(env.dir()).filePath(QStringLiteral("old/vantorel_local.db"));
    const QString path = QDir(documents()).filePath(QStringLiteral("vantorel_local.db"));
    QDir().mkpath(QFileInfo(old).absolutePath());
    QDir().mkpath(documents());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(old);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_NO_FATAL_FAILURE(createFirstVersionTable(q));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO inspections VALUES ('1_4B', '4B', '', '', "
                                          "'2025-01-10T15:00:00.000Z', 0, 0, 0, 0, '{}')")));
        // A small cache spills the unfinished write into the file, its old pages into the journal.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA cache_size = 8")));
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO inspections VALUES ('u%1', '5C', '', '', "
                                              "'2025-01-11T15:00:00.000Z', 0, 0, 0, 0, '%2')")
                                   .arg(i)
                                   .arg(QString(2000, QLatin1Char('x')))));
        ASSERT_TRUE(QFileInfo::exists(old + QStringLiteral("-journal")));
        for (const QString& suffix : {QString(), QStringLiteral("-journal")})
            ASSERT_TRUE(QFile::copy(old + suffix, path + suffix));
        q.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    EXPECT_EQ(ids(runTask(store.allInspections())), QStringList{QStringLiteral("1_4B")});
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(journalModeOf(path), QStringLiteral("wal"));
}
