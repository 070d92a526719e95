#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/store/local_first_store.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/local_zone.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

using Store = PropertyInspectionService;
using Schedules = PropertyInspectionScheduleService;

QJsonObject areaItem(const QString& name, const QString& status, const QJsonArray& photos = {})
{
    return {{"name", name}, {"status", status}, {"notes", ""}, {"photos", photos}};
}

struct PropertyInspectionE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    Store& store = Store::instance();
    Schedules& schedules = Schedules::instance();
    QString org;
    qint64 nextMillis = 1'700'000'000'000LL + QRandomGenerator::global()->bounded(100'000'000'000LL);

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        env.clock().set(QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC));
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(env.context().tenantSession().setActiveOrganization(org));
    }

    QString addBuilding(const QString& organization = {})
    {
        return ws
            .serviceInsert(QStringLiteral("buildings"),
                           QJsonObject{{"organization_id", organization.isEmpty() ? org : organization},
                                       {"name", "Main"}})
            .first()
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }

    // A record with an identifier no other test uses, so that fault rules can match it.
    PropertyInspectionRecord record(const QString& inspector = QStringLiteral("Sam"), int minute = 0)
    {
        PropertyInspectionRecord r;
        r.id = QStringLiteral("PI-%1").arg(nextMillis++);
        r.inspectedAt = InspectionDateTime::instant(QDateTime(QDate(2025, 3, 4), QTime(14, minute), Qt::UTC));
        r.inspector = inspector;
        r.propertyName = QStringLiteral("North Tower");
        r.areas = {{"Lobby", QJsonArray{areaItem("Doors", "Satisfactory")}}};
        return r;
    }

    QString key(const QString& suffix = {}) const
    {
        return Store::BaseKey + QStringLiteral(".org.") + org + suffix;
    }
    QStringList queue(const QString& base)
    {
        return prefs().getStringList(base + Store::PendingWritesSuffix).value_or(QStringList());
    }
    QList<PropertyInspectionRecord> stored(const QString& k) { return Store::decode(storedListText(k)); }

    QJsonArray cloudRows(const QString& id)
    {
        return ws.serviceSelect(QStringLiteral("property_inspections"),
                                QStringLiteral("select=*&organization_id=eq.") + org +
                                    QStringLiteral("&client_record_id=eq.") + id);
    }
    QJsonObject cloudRow(const QString& id) { return cloudRows(id).at(0).toObject(); }
    QJsonObject scheduleRow()
    {
        return ws
            .serviceSelect(QStringLiteral("property_inspection_schedules"),
                           QStringLiteral("select=*&organization_id=eq.") + org)
            .at(0)
            .toObject();
    }

    QString writeFile(const QString& relative, const QByteArray& bytes)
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

