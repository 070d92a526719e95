/*
 * Runs the directory sync against a test workspace on the backend and compares what the server
 * holds with what the local services hold. A test seeds rows and objects through service requests,
 * saves residents locally, calls DirectorySyncService, then reads both sides back. A push ends
 * with a pull that rewrites the local list, so many checks after pushLocal are about local data as
 * well. The fixture's DirectoryState is shared by the sync and by the services that are given it,
 * and CountingNetwork records the client's requests for tests that care what was asked.
 */
#include "core/directory/supabase_directory_repository.h"

#include "core/app_context.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/backend/storage_client.h"
#include "support/counting_network.h"

#include <QNetworkRequest>

namespace {

using Repo = SupabaseDirectoryRepository;

// The push names the stored object by the kind of image it finds in the bytes, so this has to be
// real PNG data; arbitrary text would be refused.
QByteArray png()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}
// Stored with the extension "jpeg", not "jpg", which the expected paths below rely on.
QByteArray jpeg()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
}

// The status is set explicitly because whole residents are compared after a pull, and because an
// Occupied resident makes its apartment Occupied in the push.
Resident pushedResident(const QString& id, const QString& apartment, const QString& name,
                        const QString& status = Resident::Occupied)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    r.status = status;
    return r;
}

// Gives each test a signed-in manager, that manager's organization and a sync over fresh state.
// `state` has to stay declared before `sync`, which is constructed from it.
struct DirectoryRepositoryE2eTest : DataE2eFixture {
    DirectoryState state;
    DirectorySyncService sync{state};
    QString org;
    CountingNetwork* network = nullptr;

    // The base fixture has to run first, since it provides the workspace used here. The counter
    // goes in after the sign-in, so the requests of the sign-in are not in its list.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        network = CountingNetwork::install();
    }

    // Rows as the server holds them, past the row rules.
    QJsonArray rows(const QString& table, const QString& query = {}, const QString& organization = {})
    {
        // The organization filter is part of each query, so a test sees one organization's rows at
        // a time; an empty `organization` means the signed-in one.
        return ws.serviceSelect(table, QStringLiteral("organization_id=eq.") +
                                           (organization.isEmpty() ? org : organization) +
                                           (query.isEmpty() ? QString() : QLatin1Char('&') + query));
    }
    // When nothing matches, the result is an empty object whose fields read as empty text, so a
    // comparison with real text still fails.
    QJsonObject row(const QString& table, const QString& query)
    {
        return rows(table, query).first().toObject();
    }
    QString addBuilding(const QString& name = QStringLiteral("North"), const QString& organization = {})
    {
        // The insert answers with the stored rows, which is where the id generated by the server
        // comes from.
        return ws
            .serviceInsert(
                QStringLiteral("buildings"),
                QJsonObject{{"organization_id", organization.isEmpty() ? org : organization}, {"name", name}})
            .first()
            .toObject()
            .value("id")
            .toString();
    }
    QString addApartment(const QString& building, const QString& number, QJsonObject values = {},
                         const QString& organization = {})
    {
        // Inserted after the caller's values, so these three keys win over keys of the same name
        // in `values`.
        values.insert("organization_id", organization.isEmpty() ? org : organization);
        values.insert("building_id", building);
        values.insert("apartment_number", number);
        return ws.serviceInsert(QStringLiteral("apartments"), values)
            .first()
            .toObject()
            .value("id")
            .toString();
    }
    QString addResident(const QString& building, const QString& apartment, QJsonObject values,
                        const QString& organization = {})
    {
        // As with apartments, the ownership keys replace those in `values`. The building and the
        // apartment are not checked against each other here, which lets a test create a resident
        // whose apartment is in another building.
        values.insert("organization_id", organization.isEmpty() ? org : organization);
        values.insert("building_id", building);
        values.insert("apartment_id", apartment);
        return ws.serviceInsert(QStringLiteral("residents"), values)
            .first()
            .toObject()
            .value("id")
            .toString();
    }
    void putObject(const QString& path, const QByteArray& bytes)
    {
        const WorkspaceReply put =
            serviceRequest("POST", QStringLiteral("/storage/v1/object/organization-assets/") + path, bytes,
                           {{"Content-Type", "image/png"}});
        // A failed ASSERT leaves this helper only; the test that called it carries on with the
        // failure recorded.
        ASSERT_LT(put.status, 300) << put.body.toStdString();
    }
    // Any answer other than 200 counts as absent.
    bool objectExists(const QString& path)
    {
        return serviceRequest("GET", QStringLiteral("/storage/v1/object/organization-assets/") +
                                         QString::fromLatin1(storageEncodePath(path)))
                   .status == 200;
    }
    void saveLocal(const QList<Resident>& residents) { runTask(ResidentDirectoryService().save(residents)); }
    QList<Resident> local() { return runTask(ResidentDirectoryService().loadSaved()); }
    // A missing resident is recorded as a failure and an empty one is returned, so the remaining
    // checks of the test still run.
    Resident localById(const QString& id)
    {
        for (const Resident& r : local()) {
            if (r.id == id)
                return r;
        }
        ADD_FAILURE() << "no local resident " << id.toStdString();
        return {};
    }
    // Runs the task and turns its exception into the text the user would be shown. The task is
    // moved in because it can be awaited once. Success gives a marker text, so an expected error
    // that does not come fails the comparison.
    QString errorOf(QCoro::Task<void>&& task)
    {
        try {
            runTask(std::move(task));
        } catch (...) {
            return currentErrorText();
        }
        return QStringLiteral("<no error>");
    }
};

} // namespace

