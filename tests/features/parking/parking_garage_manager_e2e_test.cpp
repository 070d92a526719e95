/*
 * Runs the parking page state without its QML against the workspace server, and checks both the
 * cards it builds and the rows and files it stores. Tests seed rows with service access, open a
 * page, run its tasks to the end and compare the result with what the server holds. File picker,
 * camera and clock are fakes installed in the environment, while the expiry and camera dialogs are
 * answered by handlers connected to the page's documents panel. Those handlers stay connected as
 * long as the page lives, so their order within a test matters.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/directory/property_settings_service.h"
#include "core/parking/parking_rules.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/fake_camera.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"

#include <QFile>
#include <QImage>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QString Spaces = QStringLiteral("parking_spaces");
const QString Assignments = QStringLiteral("parking_assignments");
const QString Documents = QStringLiteral("parking_documents");

// Gives the id of the first returned row, or an empty string when the server returned none.
QString parkingRowId(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// A manager of a fresh organization in New York time, on a clock pinned to noon of 1 March 2027.
struct ParkingE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    QString org;
    // New York is five hours behind UTC on this date, so 17:00 UTC is 12:00 there. Stored times
    // are compared in UTC, calendar days in local time.
    const QDateTime now = QDateTime(QDate(2027, 3, 1), QTime(17, 0), Qt::UTC);
    QStringList notices;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        // The clock is set before a page opens, so that expiry checks and stored end times rest on
        // this day.
        env.clock().set(now);
        signIn(workspace.manager);
    }
    void TearDown() override
    {
        // The fake camera services are locals of the test bodies and already gone here, so the
        // environment gives up its share before the base fixture is torn down.
        env.env().setCamera(nullptr);
        DataE2eFixture::TearDown();
    }

    // The day in January 2026 sets the creation time, and with it which building counts as the
    // newest: day 3 is newer than day 2.
    QString building(const QString& name, int dayOfMonth)
    {
        return parkingRowId(ws.serviceInsert(
            QStringLiteral("buildings"),
            QJsonObject{
                {"organization_id", org},
                {"name", name},
                {"created_at",
                 QDateTime(QDate(2026, 1, dayOfMonth), QTime(9, 0), Qt::UTC).toString(Qt::ISODate)}}));
    }
    QString apartment(const QString& buildingId, const QString& number)
    {
        return parkingRowId(
            ws.serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", org},
                                                                       {"building_id", buildingId},
                                                                       {"apartment_number", number}}));
    }
    // Without an apartment the key is left out altogether, because an empty string would be sent
    // as a value and is not an id.
    QString resident(const QString& buildingId, const QString& name, const QString& apartmentId = {})
    {
        QJsonObject row{{"organization_id", org}, {"building_id", buildingId}, {"name", name}};
        if (!apartmentId.isEmpty())
            row.insert("apartment_id", apartmentId);
        return parkingRowId(ws.serviceInsert(QStringLiteral("residents"), row));
    }
    // The fixed columns are inserted after the extras, so they win if an extra uses the same key.
    QString space(const QString& buildingId, const QString& label, int order, QJsonObject extra = {})
    {
        extra.insert("organization_id", org);
        extra.insert("building_id", buildingId);
        extra.insert("label", label);
        extra.insert("display_order", order);
        return parkingRowId(ws.serviceInsert(Spaces, extra));
    }
    QString assignment(const QString& buildingId, const QString& spaceId, const QString& residentId,
                       QJsonObject extra = {})
    {
        extra.insert("organization_id", org);
        extra.insert("building_id", buildingId);
        extra.insert("parking_space_id", spaceId);
        extra.insert("resident_id", residentId);
        return parkingRowId(ws.serviceInsert(Assignments, extra));
    }
    // Writes the table row without a file behind it; a test that downloads must also call
    // storeObject with the row's path. A null expiresOn stands for a document with no expiry.
    QString document(const QString& buildingId, const QString& assignmentId, const QString& type,
                     const QJsonValue& expiresOn, const QString& fileName = QStringLiteral("scan.pdf"),
                     const QString& uploadedAt = QStringLiteral("2027-02-01T10:00:00Z"))
    {
        // The unique number keeps two documents of one type under the same assignment from sharing
        // a path. The path ends in .pdf whatever fileName says.
        const QString path = org + "/" + buildingId + "/" + assignmentId + "/" + type + "-" +
                             QString::number(WorkspaceServer::uniqueRecordNumber()) + ".pdf";
        return parkingRowId(ws.serviceInsert(Documents, QJsonObject{{"organization_id", org},
                                                                    {"building_id", buildingId},
                                                                    {"assignment_id", assignmentId},
                                                                    {"document_type", type},
                                                                    {"file_path", path},
                                                                    {"file_name", fileName},
                                                                    {"expires_on", expiresOn},
                                                                    {"uploaded_at", uploadedAt}}));
    }
    void storeObject(const QString& path, const QByteArray& bytes)
    {
        const WorkspaceReply put =
            serviceRequest("POST", QStringLiteral("/storage/v1/object/parking-private/") + path, bytes,
                           {{"Content-Type", "application/pdf"}});
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
    }
    // The filter is appended to the query as it is, so it has to start with an ampersand. The
    // organization condition keeps rows of other workspaces out of the counts.
    QJsonArray rows(const QString& table, const QString& filter = {})
    {
        return ws.serviceSelect(table, QStringLiteral("select=*&organization_id=eq.") + org + filter);
    }
    // A row that does not exist gives an empty object, whose values read as empty strings, zero or
    // false.
    QJsonObject row(const QString& table, const QString& id)
    {
        return rows(table, QStringLiteral("&id=eq.") + id).at(0).toObject();
    }

    // Returns a page that has finished its first load and may manage. Tests that open a second
    // page keep adding to the same list of notices.
    std::unique_ptr<ParkingGarageManagerPageState> openPage()
    {
        auto page = std::make_unique<ParkingGarageManagerPageState>();
        page->setCanManage(true);
        // Connected before the load, so that a notice raised while loading is recorded too.
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text) { notices.append(text); });
        runTask(page->load());
        return page;
    }
    // An unknown label gives an empty map, so a test should also check a value that a real card
    // fills.
    static QVariantMap card(const ParkingGarageManagerPageState& page, const QString& label)
    {
        for (const QVariantMap& c : page.spaceCardModel()->rows()) {
            if (c.value("label").toString() == label)
                return c;
        }
        return {};
    }
    static QStringList labels(const ParkingGarageManagerPageState& page)
    {
        QStringList out;
        for (const QVariant& label : page.spaceCardModel()->column("label"))
            out.append(label.toString());
        return out;
    }
    // The statuses come in the card's own order: driver license, registration, insurance. Index 2
    // is therefore the insurance.
    static QStringList statuses(const QVariantMap& card)
    {
        QStringList out;
        for (const QVariant& d : card.value("documents").toList())
            out.append(d.toMap().value("status").toString());
        return out;
    }
    // The expiry picker answers with this day (none: cancelled), the open dialog with this file.
    void answerExpiry(ParkingGarageManagerPageState& page, std::optional<QDate> day)
    {
        // The page is the context object, so the connection ends with it. The answer is given
        // inside the signal, and each call to this helper adds another connection, so a page
        // should get one.
        QObject::connect(page.documentsPanel(), &ParkingDocumentsPanelState::expiryRequested, &page,
                         [&page, day, this](const QVariantMap& range) {
                             ranges.append(range);
                             if (day)
                                 page.documentsPanel()->answerExpiry(true, day->year(), day->month(),
                                                                     day->day());
                             else
                                 page.documentsPanel()->answerExpiry(false, 0, 0, 0);
                         });
    }
    // The camera dialog, once its camera is open, takes the picture or is cancelled.
    static void answerPhoto(ParkingGarageManagerPageState& page, bool take)
    {
        StillCamera* camera = page.documentsPanel()->camera();
        QObject::connect(camera, &StillCamera::changed, &page, [camera, take] {
            // The camera reports a change for several reasons; the check for an ongoing capture
            // keeps it from being asked for a second picture. The zero timer lets the camera
            // finish its own signal before it is told to capture or cancel.
            if (camera->isOpen() && !camera->capturing())
                QTimer::singleShot(0, camera,
                                   [camera, take] { take ? camera->capture() : camera->cancel(); });
        });
    }
    // The file closes when f goes out of scope, so the bytes are written by the time the caller
    // has the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = env.dir() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The date range of each expiry request, in the order asked; it stays empty until answerExpiry
    // has been connected.
    QList<QVariantMap> ranges;
};

} // namespace

TEST_F(ParkingE2eTest, WithoutBuildingsThePageSaysSoAndTheNewestBuildingIsChosenKeptAndReplaced)
{
    auto empty = openPage();
    EXPECT_EQ(empty->error(), QString());
    EXPECT_FALSE(empty->loading());
    EXPECT_FALSE(empty->hasBuildings());
    EXPECT_EQ(empty->selectedBuildingId(), QString());
    EXPECT_EQ(empty->selectedBuildingName(), QString());

    // The older building is inserted first, and the page must still choose by creation time.
    const QString older = building("Annex", 2);
    const QString newest = building("Tower", 3);
    space(older, "A1", 1);
    space(newest, "T1", 1);
    auto page = openPage();
    EXPECT_EQ(page->selectedBuildingId(), newest);
    EXPECT_EQ(labels(*page), QStringList{"T1"});
    ASSERT_EQ(page->buildingChoices().size(), 2);
    EXPECT_EQ(page->buildingChoices().at(0).toMap().value("label").toString(), QStringLiteral("Tower"));

    runTask(page->loadSelected(older));
    EXPECT_EQ(labels(*page), QStringList{"A1"});
    runTask(page->load());
    EXPECT_EQ(page->selectedBuildingId(), older) << "a refresh keeps the chosen building";

    // Removed on the server without the page knowing; it finds out at the next load, when its
    // chosen id is no longer in the list.
    serviceRequest("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + older);
    runTask(page->load());
    EXPECT_EQ(page->selectedBuildingId(), newest) << "a building gone falls back to the newest";
    EXPECT_EQ(labels(*page), QStringList{"T1"});
}

// Today is 1 March in New York: a document expiring that day is current, the day before expired.
TEST_F(ParkingE2eTest, TheSpaceCardsShowStatusesVehiclesAccessNeedsAndCounts)
{
    const QString b = building("Tower", 1);
    const QString apt = apartment(b, "4B");
    const QString ana = resident(b, "Ana", apt), bo = resident(b, "Bo");
    const QString p1 = space(b, "P1", 1, {{"is_accessible", true}});
    const QString p2 = space(b, "P2", 2, {{"near_entrance", true}});
    const QString p3 = space(b, "P3", 3);
    const QString gone = space(b, "Old", 4, {{"is_active", false}});
    // Model, plate and note carry stray spaces to show that the cards trim stored text, while the
    // plate keeps its lower case.
    const QString a1 = assignment(b, p1, ana,
                                  {{"apartment_id", apt},
                                   {"vehicle_model", " Civic "},
                                   {"vehicle_plate", "abc 123 "},
                                   {"vehicle_color", "Blue"},
                                   {"needs_near_entrance", true},
                                   {"accommodation_notes", "  Uses a walker  "}});
    const QString a2 = assignment(b, p2, bo, {{"needs_near_entrance", true}, {"vehicle_color", "Mauve"}});
    // The inactive space gets no card, but its open assignment is still counted below.
    assignment(b, gone, bo);
    assignment(b, p3, ana, {{"ended_at", "2027-01-01T00:00:00Z"}});
    // For the first assignment the license expires today and the registration expired yesterday.
    // The older registration, uploaded in 2026, would be valid until 2028, but the latest upload
    // decides.
    document(b, a1, "driver_license", "2027-03-01");
    document(b, a1, "registration", "2027-02-28");
    document(b, a1, "registration", "2028-01-01", "old.pdf", "2026-01-01T00:00:00Z");
    document(b, a1, "insurance", QJsonValue::Null);
    // Three documents that expire today are enough for the card to call them current.
    for (const char* type : {"driver_license", "registration", "insurance"})
        document(b, a2, type, "2027-03-01");

    auto page = openPage();
    // Cards run from the highest display order to the lowest: 3, 2, 1.
    EXPECT_EQ(labels(*page), (QStringList{"P3", "P2", "P1"}));
    EXPECT_EQ(page->spacesLine(), QStringLiteral("3 parking spaces"));
    // P3 alone is free, as its assignment has ended. The three assigned are P1, P2 and the
    // inactive space.
    EXPECT_EQ(page->availableLine(), QStringLiteral("1 Available"));
    EXPECT_EQ(page->assignedLine(), QStringLiteral("3 Assigned")) << "the inactive space's assignment counts";

    const QVariantMap c1 = card(*page, "P1");
    // One expired document or one without an expiry is enough to need attention; here there are
    // both.
    EXPECT_EQ(c1.value("status").toString(), QStringLiteral("Assigned · documents need attention"));
    EXPECT_EQ(statuses(c1), (QStringList{"Current", "Expired", "Missing expiry"}));
    const QVariantList docs = c1.value("documents").toList();
    EXPECT_EQ(docs.at(1).toMap().value("expiry").toString(), QStringLiteral("Exp. 2027-02-28"));
    EXPECT_EQ(docs.at(2).toMap().value("expiry").toString(), QString());
    EXPECT_FALSE(docs.at(2).toMap().value("documentId").toString().isEmpty()) << "still downloadable";
    EXPECT_EQ(c1.value("residentLine").toString(), QStringLiteral("Ana · Apt 4B"));
    EXPECT_EQ(c1.value("vehicleLine").toString(), QStringLiteral("Civic"));
    EXPECT_EQ(c1.value("plateLine").toString(), QStringLiteral("Plate: abc 123 · Color: Blue"));
    // A known colour name has a swatch of its own. Mauve on the second card is not known, so its
    // name is shown as written beside the neutral swatch.
    EXPECT_EQ(c1.value("vehicleSwatch").value<QColor>(), QColor("#2474C8"));
    EXPECT_EQ(c1.value("requestLine").toString(), QStringLiteral("Near entrance requested"));
    // Ana asked for a space near the entrance and P1 is accessible but not near it, so one unmet
    // need makes the mismatch.
    EXPECT_TRUE(c1.value("mismatch").toBool());
    EXPECT_EQ(c1.value("accessNote").toString(), QStringLiteral("Access note: Uses a walker"));

    const QVariantMap c2 = card(*page, "P2");
    EXPECT_EQ(c2.value("status").toString(), QStringLiteral("Assigned · documents current"));
    EXPECT_FALSE(c2.value("mismatch").toBool()) << "near an entrance, as asked";
    EXPECT_EQ(c2.value("residentLine").toString(), QStringLiteral("Bo"));
    EXPECT_EQ(c2.value("vehicleLine").toString(), QStringLiteral("Vehicle details not entered"));
    EXPECT_EQ(c2.value("plateLine").toString(), QStringLiteral("Plate: Not entered · Color: Mauve"));
    EXPECT_EQ(c2.value("vehicleSwatch").value<QColor>(), QColor("#64748B"));

    const QVariantMap c3 = card(*page, "P3");
    EXPECT_FALSE(c3.value("assigned").toBool()) << "its assignment ended";
    EXPECT_EQ(c3.value("status").toString(), QStringLiteral("Available"));
}

TEST_F(ParkingE2eTest, ANewSpaceIsListedFirstWithTheSwitchesAsChosen)
{
    const QString b = building("Tower", 1);
    space(b, "1", 1);
    space(b, "2", 2);
    auto page = openPage();
    // This form returns nothing to wait for. The row count at the end of the test shows that a
    // label of spaces was turned away.
    page->addSpace(QStringLiteral("   "), true, true);
    // The two switches get different values, so that storing them the wrong way round would fail
    // the checks below.
    runTask(page->runAddSpace(QStringLiteral("3"), true, false));
    EXPECT_EQ(labels(*page), (QStringList{"3", "2", "1"}));
    const QJsonArray added = rows(Spaces, QStringLiteral("&label=eq.3"));
    ASSERT_EQ(added.size(), 1);
    const QJsonObject s = added.at(0).toObject();
    // The existing spaces hold 1 and 2; the new one takes 3 and so leads the descending list.
    EXPECT_EQ(s.value("display_order").toInt(), 3);
    EXPECT_EQ(s.value("building_id").toString(), b);
    EXPECT_TRUE(s.value("is_accessible").toBool());
    EXPECT_FALSE(s.value("near_entrance").toBool());
    EXPECT_TRUE(s.value("is_active").toBool());
    EXPECT_EQ(rows(Spaces).size(), 3) << "the blank label added nothing";
}

TEST_F(ParkingE2eTest, RenamingWritesOnlyAChangedNameAndOnlyTheNewestBuildingReachesTheSettings)
{
    const QString annex = building("Annex", 2);
    const QString tower = building("Tower", 3);
    auto page = openPage();
    const QString prefix = runTask(PropertySettingsService::prefix());
    // Reads the building name from the settings kept on this machine, anew at each call, so that
    // the values before and after a rename can be compared.
    const auto localName = [&] { return PropertySettingsService::readLocal(prefix).buildingName; };
    const QString before = localName();

    for (const QString& same : {QStringLiteral("  Tower "), QString(), QStringLiteral("   ")}) {
        // The text is trimmed here, so the task receives the unchanged name once and an empty one
        // twice. Neither may write the row or raise a notice.
        runTask(page->runRename(same.trimmed()));
        EXPECT_EQ(row("buildings", tower).value("name").toString(), QStringLiteral("Tower"));
    }
    EXPECT_TRUE(notices.isEmpty());

    // The annex was created a day before the tower, so its rename changes the server row and the
    // page but not the local settings.
    runTask(page->loadSelected(annex));
    runTask(page->runRename(QStringLiteral("East Annex")));
    EXPECT_EQ(row("buildings", annex).value("name").toString(), QStringLiteral("East Annex"));
    EXPECT_EQ(page->selectedBuildingName(), QStringLiteral("East Annex"));
    EXPECT_EQ(localName(), before) << "another building leaves the settings alone";

    runTask(page->loadSelected(tower));
    runTask(page->runRename(QStringLiteral("North Tower")));
    EXPECT_EQ(row("buildings", tower).value("name").toString(), QStringLiteral("North Tower"));
    EXPECT_EQ(localName(), QStringLiteral("North Tower"));
    // One notice for each of the two real renames and none for the three calls that changed
    // nothing.
    EXPECT_EQ(notices, (QStringList{"Building name updated.", "Building name updated."}));
    EXPECT_EQ(page->error(), QString());
}

TEST_F(ParkingE2eTest, ARefusedRenameAndARefusedVehicleUpdateReadAsBadStates)
{
    const QString b = building("Tower", 1);
    const QString ana = resident(b, "Ana");
    const QString a = assignment(b, space(b, "P1", 1), ana);
    auto page = openPage();

    // Another workstation ended and removed the rows this page still shows.
    serviceRequest("DELETE", QStringLiteral("/rest/v1/parking_assignments?id=eq.") + a);
    // The update matches no row now that the assignment is deleted. The server does not treat that
    // as an error, so the page has to notice it and report a bad state.
    runTask(page->runSaveVehicle(a, QStringLiteral("Civic"), QStringLiteral("X1"), QString()));
    EXPECT_EQ(page->error(),
              QStringLiteral("Parking update failed: Bad state: The vehicle details could not be saved."));

    // The building goes after the vehicle check, since the page needs its selection for the rename
    // to have a target. The new message then replaces the earlier one.
    serviceRequest("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + b);
    runTask(page->runRename(QStringLiteral("New")));
    EXPECT_EQ(page->error(),
              QStringLiteral("Parking update failed: Bad state: The building could not be updated."));
    // A failed task must clear the busy flag as well, or the page would refuse further work.
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ParkingE2eTest, AssigningStoresTheDialogsFormsAndEndingFreesTheSpaceForAFreshStart)
{
    const QString b = building("Tower", 1);
    const QString apt = apartment(b, "7C");
    const QString ana = resident(b, "Ana", apt);
    const QString p1 = space(b, "P1", 1);
    auto page = openPage();
    ASSERT_EQ(page->residentChoices().size(), 1);
    EXPECT_EQ(page->residentChoices().at(0).toMap().value("label").toString(),
              QStringLiteral("Ana · Apt 7C"));

    page->assignSpace(p1, {{"residentId", ""}});
    EXPECT_TRUE(rows(Assignments).isEmpty()) << "no resident, no assignment";

    // The two needs are left out of the form and must be stored as false. The plate is trimmed and
    // put in capitals, and a model or note of nothing but spaces ends up empty.
    runTask(
        page->runAssign(p1, {{"residentId", ana}, {"plate", " abc 123 "}, {"model", " "}, {"note", "  "}}));
    QJsonArray stored = rows(Assignments);
    ASSERT_EQ(stored.size(), 1);
    QJsonObject a = stored.at(0).toObject();
    EXPECT_FALSE(a.value("needs_accessible_space").toBool());
    EXPECT_FALSE(a.value("needs_near_entrance").toBool());
    EXPECT_EQ(a.value("accommodation_notes").toString(), QString());
    EXPECT_EQ(a.value("vehicle_plate").toString(), QStringLiteral("ABC 123"));
    EXPECT_EQ(a.value("vehicle_model").toString(), QString());
    EXPECT_EQ(a.value("vehicle_color").toString(), QString());
    // The form names the resident alone; the apartment is taken from the resident's own row.
    EXPECT_EQ(a.value("apartment_id").toString(), apt);
    EXPECT_EQ(a.value("assigned_by").toString(), workspace.manager.id);
    EXPECT_TRUE(a.value("ended_at").isNull());
    const QString first = a.value("id").toString();
    EXPECT_TRUE(card(*page, "P1").value("assigned").toBool());

    // A colour written by another client that is none of the nine opens empty and saves "".
    ws.serviceUpdate(Assignments, QStringLiteral("id=eq.") + first, QJsonObject{{"vehicle_color", "Mauve"}});
    // The page has to load again to see the colour, because the row was changed without it.
    runTask(page->load());
    const QVariantMap fields = page->vehicleFields(first);
    EXPECT_EQ(fields.value("color").toString(), QString());
    EXPECT_EQ(fields.value("plate").toString(), QStringLiteral("ABC 123"));
    // This call gives back no task, so the test waits for the busy flag to drop before it reads
    // the row.
    page->saveVehicle(first, QStringLiteral(" Corolla "), QStringLiteral(" xyz9 "),
                      fields.value("color").toString());
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    a = row(Assignments, first);
    EXPECT_EQ(a.value("vehicle_model").toString(), QStringLiteral("Corolla"));
    EXPECT_EQ(a.value("vehicle_plate").toString(), QStringLiteral("XYZ9"));
    EXPECT_EQ(a.value("vehicle_color").toString(), QString());

    document(b, first, "insurance", "2030-01-01");
    runTask(page->load());
    // The document hangs on this assignment, and insurance is the third status.
    EXPECT_EQ(statuses(card(*page, "P1")), (QStringList{"Missing", "Missing", "Current"}));
    runTask(page->runEndAssignment(first));
    // The first 19 characters are the date and time without fraction or offset, which is the
    // pinned noon in UTC.
    EXPECT_EQ(row(Assignments, first).value("ended_at").toString().left(19),
              QStringLiteral("2027-03-01T17:00:00"));
    EXPECT_FALSE(card(*page, "P1").value("assigned").toBool());
    EXPECT_EQ(rows(Documents).size(), 1) << "its documents stay";

    // The same resident and space get a new assignment with an id of its own, so the insurance
    // filed under the ended one does not carry over.
    runTask(page->runAssign(p1, {{"residentId", ana}, {"color", "Red"}, {"needsAccessible", true}}));
    const QVariantMap again = card(*page, "P1");
    EXPECT_EQ(statuses(again), (QStringList{"Missing", "Missing", "Missing"}));
    EXPECT_EQ(again.value("plateLine").toString(), QStringLiteral("Plate: Not entered · Color: Red"));
    // P1 was created without the accessible flag, and this assignment asks for it.
    EXPECT_TRUE(again.value("mismatch").toBool());
}

// Files keep their type by name (a capital .PDF, none at all); a photo is always a JPEG. Objects
// lie under the organization, building and assignment and are never replaced.
TEST_F(ParkingE2eTest, UploadsStoreTheObjectAndItsRowWithTheChosenExpiry)
{
    const QString b = building("Tower", 1);
    const QString p1 = space(b, "P1", 1);
    const QString a = assignment(b, p1, resident(b, "Ana"));
    auto page = openPage();
    // One connection serves the four uploads below, and each of them stores 30 June 2028.
    answerExpiry(*page, QDate(2028, 6, 30));

    FakeCameraService cameras(env.dir() + QStringLiteral("/pictures"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString image = env.dir() + QStringLiteral("/view.png");
    ASSERT_TRUE(picture.save(image));
    // The fake camera shows this saved image, so the photo case has a real picture to encode.
    cameras.addCamera(QStringLiteral("Desk"), image);
    env.env().setCamera(cameras.share());
    answerPhoto(*page, true);

    // The first and last cases are the same file and type, which forces a second path. The file
    // without an extension is stored as a PDF.
    const struct {
        const char* file; // none: a photo
        const char* type;
        const char* extension;
        const char* contentType;
    } cases[] = {
        {"Registration.PDF", "registration", "pdf", "application/pdf"},
        {"insurance", "insurance", "pdf", "application/pdf"},
        {nullptr, "driver_license", "jpg", "image/jpeg"},
        {"Registration.PDF", "registration", "pdf", "application/pdf"},
    };
    QStringList paths;
    for (const auto& c : cases) {
        const bool photo = c.file == nullptr;
        // The environment takes ownership of the picker, so each file case installs a new one that
        // answers with its own file.
        if (!photo)
            env.env().setFilePicker(
                std::make_unique<FakeFilePicker>(writeFile(QString::fromUtf8(c.file), "%PDF-1.4 vehicle")));
        // The pinned clock does not move by itself. Without this step of 7 ms the uploads would
        // all happen at the same instant, and neither names nor order built on the time could tell
        // them apart.
        env.clock().set(env.clock().now().addMSecs(7));
        runTask(page->documentsPanel()->runUpload(a, QString::fromUtf8(c.type), photo));
        ASSERT_EQ(page->error(), QString()) << c.type;
        const QJsonArray docs = rows(Documents, QStringLiteral("&order=uploaded_at.desc"));
        // The list of paths has one entry for each upload already checked, so the table must hold
        // exactly one more, and the newest comes first.
        ASSERT_EQ(docs.size(), paths.size() + 1) << c.type;
        const QJsonObject d = docs.at(0).toObject();
        const QString path = d.value("file_path").toString();
        EXPECT_EQ(d.value("document_type").toString(), QString::fromUtf8(c.type));
        EXPECT_EQ(d.value("expires_on").toString(), QStringLiteral("2028-06-30"));
        // The upload was given the assignment id alone; the space is looked up from that
        // assignment.
        EXPECT_EQ(d.value("parking_space_id").toString(), p1);
        EXPECT_EQ(d.value("uploaded_by").toString(), workspace.manager.id);
        EXPECT_TRUE(path.startsWith(QStringList{org, b, a, QString::fromUtf8(c.type) + "-"}.join('/')))
            << qPrintable(path);
        EXPECT_TRUE(path.endsWith(QStringLiteral(".") + QString::fromUtf8(c.extension))) << qPrintable(path);
        // A photo has no file name to keep, so it gets one from its type and a number. A picked
        // file keeps its name exactly, capitals included.
        if (photo)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^driver_license_\\d+\\.jpg$"))
                            .match(d.value("file_name").toString())
                            .hasMatch());
        else
            EXPECT_EQ(d.value("file_name").toString(), QString::fromUtf8(c.file));
        // Fetches the object itself, because a row alone would not prove that the file was stored
        // or under which content type.
        const WorkspaceReply stored =
            serviceRequest("GET", QStringLiteral("/storage/v1/object/parking-private/") + path);
        EXPECT_EQ(stored.status, 200);
        EXPECT_EQ(stored.header("content-type"), QByteArray(c.contentType)) << c.type;
        EXPECT_FALSE(paths.contains(path)) << "a second upload of a type gets a path of its own";
        paths.append(path);
    }
    // One of the four cases uses the camera, so one session is opened at the high preset and
    // released.
    EXPECT_EQ(cameras.releasedSessions(), 1);
    EXPECT_EQ(cameras.liveSessions(), 0);
    EXPECT_EQ(cameras.openedPresets(), QList<CameraPreset>{CameraPreset::High});
    // The picker: today to 3,650 days ahead, opening a year ahead.
    ASSERT_FALSE(ranges.isEmpty());
    EXPECT_EQ(ranges.first().value("firstDate").toMap().value("day").toInt(), 1);
    // Ten years from 1 March 2027 are 3,653 days with the leap days of 2028, 2032 and 2036, so
    // 3,650 days end three days earlier, on 26 February.
    EXPECT_EQ(ranges.first().value("lastDate").toMap(),
              (QVariantMap{{"year", 2037}, {"month", 2}, {"day", 26}}));
    // A year ahead means 365 days. As 2028 has a leap day, that is 29 February and not 1 March.
    EXPECT_EQ(ranges.first().value("initialDate").toMap(),
              (QVariantMap{{"year", 2028}, {"month", 2}, {"day", 29}}));
    EXPECT_EQ(statuses(card(*page, "P1")), (QStringList{"Current", "Current", "Current"}));
}

TEST_F(ParkingE2eTest, CancellingTheFileOrTheExpiryWritesNothing)
{
    const QString b = building("Tower", 1);
    const QString a = assignment(b, space(b, "P1", 1), resident(b, "Ana"));
    auto page = openPage();
    // The file dialog is cancelled first, before anything answers expiry requests, so this upload
    // must end without asking for a date.
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(std::nullopt));
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), false));
    answerExpiry(*page, std::nullopt);
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(writeFile("ins.pdf", "%PDF")));
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), false));
    // The second upload did get as far as the date question, and its cancelled answer is what
    // stopped it.
    EXPECT_EQ(ranges.size(), 1);
    EXPECT_TRUE(rows(Documents).isEmpty());
    EXPECT_EQ(page->error(), QString());
    EXPECT_TRUE(notices.isEmpty());
}

// A document without an expiry is still offered for download; the save dialog suggests the stored
// name without any folder part and allows its extension.
TEST_F(ParkingE2eTest, ADownloadWritesTheObjectWhereTheUserChose)
{
    const QString b = building("Tower", 1);
    const QString a = assignment(b, space(b, "P1", 1), resident(b, "Ana"));
    // The stored name has folder parts and a capital extension, while the object's path ends in
    // .pdf. The dialog must go by the name.
    const QString doc = document(b, a, "insurance", QJsonValue::Null, QStringLiteral("../../policy.PNG"));
    storeObject(row(Documents, doc).value("file_path").toString(), "policy bytes");
    auto page = openPage();
    EXPECT_EQ(statuses(card(*page, "P1")).at(2), QStringLiteral("Missing expiry"));

    const QString target = env.dir() + QStringLiteral("/saved.png");
    auto picker = std::make_unique<FakeFilePicker>(std::nullopt);
    picker->answerSave(target);
    // The picker moves into the environment, so this plain pointer is kept to read its requests;
    // it holds as long as no other picker is installed.
    FakeFilePicker* seen = picker.get();
    env.env().setFilePicker(std::move(picker));
    runTask(page->documentsPanel()->runDownload(doc));
    ASSERT_EQ(seen->saveRequests().size(), 1);
    EXPECT_EQ(seen->saveRequests().at(0).title, QStringLiteral("Save vehicle document"));
    EXPECT_EQ(seen->saveRequests().at(0).suggestedName, QStringLiteral("policy.PNG"));
    // The extension is offered in lower case although the suggested name keeps its capitals.
    EXPECT_EQ(seen->saveRequests().at(0).extensions, QStringList{"png"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("policy bytes"));
    EXPECT_EQ(notices, QStringList{"Document saved."});
}

TEST_F(ParkingE2eTest, CameraProblemsSayWhyAndEveryWayOutReleasesTheCamera)
{
    const QString b = building("Tower", 1);
    const QString a = assignment(b, space(b, "P1", 1), resident(b, "Ana"));
    FakeCameraService cameras(env.dir() + QStringLiteral("/pictures"));
    // No camera has been added to the service yet, which is the first problem tested.
    env.env().setCamera(cameras.share());
    auto page = openPage();
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), true));
    EXPECT_EQ(notices, QStringList{"No camera was detected."});

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QString image = env.dir() + QStringLiteral("/view.png");
    ASSERT_TRUE(picture.save(image));
    cameras.addCamera(QStringLiteral("Desk"), image);
    // The camera is now listed but refuses to open. Such an attempt makes no session, so it does
    // not count among the releases at the end.
    cameras.failOpen(QStringLiteral("Desk"), QStringLiteral("Device busy"));
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), true));
    EXPECT_EQ(notices.last(), QStringLiteral("Camera could not be opened: Device busy"));

    // Listing fails, or the picture does: the camera is let go, the notice says why and the upload
    // stops, the dialog closed rather than left for another try.
    cameras.clearFailures();
    cameras.failListing(QStringLiteral("No video devices"));
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), true));
    EXPECT_EQ(notices.last(), QStringLiteral("Camera could not be opened: No video devices"));
    cameras.clearFailures();
    cameras.failCaptures(QStringLiteral("Sensor lost"));
    answerPhoto(*page, true);
    bool ended = false;
    // The lambda has a name because a coroutine reaches its captures through the lambda object,
    // which must outlive the upload. A temporary would be gone at the first suspension.
    const auto uploading = [&]() -> QCoro::Task<void> {
        co_await page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), true);
        ended = true;
    };
    // Started without runTask, so that an upload that never ends fails after five seconds instead
    // of holding up the test. A QCoro task starts at once and runs on after its handle is dropped.
    uploading();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 5000)) << "the dialog stayed open";
    EXPECT_EQ(notices.last(), QStringLiteral("Camera could not be opened: Sensor lost"));
    EXPECT_FALSE(page->documentsPanel()->camera()->isOpen());
    EXPECT_EQ(cameras.liveSessions(), 0);
    EXPECT_TRUE(ranges.isEmpty());
    // The earlier handler would still take a picture in the next dialog, while the new one cancels
    // it. This removes the connections received by the page and leaves the camera's others alone.
    QObject::disconnect(page->documentsPanel()->camera(), &StillCamera::changed, page.get(), nullptr);

    // Cancelled in the dialog: released, nothing asked further.
    cameras.clearFailures();
    answerPhoto(*page, false);
    // An expiry answer is connected now, so an empty range list afterwards means that a cancelled
    // photo never leads to the date question.
    answerExpiry(*page, QDate(2028, 1, 1));
    runTask(page->documentsPanel()->runUpload(a, QStringLiteral("insurance"), true));
    EXPECT_EQ(cameras.liveSessions(), 0);
    EXPECT_TRUE(ranges.isEmpty());

    // The page closes while the camera opens: the camera is let go once it has opened.
    cameras.setHoldOpens(true);
    page->documentsPanel()->uploadDocument(a, QStringLiteral("insurance"), true);
    // The page may go only when the open is really under way; otherwise the test would close it
    // before the camera was asked for.
    ASSERT_TRUE(waitUntil([&] { return cameras.heldOpens() == 1; }));
    // Destroys the page and its panel while the upload is suspended. The session that opens
    // afterwards has no owner left on the page and must still be released.
    page.reset();
    cameras.finishHeldOpens();
    // The three releases are the failed capture, the cancelled dialog and this late open.
    ASSERT_TRUE(waitUntil([&] { return cameras.releasedSessions() == 3; }));
    EXPECT_EQ(cameras.liveSessions(), 0);
    EXPECT_TRUE(rows(Documents).isEmpty());
}

// The parking garage and its files are the manager level's alone.
TEST_F(ParkingE2eTest, AMaintenanceMemberReadsNoParkingRowAndNoDocument)
{
    const QString b = building("Tower", 1);
    const QString a = assignment(b, space(b, "P1", 1), resident(b, "Ana"));
    const QString doc = document(b, a, "insurance", "2030-01-01");
    const QString path = row(Documents, doc).value("file_path").toString();
    storeObject(path, "private");

    // The rows and the file were stored with service access, so they exist; from here on requests
    // carry the maintenance member's rights.
    signIn(ws.addMember(workspace, QStringLiteral("maintenance_staff")));
    // The page is opened with managing allowed, so the empty garage comes from what the server
    // lets this member read and not from a switch on the page.
    auto page = openPage();
    EXPECT_EQ(page->selectedBuildingId(), b) << "buildings are the members' to read";
    EXPECT_TRUE(page->garage().spaces().isEmpty());
    EXPECT_TRUE(page->garage().assignments().isEmpty());
    // Asks the table directly, past the page: rows the member may not read are left out of the
    // answer, without an error.
    const QJsonArray seen =
        runTask(client().from(Documents).select("id").eq("organization_id", org).execute());
    EXPECT_TRUE(seen.isEmpty());
    // The path is exact and the object was stored above, so a missing file cannot be the cause of
    // the failure.
    EXPECT_THROW(runTask(client().storage().from(ParkingRules::Bucket).download(path)), std::exception);
}

TEST_F(ParkingE2eTest, WithoutACloudThePageAsksToConnectIt)
{
    // After the restart the page finds no cloud connection. The load must still finish, with a
    // message in place of a list.
    restart();
    auto page = openPage();
    EXPECT_EQ(page->error(), QStringLiteral("Connect to the company cloud to manage parking."));
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->hasBuildings());
}
