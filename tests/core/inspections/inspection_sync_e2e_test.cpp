/*
 * Runs the inspection store end to end against a workspace's cloud tables, media storage and a
 * local SQLite file per organization. The fixture signs a manager in, activates an organization
 * and installs a request counter; the tests then change either side and call the store. Saves and
 * deletes try the cloud at once and leave the identifier in a preference queue when that fails. A
 * listing replays those queues, uploads local rows once per organization, and pulls cloud rows
 * into the local file. Tests therefore assert on three places: cloud rows and objects, local
 * records, and the queues in preferences.
 */
#include "core/inspections/inspection_database_service.h"

#include "core/app_context.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "support/counting_network.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using Instant = InspectionDateTime::Instant;

// The tag makes one file's bytes differ from another's. The space after \xe0 matters: a hex escape
// runs on through any hex digits that follow it, so a letter such as "a" there would become part
// of the byte.
QByteArray jpegBytes(char tag)
{
    return QByteArray("\xff\xd8\xff\xe0 photo ") + tag;
}

struct InspectionSyncTest : DataE2eFixture {
    // Null until SetUp installs it. Counts add up over a test, so a test that has already caused
    // requests takes a reading first and compares against that.
    CountingNetwork* network = nullptr;
    QString org;
    QString buildingId;

    // Signs the workspace's owner in and makes the organization active.
    void SetUp() override
    {
        // The order matters: the base fixture makes the workspace, the organization can be
        // activated only for a signed-in user, and the counter goes in last so that it starts
        // after the sign-in traffic.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(env.context().tenantSession().setActiveOrganization(org));
        network = CountingNetwork::install();
        // The insert answers with an array of the created rows; the building's id is generated
        // there, so it is read back for the apartments to point to.
        buildingId = ws.serviceInsert(QStringLiteral("buildings"),
                                      QJsonObject{{"organization_id", org}, {"name", "Main"}})
                         .first()
                         .toObject()
                         .value(QStringLiteral("id"))
                         .toString();
    }

    // The store is one shared instance, so its open file is state that follows the active
    // organization and the sign-in, not a local object of the test.
    InspectionDatabaseService& store() { return InspectionDatabaseService::shared(); }

    // Empty arguments fall back to the fixture's organization and building. For another
    // organization pass both, or the apartment would point to a building of the first one.
    void addApartment(const QString& number, const QString& organization = {}, const QString& building = {})
    {
        ws.serviceInsert(QStringLiteral("apartments"),
                         QJsonObject{{"organization_id", organization.isEmpty() ? org : organization},
                                     {"building_id", building.isEmpty() ? buildingId : building},
                                     {"apartment_number", number}});
    }

    // Rebuilds the store's preference key: base, ".org.", the organization's id, then the suffix.
    // It must match the store's own layout, since tests both plant flags and queues under it and
    // read them back.
    QString key(const QString& suffix, const QString& organization = {}) const
    {
        return InspectionDatabaseService::BaseKey + QStringLiteral(".org.") +
               (organization.isEmpty() ? org : organization) + suffix;
    }
    // A key that was never written and an empty list both come back as an empty list, so "nothing
    // is queued" needs no separate check.
    QStringList queue(const QString& suffix)
    {
        return prefs().getStringList(key(suffix)).value_or(QStringList());
    }

    // Reads the table directly, past the store, so an assertion sees what the cloud holds and not
    // the store's local copy.
    QJsonArray cloudRows(const QString& organization = {})
    {
        return ws.serviceSelect(QStringLiteral("inspections"),
                                QStringLiteral("organization_id=eq.") +
                                    (organization.isEmpty() ? org : organization) +
                                    QStringLiteral("&select=*"));
    }
    // Looks only in the fixture's organization. When no row matches, the empty object makes every
    // field read as empty or 0, so comparisons with expected values fail without a crash.
    QJsonObject cloudRow(const QString& clientId)
    {
        for (const QJsonValue& v : cloudRows()) {
            if (v.toObject().value(QStringLiteral("client_record_id")).toString() == clientId)
                return v.toObject();
        }
        return {};
    }
    // The row is taken by value and stamped with the fixture's organization, replacing any given
    // one. The returned row also carries the generated id.
    QJsonObject insertCloudRow(QJsonObject row)
    {
        row.insert(QStringLiteral("organization_id"), org);
        return ws.serviceInsert(QStringLiteral("inspections"), row).first().toObject();
    }