TEST_F(DirectoryRepositoryE2eTest, WithoutABuildingNothingIsPulledAndAPushCreatesMainProperty)
{
    // Connected but without a building, a pull still returns a snapshot, one with no data;
    // std::nullopt is the answer when there is no cloud. The import turns the empty snapshot into
    // an error.
    const auto snapshot = runTask(sync.pull());
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_FALSE(snapshot->hasData());
    EXPECT_EQ(errorOf(sync.importCloudIntoLocal()),
              QStringLiteral("Bad state: No cloud directory data is available to download."));

    saveLocal({pushedResident("r1", "101", "Ana Diaz")});
    runTask(sync.pushLocal());
    const QJsonArray buildings = rows("buildings");
    ASSERT_EQ(buildings.size(), 1);
    EXPECT_EQ(buildings.first()["name"].toString(), QStringLiteral("Main Property"));
    EXPECT_EQ(row("residents", "select=client_record_id,name")["client_record_id"].toString(), "r1");
    // The pull at the end of the push replaces the list with the cloud's copy of the same resident
    // and does not add a second one.
    EXPECT_EQ(local().size(), 1);
}

TEST_F(DirectoryRepositoryE2eTest, APullMapsTheNewestBuildingsRowsAndDropsResidentsOfUnknownApartments)
{
    const QString old = addBuilding(QStringLiteral("Old"));
    // The pull picks a building by its creation time. Dating this one back makes "North Tower" the
    // newest beyond doubt, even if both inserts fall close together.
    serviceRequest("PATCH", QStringLiteral("/rest/v1/buildings?id=eq.") + old,
                   R"({"created_at":"2020-01-01T00:00:00Z"})");
    const QString building = addBuilding(QStringLiteral("North Tower"));
    const QString a101 = addApartment(building, "101", {{"unit_type", "Studio"}, {"square_footage", 850}});
    // A null type is read as "Other", and a footage of 0 is treated as unknown: apartment 12
    // appears in the types below but not in the footages.
    const QString a12 =
        addApartment(building, "12", {{"unit_type", QJsonValue::Null}, {"square_footage", 0}});
    const QString elsewhere = addApartment(old, "900");
    addResident(building, a101,
                {{"client_record_id", "r-ana"}, {"name", "Ana"}, {"move_in_date", "2024-03-15"}});
    const QString bare =
        addResident(building, a12, {{"client_record_id", ""}, {"name", "Bo"}, {"status", QJsonValue::Null}});
    // This row names the newest building but an apartment of the old one. The pulled apartments
    // hold no number for it, so the resident cannot be placed and is left out of the snapshot.
    addResident(building, elsewhere, {{"client_record_id", "lost"}, {"name", "Lost"}});

    const auto snapshot = runTask(sync.pull());
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->buildingName, QStringLiteral("North Tower"));
    // Numbers are ordered by value: as plain text "101" would come before "12".
    EXPECT_EQ(snapshot->apartments, (QStringList{"12", "101"}));
    EXPECT_EQ(snapshot->apartmentTypes, (QMap<QString, QString>{{"101", "Studio"}, {"12", "Other"}}));
    EXPECT_EQ(snapshot->squareFootages, (QMap<QString, qint64>{{"101", 850}}));
    ASSERT_EQ(snapshot->residents.size(), 2) << "the resident of another building's apartment stays out";
    EXPECT_EQ(snapshot->residents[0].name, QStringLiteral("Bo")); // name descending
    // Bo's client id is empty, so the id of the server row stands in for it.
    EXPECT_EQ(snapshot->residents[0].id, bare);
    EXPECT_EQ(snapshot->residents[0].status, QStringLiteral("Occupied"));
    EXPECT_EQ(snapshot->residents[1].id, QStringLiteral("r-ana"));
    EXPECT_EQ(snapshot->residents[1].apartmentNumber, QStringLiteral("101"));
    EXPECT_EQ(snapshot->residents[1].moveInDate, QStringLiteral("2024-03-15"));

    // The row without a client id is found by apartment and name and takes the local id.
    runTask(sync.importCloudIntoLocal());
    runTask(sync.pushLocal());
    EXPECT_EQ(row("residents", "id=eq." + bare)["client_record_id"].toString(), bare);
    // Bo, Ana and Lost: the push matched the first two to their rows without adding duplicates,
    // and it did not delete the row that the pull had left out.
    EXPECT_EQ(rows("residents").size(), 3);
}

