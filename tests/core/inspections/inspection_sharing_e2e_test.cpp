/*
 * Checks when an inspection kept on this computer reaches its organization's cloud rows and when
 * it stays back. The fixture builds drafts with a real photo file, and the tests compare what the
 * shared store lists with the rows and preference keys it leaves behind. Saves that cannot go up
 * sit in a queue kept in the preferences, and a later listing or read sends them, so each test
 * reads through the store before it looks at the cloud. The signed-in user and the active
 * organization decide which file and which queue the store works with, so they are set before the
 * store is used.
 */
#include "core/inspections/inspection_database_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/counting_network.h"
#include "support/record_ids.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Who an apartment inspection is shared with, and when the cloud will not take it.
struct InspectionSharingTest : DataE2eFixture {
    InspectionDatabaseService& store() { return InspectionDatabaseService::shared(); }

    // A building of the organization with that apartment in it.
    void addApartmentIn(const QString& organization, const QString& number)
    {
        // The insert answers with the created rows. The id of the first one is needed below,
        // because an apartment names its building.
        const QString building =
            ws.serviceInsert(QStringLiteral("buildings"),
                             QJsonObject{{"organization_id", organization}, {"name", "Main"}})
                .first()
                .toObject()
                .value(QStringLiteral("id"))
                .toString();
        ws.serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", organization},
                                                                   {"building_id", building},
                                                                   {"apartment_number", number}});
    }
    // The ids are sorted so that a comparison does not depend on the order the server returns rows
    // in. An expected list of several ids has to be sorted the same way.
    QStringList cloudIdsOf(const QString& organization)
    {
        QStringList ids;
        for (const QJsonValue& row :
             ws.serviceSelect(QStringLiteral("inspections"),
                              QStringLiteral("select=client_record_id&organization_id=eq.") + organization))
            ids.append(row.toObject().value(QStringLiteral("client_record_id")).toString());
        ids.sort();
        return ids;
    }
    // The notes column holds the payload as JSON text, so it is parsed here. A missing row or text
    // that is no JSON object gives an empty object. Lookups into that end in an empty string, so a
    // check on the photo's prefix fails instead of crashing.
    QJsonObject cloudNotesOf(const QString& organization, const QString& id)
    {
        const QJsonArray rows = ws.serviceSelect(
            QStringLiteral("inspections"), QStringLiteral("select=notes&organization_id=eq.") + organization +
                                               QStringLiteral("&client_record_id=eq.") + id);
        if (rows.isEmpty())
            return {};
        return QJsonDocument::fromJson(
                   rows.first().toObject().value(QStringLiteral("notes")).toString().toUtf8())
            .object();
    }

    // The suffix agrees with the apartment number draftOf sets. The number in front keeps records
    // of different tests and runs apart.
    static QString newId()
    {
        return QString::number(WorkspaceServer::uniqueRecordNumber()) + QStringLiteral("_4B");
    }

    // A photo taken for the record, copied into its folder as a save keeps it.
    QString photoOf(const QString& id)
    {
        const QString source = QDir(env.dir()).filePath(id + QStringLiteral(".jpg"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The id is part of the bytes, so photos of two records differ in content.
        file.write(QByteArray("\xff\xd8\xff\xe0 photo of ") + id.toUtf8());
        // Closed before the copy, so that the buffered bytes are in the file when copyPhoto reads
        // it.
        file.close();
        return runTask(store().copyPhoto(0, id, source));
    }
    // The minute is the minute after 15:00 UTC and has to be 0 to 59: 2 gives
    // 2025-01-10T15:02:00Z. It gives drafts of one test different instants. The photo should be
    // the path photoOf returned, as that is the copy the record owns.
    InspectionDraft draftOf(const QString& id, const QString& photo, int minute = 0)
    {
        InspectionDraft d;
        d.id = id;
        d.apartmentNumber = QStringLiteral("4B");
        d.residentName = QStringLiteral("Ana Ruiz");
        d.inspector = QStringLiteral("Sam");
        d.inspectedAt =
            InspectionDateTime::instant(QDateTime(QDate(2025, 1, 10), QTime(15, minute), Qt::UTC));
        // The counts agree with the payload, which has one item and that item is a defect.
        d.total = 1;
        d.defects = 1;
        const QJsonObject item{
            {"section", "KITCHEN"}, {"item", "Stove"}, {"status", "Defect"}, {"photos", QJsonArray{photo}}};
        d.payload = {{"version", 2},
                     {"inspectionType", "Move Out Inspection"},
                     {"items", QJsonObject{{"KITCHEN::Stove", item}}}};
        return d;
    }
    // A row put into the active organization's file past the store, as older versions left it.
    void insertIntoFile(const InspectionDraft& d)
    {
        // Asking the store for its database gives the path of the file in use, so the organization
        // has to be active before this is called.
        const QString path = runTask(store().database());
        {
            // The connection and the query live in this inner block because Qt wants both gone
            // before removeDatabase is called with the connection's name.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sharing-raw"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The insert names no columns, so the values are matched by position. The bind order
            // below has to stay the table's column order, from the id to the payload, ten values
            // in all.
            q.prepare(QStringLiteral("INSERT INTO inspections VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant& value :
                 {QVariant(d.id), QVariant(d.apartmentNumber), QVariant(d.residentName),
                  QVariant(d.inspector), QVariant(InspectionDateTime::toStorage(d.inspectedAt)),
                  QVariant(d.total), QVariant(d.satisfactory), QVariant(d.defects), QVariant(d.na),
                  QVariant(payloadTextOf(d))})
                q.addBindValue(value);
            ASSERT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sharing-raw"));
    }
    // Adds the instant to a copy of the payload, leaving the draft as it was. The local row and
    // the cloud row of the last test both take this text, so they start out naming the same photo
    // file.
    static QString payloadTextOf(const InspectionDraft& d)
    {
        QJsonObject payload = d.payload;
        payload.insert(QStringLiteral("inspectedAtUtc"), InspectionDateTime::toStorage(d.inspectedAt));
        return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }
    // The queue of a user without an organization has the user's id in its key. For a user u1 it
    // is the base key, then ".local.user.u1", then the suffix. This is what keeps one user's
    // waiting records from the next.
    QString unscopedQueueOf(const QString& userId)
    {
        return InspectionDatabaseService::BaseKey + QStringLiteral(".local.user.") + userId +
               InspectionDatabaseService::PendingWritesSuffix;
    }
};

} // namespace

// An inspection saved by a user without an organization waits for that user: another user who
// signs in next does not upload it into their company; its own user does, with its photo, once
// in a company, and the record moves into that company's file.
TEST_F(InspectionSharingTest, AnInspectionSavedWithoutACompanyWaitsForItsOwnUser)
{
    const TestWorkspace other = alsoMemberOf(QStringLiteral("manager"));
    // Both organizations get the apartment. Without it a record would wait in the queue anyway,
    // and its absence from the first company's cloud would prove nothing about whose record it is.
    addApartmentIn(workspace.organizationId, QStringLiteral("4B"));
    addApartmentIn(other.organizationId, QStringLiteral("4B"));
    const WorkspaceUser newcomer =
        ws.createUser(WorkspaceServer::uniqueEmail(other.domain, QStringLiteral("new")));
    signIn(newcomer);
    const QString id = newId();
    // False means the save was kept here but did not reach the cloud.
    ASSERT_FALSE(runTask(store().saveInspection(draftOf(id, photoOf(id)))));
    EXPECT_TRUE(store().openDatabasePath().endsWith(QStringLiteral("vantorel_local.db")));
    EXPECT_EQ(prefs().getStringList(unscopedQueueOf(newcomer.id)).value_or(QStringList()), QStringList{id});
    runTask(client().auth().signOut());

    signIn(workspace.manager);
    runTask(env.context().tenantSession().setActiveOrganization(workspace.organizationId));
    // This read comes before the cloud checks because a read is what sends waiting records.
    // Without it the empty cloud lists would show nothing.
    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
    EXPECT_TRUE(cloudIdsOf(workspace.organizationId).isEmpty())
        << "another user's inspection reached this company";
    EXPECT_TRUE(cloudIdsOf(other.organizationId).isEmpty());
    runTask(client().auth().signOut());

    // The membership is added while the newcomer is signed out, so it is in place when they sign
    // in again and make the organization active.
    ws.serviceInsert(QStringLiteral("organization_members"),
                     QJsonObject{{"organization_id", other.organizationId},
                                 {"user_id", newcomer.id},
                                 {"role", "manager"},
                                 {"status", "active"}});
    signIn(newcomer);
    runTask(env.context().tenantSession().setActiveOrganization(other.organizationId));
    // This one read takes the record over into the company's file and uploads it with its photo.
    // The checks below look at what it left.
    EXPECT_EQ(ids(runTask(store().allInspections())), QStringList{id});
    // The company's file is named by the organization id without its dashes: an id "a1-b2" would
    // give "a1b2.db".
    EXPECT_TRUE(store().openDatabasePath().endsWith(QString(other.organizationId).remove(u'-') + ".db"));
    EXPECT_EQ(cloudIdsOf(other.organizationId), QStringList{id});
    EXPECT_TRUE(cloudIdsOf(workspace.organizationId).isEmpty());
    const QJsonObject notes = cloudNotesOf(other.organizationId, id);
    const QString photo =
        notes["items"].toObject()["KITCHEN::Stove"].toObject()["photos"].toArray().first().toString();
    // The path on this computer has been replaced in the cloud row by a storage reference, which
    // carries the organization's id after the prefix.
    EXPECT_TRUE(photo.startsWith(OrganizationMediaStorage::ReferencePrefix + other.organizationId + "/"))
        << photo.toStdString();
    EXPECT_TRUE(prefs().getStringList(unscopedQueueOf(newcomer.id)).value_or(QStringList()).isEmpty());

    // The local-mode file no longer holds it: signed out, the list is that file's.
    runTask(client().auth().signOut());
    EXPECT_TRUE(runTask(store().allInspections()).isEmpty());
}

// One queued inspection whose photo the media storage refuses is parked with the reason: the
// others still reach the cloud, later reads do not send it again, and saving it again retries.
TEST_F(InspectionSharingTest, APhotoTheStorageRefusesParksItsInspectionAndTheOthersReachTheCloud)
{
    signIn(workspace.manager);
    const QString org = workspace.organizationId;
    runTask(env.context().tenantSession().setActiveOrganization(org));
    CountingNetwork* network = CountingNetwork::install();
    // Apartment 4B is not in the directory yet: every save waits in the queue.
    QList<InspectionDraft> drafts;
    for (int i = 0; i < 6; ++i) {
        const QString id = newId();
        drafts.append(draftOf(id, photoOf(id), i));
        ASSERT_FALSE(runTask(store().saveInspection(drafts.last())));
    }
    // The third of six, so there are drafts saved both before and after the one that is refused.
    const InspectionDraft refused = drafts[2];
    // The path ends at the record's id, which keeps the refusal to this record's photos.
    const QString refusedPath =
        QStringLiteral("/storage/v1/object/inspection-media/") + org + "/apartment-inspections/" + refused.id;
    faults.failRequests(
        QStringLiteral("POST"), refusedPath, QString(), 413,
        R"({"statusCode":"413","error":"Payload too large","message":"The object exceeded the maximum allowed size"})");
    // Adding the apartment is what lets the queue go up. It comes after the refusal is set, so the
    // next listing already meets the 413.
    addApartmentIn(org, QStringLiteral("4B"));

    InspectionDatabaseService::Listing listed = runTask(store().listing(std::nullopt));
    EXPECT_EQ(listed.records.size(), 6);
    // The reason is the message of the storage's answer with a full stop added.
    EXPECT_EQ(listed.parked,
              (QMap<QString, QString>{
                  {refused.id, QStringLiteral("The object exceeded the maximum allowed size.")}}));
    QStringList shared;
    for (const InspectionDraft& d : std::as_const(drafts)) {
        if (d.id != refused.id)
            shared.append(d.id);
    }
    shared.sort();
    EXPECT_EQ(cloudIdsOf(org), shared);
    const QString writesKey =
        InspectionDatabaseService::BaseKey + ".org." + org + InspectionDatabaseService::PendingWritesSuffix;
    // The parked record has left the queue too, so the queue is empty although one of the six
    // never reached the cloud.
    EXPECT_TRUE(prefs().getStringList(writesKey).value_or(QStringList()).isEmpty());

    // The attempts so far are taken as the baseline, so the check holds however many requests the
    // first refusal took.
    const int attempts = network->count("POST", refusedPath);
    listed = runTask(store().listing(QStringLiteral("4B")));
    EXPECT_EQ(network->count("POST", refusedPath), attempts) << "a parked inspection was sent again";
    EXPECT_EQ(listed.records.size(), 6);
    EXPECT_EQ(listed.parked.keys(), QStringList{refused.id});

    faults.liftAll();
    // Saving the same draft again returns true this time, as its photo and row go up at once, and
    // the parked entry is cleared.
    EXPECT_TRUE(runTask(store().saveInspection(refused)));
    EXPECT_TRUE(runTask(store().listing(std::nullopt)).parked.isEmpty());
    EXPECT_EQ(cloudIdsOf(org).size(), 6);
}

// Rows saved before photos went to the cloud are in the cloud naming files of this computer: a
// read uploads those photos once; one the storage refuses parks its record; one that cannot go up
// yet (its apartment is not in the directory) is tried again without sending the others again.
TEST_F(InspectionSharingTest, PhotosOfRowsFromBeforeTheCloudGoUpOnceAndARefusedOneIsParked)
{
    signIn(workspace.manager);
    const QString org = workspace.organizationId;
    runTask(env.context().tenantSession().setActiveOrganization(org));
    addApartmentIn(org, QStringLiteral("4B"));
    prefs().setBool(InspectionDatabaseService::BaseKey + ".org." + org +
                        InspectionDatabaseService::CloudSeededSuffix,
                    true);
    const auto taken = [&](int minute) {
        const QString id = newId();
        return draftOf(id, photoOf(id), minute);
    };
    const InspectionDraft uploaded = taken(1);
    const InspectionDraft refused = taken(2);
    InspectionDraft waiting = taken(3);
    // Apartment 9Z is never added to the directory, so this record cannot go up in this test. Its
    // id still ends in 4B; the apartment number is a field of its own.
    waiting.apartmentNumber = QStringLiteral("9Z");
    // Each row is put both in the local file and in the cloud under the same id, with notes that
    // still name the photo's local path.
    for (const InspectionDraft& d : {uploaded, refused, waiting}) {
        insertIntoFile(d);
        ws.serviceInsert(QStringLiteral("inspections"),
                         QJsonObject{{"organization_id", org},
                                     {"client_record_id", d.id},
                                     {"apartment_number_snapshot", d.apartmentNumber},
                                     {"inspected_at", "2025-01-10T15:00:00Z"},
                                     {"notes", payloadTextOf(d)}});
    }
    const QString bucket = QStringLiteral("/storage/v1/object/inspection-media/") + org;
    faults.failRequests(
        QStringLiteral("POST"), bucket + "/apartment-inspections/" + refused.id, QString(), 413,
        R"({"statusCode":"413","error":"Payload too large","message":"The object exceeded the maximum allowed size"})");
    CountingNetwork* network = CountingNetwork::install();

    const InspectionDatabaseService::Listing listed = runTask(store().listing(std::nullopt));
    EXPECT_EQ(ids(listed.records).size(), 3);
    EXPECT_EQ(listed.parked.keys(), QStringList{refused.id});
    const QJsonObject notes = cloudNotesOf(org, uploaded.id);
    const QString photo =
        notes["items"].toObject()["KITCHEN::Stove"].toObject()["photos"].toArray().first().toString();
    EXPECT_TRUE(photo.startsWith(OrganizationMediaStorage::ReferencePrefix + org + "/"))
        << photo.toStdString();
    // Two uploads: the accepted one and the one answered with 413. The waiting record sends no
    // photo, as its apartment is not found.
    EXPECT_EQ(network->count("POST", bucket), 2);

    // Both counts are taken after the first read, so what the second read adds can be told apart.
    // It should add one apartment lookup, for the waiting record, and no upload or row write.
    const int rowWrites = network->count(QStringLiteral("POST /rest/v1/inspections"));
    const int lookups = network->count(QStringLiteral("GET /rest/v1/apartments"));
    runTask(store().allInspections());
    EXPECT_EQ(network->count(QStringLiteral("GET /rest/v1/apartments")), lookups + 1)
        << "the waiting row was not tried again";
    EXPECT_EQ(network->count("POST", bucket), 2) << "the photos went up again";
    EXPECT_EQ(network->count(QStringLiteral("POST /rest/v1/inspections")), rowWrites)
        << "a cloud row was written again";
}
