/*
 * Runs the incident store against a workspace server and follows a report from a save to its cloud
 * row, photo rows and stored objects, and back through a load. Tests compare the list and queue
 * kept in the preferences with what the server holds, read through service requests that do not
 * pass through the store. A report reaches the cloud only once the organization has a building, so
 * a test adds one first unless its absence is the subject. Injected faults and request counts show
 * how the store retries and what it avoids fetching again.
 */
#include "core/incidents/incident_report_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/work_orders/work_order.h"
#include "platform/backend/storage_client.h"
#include "platform/prefs/preferences_store.h"
#include "support/counting_network.h"
#include "support/local_zone.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkRequest>

namespace {

// A new number for each report, so that rows and folders of different tests do not collide.
QString uniqueReportId()
{
    return QString::number(WorkspaceServer::uniqueRecordNumber());
}

struct IncidentE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    IncidentReportService store;
    CountingNetwork* network = nullptr;
    QString org;
    // Moves on with each report(), so the reports of one test have distinct times. It has to stay
    // below 60, as QTime is invalid beyond that.
    int minute = 0;

    void SetUp() override
    {
        // Has to come first: signing in and reading the organization id both use the workspace it
        // prepares.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        network = CountingNetwork::install();
    }

    // The organization's list is stored under this key, and the ids still waiting for the cloud
    // under the same key with a suffix.
    QString key() const { return IncidentReportService::BaseKey + QStringLiteral(".org.") + org; }
    // An absent queue and an empty one look the same to the tests.
    QStringList pending()
    {
        return prefs()
            .getStringList(key() + IncidentReportService::PendingWritesSuffix)
            .value_or(QStringList());
    }
    QString addBuilding()
    {
        const QJsonArray b = ws.serviceInsert(QStringLiteral("buildings"),
                                              QJsonObject{{"organization_id", org}, {"name", "Tower"}});
        return b.at(0).toObject().value(QStringLiteral("id")).toString();
    }
    QString addApartment(const QString& building, const QString& number)
    {
        const QJsonArray a = ws.serviceInsert(
            QStringLiteral("apartments"),
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", number}});
        return a.at(0).toObject().value(QStringLiteral("id")).toString();
    }
    IncidentReport report(const QString& apartment = QStringLiteral("4B"))
    {
        IncidentReport r;
        r.id = uniqueReportId();
        r.apartmentNumber = apartment;
        // The half second shows whether fractions survive the trip to the cloud and back.
        r.dateTime = QDateTime(QDate(2026, 2, 1), QTime(9, minute++, 0, 500));
        r.type = QStringLiteral("Property Damage");
        r.location = QStringLiteral("Hallway");
        r.peopleInvolved = QStringLiteral("Resident of 4B");
        r.description = QStringLiteral("Door frame cracked");
        r.actionsTaken = QStringLiteral("Photographed");
        return r;
    }
    // A file copied into the report's folder, as the form does.
    QString attachment(const IncidentReport& r, const QString& name, const QByteArray& bytes)
    {
        const QString folder =
            QDir(env.env().documentsDir()).filePath(QStringLiteral("Korvalinde/incidents/") + r.id);
        QDir().mkpath(folder);
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The destructor closes the file on return and so flushes it, before a save can read it.
        file.write(bytes);
        return path;
    }
    // Without a matching row the result is an empty object, because at(0) on an empty array is
    // undefined. Tests that expect a row therefore have to check a value or isEmpty().
    QJsonObject cloudRow(const QString& id)
    {
        return ws
            .serviceSelect(QStringLiteral("incidents"), QStringLiteral("select=*&organization_id=eq.") + org +
                                                            QStringLiteral("&client_record_id=eq.") + id)
            .at(0)
            .toObject();
    }
    // Sorted by creation, so that the indexes used by the tests follow the order in which the
    // attachments were written.
    QJsonArray photoRows()
    {
        return ws.serviceSelect(QStringLiteral("incident_photos"),
                                QStringLiteral("select=*&organization_id=eq.") + org +
                                    QStringLiteral("&order=created_at"));
    }
    QStringList storedPaths()
    {
        QStringList paths;
        for (const QJsonValue& row : photoRows())
            paths.append(row.toObject().value(QStringLiteral("storage_path")).toString());
        return paths;
    }
    // A photo row and its object are stored separately, so a row says nothing about the object.
    // Status 200 means that the object can be read.
    int objectStatus(const QString& path)
    {
        return serviceRequest("GET", QStringLiteral("/storage/v1/object/inspection-media/") +
                                         QString::fromLatin1(storageEncodePath(path)))
            .status;
    }
};

} // namespace