TEST_F(DirectoryRepositoryE2eTest, APushWritesOccupancyTypesAndDatesAndMatchesResidentsOnce)
{
    const QString building = addBuilding();
    // Apartment 3 exists in the cloud before the push and has no local resident, so its values can
    // come from the server alone. Apartment 4 below is known only locally.
    addApartment(building, "3",
                 {{"occupancy_status", "Occupied"}, {"unit_type", "Penthouse"}, {"square_footage", 1200}});
    runTask(BuildingService().saveExtraApartments({"3", "4"}));
    runTask(ApartmentTypeService().setMetadata("1", 700, "Studio"));
    Resident dated = pushedResident("a", "1", "Ana", Resident::MovedOut);
    dated.moveInDate = QStringLiteral("2024-03-15");
    // The date is not in ISO form. It must neither stop the push nor be guessed at: the cloud gets
    // null and the local text stays.
    Resident unreadable = pushedResident("b", "1", "Ben");
    unreadable.moveInDate = QStringLiteral("03/15/2024");
    // "Cy" and " cy " in apartment 2 are the same person to the push, which compares names trimmed
    // and without regard to case. The later entry wins, so the row ends with client id "d" and the
    // name "cy".
    saveLocal({dated, unreadable, pushedResident("c", "2", "Cy", Resident::MovedOut),
               pushedResident("d", "2", " cy ", Resident::MovedOut)});

    runTask(sync.pushLocal());

    struct Expected {
        const char* number;
        const char* occupancy;
        const char* type;
        QJsonValue footage;
    };
    const Expected table[] = {
        {"1", "Occupied", "Studio", 700},           // one of its residents is Occupied
        {"2", "Vacant", "Other", QJsonValue::Null}, // only moved-out residents
        {"3", "Occupied", "Penthouse", 1200},       // an extra apartment keeps the cloud's values
        {"4", "Vacant", "Other", QJsonValue::Null}, // a new extra apartment
    };
    for (const Expected& e : table) {
        const QJsonObject a = row("apartments", QStringLiteral("apartment_number=eq.") + e.number);
        EXPECT_EQ(a["occupancy_status"].toString(), e.occupancy) << e.number;
        EXPECT_EQ(a["unit_type"].toString(), e.type) << e.number;
        // Compared as JSON values, so that a null footage is told apart from 0.
        EXPECT_EQ(a["square_footage"], e.footage) << e.number;
    }
    const QJsonArray residents = rows("residents", "order=client_record_id");
    ASSERT_EQ(residents.size(), 3) << "two residents of one apartment and name share a row";
    EXPECT_EQ(residents[0]["move_in_date"].toString(), QStringLiteral("2024-03-15"));
    EXPECT_TRUE(residents[1]["move_in_date"].isNull());
    EXPECT_EQ(residents[2]["client_record_id"].toString(), QStringLiteral("d"));
    EXPECT_EQ(residents[2]["name"].toString(), QStringLiteral("cy"));

    // The date the cloud cannot hold stays as written; the pulled list replaced the rest.
    EXPECT_EQ(localById("b").moveInDate, QStringLiteral("03/15/2024"));
    // Four residents were saved and three rows written; the final pull brings the local list down
    // to the same three.
    EXPECT_EQ(local().size(), 3);
    // Apartments 1 and 2 have residents, so 3 and 4 remain as the extra ones.
    EXPECT_EQ(runTask(BuildingService().loadExtraApartments()), (QStringList{"3", "4"}));
}