    // A record with one defective item. The inspection type stands only in the payload, and
    // itemOrder stays unset; a test that cares about the checklist's order sets it itself.
    InspectionDraft draft(const QString& id, const QString& apartment, const QStringList& photos = {})
    {
        InspectionDraft d;
        d.id = id;
        d.apartmentNumber = apartment;
        d.residentName = QStringLiteral("Ana Ruiz");
        d.inspector = QStringLiteral("Sam");
        // Given in UTC so that the stored text is 2025-01-10T15:00:00.000Z whatever the time zone
        // of the computer running the test.
        d.inspectedAt = InspectionDateTime::instant(QDateTime(QDate(2025, 1, 10), QTime(15, 0), Qt::UTC));
        d.total = 61;
        d.satisfactory = 60;
        d.defects = 1;
        const QJsonObject item{{"section", "KITCHEN"},    {"item", "Stove"},
                               {"status", "Defect"},      {"description", "Burner out"},
                               {"actionRequired", "Fix"}, {"photos", QJsonArray::fromStringList(photos)}};
        d.payload = {{"version", 2},
                     {"inspectionType", "Move Out Inspection"},
                     {"items", QJsonObject{{"KITCHEN::Stove", item}}}};
        return d;
    }
    // The file is closed, and its bytes flushed, when the QFile goes out of scope on return; the
    // caller gets a path whose content is complete.
    QString photoFile(const QString& name, char tag)
    {
        const QString path = QDir(env.dir()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(tag));
        return path;
    }
    QStringList ids(const QList<InspectionRecord>& records)
    {
        QStringList out;
        for (const auto& r : records)
            out << r.id;
        return out;
    }
    // Rows put into the organization's file past the store, as they were before joining.
    void insertLocal(const QString& id, const QString& apartment)
    {
        // Asking the store for its path makes sure the file and its table exist before a second
        // connection writes to them.
        const QString path = runTask(store().database());
        {
            // The inner block ends the life of the connection object and the query before
            // removeDatabase runs; Qt warns that a connection is still in use if either is alive
            // then.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The values are positional, ten in all with the JSON payload last. A column added to
            // the table or moved within it has to be followed here.
            q.prepare(QStringLiteral("INSERT INTO inspections VALUES (?, ?, 'Ana', 'Sam', "
                                     "'2025-01-10T15:00:00.000Z', 1, 1, 0, 0, ?)"));
            q.addBindValue(id);
            q.addBindValue(apartment);
            q.addBindValue(QStringLiteral(R"({"inspectionType":"Move In Inspection"})"));
            ASSERT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    // Only status 200 counts as present; every other status reads as absent.
    bool objectExists(const QString& objectPath)
    {
        const WorkspaceReply reply =
            serviceRequest("GET", QStringLiteral("/storage/v1/object/inspection-media/") + objectPath);
        return reply.status == 200;
    }
    // Uploads with a user's own token, so each object is put in place by a member of the
    // organization whose id starts its path. The ASSERT ends only this helper, not the calling
    // test.
    void uploadObject(const QString& objectPath, const QString& token)
    {
        ASSERT_EQ(ws.request("POST", QStringLiteral("/storage/v1/object/inspection-media/") + objectPath,
                             jpegBytes('x'), token, {{"Content-Type", "image/jpeg"}})
                      .status,
                  200);
    }
};

} // namespace

// Follows a photo from a file on disk to the store's copy, then to a storage object named in the
// cloud row. The apartment must exist first, because the save looks up its cloud id.
TEST_F(InspectionSyncTest, ASaveUploadsPhotosAndWritesTheCloudRow)
{
    addApartment(QStringLiteral("4B"));
    const QString id = QStringLiteral("1736521200000000_4B");
    // The draft has to name the store's copy of the photo, not the original file, so the copy is
    // made before the save.
    const QString copy = runTask(store().copyPhoto(0, id, photoFile(QStringLiteral("CAP_001.jpg"), 'a')));
    EXPECT_TRUE(runTask(store().saveInspection(draft(id, QStringLiteral("4B"), {copy}))));
    // The file name holds the organization's id without dashes. QString(org) makes a temporary
    // copy because remove changes the string in place, and org is still needed with its dashes.
    EXPECT_EQ(store().openDatabasePath(),
              QDir(env.env().documentsDir())
                  .filePath(QStringLiteral("vantorel_") + QString(org).remove('-') + ".db"));

    const QJsonObject row = cloudRow(id);
    EXPECT_EQ(row.value("building_id").toString(), buildingId);
    EXPECT_FALSE(row.value("apartment_id").toString().isEmpty());
    EXPECT_EQ(row.value("apartment_number_snapshot").toString(), QStringLiteral("4B"));
    EXPECT_EQ(row.value("resident_name_snapshot").toString(), QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(row.value("inspector_user_id").toString(), workspace.manager.id);
    EXPECT_EQ(row.value("inspection_type").toString(), QStringLiteral("Move Out Inspection"));
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("Completed"));
    EXPECT_EQ(row.value("defects").toInt(), 1);
    // The notes column holds the whole record as JSON text. The draft's payload has no
    // inspectedAtUtc, so finding it here shows that the save added the time.
    const QJsonObject notes = QJsonDocument::fromJson(row.value("notes").toString().toUtf8()).object();
    EXPECT_EQ(notes.value("inspectedAtUtc").toString(), QStringLiteral("2025-01-10T15:00:00.000Z"));
    const QString reference =
        notes["items"].toObject()["KITCHEN::Stove"].toObject()["photos"].toArray().first().toString();
    const QString prefix =
        OrganizationMediaStorage::ReferencePrefix + org + "/apartment-inspections/" + id + "/";
    // In the cloud text the local path has been replaced by a storage reference under
    // organization, then record id. This is an ASSERT because the next check dereferences the
    // parsed object path.
    ASSERT_TRUE(reference.startsWith(prefix)) << reference.toStdString();
    EXPECT_TRUE(objectExists(*OrganizationMediaStorage::objectPathFromReference(reference)));
    EXPECT_TRUE(queue(InspectionDatabaseService::PendingWritesSuffix).isEmpty());
}

// A save that can't find its apartment returns false but keeps the record locally and queues its
// id. Each later listing tries again until the apartment is there.
TEST_F(InspectionSyncTest, AMissingApartmentQueuesTheSaveUntilTheApartmentExists)
{
    prefs().setBool(key(InspectionDatabaseService::CloudSeededSuffix), true); // the queue alone retries
    const QString id = QStringLiteral("1736521200000000_4B");
    EXPECT_FALSE(runTask(store().saveInspection(draft(id, QStringLiteral("4B")))));
    EXPECT_EQ(queue(InspectionDatabaseService::PendingWritesSuffix), QStringList{id});

    // Two reads show that a failed retry is neither dropped nor doubled: each makes exactly one
    // apartment lookup, and the queue still holds the id once.
    for (int read = 1; read <= 2; ++read) {
        const int before = network->count(QStringLiteral("GET /rest/v1/apartments"));
        EXPECT_EQ(ids(runTask(store().allInspections())), QStringList{id});
        EXPECT_EQ(network->count(QStringLiteral("GET /rest/v1/apartments")), before + 1)
            << "retried at read " << read;
        EXPECT_EQ(queue(InspectionDatabaseService::PendingWritesSuffix), QStringList{id});
    }
    EXPECT_TRUE(cloudRows().isEmpty());

    // Nothing is saved again here. The next listing alone replays the queued id, writes the row
    // and empties the queue.
    addApartment(QStringLiteral("4B"));
    EXPECT_EQ(ids(runTask(store().allInspections())), QStringList{id});
    EXPECT_TRUE(queue(InspectionDatabaseService::PendingWritesSuffix).isEmpty());
    EXPECT_EQ(cloudRows().size(), 1);
}

// The queue holds identifiers, not records, so a replay needs the local row. With no row there is
// nothing to send, and the id goes without even an apartment lookup.
TEST_F(InspectionSyncTest, APendingWriteWhoseRowIsGoneIsDroppedWithoutACloudCall)
{
    prefs().setStringList(key(InspectionDatabaseService::PendingWritesSuffix), {QStringLiteral("gone_4B")});
    // Marked as seeded so that the one-time upload can't add requests to the counts below.
    prefs().setBool(key(InspectionDatabaseService::CloudSeededSuffix), true);
    runTask(store().allInspections());
    EXPECT_TRUE(queue(InspectionDatabaseService::PendingWritesSuffix).isEmpty());
    EXPECT_EQ(network->count(QStringLiteral("POST /rest/v1/inspections")), 0);
    EXPECT_EQ(network->count(QStringLiteral("GET /rest/v1/apartments")), 0);
}

// The seed is the one-time upload of local rows that were there before syncing began. It fills
// gaps in the cloud and never replaces a row the cloud has.
TEST_F(InspectionSyncTest, TheSeedUploadsWhatTheCloudLacksOnce)
{
    addApartment(QStringLiteral("4B"));
    insertCloudRow({{"client_record_id", "in_cloud_4B"},
                    {"apartment_number_snapshot", "4B"},
                    {"notes", "from the cloud"},
                    {"inspected_at", "2025-01-09T15:00:00Z"}});
    // The same identifier on both sides with different content: the cloud's notes are a plain
    // sentence, the local payload is JSON. Whichever survives shows who won.
    insertLocal(QStringLiteral("in_cloud_4B"), QStringLiteral("4B"));
    insertLocal(QStringLiteral("local_only_4B"), QStringLiteral("4B"));

    runTask(store().allInspections());
    EXPECT_TRUE(prefs().boolOr(key(InspectionDatabaseService::CloudSeededSuffix), false));
    // One row was already there and only local_only_4B is added, so 2. Had the local copy of
    // in_cloud_4B been uploaded, its notes would have changed.
    EXPECT_EQ(cloudRows().size(), 2);
    EXPECT_EQ(cloudRow(QStringLiteral("in_cloud_4B")).value("notes").toString(),
              QStringLiteral("from the cloud"));

    // Put in after the flag is set and without queueing its id. It is listed from the local file,
    // yet the cloud stays at 2 rows because the seed does not run again.
    insertLocal(QStringLiteral("later_4B"), QStringLiteral("4B"));
    const QStringList listed = ids(runTask(store().allInspections()));
    EXPECT_TRUE(listed.contains(QStringLiteral("later_4B")));
    EXPECT_EQ(cloudRows().size(), 2);
}

// Covers cloud rows that lack what a local record needs: notes that aren't JSON, no client
// identifier, and no inspection time.
TEST_F(InspectionSyncTest, PulledRowsBecomeLocalRecords)
{
    // The clock is fixed so that the time given to a row without inspected_at can be compared
    // exactly.
    env.clock().set(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC));
    insertCloudRow({{"client_record_id", "1736521200000000_7A"},
                    {"apartment_number_snapshot", "7A"},
                    {"notes", "Tenant not home; left a note."},
                    {"inspection_type", "City Agency Inspection"},
                    {"inspected_at", "2025-01-10T15:00:00Z"},
                    {"total", 3}});
    const QJsonObject withoutClientId = insertCloudRow(
        {{"apartment_number_snapshot", "7B"}, {"notes", "{}"}, {"inspected_at", "2025-01-11T15:00:00Z"}});
    insertCloudRow({{"client_record_id", "no_time_7C"}, {"apartment_number_snapshot", "7C"}});