// Without a building the save is kept here and queued; once a building exists the next read
// uploads it (photos to the bucket, one tally per status) and answers the cloud's list.
TEST_F(PropertyInspectionE2eTest, ARecordSavedBeforeABuildingExistsIsUploadedByTheNextRead)
{
    PropertyInspectionRecord r = record();
    const QString photo = writeFile(QStringLiteral("Temp/lobby door.jpg"), "\xff\xd8\xff\xe0 door");
    r.areas = {{"Lobby", QJsonArray{areaItem("Doors", "Satisfactory", {photo}), areaItem("Walls", "Issue"),
                                    areaItem("Mail", "N/A"), areaItem("Lights", "Pending")}}};
    EXPECT_FALSE(runTask(store.save(r)));
    EXPECT_EQ(queue(key()), QStringList{r.id});
    EXPECT_TRUE(cloudRows(r.id).isEmpty());

    const QString building = addBuilding();
    const QList<PropertyInspectionRecord> listed = runTask(store.all());
    EXPECT_TRUE(queue(key()).isEmpty());
    ASSERT_EQ(ids(listed), QStringList{r.id});
    EXPECT_EQ(stored(key()), listed);

    const QJsonObject row = cloudRow(r.id);
    EXPECT_EQ(row.value("building_id").toString(), building);
    EXPECT_EQ(row.value("inspector_user_id").toString(), workspace.manager.id);
    EXPECT_EQ(row.value("inspector_name_snapshot").toString(), QStringLiteral("Sam"));
    EXPECT_EQ(row.value("property_name_snapshot").toString(), QStringLiteral("North Tower"));
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("Completed"));
    EXPECT_EQ(row.value("total").toInt(), 4);
    EXPECT_EQ(row.value("satisfactory").toInt(), 1);
    EXPECT_EQ(row.value("issues").toInt(), 1);
    EXPECT_EQ(row.value("na").toInt(), 1);
    EXPECT_EQ(PropertyInspectionRecord::parseInstant(row.value("inspected_at").toString()), r.inspectedAt);
    const QJsonObject details = row.value("details").toObject();
    EXPECT_EQ(QJsonDocument::fromJson(row.value("notes").toString().toUtf8()).object(), details);
    const QString reference =
        details.value("Lobby").toArray().at(0).toObject().value("photos").toArray().at(0).toString();
    EXPECT_TRUE(reference.startsWith(OrganizationMediaStorage::ReferencePrefix + org +
                                     "/property-inspections/" + r.id + "/"))
        << reference.toStdString();

    // Read back, the reference is a cached copy on this computer.
    const QString cached =
        listed[0].areas.value("Lobby").toArray().at(0).toObject().value("photos").toArray().at(0).toString();
    EXPECT_TRUE(QDir::fromNativeSeparators(cached).contains(QStringLiteral("/Korvalinde/cloud_media/")))
        << cached.toStdString();
    QFile copy(cached);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("\xff\xd8\xff\xe0 door"));
}

// Signed in without an organization: the save is kept under the local key and queued in its
// user's queue there (so "cloud sync will retry" is true), and that user's first read with an
// active organization uploads it.
TEST_F(PropertyInspectionE2eTest, ARecordSavedWithoutAnOrganizationIsUploadedOnceOneIsActive)
{
    addBuilding();
    const WorkspaceUser newcomer = ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain));
    signIn(newcomer);
    const PropertyInspectionRecord r = record();
    const QString usersQueue = Store::LocalKey + QStringLiteral(".user.") + newcomer.id;
    EXPECT_FALSE(runTask(store.save(r)));
    EXPECT_EQ(ids(stored(Store::LocalKey)), QStringList{r.id});
    EXPECT_EQ(queue(usersQueue), QStringList{r.id});
    EXPECT_EQ(ids(runTask(store.all())), QStringList{r.id});

    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", org}, {"user_id", newcomer.id}, {"role", "inspector"}});
    EXPECT_EQ(ids(runTask(store.all())), QStringList{r.id});
    EXPECT_EQ(cloudRow(r.id).value("inspector_user_id").toString(), newcomer.id);
    EXPECT_TRUE(stored(Store::LocalKey).isEmpty());
    EXPECT_TRUE(queue(usersQueue).isEmpty());
    EXPECT_TRUE(queue(key()).isEmpty());
}

// A queue that older versions kept under the local key for anyone is still taken by the first
// read with an organization.
TEST_F(PropertyInspectionE2eTest, ALocalQueueOfAnOlderVersionIsStillUploaded)
{
    addBuilding();
    const PropertyInspectionRecord r = record();
    prefs().setString(Store::LocalKey, Store::encode({r}));
    prefs().setStringList(Store::LocalKey + Store::PendingWritesSuffix, {r.id});
    EXPECT_EQ(ids(runTask(store.all())), QStringList{r.id});
    EXPECT_EQ(cloudRows(r.id).size(), 1);
    EXPECT_TRUE(stored(Store::LocalKey).isEmpty());
    EXPECT_TRUE(queue(Store::LocalKey).isEmpty());
}