TEST_F(DirectoryRepositoryE2eTest, APushUploadsPhotosUnderTheOrganizationAndRemovesOnlyItsOwnOldOnes)
{
    const TestWorkspace other = ws.createWorkspace();
    const QString building = addBuilding();
    const QString apartment = addApartment(building, "101");
    // Both old objects are referenced by rows of this organization, but only the first lies in its
    // folder. The folder in the path, not the row that mentions it, decides whether the push may
    // delete an object.
    const QString mineOld = org + QStringLiteral("/residents/old.png");
    const QString theirs = other.organizationId + QStringLiteral("/residents/theirs.png");
    putObject(mineOld, png());
    putObject(theirs, png());
    addResident(building, apartment,
                {{"client_record_id", "u 1/x"}, {"name", "Ana"}, {"photo_path", mineOld}});
    addResident(building, apartment, {{"client_record_id", "u2"}, {"name", "Bo"}, {"photo_path", theirs}});
    // The space and the slash in this id each become an underscore in the object name, giving
    // "u_1_x.png". A slash kept as it is would add a folder level.
    Resident ana = pushedResident("u 1/x", "101", "Ana");
    ana.photoBase64 = QString::fromLatin1(png().toBase64());
    Resident bo = pushedResident("u2", "101", "Bo");
    bo.photoBase64 = QString::fromLatin1(jpeg().toBase64());
    saveLocal({ana, bo});

    runTask(sync.pushLocal());

    const QString anaPath = org + QStringLiteral("/residents/u_1_x.png");
    EXPECT_EQ(row("residents", "client_record_id=eq.u2")["photo_path"].toString(),
              org + QStringLiteral("/residents/u2.jpeg"));
    EXPECT_EQ(row("residents", "name=eq.Ana")["photo_path"].toString(), anaPath);
    EXPECT_TRUE(objectExists(anaPath));
    // Ana's new path differs from the old one, so the upload did not overwrite the old object and
    // it had to be deleted separately.
    EXPECT_FALSE(objectExists(mineOld));
    EXPECT_TRUE(objectExists(theirs)) << "another organization's object was removed";
    // The object still being there is not proof enough, because a delete refused by the server
    // would leave it too. The recorded requests show that none was sent.
    for (const QString& request : network->requests)
        EXPECT_FALSE(request.startsWith("DELETE") && request.contains(other.organizationId));
    const Resident stored = localById("u 1/x");
    EXPECT_EQ(stored.photoPath, anaPath);
    // Once uploaded, the photo is kept locally as a path and the inline copy is dropped.
    EXPECT_TRUE(stored.photoBase64.isEmpty());

    // The photo downloads again; a path of another organization is not even asked for.
    EXPECT_EQ(runTask(sync.downloadResidentPhoto(anaPath)), QString::fromLatin1(png().toBase64()));
    // Cleared so that the check below sees the requests of the second download alone; the first
    // one did go to storage.
    network->requests.clear();
    EXPECT_EQ(runTask(sync.downloadResidentPhoto(theirs)), std::nullopt);
    for (const QString& request : network->requests)
        EXPECT_FALSE(request.contains("/storage/")) << request.toStdString();
}