// The row carries the report: the organization's newest building, the matching apartment, the
// UTC time, the creator (kept when another staff member writes again), and emergency_services
// only when the police were contacted.
TEST_F(IncidentE2eTest, TheRowCarriesTheReportAndReadsBack)
{
    addBuilding();
    const QString building = addBuilding(); // the newest
    const QString apartment = addApartment(building, QStringLiteral("4B"));
    IncidentReport r = report();
    r.incidentNumber = QStringLiteral("SEC-7");
    r.securityInvolved = true;
    ASSERT_TRUE(runTask(store.save(r)));
    QJsonObject row = cloudRow(r.id);
    EXPECT_EQ(row.value("building_id").toString(), building);
    EXPECT_EQ(row.value("apartment_id").toString(), apartment);
    EXPECT_EQ(row.value("incident_number").toString(), QStringLiteral("SEC-7"));
    EXPECT_EQ(row.value("emergency_services").toString(), QString());
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);
    // New York is five hours behind UTC in February, so 9:00:00.500 there is 14:00:00.500 UTC.
    EXPECT_EQ(WorkOrder::parseIso(row.value("incident_at").toString()),
              QDateTime(QDate(2026, 2, 1), QTime(14, 0, 0, 500), Qt::UTC))
        << row.value("incident_at").toString().toStdString();

    // The second write comes from another user; if an update replaced the creator, the created_by
    // check below would fail.
    const WorkspaceUser other = ws.addMember(workspace, QStringLiteral("front_desk"));
    signIn(other);
    r.police911 = true;
    ASSERT_TRUE(runTask(store.save(r)));
    row = cloudRow(r.id);
    // The column takes the incident number, not a yes or no. Before police911 was set it read as
    // empty although the number and securityInvolved were already there.
    EXPECT_EQ(row.value("emergency_services").toString(), QStringLiteral("SEC-7"));
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);

    // Without an apartment row the report is still written, with its number alone.
    const IncidentReport elsewhere = report(QStringLiteral("PH-1"));
    ASSERT_TRUE(runTask(store.save(elsewhere)));
    // isNull() holds for a stored null only. A missing row would give an undefined value, so this
    // also proves that the report was written.
    EXPECT_TRUE(cloudRow(elsewhere.id).value("apartment_id").isNull());

    // With the local list gone, the result can come only from the cloud, so the comparison covers
    // the whole round trip. The PH-1 report has to stay out of it.
    prefs().remove(key());
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))), (QList<IncidentReport>{r}));
}