    const auto records = runTask(store().allInspections());
    QHash<QString, InspectionRecord> byId;
    for (const auto& r : records)
        byId.insert(r.id, r);
    // Three distinct identifiers must come back. Rows sharing one would collapse in the hash and
    // give a smaller size.
    ASSERT_EQ(byId.size(), 3);

    // The list's entries carry no checklist: the record is read whole.
    const InspectionRecord sentence =
        runTask(store().inspection(QStringLiteral("1736521200000000_7A"))).value_or(InspectionRecord{});
    // Notes that aren't JSON are kept as text under a "notes" key, and the type and time from the
    // row's own columns are added beside them.
    EXPECT_EQ(sentence.payload, (QJsonObject{{"notes", "Tenant not home; left a note."},
                                             {"inspectionType", "City Agency Inspection"},
                                             {"inspectedAtUtc", "2025-01-10T15:00:00.000Z"}}));
    EXPECT_EQ(sentence.apartmentNumber, QStringLiteral("7A"));
    EXPECT_EQ(sentence.total, 3);

    // Without a client identifier the row's own cloud id becomes the local one.
    const QString cloudId = withoutClientId.value(QStringLiteral("id")).toString();
    ASSERT_TRUE(byId.contains(cloudId));
    EXPECT_EQ(byId.value(cloudId).inspectionType, QStringLiteral("Move In Inspection"));