// A photo the cloud will never take keeps its resident out, with the reason, and no one else.
TEST_F(DirectoryRepositoryE2eTest, APhotoOfAnotherKindIsRefusedWithItsResidentAloneAndTheSentence)
{
    Resident r = pushedResident("g", "5", "Gif Owner");
    // Valid base64, but the decoded bytes match none of the accepted image kinds, so the refusal
    // comes from the content and not from the decoding.
    r.photoBase64 = QString::fromLatin1(QByteArray("GIF89a-not-supported").toBase64());
    saveLocal({r, pushedResident("h", "5", "Hal Next Door")});
    // A refused resident is reported in the returned map, from client id to reason, and does not
    // make the push throw. The same map is then kept as the parked residents.
    const QMap<QString, QString> refused = runTask(sync.pushLocal());
    EXPECT_EQ(refused, (QMap<QString, QString>{{"g", "The resident photo must be PNG, JPG, or WebP."}}));
    EXPECT_EQ(runTask(sync.parkedResidents()), refused);
    const QJsonArray cloud = rows("residents", "select=client_record_id");
    ASSERT_EQ(cloud.size(), 1);
    EXPECT_EQ(cloud[0]["client_record_id"].toString(), "h");
    // The final pull keeps the refused one here as it was.
    EXPECT_EQ(localById("g"), r);
    EXPECT_EQ(local().size(), 2);
}

TEST_F(DirectoryRepositoryE2eTest, APushWhoseFinalPullHasNoResidentsKeepsTheLocalList)
{
    // The resident below lives in apartment 7, so the push sends the apartment with this type and
    // the final pull still finds it.
    runTask(ApartmentTypeService().setMetadata("7", 500, "Studio"));
    saveLocal({pushedResident("k", "7", "Kim")});
    // Every read of this organization's residents comes back empty.
    const QString fault = ws.addFault({"GET", "/rest/v1/residents", org, 200, "[]", -1});
    runTask(sync.pushLocal());
    ws.removeFault(fault);
    EXPECT_EQ(local(), QList<Resident>{pushedResident("k", "7", "Kim")});
    // The rest of the snapshot is still applied. It shows apartment 7 with no residents, so 7 is
    // stored as an extra apartment although Kim is in the local list.
    EXPECT_EQ(runTask(BuildingService().loadExtraApartments()), QStringList{"7"});
    EXPECT_EQ(runTask(ApartmentTypeService().load()), (QMap<QString, QString>{{"7", "Studio"}}));
}

// The service caps one read at 1,000 rows: a pull pages past the cap.
TEST_F(DirectoryRepositoryE2eTest, APullReadsEveryResidentOfABuildingLargerThanTheReadCap)
{
    const QString building = addBuilding();
    const QString apartment = addApartment(building, "1");
    QJsonArray many;
    // With 1,000 rows to a read, 1,050 take a second page holding the last 50.
    for (int i = 0; i < 1050; ++i)
        many.append(QJsonObject{{"organization_id", org},
                                {"building_id", building},
                                {"apartment_id", apartment},
                                {"client_record_id", QStringLiteral("c%1").arg(i)},
                                {"name", QStringLiteral("Same Name")}}); // ties need a second sort key
    ws.serviceInsert(QStringLiteral("residents"), many);
    const auto snapshot = runTask(sync.pull());
    ASSERT_TRUE(snapshot.has_value());
    // Distinct ids are counted, not list entries: if the order of equal names changed between two
    // pages, one row could come twice and another not at all, with the total still at 1,050.
    QSet<QString> ids;
    for (const Resident& r : snapshot->residents)
        ids.insert(r.id);
    EXPECT_EQ(ids.size(), 1050);
}