// A row written elsewhere without client_record_id becomes a report under its cloud id; reports
// of other apartments are kept and synchronised but not returned.
TEST_F(IncidentE2eTest, RowsOfOtherOriginsAndOtherApartmentsAreKept)
{
    addBuilding();
    const QJsonArray inserted =
        ws.serviceInsert(QStringLiteral("incidents"), QJsonObject{{"organization_id", org},
                                                                  {"apartment_number_snapshot", "4B"},
                                                                  {"incident_at", "2026-02-02T15:00:00Z"},
                                                                  {"description", "From the web"}});
    const QString cloudId = inserted.at(0).toObject().value(QStringLiteral("id")).toString();
    // Two near misses of "4B", one in lower case and one with a leading space. Both count as other
    // apartments, so the match is exact.
    const IncidentReport other = report(QStringLiteral("4b"));
    const IncidentReport blank = report(QStringLiteral(" 4B"));
    // Put straight into the preferences without a save, so neither report has a cloud row or was
    // queued by this test. The load has to find out by itself that the cloud lacks them.
    prefs().setString(key(), IncidentReportService::encode({other, blank}));

    const QList<IncidentReport> listed = runTask(store.all(QStringLiteral("4B")));
    ASSERT_EQ(ids(listed), QStringList{cloudId});
    // The inserted row names neither type nor status, yet the report has to carry a usable value
    // for both.
    EXPECT_EQ(listed.first().type, QStringLiteral("Other"));
    EXPECT_EQ(listed.first().status, QStringLiteral("Open"));
    // 15:00Z shown as wall-clock time in the fixture's zone, 10:00 in New York.
    EXPECT_EQ(listed.first().dateTime, QDateTime(QDate(2026, 2, 2), QTime(10, 0)));
    EXPECT_EQ(cloudRow(other.id).value("apartment_number_snapshot").toString(), QStringLiteral("4b"));
    EXPECT_EQ(cloudRow(blank.id).value("apartment_number_snapshot").toString(), QStringLiteral(" 4B"));
    // The two local reports and the cloud's row make three: the load writes back the whole list
    // and applies the apartment filter only to what it returns.
    EXPECT_EQ(IncidentReportService::decode(storedListText(key())).size(), 3);
    EXPECT_EQ(ids(runTask(store.all(QStringLiteral("4b")))), QStringList{other.id});
}

// Without a building nothing reaches the cloud: the save is queued, every later load tries the
// report twice (the upload of what the cloud lacks, then the queue) and shows the local copy.
TEST_F(IncidentE2eTest, WithoutABuildingTheReportWaitsAndIsTriedTwicePerLoad)
{
    const IncidentReport r = report();
    EXPECT_FALSE(runTask(store.save(r)));
    EXPECT_EQ(pending(), QStringList{r.id});
    for (int load = 0; load < 2; ++load) {
        // Taken anew in each round, so that lookups made by the save or by the previous load do
        // not count.
        const int before = network->count("GET", QStringLiteral("/rest/v1/buildings"));
        EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))), (QList<IncidentReport>{r}));
        // Every attempt to write the report looks for a building, so the number of lookups stands
        // for the number of attempts.
        EXPECT_EQ(network->count("GET", QStringLiteral("/rest/v1/buildings")) - before, 2);
        EXPECT_EQ(pending(), QStringList{r.id});
    }
    // Once a building exists a load alone is enough; the user does not have to save again.
    addBuilding();
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))), (QList<IncidentReport>{r}));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_FALSE(cloudRow(r.id).isEmpty());
}

// A queued report keeps its local content over the cloud's row until a write succeeds; then
// the cloud copy wins, also when another workstation changes it.
TEST_F(IncidentE2eTest, AQueuedReportKeepsItsContentUntilAWriteSucceeds)
{
    addBuilding();
    IncidentReport r = report();
    ASSERT_TRUE(runTask(store.save(r)));
    r.status = IncidentReport::Closed;
    // Refuses the write of this report's row while reads still work, so the next load sees the old
    // cloud row and the newer local copy side by side.
    const QString fault =
        faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/incidents"), r.id);
    EXPECT_FALSE(runTask(store.save(r)));
    EXPECT_EQ(cloudRow(r.id).value("status").toString(), QStringLiteral("Open"));
    // The cloud says Open and the local copy Closed. The queue entry tells the load which one to
    // keep; without it the user's change would be overwritten.
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))).value(0).status, QStringLiteral("Closed"));
    EXPECT_EQ(pending(), QStringList{r.id});

    faults.lift(fault);
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))).value(0).status, QStringLiteral("Closed"));
    EXPECT_TRUE(pending().isEmpty());
    // Changes the row without the store knowing, as another workstation would. The queue is empty
    // by now, so nothing holds on to the local Closed.
    ws.serviceUpdate(QStringLiteral("incidents"), QStringLiteral("client_record_id=eq.") + r.id,
                     QJsonObject{{"status", "Under Review"}});
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))).value(0).status, QStringLiteral("Under Review"));
}

