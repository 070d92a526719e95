/*
 * Runs the buildings page and the add dialog against a real backend and compares three places
 * after each action: the page, the cloud rows and the local stores. Test rows are inserted through
 * the workspace helper rather than the page, which makes them look like work done elsewhere. The
 * fixture signs in and activates the organization before a test body runs; a test that needs a
 * building must then call addBuilding before it adds apartments or residents, because those rows
 * carry the building's id.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/directory/directory_sync_service.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/buildings/add_apartment_dialog_state.h"
#include "features/buildings/buildings_page_state.h"
#include "features/buildings/buildings_test_support.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/event_wait.h"

namespace {

// A signed-in owner of a fresh organization, with the organization active.
struct BuildingsE2eTest : DataE2eFixture {
    QString org;
    QString building;

    // The order matters: the organization is made active for the session that signIn has just set
    // up.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }

    // Keeps the id of the inserted row in the building member, which addApartment and addResident
    // read afterwards. A test that skips this call works with an organization that has no
    // building.
    void addBuilding()
    {
        building = ws.serviceInsert(QStringLiteral("buildings"),
                                    QJsonObject{{"organization_id", org}, {"name", "North Tower"}})
                       .at(0)
                       .toObject()
                       .value(QStringLiteral("id"))
                       .toString();
    }
    // Type and footage left out are sent as explicit JSON nulls, which is how a test makes an
    // apartment with nothing recorded.
    QString addApartment(const QString& number, const QJsonValue& type = QJsonValue::Null,
                         const QJsonValue& footage = QJsonValue::Null)
    {
        return ws
            .serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", org},
                                                                     {"building_id", building},
                                                                     {"apartment_number", number},
                                                                     {"unit_type", type},
                                                                     {"square_footage", footage}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }
    // The client record id is built from the name, for example "c-Ana", so residents within one
    // test need different names to stay apart.
    void addResident(const QString& apartmentId, const QString& name, const QString& status = "Occupied")
    {
        ws.serviceInsert(QStringLiteral("residents"), QJsonObject{{"organization_id", org},
                                                                  {"building_id", building},
                                                                  {"apartment_id", apartmentId},
                                                                  {"client_record_id", "c-" + name},
                                                                  {"name", name},
                                                                  {"status", status}});
    }
    // Gives an empty object when no row matches, so isEmpty() on the result means the apartment is
    // not in the cloud.
    QJsonObject cloudApartment(const QString& number)
    {
        const QJsonArray rows = ws.serviceSelect(
            QStringLiteral("apartments"),
            QStringLiteral("organization_id=eq.%1&apartment_number=eq.%2&select=*").arg(org, number));
        return rows.isEmpty() ? QJsonObject() : rows.at(0).toObject();
    }
    // The page is handed back even if it is still busy after 15 seconds; the timeout is recorded
    // as a failure but does not stop the test.
    std::unique_ptr<BuildingsPageState> openPage()
    {
        auto page = std::make_unique<BuildingsPageState>();
        page->start();
        EXPECT_TRUE(waitUntil([&] { return !page->busy(); }, 15000));
        return page;
    }
};

} // namespace

TEST_F(BuildingsE2eTest, TheCloudBuildingIsShownAndWrittenOverTheLocalStores)
{
    addBuilding();
    const QString penthouse = addApartment(QStringLiteral("101"), "Penthouse", 12500);
    addApartment(QStringLiteral("102"));
    addResident(penthouse, QStringLiteral("Ana"));
    addResident(penthouse, QStringLiteral("Ben"), Resident::MovedOut);
    // Three kinds of local leftovers are planted before the page loads: a resident the cloud does
    // not know, details for an apartment the cloud does not name (999), and details that disagree
    // with the cloud (101).
    runTask(ResidentDirectoryService().save({residentIn(QStringLiteral("9"), QStringLiteral("Gone"))}));
    runTask(ApartmentTypeService().setMetadata(QStringLiteral("999"), 700, QStringLiteral("Studio")));
    runTask(ApartmentTypeService().setMetadata(QStringLiteral("101"), 100, QStringLiteral("Studio")));

    const auto page = openPage();
    EXPECT_EQ(page->apartments(), (QStringList{"101", "102"}));
    // The resident total counts Ana and the moved-out Ben, while only Ana makes 101 occupied: two
    // residents, one occupied apartment.
    EXPECT_EQ(page->summary(), QStringLiteral("2 apartments • 2 residents"));
    EXPECT_EQ(page->occupiedCount(), 1);
    // Apartment 102 was inserted with a null type, which the details editor presents as "Other".
    EXPECT_EQ(page->detailsOf(QStringLiteral("102")).toMap().value("type").toString(),
              QStringLiteral("Other"));

    // The cloud's residents replace the local list; its types and footages go over the local
    // ones, which keep the apartments the cloud does not name.
    const auto local = runTask(ResidentDirectoryService().loadSaved());
    // Ana and Ben are the two; "Gone" from apartment 9 has been replaced.
    ASSERT_EQ(local.size(), 2);
    const auto types = runTask(ApartmentTypeService().load());
    const auto footages = runTask(ApartmentTypeService().loadSquareFootages());
    EXPECT_EQ(types.value(QStringLiteral("101")), QStringLiteral("Penthouse"));
    EXPECT_EQ(footages.value(QStringLiteral("101")), 12500);
    EXPECT_EQ(types.value(QStringLiteral("999")), QStringLiteral("Studio"));
    EXPECT_EQ(footages.value(QStringLiteral("999")), 700);
}

// No building: the directory empties, but a resident whose push has not reached the cloud
// stays, and so does its apartment on the page.
TEST_F(BuildingsE2eTest, NoBuildingEmptiesTheDirectoryButKeepsResidentsStillToBePushed)
{
    runTask(ResidentDirectoryService().save({residentIn(QStringLiteral("101"), QStringLiteral("Pushed")),
                                             residentIn(QStringLiteral("204"), QStringLiteral("Waiting"))}));
    // The pending mark names the resident by id, which is the apartment number and the name joined
    // by a dash. "Pushed" gets no mark, so nothing protects it when the directory empties.
    runTask(DirectorySyncService().markPending({QStringLiteral("204-Waiting")}));
    // The retried push cannot make the building.
    FaultRule refuse;
    // The rule covers POST requests under the buildings path that match this organization. Without
    // it the retried push could create the building, and the test would no longer be about an
    // organization without one.
    refuse.method = QStringLiteral("POST");
    refuse.pathPrefix = QStringLiteral("/rest/v1/buildings");
    refuse.match = org;
    refuse.count = -1;
    const QString fault = ws.addFault(refuse);

    const auto page = openPage();
    // The fault is lifted only after the page has finished loading, so it covers the push retried
    // during that load.
    ws.removeFault(fault);
    // 101 vanishes together with its only resident, while 204 is listed because "Waiting" still
    // lives there.
    EXPECT_EQ(page->apartments(), QStringList{"204"});
    EXPECT_EQ(page->summary(), QStringLiteral("1 apartments • 1 residents"));
    const auto local = runTask(ResidentDirectoryService().loadSaved());
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].name, QStringLiteral("Waiting"));
}

TEST_F(BuildingsE2eTest, AChangeOnAnotherWorkstationReloadsThePage)
{
    addBuilding();
    addApartment(QStringLiteral("101"));
    const auto page = openPage();
    ASSERT_EQ(page->totalCount(), 1);
    // The second apartment must not be inserted before the page's channel has joined, or the
    // change could pass unannounced and the page would stay at one apartment. Until a channel with
    // the page's name exists, the condition is simply false.
    ASSERT_TRUE(waitUntil([&] {
        for (RealtimeChannel* channel : client().realtime().channels()) {
            if (channel->name() == page->watch()->channelName())
                return channel->state() == RealtimeChannel::State::Joined;
        }
        return false;
    }));
    addApartment(QStringLiteral("102"));
    // Nothing here calls reload, so the count can reach 2 only by the page reacting to the change.
    EXPECT_TRUE(waitUntil([&] { return page->totalCount() == 2; }, 15000));
}

TEST_F(BuildingsE2eTest, AnAddedApartmentGoesToTheCloudThenToTheLocalStores)
{
    // No building is added first, so the save starts from an organization that has none.
    const auto page = openPage();
    AddApartmentDialogState dialog;
    dialog.setPage(page.get());
    // The spaces are deliberate: the lookups below use "305", so the dialog has to trim the number
    // before it is stored.
    dialog.setNumber(QStringLiteral(" 305 "));
    dialog.setSquareFootage(QStringLiteral("850"));
    dialog.setUnitType(QStringLiteral("1 Bedroom"));
    int saved = 0;
    QObject::connect(&dialog, &AddApartmentDialogState::saved, [&] { ++saved; });
    runTask(dialog.runSave());
    // A refused save would emit no signal, so the dialog's own error text is printed to explain
    // the failure.
    ASSERT_EQ(saved, 1) << dialog.error().toStdString();

    const QJsonObject row = cloudApartment(QStringLiteral("305"));
    EXPECT_EQ(row.value("unit_type").toString(), QStringLiteral("1 Bedroom"));
    EXPECT_EQ(row.value("square_footage").toInt(), 850);
    EXPECT_EQ(row.value("occupancy_status").toString(), QStringLiteral("Vacant"));
    // The local side is kept in two stores, the list of extra apartments and the footages by
    // number, and both must have the new one.
    EXPECT_TRUE(runTask(BuildingService().loadExtraApartments()).contains(QStringLiteral("305")));
    EXPECT_EQ(runTask(ApartmentTypeService().loadSquareFootages()).value(QStringLiteral("305")), 850);
}

// The server's refusals, each worded, and nothing written on this computer.
TEST_F(BuildingsE2eTest, TheServersRefusalsAreWordedAndNothingIsKeptLocally)
{
    addBuilding();
    addApartment(QStringLiteral("305")); // made on another workstation a moment ago
    const auto page = openPage();
    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));

    // The first two cases run as the owner and the third as a resident. The sign-in is not undone
    // inside the loop, so a case that needs the owner must stand before the one marked asResident.
    const struct {
        const char* number;
        const char* footage;
        bool asResident;
        QString message;
    } cases[] = {
        {"305", "", false,
         QStringLiteral("Apartment 305 already exists. Close this window and refresh the directory.")},
        {"306", "150000", false,
         QStringLiteral(
             "The selected apartment details were rejected. Please check the type and square footage, "
             "then try again.")},
        {"307", "", true,
         QStringLiteral(
             "Your account cannot add apartments right now. Ask your company owner to check your access "
             "and membership.")},
    };
    for (const auto& c : cases) {
        if (c.asResident)
            signIn(resident);
        // Each case gets a new dialog, so no error or field text carries over from the case
        // before.
        AddApartmentDialogState dialog;
        dialog.setPage(page.get());
        dialog.setNumber(QString::fromLatin1(c.number));
        dialog.setSquareFootage(QString::fromLatin1(c.footage));
        runTask(dialog.runSave());
        EXPECT_EQ(dialog.error(), c.message) << c.number;
        // This list holds apartments added on this computer, so even 305, which exists in the
        // cloud, must be missing from it.
        EXPECT_FALSE(
            runTask(BuildingService().loadExtraApartments()).contains(QString::fromLatin1(c.number)));
        if (QLatin1String(c.number) !=
            QLatin1String("305")) { // the page's own load brings 305 from the cloud
            EXPECT_FALSE(runTask(ApartmentTypeService().load()).contains(QString::fromLatin1(c.number)));
        }
    }
    // A refused insert must leave no row behind either. 305 is not checked, since the test put it
    // there itself.
    EXPECT_TRUE(cloudApartment(QStringLiteral("306")).isEmpty());
    EXPECT_TRUE(cloudApartment(QStringLiteral("307")).isEmpty());
}

TEST_F(BuildingsE2eTest, TheDetailsEditorWritesTheCloudFirstAndARefusalChangesNothingLocally)
{
    addBuilding();
    addApartment(QStringLiteral("101"), "Studio", 500);
    const auto page = openPage();
    // Counts the page's notices: a successful save is silent and a refused one raises exactly one.
    int notices = 0;
    QObject::connect(page.get(), &BuildingsPageState::notice, [&](const QString&, int) { ++notices; });

    runTask(page->runSaveDetails(QStringLiteral("101"), QStringLiteral("1 Bedroom"), QStringLiteral("900")));
    EXPECT_EQ(cloudApartment(QStringLiteral("101")).value("square_footage").toInt(), 900);
    EXPECT_EQ(cloudApartment(QStringLiteral("101")).value("unit_type").toString(),
              QStringLiteral("1 Bedroom"));
    // The local footage follows the cloud's, so both now read 900, and that is the value the
    // refused edit must leave standing.
    EXPECT_EQ(runTask(ApartmentTypeService().loadSquareFootages()).value(QStringLiteral("101")), 900);
    EXPECT_EQ(notices, 0);

    // The server refuses this footage: neither side changes.
    runTask(
        page->runSaveDetails(QStringLiteral("101"), QStringLiteral("Penthouse"), QStringLiteral("150000")));
    ASSERT_EQ(notices, 1);
    EXPECT_EQ(cloudApartment(QStringLiteral("101")).value("square_footage").toInt(), 900);
    EXPECT_EQ(runTask(ApartmentTypeService().loadSquareFootages()).value(QStringLiteral("101")), 900);
    // The type is checked too, because the refused edit also asked for "Penthouse": the two fields
    // are saved together or not at all.
    EXPECT_EQ(runTask(ApartmentTypeService().load()).value(QStringLiteral("101")),
              QStringLiteral("1 Bedroom"));

    // An empty field clears the footage on both sides.
    runTask(page->runSaveDetails(QStringLiteral("101"), QStringLiteral("1 Bedroom"), QString()));
    // The value must be a JSON null in a row that exists; a missing row would give an undefined
    // value, for which isNull() is false.
    EXPECT_TRUE(cloudApartment(QStringLiteral("101")).value("square_footage").isNull());
    // Locally a cleared footage means the entry is gone, not stored as zero.
    EXPECT_FALSE(runTask(ApartmentTypeService().loadSquareFootages()).contains(QStringLiteral("101")));
}
