/*
 * Runs the hub's start of an apartment inspection against a cloud workspace, while one local
 * resident still waits for its push. The fixture signs in, saves that resident and marks it
 * pending. start() then makes directory writes fail, records what the hub emits and runs the road
 * to its end. Each test puts its cloud rows in place before start(), then checks the offer, the
 * notices, the local directory and the pending mark.
 */
#include "features/inspections/inspections_page_state.h"

#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/saas/data/data_e2e_fixture.h"

namespace {

// Builds an occupied resident for the local directory. The id matters most: the pending mark and
// localIds() both go by it.
Resident localResident(const QString& id, const QString& apartment, const QString& name)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    r.status = Resident::Occupied;
    return r;
}

// The hub's apartment road in cloud mode: the organization's directory, pulled, with the
// residents still waiting for their push kept on this computer.
struct HubDirectoryE2eTest : DataE2eFixture {
    QList<QStringList> offered;
    // Texts of the hub's notices; their duration is dropped here.
    QStringList told;

    void SetUp() override
    {
        // The base set-up comes first, because the sign-in below uses the workspace.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        // A resident saved here whose push keeps failing.
        runTask(ResidentDirectoryService().save({localResident("keep", "9", "Kept Here")}));
        runTask(DirectorySyncService().markPending({"keep"}));
    }

    // Starts the road while every write of the directory is refused: guards, as which writes the
    // road tries depends on what the cloud holds.
    void start(InspectionsPageState& hub)
    {
        for (const char* table : {"/rest/v1/residents", "/rest/v1/buildings", "/rest/v1/apartments"})
            ws.addFault({.method = "POST",
                         .pathPrefix = QString::fromLatin1(table),
                         .match = workspace.organizationId,
                         .body = R"({"message":"down"})",
                         .count = -1,
                         .guard = true});
        // Both signals are connected before the run starts, so nothing emitted on the way is
        // missed.
        QObject::connect(&hub, &InspectionsPageState::apartmentsOffered,
                         [this](const QStringList& a) { offered.append(a); });
        QObject::connect(&hub, &InspectionsPageState::notice,
                         [this](const QString& text, int) { told.append(text); });
        runTask(hub.runStartApartmentInspection());
    }
    // Reads the saved directory through a new service and not through the hub, so the tests see
    // what was really stored. The ids are sorted, which keeps the order of storage out of the
    // comparison.
    static QStringList localIds()
    {
        QStringList ids;
        for (const Resident& r : runTask(ResidentDirectoryService().loadSaved()))
            ids.append(r.id);
        ids.sort();
        return ids;
    }
};

} // namespace

TEST_F(HubDirectoryE2eTest, TheCloudsApartmentsAreOfferedAndItsResidentJoinsThePendingOne)
{
    const QString org = workspace.organizationId;
    // The insert answers with an array of rows. The new building's id is taken from the first,
    // since the apartments and the resident below refer to it.
    const QString building = ws.serviceInsert(QStringLiteral("buildings"),
                                              QJsonObject{{"organization_id", org}, {"name", "North"}})
                                 .first()
                                 .toObject()
                                 .value("id")
                                 .toString();
    auto apartment = [&](const char* number) {
        return ws
            .serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", org},
                                                                     {"building_id", building},
                                                                     {"apartment_number", number}})
            .first()
            .toObject()
            .value("id")
            .toString();
    };
    const QString a2 = apartment("2A");
    // This apartment gets no resident, so its place in the offer shows that an empty apartment is
    // offered too.
    apartment("3C");
    ws.serviceInsert(QStringLiteral("residents"), QJsonObject{{"organization_id", org},
                                                              {"building_id", building},
                                                              {"apartment_id", a2},
                                                              {"client_record_id", "cloud-ann"},
                                                              {"name", "Ann Cole"},
                                                              {"status", "Occupied"}});

    InspectionsPageState hub;
    start(hub);

    ASSERT_EQ(offered.size(), 1);
    // Apartment 9 of the pending resident is absent: with apartments in the cloud, the offer holds
    // just those.
    EXPECT_EQ(offered[0], (QStringList{"2A", "3C"}));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(hub.residentNameFor("2A"), "Ann Cole");
    // The pulled resident is stored under its client_record_id, next to the pending one and not in
    // its place.
    EXPECT_EQ(localIds(), (QStringList{"cloud-ann", "keep"}));
    EXPECT_TRUE(runTask(DirectorySyncService().isPending("keep")));
}

TEST_F(HubDirectoryE2eTest, AnOrganizationWithoutABuildingOffersNothingAndKeepsThePendingResident)
{
    InspectionsPageState hub;
    start(hub);

    EXPECT_TRUE(offered.isEmpty());
    // The pending resident's apartment 9 exists on this computer alone, and it does not count as
    // an available apartment here.
    EXPECT_EQ(told, QStringList{"No apartments are available. Add apartments or residents first."});
    EXPECT_EQ(localIds(), QStringList{"keep"});
    EXPECT_TRUE(runTask(DirectorySyncService().isPending("keep")));
}
