/*
 * Checks how the inspection service keeps its local list and photo copies, and how the schedule
 * service keeps its one stored value. The list tests save through the service, then look at the
 * same data twice: as the raw text held in the preferences store and as the records the service
 * gives back. Both services are shared instances, and the fixture's TestEnv supplies the
 * preferences, clock and folders they work with. Cases that depend on time set that clock first,
 * because photo names and completion stamps are taken from it.
 */
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"

#include "core/app_error.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/local_zone.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;

// Builds a record with one area holding one item, so equality checks reach nested JSON as well as
// plain fields. isoUtc must be a text parseInstant accepts, since its result is dereferenced at
// once.
PropertyInspectionRecord storedRecord(const QString& id, const char* isoUtc, const QString& inspector = "Sam")
{
    PropertyInspectionRecord r;
    r.id = id;
    r.inspectedAt = *PropertyInspectionRecord::parseInstant(QString::fromLatin1(isoUtc));
    r.inspector = inspector;
    r.propertyName = QStringLiteral("North Tower");
    r.areas = {
        {"Lobby", QJsonArray{QJsonObject{
                      {"name", "Doors"}, {"status", "Issue"}, {"notes", ""}, {"photos", QJsonArray{}}}}}};
    return r;
}

struct PropertyInspectionStoreTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"America/New_York"};
    PropertyInspectionService& store = PropertyInspectionService::instance();
    PropertyInspectionScheduleService& schedules = PropertyInspectionScheduleService::instance();
    const QString key = PropertyInspectionService::LocalKey;

    PreferencesStore& prefs() { return env.env().prefs(); }
    // Decodes the stored text directly, without going through all(), so a test sees the order and
    // content that a save really wrote.
    QList<PropertyInspectionRecord> stored()
    {
        return PropertyInspectionService::decode(storedListText(key));
    }
    QString writeFile(const QString& relative, const QByteArray& bytes = "png-bytes")
    {
        const QString path = QDir(env.dir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace

// Without a ready cloud a save only writes the ".local" list and says the copy is current.
TEST_F(PropertyInspectionStoreTest, LocalSaveWritesTheLocalListAndReportsSuccess)
{
    const PropertyInspectionRecord r = storedRecord("PI-1", "2025-03-04T14:05:09.120Z");
    EXPECT_TRUE(runTask(store.save(r)));
    EXPECT_EQ(key, QStringLiteral("vantorel.property_inspections.local"));
    // The text is compared exactly: brackets around the record's own JSON with no added spaces, so
    // a change in formatting fails here too.
    EXPECT_EQ(storedListText(key), QLatin1Char('[') + r.toJsonText() + QLatin1Char(']'));
    EXPECT_EQ(runTask(store.all()), QList<PropertyInspectionRecord>{r});
    EXPECT_FALSE(prefs().contains(key + PropertyInspectionService::PendingWritesSuffix));
}

// A record of a stored id replaces it where it stands, even when it is now the oldest; a new
// id goes to the front of the written list. Reads sort newest first.
TEST_F(PropertyInspectionStoreTest, SaveReplacesInPlaceOrInsertsAtTheFront)
{
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-1", "2025-01-01T00:00:00Z"))));
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-2", "2025-02-01T00:00:00Z"))));
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-3", "2025-03-01T00:00:00Z"))));
    // Dates PI-2 before PI-1 while its id stays the same, which sets the two orders apart: PI-3,
    // PI-2, PI-1 in the written list, but PI-3, PI-1, PI-2 when read.
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-2", "2024-12-01T00:00:00Z", "Ana"))));

    const QJsonArray written = QJsonDocument::fromJson(storedListText(key).toUtf8()).array();
    QStringList writtenIds;
    for (const QJsonValue& v : written)
        writtenIds << v.toObject().value("id").toString();
    EXPECT_EQ(writtenIds, (QStringList{"PI-3", "PI-2", "PI-1"}));
    EXPECT_EQ(written.at(1).toObject().value("inspector").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"PI-3", "PI-1", "PI-2"}));
}

// A stored list that cannot be read is kept aside before a save replaces it, not thrown away.
TEST_F(PropertyInspectionStoreTest, AnUnreadableListIsSetAsideBeforeASaveReplacesIt)
{
    // This is valid JSON, but areas is a text where a record holds a list, so parsing succeeds and
    // decoding is what fails.
    const QString broken = QStringLiteral(R"([{"id":"PI-1","areas":"Lobby"}])");
    prefs().setString(key, broken);
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-2", "2025-02-01T00:00:00Z"))));
    EXPECT_EQ(ids(stored()), QStringList{"PI-2"});
    EXPECT_EQ(prefs().getStringList(key + PropertyInspectionService::UnreadableSuffix), QStringList{broken});
    // By now the list is readable again, so a second save must add nothing to the texts set aside.
    ASSERT_TRUE(runTask(store.save(storedRecord("PI-3", "2025-03-01T00:00:00Z"))));
    EXPECT_EQ(prefs().getStringList(key + PropertyInspectionService::UnreadableSuffix), QStringList{broken});
}