// A record whose cloud write failed keeps its local version against an older cloud row until a
// replay succeeds.
TEST_F(PropertyInspectionE2eTest, AQueuedRecordBeatsAnOlderCloudRow)
{
    addBuilding();
    const PropertyInspectionRecord first = record(QStringLiteral("Sam"));
    ASSERT_TRUE(runTask(store.save(first)));
    PropertyInspectionRecord changed = first;
    changed.inspector = QStringLiteral("Ana");
    const QString fault =
        faults.failRequests("POST", QStringLiteral("/rest/v1/property_inspections"), first.id);
    EXPECT_FALSE(runTask(store.save(changed)));
    EXPECT_EQ(queue(key()), QStringList{first.id});

    EXPECT_EQ(findById(runTask(store.all()), first.id)->inspector, QStringLiteral("Ana"));
    EXPECT_EQ(cloudRow(first.id).value("inspector_name_snapshot").toString(), QStringLiteral("Sam"));
    EXPECT_EQ(queue(key()), QStringList{first.id});

    faults.lift(fault);
    EXPECT_EQ(findById(runTask(store.all()), first.id)->inspector, QStringLiteral("Ana"));
    EXPECT_EQ(cloudRow(first.id).value("inspector_name_snapshot").toString(), QStringLiteral("Ana"));
    EXPECT_TRUE(queue(key()).isEmpty());
}

// Once the one-time upload is done, the local list follows the cloud: a record that is neither
// in the cloud nor queued (its row was removed elsewhere) leaves it.
TEST_F(PropertyInspectionE2eTest, AnUnqueuedLocalRecordMissingFromTheCloudLeavesTheListAfterTheSeed)
{
    addBuilding();
    const PropertyInspectionRecord kept = record(), removed = record();
    ASSERT_TRUE(runTask(store.save(kept)));
    ASSERT_TRUE(runTask(store.save(removed)));
    EXPECT_EQ(runTask(store.all()).size(), 2);
    EXPECT_TRUE(prefs().boolOr(key(Store::CloudSeededSuffix), false));

    serviceRequest("DELETE", QStringLiteral("/rest/v1/property_inspections?organization_id=eq.") + org +
                                 QStringLiteral("&client_record_id=eq.") + removed.id);
    EXPECT_EQ(ids(runTask(store.all())), QStringList{kept.id});
    EXPECT_EQ(ids(stored(key())), QStringList{kept.id});
}

// Before the one-time upload has succeeded, a record whose upload fails stays in the list and in
// the queue, the flag stays unset, and the next read tries it again.
TEST_F(PropertyInspectionE2eTest, AFailedSeedUploadStaysAndIsTriedAgain)
{
    addBuilding();
    const PropertyInspectionRecord early = record(QStringLiteral("Sam"), 1),
                                   late = record(QStringLiteral("Sam"), 2);
    prefs().setString(key(), Store::encode({late, early})); // joined the workspace with these
    const QString fault =
        faults.failRequests("POST", QStringLiteral("/rest/v1/property_inspections"), late.id);

    EXPECT_EQ(ids(runTask(store.all())), (QStringList{late.id, early.id}));
    EXPECT_EQ(ids(stored(key())), (QStringList{late.id, early.id}));
    EXPECT_FALSE(prefs().contains(key(Store::CloudSeededSuffix)));
    EXPECT_EQ(cloudRows(early.id).size(), 1);
    EXPECT_TRUE(cloudRows(late.id).isEmpty());
    EXPECT_EQ(queue(key()), QStringList{late.id});

    faults.lift(fault);
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{late.id, early.id}));
    EXPECT_EQ(cloudRows(late.id).size(), 1);
    EXPECT_TRUE(prefs().boolOr(key(Store::CloudSeededSuffix), false));
    EXPECT_TRUE(queue(key()).isEmpty());
}