TEST_F(DirectoryRepositoryE2eTest, AResidentWhosePushFailedStaysPendingAndLocalUntilTheCloudHoldsIt)
{
    saveLocal({pushedResident("keep", "9", "Kept Resident")});
    // The mark is set before the push, so a failure in between leaves the resident known as
    // unsent.
    runTask(sync.markPending({"keep"}));
    EXPECT_TRUE(runTask(sync.isPending("keep")));
    // Writes of residents fail while reads go on working, so the pulls below succeed and come back
    // without this resident.
    const QString refuse = ws.addFault({"POST", "/rest/v1/residents", org, 503, R"({"message":"down"})", -1});
    // A server failure makes the whole push throw, unlike a refused photo, which parks one
    // resident.
    EXPECT_THROW(runTask(sync.pushLocal()), BackendError);

    // Reloads while the server refuses: the resident stays, in the snapshot and locally.
    const auto snapshot = runTask(sync.pull());
    ASSERT_TRUE(snapshot.has_value());
    // The cloud has no such row; the pull adds the pending resident from the local list. value(0)
    // gives an empty resident when the list is empty, so a loss shows as a failed check and not as
    // a crash.
    EXPECT_EQ(snapshot->residents.value(0).id, QStringLiteral("keep"));
    runTask(sync.importCloudIntoLocal());
    EXPECT_EQ(local().value(0).id, QStringLiteral("keep"));
    EXPECT_TRUE(runTask(sync.isPending("keep")));

    // A restart keeps the mark.
    env.restart();
    // The restart ends the connection and the session, so both are set up again before the stored
    // mark is read.
    connectCloud();
    signIn(workspace.manager);
    DirectoryState restarted; // a new process: no pause of the push left from the last one
    DirectorySyncService again(restarted);
    EXPECT_EQ(runTask(again.pendingResidentIds()), QStringList{"keep"});

    ws.removeFault(refuse);
    // No pushLocal is called here: the import itself sends the pending residents, and the mark
    // goes once the cloud holds them.
    runTask(again.importCloudIntoLocal());
    EXPECT_EQ(row("residents", "select=client_record_id")["client_record_id"].toString(), "keep");
    EXPECT_FALSE(runTask(again.isPending("keep")));
    EXPECT_EQ(local().value(0).id, QStringLiteral("keep"));
}

// The user belongs to both organizations, so only the client's own filters keep the other
// one's rows out; its building is the newer one.
TEST_F(DirectoryRepositoryE2eTest, NothingOfAnotherOrganizationIsReadOrWritten)
{
    const TestWorkspace other = alsoMemberOf(QStringLiteral("manager"));
    // With two memberships the active organization has to be chosen explicitly; the later calls
    // work on this one.
    runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    addBuilding("Mine");
    const QString theirBuilding = addBuilding("Theirs", other.organizationId);
    const QString theirApartment = addApartment(theirBuilding, "101", {}, other.organizationId);
    // The client id and the apartment number are the same as in the local resident below, so a
    // lookup without the organization filter would match this row and overwrite it.
    addResident(theirBuilding, theirApartment, {{"client_record_id", "same"}, {"name", "Theirs"}},
                other.organizationId);

    saveLocal({pushedResident("same", "101", "Mine")});
    runTask(sync.pushLocal());
    EXPECT_EQ(local(), QList<Resident>{pushedResident("same", "101", "Mine")});
    const auto snapshot = runTask(sync.pull());
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->buildingName, QStringLiteral("Mine"));
    EXPECT_EQ(snapshot->residents, QList<Resident>{pushedResident("same", "101", "Mine")});
    // The name shows that the row was not overwritten, and the single apartment below shows that
    // none was added on that side.
    EXPECT_EQ(rows("residents", {}, other.organizationId).first()["name"].toString(),
              QStringLiteral("Theirs"));
    EXPECT_EQ(rows("apartments", {}, other.organizationId).size(), 1);
    EXPECT_EQ(rows("buildings", "select=name", other.organizationId).first()["name"].toString(), "Theirs");
    EXPECT_EQ(rows("residents").first()["name"].toString(), QStringLiteral("Mine"));
}