// Copies land in Documents/Vantorel/property_inspections/<id> as photo_<microseconds><ext>; the
// extension comes from the file's own name only, ".jpg" when it has none.
TEST_F(PropertyInspectionStoreTest, CopyPhotoNamesTheCopyByTimeAndTheFileNamesExtension)
{
    env.clock().set(QDateTime::fromMSecsSinceEpoch(1'741'097'109'120LL, Qt::UTC));
    const QString folder = QDir(env.env().documentsDir())
                               .filePath(QStringLiteral("Vantorel/property_inspections/PI-1741097109000"));
    // The extension starts at the last dot of the file name and keeps its case: IMG.0001.JPEG
    // gives .JPEG, while the dot in the folder shots.2025 does not count and capture gets .jpg.
    const struct {
        QString source;
        QString expectedName;
    } cases[] = {
        // The clock stands still: each copy takes the next microsecond.
        {writeFile("Temp/CAP_001.png"), "photo_1741097109120000.png"},
        {writeFile("Temp/camera shot"), "photo_1741097109120001.jpg"},
        {writeFile("Temp/shots.2025/capture"), "photo_1741097109120002.jpg"},
        {writeFile("Temp/IMG.0001.JPEG"), "photo_1741097109120003.JPEG"},
    };
    for (const auto& c : cases) {
        const QString copy = runTask(store.copyPhoto(QStringLiteral("PI-1741097109000"), c.source));
        EXPECT_EQ(QDir::fromNativeSeparators(copy).toStdString(),
                  (folder + QLatin1Char('/') + c.expectedName).toStdString());
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("png-bytes"));
    }
    // A name a photo of an earlier run already holds is passed over, not overwritten.
    const QString taken =
        writeFile(QDir(env.dir()).relativeFilePath(folder + "/photo_1741097109120004.jpg"), "earlier");
    // The copies so far end in 0000 to 0003, so 0004 is the next candidate; the file placed there
    // pushes this copy on to 0005.
    const QString copy = runTask(store.copyPhoto(QStringLiteral("PI-1741097109000"), writeFile("Temp/next")));
    EXPECT_EQ(QDir::fromNativeSeparators(copy), folder + QStringLiteral("/photo_1741097109120005.jpg"));
    QFile earlier(taken);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

TEST_F(PropertyInspectionStoreTest, CopyPhotoOfAMissingFileGivesItsPathAndMakesNoFolder)
{
    const QString missing = QDir(env.dir()).filePath(QStringLiteral("Temp/none.jpg"));
    EXPECT_EQ(runTask(store.copyPhoto(QStringLiteral("PI-9"), missing)), missing);
    EXPECT_FALSE(QFileInfo::exists(PropertyInspectionService::photoRoot()));
    // An id of two dots would name the folder above the photo root, so it is refused. In ../x the
    // slash becomes an underscore, which leaves the single folder name .._x under the root.
    EXPECT_THROW(runTask(store.copyPhoto(QStringLiteral(".."), writeFile("Temp/a.jpg"))), AppError);
    EXPECT_FALSE(PropertyInspectionService::photoFolder(QStringLiteral("..")));
    EXPECT_EQ(*PropertyInspectionService::photoFolder(QStringLiteral("../x")),
              PropertyInspectionService::photoRoot() + QStringLiteral("/.._x"));
}

// The local schedule: no value reads as the default, numbers are clamped when stored, and a
// completion is recorded only while the schedule is on.
TEST_F(PropertyInspectionStoreTest, LocalScheduleClampsAndRecordsCompletionsOnlyWhileOn)
{
    const QString scheduleKey = PropertyInspectionScheduleService::BaseKey + QStringLiteral(".local");
    EXPECT_EQ(runTask(schedules.load()), PropertyInspectionSchedule());

    // Day 40 is cut to 31 and -3 is raised to 0 on the way into the store. The stored text has
    // four parts split by bars, the last one empty while no completion is known.
    runTask(schedules.save({false, 40, -3, std::nullopt}));
    EXPECT_EQ(prefs().stringOr(scheduleKey), QStringLiteral("0|31|0|"));
    env.clock().set(QDateTime(QDate(2025, 3, 11), QTime(8, 30)));
    runTask(schedules.markCompleted());
    EXPECT_EQ(prefs().stringOr(scheduleKey), QStringLiteral("0|31|0|"));

    runTask(schedules.save({true, 15, 7, std::nullopt}));
    runTask(schedules.markCompleted());
    EXPECT_EQ(prefs().stringOr(scheduleKey), QStringLiteral("1|15|7|2025-03-11T08:30:00.000"));
    // A completion on 11 March, four days before due day 15, counts for March, so the next due
    // date is 15 April and not 15 March.
    EXPECT_EQ(PropertyInspectionScheduleService::nextDue(runTask(schedules.load())), QDate(2025, 4, 15));
}