// Writing a report again adds no photo rows; a missing local file deletes neither a row nor an
// object; an attachment taken out of the report loses its row and its object.
TEST_F(IncidentE2eTest, PhotoRowsFollowTheReportButNeverAMissingFile)
{
    addBuilding();
    IncidentReport r = report();
    const QString first = attachment(r, QStringLiteral("1_door.jpg"), "door jpeg");
    const QString second = attachment(r, QStringLiteral("2_notice.pdf"), "%PDF notice");
    r.attachments = {first, second};
    ASSERT_TRUE(runTask(store.save(r)));
    // Saved twice on purpose: the two attachments must still have two rows, not four.
    ASSERT_TRUE(runTask(store.save(r)));
    const QStringList paths = storedPaths();
    ASSERT_EQ(paths.size(), 2);
    // Only the start is compared, since the object's name may continue after the file's base name.
    EXPECT_TRUE(paths[0].startsWith(org + QStringLiteral("/incidents/") + r.id + QStringLiteral("/1_door")));
    EXPECT_EQ(photoRows().at(1).toObject().value("caption").toString(), paths[1].section('/', -1));

    // The report still lists this file; it is only gone from the disk. The save must not take that
    // for a removal by the user.
    QFile::remove(second);
    ASSERT_TRUE(runTask(store.save(r)));
    EXPECT_EQ(storedPaths(), paths);
    EXPECT_EQ(objectStatus(paths[1]), 200);

    // The file is put back so that only the shorter attachment list can explain the removal
    // checked next.
    attachment(r, QStringLiteral("2_notice.pdf"), "%PDF notice");
    r.attachments = {first};
    ASSERT_TRUE(runTask(store.save(r)));
    EXPECT_EQ(storedPaths(), QStringList{paths[0]});
    // Checked apart from the row, because deleting the row alone would leave an object that
    // nothing refers to.
    EXPECT_NE(objectStatus(paths[1]), 200) << "the object should be gone";
    EXPECT_EQ(objectStatus(paths[0]), 200);
}

// A load replaces attachments by cached copies; a copy already there unchanged is not fetched
// again, and one that cannot be fetched stays a cloud reference.
TEST_F(IncidentE2eTest, LoadsUseCachedCopiesAndKeepReferencesTheyCannotFetch)
{
    addBuilding();
    IncidentReport r = report();
    r.attachments = {attachment(r, QStringLiteral("1_door.jpg"), "door jpeg")};
    ASSERT_TRUE(runTask(store.save(r)));
    const QString path = storedPaths().value(0);

    // The saved path pointed into the report's own folder; after a load it points to a copy under
    // cloud_media with the same bytes.
    const QList<IncidentReport> first = runTask(store.all(QStringLiteral("4B")));
    ASSERT_EQ(first.value(0).attachments.size(), 1);
    const QString cached = first[0].attachments[0];
    EXPECT_TRUE(cached.contains(QStringLiteral("cloud_media"))) << cached.toStdString();
    QFile copy(cached);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "door jpeg");

    const QString downloads = QStringLiteral("/storage/v1/object/authenticated/inspection-media/");
    // Counted after the first load, so the second has to add no download at all.
    const int before = network->count("GET", downloads);
    runTask(store.all(QStringLiteral("4B")));
    EXPECT_EQ(network->count("GET", downloads), before);

    // Without the cached copy the load has to download again, and the fault then refuses exactly
    // that request.
    QFile::remove(cached);
    const QString fault =
        faults.failRequests(QStringLiteral("GET"), downloads + path, QString()); // this object only
    const QList<IncidentReport> offline = runTask(store.all(QStringLiteral("4B")));
    // The reference keeps the attachment in the report. If it were dropped from the list, a later
    // save would see it as taken out and delete its row and object.
    EXPECT_EQ(offline.value(0).attachments,
              QStringList{OrganizationMediaStorage::referenceForObjectPath(path)});
    faults.lift(fault);
}