// Records that reached the cloud before their photos did are uploaded once more, with the files;
// one whose photo the storage will not take is parked with the reason and keeps its local version.
TEST_F(PropertyInspectionE2eTest, RecordsStillNamingLocalPhotosAreReuploadedOnce)
{
    addBuilding();
    PropertyInspectionRecord r = record(), heic = record();
    ASSERT_TRUE(runTask(store.save(r)));
    ASSERT_TRUE(runTask(store.save(heic)));
    const QString photo = writeFile(QStringLiteral("Temp/roof.png"), "\x89PNG roof");
    r.areas = {{"Roof", QJsonArray{areaItem("Drains", "Issue", {photo})}}};
    heic.areas = {{"Roof", QJsonArray{areaItem("Vents", "Issue", {writeFile("Temp/vent.heic", "heic")})}}};
    prefs().setString(key(), Store::encode({r, heic}));
    prefs().setBool(key(Store::CloudSeededSuffix), true);

    const Store::Listing listed = runTask(store.listing());
    EXPECT_TRUE(prefs().boolOr(key(Store::LocalMediaSeededSuffix), false));
    EXPECT_EQ(listed.parked.value(heic.id),
              QStringLiteral("Cloud attachments must be JPG, PNG, WebP, or PDF."));
    EXPECT_EQ(findById(listed.records, heic.id)->areas, heic.areas);
    const QJsonArray photos = cloudRow(r.id)
                                  .value("details")
                                  .toObject()
                                  .value("Roof")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value("photos")
                                  .toArray();
    ASSERT_EQ(photos.size(), 1);
    EXPECT_TRUE(OrganizationMediaStorage::isCloudReference(photos.at(0).toString()));
}

// A photo the media storage will not take (a HEIC from the photo picker, refused before it is
// sent; a file the bucket itself refuses) parks its record with the reason instead of queueing it
// for ever: later records still go up, and saving it again with a photo the storage takes shares it.
TEST_F(PropertyInspectionE2eTest, ARecordWithAPhotoTheStorageRefusesIsParkedAndSavingAgainRetries)
{
    addBuilding();
    const struct {
        QString file;
        QByteArray bucketRefusal; // the bucket's answer; empty: refused here
        QString reason;
    } cases[] = {
        {"IMG_0042.HEIC", {}, "Cloud attachments must be JPG, PNG, WebP, or PDF."},
        {"scan.png",
         R"({"statusCode":"415","error":"invalid_mime_type","message":"mime type is not supported"})",
         "mime type is not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        PropertyInspectionRecord r = record();
        r.areas = {{"Lobby", QJsonArray{areaItem("Doors", "Issue", {writeFile("Temp/" + c.file, "bytes")})}}};
        QString bucket;
        if (!c.bucketRefusal.isEmpty())
            bucket = faults.failRequests(
                "POST", "/storage/v1/object/inspection-media/" + org + "/property-inspections/" + r.id,
                QString(), 400, c.bucketRefusal);
        const Store::Saved saved = runTask(store.saveRecord(r));
        EXPECT_EQ(saved.outcome, CloudOutcome::Parked);
        EXPECT_EQ(saved.refusal, c.reason);
        EXPECT_TRUE(queue(key()).isEmpty());

        const PropertyInspectionRecord later = record();
        EXPECT_TRUE(runTask(store.save(later)));
        const Store::Listing listed = runTask(store.listing());
        EXPECT_EQ(listed.parked.value(r.id), c.reason);
        ASSERT_TRUE(findById(listed.records, r.id));
        EXPECT_EQ(findById(listed.records, r.id)->areas, r.areas); // kept as saved here
        EXPECT_TRUE(cloudRows(r.id).isEmpty());
        EXPECT_EQ(cloudRows(later.id).size(), 1);

        if (!bucket.isEmpty())
            faults.lift(bucket);
        r.areas = {
            {"Lobby", QJsonArray{areaItem("Doors", "Issue", {writeFile("Temp/door.jpg", "\xff\xd8 door")})}}};
        EXPECT_TRUE(runTask(store.save(r)));
        EXPECT_FALSE(runTask(store.listing()).parked.contains(r.id));
        EXPECT_EQ(cloudRows(r.id).size(), 1);
    }
}

// Rows written by other clients: no client id (the row's id stands in), the checklist only in
// "notes", no inspection time (read as now).
TEST_F(PropertyInspectionE2eTest, CloudRowsOfOtherClientsReadWithTheirFallbacks)
{
    addBuilding();
    const QJsonObject areas{{"Roof", QJsonArray{areaItem("Drains", "Issue")}}};
    const QJsonObject inserted =
        ws.serviceInsert(QStringLiteral("property_inspections"),
                         QJsonObject{{"organization_id", org},
                                     {"details", QJsonObject()},
                                     {"notes", QString::fromUtf8(QJsonDocument(areas).toJson())},
                                     {"inspector_name_snapshot", "Lee"}})
            .first()
            .toObject();
    const QList<PropertyInspectionRecord> listed = runTask(store.all());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, inserted.value("id").toString());
    EXPECT_EQ(listed[0].areas, areas);
    EXPECT_EQ(listed[0].inspector, QStringLiteral("Lee"));
    EXPECT_EQ(listed[0].inspectedAt, InspectionDateTime::instant(env.clock().nowUtc()));
}