    EXPECT_EQ(InspectionDateTime::toStorage(byId.value(QStringLiteral("no_time_7C")).inspectedAt),
              QStringLiteral("2026-02-03T04:05:06.000Z"));
    // The list runs newest first. The row without a time took the clock's 2026-02-03, which is
    // later than the other two in January 2025.
    EXPECT_EQ(records.first().id, QStringLiteral("no_time_7C"));
}

// A listing does not make local rows again of cloud rows it already made unchanged; any change to
// the cloud row since, and any change to the local row past the store, is still taken in.
TEST_F(InspectionSyncTest, EachListingTakesInWhatChangedInTheCloudRowOrTheLocalRow)
{
    struct Change {
        const char* name;
        QJsonObject cloud; // the cloud row's new values
        std::function<void(const InspectionRecord&)> check;
    };
    const Change changes[] = {
        {"the record's JSON",
         {{"notes", R"({"items":{"A::Door":{"status":"Defect"}},"version":2})"}},
         [](const InspectionRecord& r) {
             EXPECT_EQ(r.payload.value("items").toObject().value("A::Door").toObject().value("status"),
                       QJsonValue("Defect"));
         }},
        {"the type",
         {{"inspection_type", "City Agency Inspection"}},
         [](const InspectionRecord& r) {
             EXPECT_EQ(r.inspectionType, QStringLiteral("City Agency Inspection"));
         }},
        {"the time",
         {{"inspected_at", "2025-01-12T09:30:00Z"}},
         [](const InspectionRecord& r) {
             EXPECT_EQ(InspectionDateTime::toStorage(r.inspectedAt),
                       QStringLiteral("2025-01-12T09:30:00.000Z"));
         }},
        {"a count", {{"defects", 5}}, [](const InspectionRecord& r) { EXPECT_EQ(r.defects, 5); }},
        {"the resident",
         {{"resident_name_snapshot", "Bo Lind"}},
         [](const InspectionRecord& r) { EXPECT_EQ(r.residentName, QStringLiteral("Bo Lind")); }},
    };
    // Listed, then read whole (the list's entries carry no checklist).
    const auto listed = [&](const QString& id) {
        // Looks through the listing first, so a record that exists locally but is left out of the
        // list counts as a failure.
        for (const InspectionRecord& r : runTask(store().allInspections())) {
            if (r.id == id)
                return runTask(store().inspection(id)).value_or(InspectionRecord{});
        }
        // ADD_FAILURE doesn't end the function, so an empty record is returned and the caller's
        // check can still run.
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return InspectionRecord{};
    };
    int n = 0;
    for (const Change& change : changes) {
        // Each change gets its own record, 1_7A to 5_7A, so one case's edit can't hide or cause
        // another's.
        const QString id = QStringLiteral("%1_7A").arg(++n);
        // Every starting value differs from the one its change brings, such as 0 defects against
        // 5. A listing that wrongly skips the row then leaves the old value and fails the check.
        insertCloudRow({{"client_record_id", id},
                        {"apartment_number_snapshot", "7A"},
                        {"resident_name_snapshot", "Ana Ruiz"},
                        {"notes", R"({"items":{"A::Door":{"status":"Satisfactory"}},"version":2})"},
                        {"inspection_type", "Move In Inspection"},
                        {"inspected_at", "2025-01-10T15:00:00Z"},
                        {"defects", 0}});
        listed(id);
        listed(id); // made once, then found unchanged
        // Changes the cloud row behind the store's back, after two listings have had the chance to
        // treat it as known.
        ws.serviceUpdate(QStringLiteral("inspections"),
                         QStringLiteral("organization_id=eq.%1&client_record_id=eq.%2").arg(org, id),
                         change.cloud);
        SCOPED_TRACE(change.name);
        change.check(listed(id));
    }

    // The local row changed past the store (the cloud's unchanged): the cloud's row comes back.
    const QString path = runTask(store().database());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("UPDATE inspections SET resident_name = 'Changed' WHERE id = '1_7A'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    // 1_7A is the case that changed only the notes, so its resident in the cloud is still Ana
    // Ruiz. 5_7A would not do here, as its resident became Bo Lind.
    EXPECT_EQ(listed(QStringLiteral("1_7A")).residentName, QStringLiteral("Ana Ruiz"));
}

// QJsonObject sorts keys; the cloud text and the pulled row must keep the checklist's order.
TEST_F(InspectionSyncTest, TheItemOrderSurvivesTheCloudBothWays)
{
    addApartment(QStringLiteral("4B"));
    InspectionDraft saved = draft(QStringLiteral("1_4B"), QStringLiteral("4B"));
    const QJsonObject item{{"status", QJsonValue::Null}, {"photos", QJsonArray{}}};
    // KITCHEN before BATHROOM is the reverse of the sorted order, so losing the order can't pass
    // by chance. The payload object sorts the two keys, and itemOrder is what carries the real
    // sequence.
    saved.payload.insert(QStringLiteral("items"),
                         QJsonObject{{"KITCHEN::Sink", item}, {"BATHROOM::Sink", item}});
    saved.itemOrder = QStringList{"KITCHEN::Sink", "BATHROOM::Sink"};
    EXPECT_TRUE(runTask(store().saveInspection(saved)));
    // The keys are read from the raw text. Parsing it into a QJsonObject first would sort them and
    // hide the order being checked.
    EXPECT_EQ(jsonObjectKeysInOrder(cloudRow(QStringLiteral("1_4B")).value("notes").toString(), u"items"),
              saved.itemOrder);

    insertCloudRow({{"client_record_id", "2_7A"},
                    {"apartment_number_snapshot", "7A"},
                    {"notes", R"({"items":{"Z::Last":{"status":null},"A::First":{"status":null}}})"},
                    {"inspected_at", "2025-01-10T15:00:00Z"}});
    // The listing returns both the record saved here and the one made only in the cloud, so the
    // order is checked for each after a pull.
    for (const InspectionRecord& entry : runTask(store().allInspections())) {
        const InspectionRecord record = runTask(store().inspection(entry.id)).value_or(InspectionRecord{});
        if (record.id == QStringLiteral("2_7A"))
            EXPECT_EQ(record.itemOrder, (QStringList{"Z::Last", "A::First"}));
        else
            EXPECT_EQ(record.itemOrder, saved.itemOrder);
    }
}

// After a pull, the photo entry of a whole record is the path of a local file. A second pull must
// reuse that file and keep the same path.
TEST_F(InspectionSyncTest, APullDoesNotDownloadPhotosItAlreadyHolds)
{
    addApartment(QStringLiteral("4B"));
    const QString id = QStringLiteral("1736521200000000_4B");
    const QString copy = runTask(store().copyPhoto(0, id, photoFile(QStringLiteral("CAP_001.jpg"), 'a')));
    ASSERT_TRUE(runTask(store().saveInspection(draft(id, QStringLiteral("4B"), {copy}))));

    const auto photosOf = [](const InspectionRecord& r) {
        return r.payload["items"].toObject()["KITCHEN::Stove"].toObject()["photos"].toArray();
    };
    const auto first = runTask(store().allInspections());
    ASSERT_EQ(first.size(), 1);
    const auto whole = [this](const InspectionRecord& entry) {
        return runTask(store().inspection(entry.id)).value_or(InspectionRecord{});
    };
    const QString cached = photosOf(whole(first.first())).first().toString();
    EXPECT_TRUE(QFileInfo(cached).isFile()) << cached.toStdString();

    // Read after the first listing, so a download made by that one isn't held against the second.
    const int downloads = network->count(QStringLiteral("GET /storage/v1/object"));
    const auto second = runTask(store().allInspections());
    EXPECT_EQ(network->count(QStringLiteral("GET /storage/v1/object")), downloads);
    EXPECT_EQ(photosOf(whole(second.first())).first().toString(), cached);
}

// A delete gathers photo objects from two places, the references in the notes and the
// inspection_photos rows. A reference into another organization's folder must be left alone even
// though the record names it.
TEST_F(InspectionSyncTest, ADeleteRemovesOnlyTheOrganizationsOwnPhotoObjects)
{
    const TestWorkspace other = ws.createWorkspace();
    const QString own = org + QStringLiteral("/apartment-inspections/r_4B/a.jpg");
    // Named only in inspection_photos, not in the notes, so its removal shows that the table is
    // consulted too.
    const QString listed = org + QStringLiteral("/apartment-inspections/r_4B/b.jpg");
    const QString foreign = other.organizationId + QStringLiteral("/apartment-inspections/r_4B/a.jpg");
    uploadObject(own, workspace.manager.accessToken);
    uploadObject(listed, workspace.manager.accessToken);
    uploadObject(foreign, other.manager.accessToken);
    const QJsonObject notes{
        {"items",
         QJsonObject{
             {"A::B",
              QJsonObject{{"photos", QJsonArray{OrganizationMediaStorage::ReferencePrefix + own,
                                                OrganizationMediaStorage::ReferencePrefix + foreign}}}}}}};
    const QJsonObject row =
        insertCloudRow({{"client_record_id", "r_4B"},
                        {"apartment_number_snapshot", "4B"},
                        {"notes", QString::fromUtf8(QJsonDocument(notes).toJson(QJsonDocument::Compact))}});
    ws.serviceInsert(QStringLiteral("inspection_photos"),
                     QJsonArray{QJsonObject{{"organization_id", org},
                                            {"inspection_id", row.value("id")},
                                            {"storage_path", listed}}});

    // No listing comes before this, so the test has given the record a cloud row but made no local
    // one.
    runTask(store().deleteInspection(QStringLiteral("r_4B")));
    EXPECT_FALSE(objectExists(own));
    EXPECT_FALSE(objectExists(listed));
    EXPECT_TRUE(objectExists(foreign));
    EXPECT_TRUE(cloudRows().isEmpty());
    EXPECT_TRUE(queue(InspectionDatabaseService::PendingDeletesSuffix).isEmpty());
}

// A cloud row's identifier is outside input: pulled and deleted, it touches nothing outside the
// photo root.
TEST_F(InspectionSyncTest, ACloudIdentifierNeverLeadsOutsideThePhotoRoot)
{
    const QDir documents(env.env().documentsDir());
    // Two files in folders named x, like the identifier's last part, at different depths under the
    // documents folder. Neither copying nor deleting may touch them.
    const QStringList kept{documents.filePath(QStringLiteral("Vantorel/x/keep.jpg")),
                           documents.filePath(QStringLiteral("Vantorel/inspections/x/keep.jpg"))};
    for (const QString& path : kept) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    insertCloudRow({{"client_record_id", "../../x"}, {"apartment_number_snapshot", "4B"}, {"notes", "{}"}});

    // The identifier itself is kept exactly as the cloud gave it; only the path made from it is
    // confined.
    EXPECT_EQ(ids(runTask(store().allInspections())), QStringList{"../../x"});
    const QString copy = runTask(store().copyPhoto(0, QStringLiteral("../../x"), kept.first()));
    // Separators are made uniform before comparing. The added slash keeps a sibling folder whose
    // name merely starts like the photo root from matching.
    EXPECT_TRUE(QDir::fromNativeSeparators(copy).startsWith(InspectionDatabaseService::photoRoot() + "/"));
    runTask(store().deleteInspection(QStringLiteral("../../x")));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
    EXPECT_TRUE(cloudRows().isEmpty());
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Offline (the cloud refuses the delete twice): the record leaves this computer at once, the
// pull does not bring it back while the delete waits, and the first read that reaches the
// cloud deletes it there.
TEST_F(InspectionSyncTest, AnOfflineDeleteDoesNotComeBack)
{
    addApartment(QStringLiteral("4B"));
    const QString id = QStringLiteral("1736521200000000_4B");
    const QString copy = runTask(store().copyPhoto(0, id, photoFile(QStringLiteral("CAP_001.jpg"), 'a')));
    ASSERT_TRUE(runTask(store().saveInspection(draft(id, QStringLiteral("4B"), {copy}))));
    // The id is a fixed one other tests make too: the rule holds this organization as well.
    ws.addFault({.method = QStringLiteral("DELETE"),
                 .pathPrefix = QStringLiteral("/rest/v1/inspections"),
                 .match = id,
                 .count = 2,
                 .alsoMatch = org});

    runTask(store().deleteInspection(id));
    // Checks the folder that held the copy, so the record's whole photo folder must be gone, not
    // just the one file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    EXPECT_EQ(queue(InspectionDatabaseService::PendingDeletesSuffix), QStringList{id});

    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
    // The cloud still has the row at this point, so the empty listing above comes from the waiting
    // delete holding the pull back.
    EXPECT_EQ(cloudRows().size(), 1);
    EXPECT_EQ(queue(InspectionDatabaseService::PendingDeletesSuffix), QStringList{id});

    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
    EXPECT_TRUE(cloudRows().isEmpty());
    EXPECT_TRUE(queue(InspectionDatabaseService::PendingDeletesSuffix).isEmpty());
}

// A save that fails while a read's sync replays the queue: its identifier stays queued, not
// overwritten by the queue the sync writes back.
TEST_F(InspectionSyncTest, ASaveFailingDuringASyncStaysQueued)
{
    addApartment(QStringLiteral("4B"));
    prefs().setBool(key(InspectionDatabaseService::CloudSeededSuffix), true);
    QStringList replayed;
    // These saves succeed, which gives every id a local row to replay. Forty of them make the
    // replay long enough for another save to start in the middle of it.
    for (int i = 1; i <= 40; ++i) {
        replayed << QStringLiteral("%1_4B").arg(i);
        runTask(store().saveInspection(draft(replayed.last(), QStringLiteral("4B"))));
    }
    // Puts all forty ids back into the queue by hand, as if none had reached the cloud.
    prefs().setStringList(key(InspectionDatabaseService::PendingWritesSuffix), replayed);

    // Taken after the forty saves, so the wait below ends only on a request made by the replay.
    const int upserts = network->count(QStringLiteral("POST /rest/v1/inspections"));
    auto read = store().allInspections();
    // The save starts once the replay is under way.
    waitUntil([&] { return network->count(QStringLiteral("POST /rest/v1/inspections")) > upserts; });
    // Apartment 9Z doesn't exist, so this save fails and has to add its id while the sync is
    // working through the same queue.
    auto save = store().saveInspection(draft(QStringLiteral("2_9Z"), QStringLiteral("9Z")));
    runTask(std::move(read));
    EXPECT_FALSE(runTask(std::move(save)));
    // Exact equality checks both sides: the forty replayed ids are gone, and the one added
    // meanwhile is still there.
    EXPECT_EQ(queue(InspectionDatabaseService::PendingWritesSuffix), QStringList{QStringLiteral("2_9Z")});
}

// Switching organizations switches files: one organization's rows and queue never reach the
// other's cloud.
TEST_F(InspectionSyncTest, AnotherActiveOrganizationOpensItsOwnFile)
{
    const TestWorkspace second = alsoMemberOf(QStringLiteral("manager"));
    const QString secondBuilding =
        ws.serviceInsert(QStringLiteral("buildings"), QJsonObject{{"organization_id", second.organizationId}})
            .first()
            .toObject()
            .value("id")
            .toString();
    // Only the second organization has a 4B at first. If the first one's queued save were replayed
    // there, it would find an apartment and leave a row that the checks below would see.
    addApartment(QStringLiteral("4B"), second.organizationId, secondBuilding);

    // 4B is missing in the first organization: queued there.
    EXPECT_FALSE(runTask(store().saveInspection(draft(QStringLiteral("1_4B"), QStringLiteral("4B")))));
    const QString firstFile = store().openDatabasePath();

    runTask(env.context().tenantSession().setActiveOrganization(second.organizationId));
    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
    EXPECT_NE(store().openDatabasePath(), firstFile);
    EXPECT_TRUE(store().openDatabasePath().endsWith(QString(second.organizationId).remove('-') + ".db"));
    EXPECT_TRUE(cloudRows(second.organizationId).isEmpty());

    // Back in the first organization, its file and queue are as they were left. Once 4B exists
    // there, the listing sends the waiting record to that organization only.
    runTask(env.context().tenantSession().setActiveOrganization(org));
    addApartment(QStringLiteral("4B"));
    EXPECT_EQ(ids(runTask(store().allInspections())), QStringList{"1_4B"});
    EXPECT_EQ(store().openDatabasePath(), firstFile);
    EXPECT_EQ(cloudRows().size(), 1);
    EXPECT_TRUE(cloudRows(second.organizationId).isEmpty());
}

// Signing out must let go of the file and forget the active organization, so that a later sign-in
// doesn't start with this one's records open.
TEST_F(InspectionSyncTest, SignOutClosesTheInspectionFile)
{
    // A listing opens the file; without it the path would be empty from the start and the check
    // after logout would prove nothing.
    runTask(store().allInspections());
    ASSERT_FALSE(store().openDatabasePath().isEmpty());
    AuthService auth;
    runTask(auth.logout());
    EXPECT_TRUE(store().openDatabasePath().isEmpty());
    EXPECT_FALSE(prefs().contains(TenantSession::ActiveOrganizationKey));
}