// A save started while a load runs waits for it: the load never writes back a list without it.
TEST_F(IncidentE2eTest, ASaveDuringALoadIsNotLost)
{
    addBuilding();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runTask(store.save(report())));
    const IncidentReport late = report();
    bool loaded = false;
    bool saved = false;
    // Reader and writer are separate service objects, as two open pages could have, so the waiting
    // cannot depend on a member of one instance.
    auto load = [&]() -> QCoro::Task<void> {
        IncidentReportService reader;
        co_await reader.all(QStringLiteral("4B"));
        loaded = true;
    };
    auto save = [&]() -> QCoro::Task<void> {
        IncidentReportService writer;
        co_await writer.save(late);
        saved = true;
    };
    // Neither task is awaited here. A QCoro task runs from the call up to its first suspension, so
    // the load is already under way when the save starts; swapping the two calls would test a
    // different case.
    load();
    save();
    waitUntil([&] { return loaded && saved; });
    ASSERT_TRUE(loaded && saved);
    // Looks at the stored text before any further load, which could fetch the report from the
    // cloud again and hide that the local list had lost it.
    EXPECT_TRUE(ids(IncidentReportService::decode(storedListText(key()))).contains(late.id));
    // The three reports saved first and the late one.
    EXPECT_EQ(runTask(store.all(QStringLiteral("4B"))).size(), 4);
}

// Resident accounts reach no incident row and no incident object.
TEST_F(IncidentE2eTest, ResidentAccountsReachNoIncident)
{
    addBuilding();
    IncidentReport r = report();
    r.attachments = {attachment(r, QStringLiteral("1_door.jpg"), "door jpeg")};
    ASSERT_TRUE(runTask(store.save(r)));
    const QString path = storedPaths().value(0);
    // The requests below carry the resident's own token and bypass the store, so the server's
    // access rules alone decide the outcome.
    const WorkspaceUser resident = ws.signIn(ws.addMember(workspace, QStringLiteral("resident_portal")));
    const WorkspaceReply rows =
        ws.request("GET", QStringLiteral("/rest/v1/incidents?select=id"), {}, resident.accessToken);
    // Reading is not refused: the rows are filtered out, which gives status 200 with an empty
    // list. The test therefore has to look at the size as well as the status.
    EXPECT_EQ(rows.status, 200);
    EXPECT_EQ(rows.json().toArray().size(), 0);
    const WorkspaceReply photos =
        ws.request("GET", QStringLiteral("/rest/v1/incident_photos?select=id"), {}, resident.accessToken);
    EXPECT_EQ(photos.json().toArray().size(), 0);
    const WorkspaceReply insert =
        ws.request("POST", QStringLiteral("/rest/v1/incidents"),
                   QJsonDocument(QJsonObject{{"organization_id", org}, {"client_record_id", "x"}}).toJson(),
                   resident.accessToken);
    // Writing, unlike reading, has to fail with an error status.
    EXPECT_GE(insert.status, 400);
    const WorkspaceReply object =
        ws.request("GET",
                   QStringLiteral("/storage/v1/object/authenticated/inspection-media/") +
                       QString::fromLatin1(storageEncodePath(path)),
                   {}, resident.accessToken);
    // The path is that of an object saved above, so the error comes from the missing right to read
    // it and not from a wrong name.
    EXPECT_GE(object.status, 400);
}