// One operation at a time: a save started while a read is under way waits for it, so the read
// cannot write back a list without the record or drop its queue entry (here the save's upload
// fails, which leaves the record only here and in the queue). A read started after a save sees it.
TEST_F(PropertyInspectionE2eTest, OverlappingSaveAndReadLoseNoRecord)
{
    addBuilding();
    const PropertyInspectionRecord before = record(QStringLiteral("Sam"), 1);
    ASSERT_TRUE(runTask(store.save(before)));
    const PropertyInspectionRecord refused = record(QStringLiteral("Sam"), 2),
                                   accepted = record(QStringLiteral("Sam"), 3);
    faults.failRequests("POST", QStringLiteral("/rest/v1/property_inspections"), refused.id);

    auto read = store.all();
    auto save = store.save(refused);
    auto second = store.save(accepted);
    auto laterRead = store.all();
    EXPECT_EQ(ids(runTask(std::move(read))), QStringList{before.id});
    EXPECT_FALSE(runTask(std::move(save)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(ids(runTask(std::move(laterRead))), (QStringList{accepted.id, refused.id, before.id}));

    EXPECT_EQ(ids(stored(key())), (QStringList{accepted.id, refused.id, before.id}));
    EXPECT_EQ(queue(key()), QStringList{refused.id});
    EXPECT_EQ(cloudRows(accepted.id).size(), 1);
}

// The schedule: saved numbers are clamped here and in the cloud; the first load that finds no
// cloud row uploads the local value; afterwards the cloud's row wins and is stored here.
TEST_F(PropertyInspectionE2eTest, ScheduleIsClampedAndTheCloudRowWinsWhenNothingIsPending)
{
    const QString scheduleKey = Schedules::BaseKey + QStringLiteral(".org.") + org;
    prefs().setString(scheduleKey, QStringLiteral("1|12|3|"));
    const QString building = addBuilding();
    EXPECT_EQ(runTask(schedules.load()), (PropertyInspectionSchedule{true, 12, 3, std::nullopt}));
    EXPECT_EQ(scheduleRow().value("day_of_month").toInt(), 12);

    runTask(schedules.save({true, 40, -3, std::nullopt}));
    EXPECT_EQ(prefs().stringOr(scheduleKey), QStringLiteral("1|31|0|"));
    QJsonObject row = scheduleRow();
    EXPECT_EQ(row.value("day_of_month").toInt(), 31);
    EXPECT_EQ(row.value("reminder_days_before").toInt(), 0);
    EXPECT_EQ(row.value("building_id").toString(), building);
    EXPECT_EQ(row.value("updated_by").toString(), workspace.manager.id);
    EXPECT_TRUE(row.value("last_completed_at").isNull());

    ws.serviceUpdate(
        QStringLiteral("property_inspection_schedules"), QStringLiteral("organization_id=eq.") + org,
        {{"enabled", false}, {"day_of_month", 20}, {"last_completed_at", "2025-03-01T15:00:00Z"}});
    const PropertyInspectionSchedule cloud = runTask(schedules.load());
    EXPECT_EQ(cloud.enabled, false);
    EXPECT_EQ(cloud.dayOfMonth, 20);
    EXPECT_EQ(prefs().stringOr(scheduleKey), cloud.toLocalText());
    EXPECT_TRUE(prefs().stringOr(scheduleKey).startsWith(QStringLiteral("0|20|0|2025-03-01T")));

    // Off: a completion is not recorded anywhere.
    runTask(schedules.markCompleted());
    EXPECT_EQ(scheduleRow().value("last_completed_at").toString().left(10), QStringLiteral("2025-03-01"));
}

// A change or completion whose cloud write failed stays pending: the next loads push it instead of
// taking the older cloud row, until the cloud has it.
TEST_F(PropertyInspectionE2eTest, AScheduleChangeTheCloudRefusedIsPushedNotReverted)
{
    addBuilding();
    runTask(schedules.save({true, 15, 7, std::nullopt}));
    const PendingQueue queue(Schedules::BaseKey + QStringLiteral(".org.") + org + StoreKeys{}.writes, {});
    EXPECT_TRUE(queue.isEmpty());

    const QString fault =
        faults.failRequests("POST", QStringLiteral("/rest/v1/property_inspection_schedules"), org);
    runTask(schedules.save({true, 5, 2, std::nullopt}));
    runTask(schedules.markCompleted());
    EXPECT_EQ(queue.ids(), QStringList{Schedules::RecordId});
    const PropertyInspectionSchedule mine{true, 5, 2, InspectionDateTime::instant(env.clock().nowUtc())};
    EXPECT_EQ(runTask(schedules.load()), mine);
    EXPECT_EQ(scheduleRow().value("day_of_month").toInt(), 15);

    faults.lift(fault);
    EXPECT_EQ(runTask(schedules.load()), mine);
    EXPECT_TRUE(queue.isEmpty());
    const QJsonObject row = scheduleRow();
    EXPECT_EQ(row.value("day_of_month").toInt(), 5);
    EXPECT_EQ(PropertyInspectionRecord::parseInstant(row.value("last_completed_at").toString()),
              mine.lastCompletedAt);
}

// Without a building the cloud write is skipped; the change waits and goes up once one exists.
TEST_F(PropertyInspectionE2eTest, AScheduleSavedBeforeABuildingExistsGoesUpOnceOneDoes)
{
    runTask(schedules.save({true, 9, 1, std::nullopt}));
    EXPECT_TRUE(ws.serviceSelect(QStringLiteral("property_inspection_schedules"),
                                 QStringLiteral("select=*&organization_id=eq.") + org)
                    .isEmpty());
    addBuilding();
    EXPECT_EQ(runTask(schedules.load()), (PropertyInspectionSchedule{true, 9, 1, std::nullopt}));
    EXPECT_EQ(scheduleRow().value("day_of_month").toInt(), 9);
}

// Row rules: a member of another organization neither reads nor writes this one's rows.
TEST_F(PropertyInspectionE2eTest, RowRulesKeepOrganizationsApart)
{
    const QString building = addBuilding();
    const PropertyInspectionRecord r = record();
    ASSERT_TRUE(runTask(store.save(r)));
    runTask(schedules.save({true, 3, 1, std::nullopt}));

    const TestWorkspace stranger = ws.createWorkspace();
    for (const QString& table :
         {QStringLiteral("property_inspections"), QStringLiteral("property_inspection_schedules")}) {
        const WorkspaceReply read =
            ws.request("GET", "/rest/v1/" + table + "?select=*&organization_id=eq." + org, {},
                       stranger.manager.accessToken);
        EXPECT_EQ(read.status, 200);
        EXPECT_TRUE(read.json().toArray().isEmpty()) << table.toStdString();
    }
    const QJsonObject foreign{
        {"organization_id", org}, {"client_record_id", "PI-1"}, {"building_id", building}};
    EXPECT_GE(ws.request("POST", "/rest/v1/property_inspections", QJsonDocument(foreign).toJson(),
                         stranger.manager.accessToken)
                  .status,
              400);
    // Nor may a row of one's own organization name another organization's building.
    const QJsonObject borrowed{
        {"organization_id", stranger.organizationId}, {"building_id", building}, {"day_of_month", 2}};
    EXPECT_GE(ws.request("POST", "/rest/v1/property_inspection_schedules", QJsonDocument(borrowed).toJson(),
                         stranger.manager.accessToken)
                  .status,
              400);
    EXPECT_EQ(cloudRows(r.id).size(), 1);
}