TEST_F(DirectoryRepositoryE2eTest, CreateApartmentRefusesBadInputBeforeAnyRequestAndMakesTheBuilding)
{
    struct Bad {
        QString number;
        QString type;
        std::optional<qint64> footage;
    };
    // One bad input per row: a blank number, a type that is not accepted, and a footage of 0. An
    // unknown footage is passed as std::nullopt, which is valid.
    const Bad refused[] = {
        {"   ", "Studio", std::nullopt}, {"12", "2 Bedrooms", std::nullopt}, {"12", "Studio", 0}};
    for (const Bad& bad : refused) {
        network->requests.clear();
        EXPECT_EQ(errorOf(sync.createApartment(bad.number, bad.type, bad.footage)),
                  QStringLiteral("Exception: Enter a valid apartment number, type and size."));
        EXPECT_TRUE(network->requests.isEmpty()) << bad.number.toStdString() << " " << bad.type.toStdString();
    }

    // The number is trimmed before it is stored, as the query for 12 below shows, and the missing
    // building is created on the way.
    runTask(sync.createApartment(" 12 ", "Studio", std::nullopt));
    EXPECT_EQ(rows("buildings").first()["name"].toString(), QStringLiteral("Main Property"));
    const QJsonObject created = row("apartments", "apartment_number=eq.12");
    EXPECT_TRUE(created["square_footage"].isNull());
    EXPECT_EQ(created["occupancy_status"].toString(), QStringLiteral("Vacant"));
    try {
        runTask(sync.createApartment("12", "Penthouse", 900));
        ADD_FAILURE() << "a second apartment 12 was accepted";
    } catch (const BackendError& e) {
        // 23505 is PostgreSQL's code for a unique violation, so the duplicate is turned down by
        // the database and its code reaches the caller unchanged.
        EXPECT_EQ(e.code, QStringLiteral("23505"));
    }

    runTask(sync.updateApartmentMetadata("12", "Penthouse", 900));
    EXPECT_EQ(row("apartments", "apartment_number=eq.12")["square_footage"].toInt(), 900);
    // Passing std::nullopt clears the stored footage; it does not mean "leave as it is".
    runTask(sync.updateApartmentMetadata("12", "Penthouse", std::nullopt));
    EXPECT_TRUE(row("apartments", "apartment_number=eq.12")["square_footage"].isNull());
}

TEST_F(DirectoryRepositoryE2eTest, CompanySettingsWriteTheOrganizationAndReplaceAPngLogoWithAJpeg)
{
    const QString building = addBuilding();
    // The extension is part of the path, so a JPEG logo goes to a different object than this PNG
    // and does not overwrite it. The old object has to be deleted explicitly.
    const QString oldLogo = Repo::logoPath(org, building, "png");
    putObject(oldLogo, png());
    serviceRequest("PATCH", "/rest/v1/buildings?id=eq." + building,
                   ("{\"logo_path\":\"" + oldLogo + "\"}").toUtf8());

    PropertySettings s;
    // A company name of spaces does not blank the organization's name, and the website is stored
    // trimmed.
    s.companyName = QStringLiteral("  ");
    s.buildingName = QStringLiteral("North Tower");
    s.website = QStringLiteral(" https://acme.example ");
    s.logoBase64 = QString::fromLatin1(jpeg().toBase64());
    runTask(sync.saveCompanySettings(s));

    const QString newLogo = Repo::logoPath(org, building, "jpeg");
    const QJsonObject organization = ws.serviceSelect("organizations", "id=eq." + org).first().toObject();
    EXPECT_EQ(organization["name"].toString(), QStringLiteral("Vantorel"));
    EXPECT_EQ(organization["website"].toString(), QStringLiteral("https://acme.example"));
    EXPECT_EQ(organization["logo_path"].toString(), newLogo);
    EXPECT_EQ(row("buildings", "id=eq." + building)["logo_path"].toString(), newLogo);
    EXPECT_EQ(row("buildings", "id=eq." + building)["name"].toString(), QStringLiteral("North Tower"));
    EXPECT_TRUE(objectExists(newLogo));
    EXPECT_FALSE(objectExists(oldLogo));
    // This service shares `state` with the sync, so it would return settings cached there if the
    // save had not dropped them.
    EXPECT_EQ(runTask(PropertySettingsService(state).load()).logoBase64,
              QString::fromLatin1(jpeg().toBase64()))
        << "the settings cache was not emptied";

    // No new logo: this building's path is kept, any other clears the logo.
    s.logoBase64.clear();
    s.logoPath = newLogo;
    runTask(sync.saveCompanySettings(s));
    EXPECT_EQ(row("buildings", "id=eq." + building)["logo_path"].toString(), newLogo);
    // The path lies in the right organization but belongs to another building, so it is not
    // accepted for this one: the column becomes null and the current logo object is removed.
    s.logoPath = org + QStringLiteral("/buildings/elsewhere/logo.png");
    runTask(sync.saveCompanySettings(s));
    EXPECT_TRUE(row("buildings", "id=eq." + building)["logo_path"].isNull());
    EXPECT_FALSE(objectExists(newLogo));
}

TEST_F(DirectoryRepositoryE2eTest, TheRowRulesRefuseAResidentOnAnotherOrganizationsApartment)
{
    const TestWorkspace other = ws.createWorkspace();
    const QString theirApartment =
        addApartment(addBuilding("Theirs", other.organizationId), "1", {}, other.organizationId);
    // Everything but the apartment belongs to the manager's own organization, so the refusal can
    // be put down to that one reference.
    const QJsonObject pushedResident{{"organization_id", org},
                                     {"building_id", addBuilding()},
                                     {"apartment_id", theirApartment},
                                     {"name", "X"}};
    // Sent with the manager's own token straight to the REST endpoint, so none of the client's
    // filters take part and the server's rules are tested alone.
    const WorkspaceReply reply =
        ws.request("POST", QStringLiteral("/rest/v1/residents"), QJsonDocument(pushedResident).toJson(),
                   workspace.manager.accessToken);
    EXPECT_EQ(reply.status, 403) << reply.body.toStdString();
    EXPECT_TRUE(rows("residents").isEmpty());
}

// A batch saved through the store: one local write, one batched push. The resident whose photo
// is no picture is parked with the reason, the others reach the cloud; a batch the server fails
// stays queued with the failure.
TEST_F(DirectoryRepositoryE2eTest, ABatchSaveSharesTheOthersParksTheRefusedAndQueuesOnFailure)
{
    const QString ana = "ana-" + org, bo = "bo-" + org, cy = "cy-" + org;
    QList<Resident> batch{pushedResident(ana, "101", "Ana"), pushedResident(bo, "102", "Bo"),
                          pushedResident(cy, "103", "Cy")};
    batch[1].photoBase64 = QString::fromLatin1(QByteArray("no picture").toBase64());
    // Built over the same state as `sync`, whose pending and parked lists are checked below.
    ResidentDirectoryService directory(state);

    network->requests.clear();
    // The result sorts the batch into shared, queued and parked, so Bo's refusal does not hold
    // back Ana and Cy.
    const ResidentDirectoryService::Store::SharedMany saved = runTask(directory.store().saveMany(batch));
    EXPECT_EQ(saved.shared, (QStringList{ana, cy}));
    EXPECT_TRUE(saved.queued.isEmpty());
    EXPECT_EQ(saved.parked.keys(), QStringList{bo});
    EXPECT_EQ(saved.parked.value(bo), QStringLiteral("The resident photo must be PNG, JPG, or WebP."));
    // Ana and Cy travel in a single POST; one request per resident would give 2.
    EXPECT_EQ(network->count("POST", QStringLiteral("/rest/v1/residents")), 1);
    // The parked resident stays in the local list, and it is not counted as pending.
    EXPECT_EQ(runTask(directory.loadSaved()).size(), 3);
    EXPECT_TRUE(runTask(sync.pendingResidentIds()).isEmpty());
    EXPECT_EQ(runTask(sync.parkedResidents()).keys(), QStringList{bo});
    EXPECT_EQ(rows(QStringLiteral("residents")).size(), 2);

    faults.failRequests("POST", "/rest/v1/residents", org);
    const QString dee = "dee-" + org;
    const ResidentDirectoryService::Store::SharedMany failed =
        runTask(directory.store().saveMany({pushedResident(dee, "104", "Dee")}));
    EXPECT_TRUE(failed.shared.isEmpty());
    EXPECT_EQ(failed.queued, QStringList{dee});
    // The server failure is handed back in the result and not thrown, since the local write has
    // already succeeded: Dee is the fourth saved resident below.
    EXPECT_TRUE(failed.failure);
    EXPECT_EQ(runTask(sync.pendingResidentIds()), QStringList{dee});
    EXPECT_EQ(runTask(directory.loadSaved()).size(), 4);
}
