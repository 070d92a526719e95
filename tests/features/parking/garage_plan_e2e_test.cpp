/*
 * Drives the garage plan of the parking page against a workspace server: drawing upload, label
 * placement, dragging, locking and switching buildings. Each test seeds rows with service
 * requests, opens a page that loads them once, acts through the page or its plan panel, and
 * compares what the panel shows with what the server stored. Rows added after a page is opened
 * stay unseen until it loads again. Calls that return a task are run to their end, while the plain
 * calls start a change and the test waits until the page is no longer busy. Label positions are
 * fractions of the picture from 0 to 1, so they do not depend on canvas size.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/parking/parking_rules.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/fake_file_picker.h"
#include "support/pdf_text.h"
#include "support/png_bytes.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString PlanSpaces = QStringLiteral("parking_spaces");

// The id the server gave the first row. An empty answer yields an empty string rather than a
// failure, because a missing array element reads as an empty object.
QString planRowId(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// A one-colour PNG. The tests depend on its width and height, which set the plan's ratio, and on
// its exact bytes when a stored drawing is compared.
QByteArray planPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(0xC8, 0xD2, 0xDC));
    return pngBytes(picture);
}

// A manager of a fresh organization with one building and its spaces.
struct GaragePlanE2eTest : DataE2eFixture {
    QString org;
    QString building;
    // Gathered from every page that openPage makes and not cleared between them, so a test reads
    // the last entry or expects the whole list to be empty.
    QStringList notices;

    // The order matters: the base fixture fills the workspace, and the organization id must be set
    // before the building is inserted, because insert stamps it on the row.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        signIn(workspace.manager);
        building = insert(QStringLiteral("buildings"), {{"name", "Harbor View"}});
    }

    // Writes with the service's rights, not the signed-in manager's, and sets the organization on
    // the row, replacing any the caller gave.
    QString insert(const QString& table, QJsonObject row)
    {
        row.insert("organization_id", org);
        return planRowId(ws.serviceInsert(table, row));
    }
    // Without plan_x and plan_y in the extra columns the space has no place on the picture. The
    // building is always the fixture's first one, so spaces of a second building go through insert
    // directly.
    QString space(const QString& label, int order, QJsonObject extra = {})
    {
        extra.insert("building_id", building);
        extra.insert("label", label);
        extra.insert("display_order", order);
        return insert(PlanSpaces, extra);
    }
    // Makes a new resident for each call, so two assignments never share one. A plate left out is
    // sent as empty text.
    QString assign(const QString& spaceId, const QString& color, const QString& plate = {})
    {
        const QString resident = insert("residents", {{"building_id", building}, {"name", "Ana"}});
        return insert("parking_assignments", {{"building_id", building},
                                              {"parking_space_id", spaceId},
                                              {"resident_id", resident},
                                              {"vehicle_color", color},
                                              {"vehicle_plate", plate}});
    }
    // The building's drawing as another workstation stored it.
    void storePlan(const QByteArray& bytes, const QString& buildingId = {})
    {
        // An empty id means the fixture's own building.
        const QString b = buildingId.isEmpty() ? building : buildingId;
        const QString path =
            org + "/" + b + "/garage-plan-" + QString::number(WorkspaceServer::uniqueRecordNumber()) + ".png";
        // The file goes up before the row that names it, so the row does not point at a missing
        // object. The content type is image/png whatever the bytes are, which lets a test store
        // something that does not decode.
        const WorkspaceReply put =
            serviceRequest("POST", QStringLiteral("/storage/v1/object/parking-private/") + path, bytes,
                           {{"Content-Type", "image/png"}});
        // A failed assertion here ends only this helper; the calling test carries on without a
        // layout row.
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
        // An upsert on organization and building: storing a second drawing replaces the path in
        // the existing row, so a loop can call this repeatedly for one building.
        serviceRequest(
            "POST", QStringLiteral("/rest/v1/parking_garage_layouts?on_conflict=organization_id,building_id"),
            QJsonDocument(QJsonObject{{"organization_id", org}, {"building_id", b}, {"layout_path", path}})
                .toJson(),
            {{"Prefer", "resolution=merge-duplicates"}});
    }
    // Read from the server, not from the page, so it shows what was really written. An unknown id
    // gives an empty object.
    QJsonObject spaceRow(const QString& id)
    {
        return ws.serviceSelect(PlanSpaces, QStringLiteral("select=*&id=eq.") + id).at(0).toObject();
    }
    QJsonArray layouts()
    {
        return ws.serviceSelect(QStringLiteral("parking_garage_layouts"),
                                QStringLiteral("select=*&organization_id=eq.") + org);
    }
    // The file is closed when the function returns, so its bytes are on disk before the caller
    // hands the path to a picker.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = env.dir() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // The right to manage is set and the notices are connected before the load, so a notice given
    // while loading is caught too. The page comes back fully loaded.
    std::unique_ptr<ParkingGarageManagerPageState> openPage()
    {
        auto page = std::make_unique<ParkingGarageManagerPageState>();
        page->setCanManage(true);
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text) { notices.append(text); });
        runTask(page->load());
        return page;
    }
    // A label that is not in the model gives an empty map, whose values read as empty text or
    // false. A check for either needs another check that the row exists.
    static QVariantMap byLabel(const RowListModel* model, const QString& label)
    {
        for (const QVariantMap& row : model->rows()) {
            if (row.value("label").toString() == label)
                return row;
        }
        return {};
    }
    // Keeps the model's order, so comparing with a list checks the sorting as well as the
    // contents.
    static QStringList labelsOf(const RowListModel* model)
    {
        QStringList out;
        for (const QVariant& label : model->column("label"))
            out.append(label.toString());
        return out;
    }
    // The point the panel shows, which during a drag is the pending one. A space without a label
    // point gives (0, 0).
    static QPointF pointOf(const ParkingGarageManagerPageState& page, const QString& id)
    {
        for (const QVariantMap& row : page.plan()->labelPointModel()->rows()) {
            if (row.value("spaceId").toString() == id)
                return row.value("point").toPointF();
        }
        return {};
    }
    // A coordinate that is null or absent becomes -1, which lies outside the 0 to 1 range and so
    // cannot be mistaken for a label on the picture's edge.
    static QPointF storedPoint(const QJsonObject& row)
    {
        return {row.value("plan_x").toDouble(-1), row.value("plan_y").toDouble(-1)};
    }
};

} // namespace

TEST_F(GaragePlanE2eTest, WithoutAPictureEverySpaceIsAChipAndAPictureWithoutSpacesShowsNothing)
{
    // The display orders run against the labels: P2 has order 1 and P1 order 2, yet the chips are
    // expected as P1, P2, so they do not follow display_order.
    space("P1", 2);
    assign(space("P2", 1), "Red");
    auto page = openPage();
    EXPECT_FALSE(page->plan()->hasPlan());
    EXPECT_FALSE(page->plan()->showsCanvas());
    EXPECT_EQ(page->plan()->planSource(), QString());
    EXPECT_EQ(labelsOf(page->plan()->planChipModel()), (QStringList{"P1", "P2"}));
    EXPECT_EQ(byLabel(page->plan()->planChipModel(), "P1").value("availableSuffix").toString(),
              QStringLiteral(" · AVAILABLE"));
    EXPECT_EQ(byLabel(page->plan()->planChipModel(), "P2").value("availableSuffix").toString(), QString());
    EXPECT_EQ(page->plan()->planHint(),
              QStringLiteral("Drag a label to move it. Lock labels when they are in the right place."));

    // A stored drawing that does not decode is no drawing, and no message.
    storePlan("not a picture");
    // The same page is loaded again, because the layout row was stored after its first read.
    runTask(page->load());
    EXPECT_FALSE(page->plan()->hasPlan());
    EXPECT_TRUE(page->garage().planBytes().isEmpty());
    EXPECT_FALSE(page->garage().planAspectRatio().has_value());
    EXPECT_EQ(page->error(), QString());

    // Another building with a drawing and no spaces: neither canvas nor chips.
    const QString empty = insert(QStringLiteral("buildings"), {{"name", "Annex"}});
    storePlan(planPicture(40, 20), empty);
    // 40 by 20 pixels gives the ratio 2.0 exactly. The drawing counts as present here, but the
    // canvas also needs at least one space to show.
    runTask(page->loadSelected(empty));
    EXPECT_TRUE(page->plan()->hasPlan());
    EXPECT_EQ(page->garage().planAspectRatio(), 2.0);
    EXPECT_FALSE(page->garage().planBytes().isEmpty());
    EXPECT_TRUE(page->plan()->planSource().startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_FALSE(page->plan()->showsCanvas());
    EXPECT_TRUE(page->plan()->planChipModel()->rowCount() == 0);
    EXPECT_TRUE(page->plan()->planLabelModel()->rowCount() == 0);
}

TEST_F(GaragePlanE2eTest, TheCanvasHoldsTheRatioBetweenOneFifthAndFiveAndKeepsLabelsOnThePicture)
{
    // One space is enough for the canvas to show, even without a position on the picture.
    space("P1", 1);
    // The width is the smallest of the room available, 1320 and 680 × ratio; the height is the
    // width divided by the ratio. At 0.2 the shape allows 680 × 0.2 = 136, so the canvas is 136 ×
    // 680. At 1.5 it allows 1020, so the 1000 available decides.
    const struct {
        int width, height;
        double ratio;
        QSizeF canvasAt1000; // width available 1000
    } cases[] = {
        {1200, 100, 5.0, {1000, 200}}, // 12 wide: shown at 5
        {100, 1000, 0.2, {136, 680}},  // 0.1 tall: shown at 0.2
        {300, 200, 1.5, {1000, 1000 / 1.5}},
        {2000, 1000, 2.0, {1000, 500}},
    };
    for (const auto& c : cases) {
        // Each round replaces the building's drawing and opens a new page to read it.
        storePlan(planPicture(c.width, c.height));
        auto page = openPage();
        ASSERT_TRUE(page->plan()->showsCanvas()) << c.width;
        // The garage keeps the picture's true ratio, such as 12 for 1200 × 100. Only the panel's
        // ratio is held between 0.2 and 5.
        EXPECT_DOUBLE_EQ(page->garage().planAspectRatio().value_or(0), double(c.width) / c.height);
        EXPECT_DOUBLE_EQ(page->plan()->planRatio(), c.ratio) << c.width;
        EXPECT_EQ(page->plan()->planCanvasSize(1000), c.canvasAt1000) << c.width;
    }
    // 1320 is the widest canvas, 680 × ratio the widest for the shape.
    storePlan(planPicture(3000, 1000));
    auto page = openPage();
    // At ratio 3 the shape would allow 680 × 3 = 2040, so 1320 is the limit and the height is 1320
    // / 3 = 440. With 300 available, the room decides.
    EXPECT_EQ(page->plan()->planCanvasSize(5000), QSizeF(1320, 440));
    EXPECT_EQ(page->plan()->planCanvasSize(300), QSizeF(300, 100));

    // A label's box on a 600 × 300 canvas: centred on its point, pushed wholly inside.
    const struct {
        // The point is a fraction of the canvas, the box size is in pixels. For (1, 1) and 112 ×
        // 34 the centred box would start at 600 - 56 = 544 and 300 - 17 = 283; it is pushed back
        // to 600 - 112 = 488 and 300 - 34 = 266.
        double x, y, w, h;
        QRectF box;
    } boxes[] = {
        {0, 0, 112, 34, {0, 0, 112, 34}},       {1, 1, 112, 34, {488, 266, 112, 34}},
        {1, 1, 88, 24, {512, 276, 88, 24}},     {0.5, 0.5, 88, 24, {256, 138, 88, 24}},
        {0.5, 0.5, 700, 400, {0, 0, 700, 400}}, // larger than the canvas: at its corner
    };
    for (const auto& b : boxes)
        EXPECT_EQ(ParkingPlanPanelState::planLabelBox(b.x, b.y, b.w, b.h, 600, 300), b.box) << b.x;
}

TEST_F(GaragePlanE2eTest, TheDrawingIsStoredUnderANewNameWithItsTypeAndTheLayoutRowFollowsIt)
{
    // Placed before any drawing exists, so that each upload can be shown to leave the fractions
    // alone.
    const QString p1 = space("P1", 1, {{"plan_x", 0.25}, {"plan_y", 0.75}});
    auto page = openPage();
    ASSERT_FALSE(page->plan()->hasPlan());

    // The first name has an upper-case extension and a space, the second no extension at all; the
    // stored names must still end in jpg and png. The empty bytes of the first case are filled
    // with a JPEG inside the loop.
    const struct {
        const char* file;
        QByteArray bytes;
        const char* extension;
        const char* contentType;
        double ratio;
    } cases[] = {
        {"Garage Level 1.JPG", {}, "jpg", "image/jpeg", 0.5},
        {"garage-scan", planPicture(90, 30), "png", "image/png", 3.0},
    };
    QStringList paths;
    for (const auto& c : cases) {
        QByteArray bytes = c.bytes;
        if (bytes.isEmpty()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // 50 by 100 pixels gives the 0.5 expected for this case.
            QImage(50, 100, QImage::Format_RGB32).save(&buffer, "JPG");
        }
        auto picker = std::make_unique<FakeFilePicker>(writeFile(QString::fromUtf8(c.file), bytes));
        // The environment takes ownership of the picker, so this pointer is good only until the
        // next one is set. A new picker each round also makes the expected request count one.
        FakeFilePicker* dialog = picker.get();
        env.env().setFilePicker(std::move(picker));
        runTask(page->plan()->runUploadPlan());
        ASSERT_EQ(page->error(), QString()) << c.file;
        ASSERT_EQ(dialog->requests().size(), 1);
        EXPECT_TRUE(dialog->requests().first().nameFilters.join(' ').contains("*.png *.jpg *.jpeg"));

        // All layout rows of the organization are read, so a second row left by the second upload
        // would show here.
        const QJsonArray rows = layouts();
        ASSERT_EQ(rows.size(), 1) << "one row per building, replaced";
        const QJsonObject layout = rows.at(0).toObject();
        const QString path = layout.value("layout_path").toString();
        // The path is organization, building, then a name with a 13-digit number and the
        // extension. The user's own file name is kept only in the row's file_name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/%2/garage-plan-\\d{13}\\.%3$")
                                           .arg(org, building, QString::fromUtf8(c.extension)))
                        .match(path)
                        .hasMatch())
            << qPrintable(path);
        EXPECT_EQ(layout.value("file_name").toString(), QString::fromUtf8(c.file));
        EXPECT_EQ(layout.value("building_id").toString(), building);
        EXPECT_EQ(layout.value("updated_by").toString(), workspace.manager.id);
        const WorkspaceReply stored =
            serviceRequest("GET", QStringLiteral("/storage/v1/object/parking-private/") + path);
        EXPECT_EQ(stored.status, 200);
        // The bytes are stored as picked, without being encoded again.
        EXPECT_EQ(stored.body, bytes);
        EXPECT_EQ(stored.header("content-type"), QByteArray(c.contentType));
        paths.append(path);

        // The building was read again: the new drawing shows, the label keeps its fractions.
        EXPECT_EQ(page->garage().planAspectRatio(), c.ratio);
        EXPECT_EQ(page->garage().planBytes(), bytes);
        EXPECT_EQ(storedPoint(spaceRow(p1)), QPointF(0.25, 0.75));
        EXPECT_EQ(pointOf(*page, p1), QPointF(0.25, 0.75));
    }
    EXPECT_NE(paths.at(0), paths.at(1));
    EXPECT_EQ(
        serviceRequest("GET", QStringLiteral("/storage/v1/object/parking-private/") + paths.at(0)).status,
        200)
        << "the earlier drawing stays in the bucket";

    // A cancelled dialog writes nothing.
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(std::nullopt));
    // The picker answers with no path. The row must still name the second drawing, and the page
    // must not stay busy.
    runTask(page->plan()->runUploadPlan());
    EXPECT_EQ(layouts().at(0).toObject().value("layout_path").toString(), paths.at(1));
    EXPECT_FALSE(page->busy());
}

TEST_F(GaragePlanE2eTest, PlacingPutsTheSelectedSpaceWhereTheClickWasHeldOnThePicture)
{
    const QString p1 = space("P1", 3);
    const QString half = space("P2", 2, {{"plan_x", 0.4}}); // no plan_y: not on the picture
    const QString locked = space("P3", 1, {{"plan_x", 0.1}, {"plan_y", 0.1}, {"plan_label_locked", true}});
    storePlan(planPicture(60, 20));
    auto page = openPage();
    ASSERT_TRUE(page->plan()->showsCanvas());
    // Only P3 has both coordinates. P1 has neither and P2 just one, so both are offered for
    // placement but not drawn.
    EXPECT_EQ(labelsOf(page->plan()->planLabelModel()), QStringList{"P3"});
    EXPECT_EQ(labelsOf(page->plan()->placementChoiceModel()), (QStringList{"P1", "P2"}))
        << "a locked label is not offered";

    // Nothing selected: a click places nothing.
    page->plan()->placeSelectedLabel(10, 10, 300, 100);
    // A change makes the page busy as soon as it is started, so a page that is idle right after
    // the call started no write.
    EXPECT_FALSE(page->busy());

    // The stored point is the click divided by the 300 × 100 canvas, then held in 0 to 1: (150,
    // 25) gives (0.5, 0.25), while (-40, 130) gives -0.13 and 1.3 and becomes (0, 1).
    const struct {
        QString id;
        double px, py;
        QPointF stored;
    } clicks[] = {
        {p1, 150, 25, {0.5, 0.25}},
        {half, -40, 130, {0, 1}}, // past the edges: held on the picture
        {p1, 300, 0, {1, 0}},
    };
    for (const auto& c : clicks) {
        page->plan()->selectSpace(c.id);
        EXPECT_TRUE(page->plan()->planHint().startsWith(QStringLiteral("Selected P")))
            << qPrintable(page->plan()->planHint());
        EXPECT_TRUE(page->plan()->planHint().endsWith(
            QStringLiteral(" · tap the plan to place it, or drag its label.")));
        page->plan()->placeSelectedLabel(c.px, c.py, 300, 100);
        // Placing returns before the write ends. The wait covers both the write and the new read
        // that the shown point comes from.
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        EXPECT_EQ(page->error(), QString());
        EXPECT_EQ(storedPoint(spaceRow(c.id)), c.stored);
        EXPECT_EQ(pointOf(*page, c.id), c.stored);
        EXPECT_EQ(page->plan()->selectedSpaceId(), QString()) << "a placement ends the selection";
    }
    // All three now have both coordinates. The order is by label, although the display orders are
    // 3, 2 and 1.
    EXPECT_EQ(labelsOf(page->plan()->planLabelModel()), (QStringList{"P1", "P2", "P3"}));

    // A locked selection: the notice, and nothing written.
    page->plan()->selectSpace(locked);
    // A locked space can be selected; it is the placing that is refused. The click would have
    // stored (0.5, 0.5).
    page->plan()->placeSelectedLabel(150, 50, 300, 100);
    EXPECT_FALSE(page->busy());
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last(), QStringLiteral("Unlock this label before moving it."));
    EXPECT_EQ(storedPoint(spaceRow(locked)), QPointF(0.1, 0.1));
}

TEST_F(GaragePlanE2eTest, ADragMovesThePendingPointByTheCanvasFractionAndItsReleaseStoresIt)
{
    const QString p1 = space("P1", 2, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    const QString p2 = space("P2", 1, {{"plan_x", 0.2}, {"plan_y", 0.2}});
    storePlan(planPicture(60, 20));
    auto page = openPage();

    // The arguments are movements since the last call, not positions, so they add up: 0.5 + 2 ×
    // 30/300 = 0.7 across and 0.5 - 2 × 10/100 = 0.3 down. QPointF compares approximately, so
    // rounding in the sums does not matter.
    page->plan()->updateDraggedLabel(p1, 30, -10, 300, 100);
    page->plan()->updateDraggedLabel(p1, 30, -10, 300, 100);
    EXPECT_EQ(page->plan()->pendingLabelPosition(p1), QPointF(0.7, 0.3));
    EXPECT_EQ(pointOf(*page, p1), QPointF(0.7, 0.3));
    EXPECT_EQ(pointOf(*page, p2), QPointF(0.2, 0.2)) << "each space has its own pending point";
    EXPECT_EQ(storedPoint(spaceRow(p1)), QPointF(0.5, 0.5)) << "nothing stored while dragging";
    // The release takes no point: it saves the pending one gathered by the drag.
    page->plan()->saveDraggedLabel(p1);
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(storedPoint(spaceRow(p1)), QPointF(0.7, 0.3));
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value()) << "the reload clears it";

    // Past the edges: held at 0 and 1.
    page->plan()->updateDraggedLabel(p2, -500, 900, 300, 100);
    // 0.2 - 500/300 falls below 0 and 0.2 + 900/100 above 1, so the pending point itself is held,
    // before anything is saved.
    EXPECT_EQ(page->plan()->pendingLabelPosition(p2), QPointF(0, 1));
    runTask(page->plan()->runSaveDraggedLabel(p2, *page->plan()->pendingLabelPosition(p2)));
    EXPECT_EQ(storedPoint(spaceRow(p2)), QPointF(0, 1));

    // A cancelled drag drops its point.
    page->plan()->updateDraggedLabel(p2, 30, -30, 300, 100);
    // Without the cancel the label would show at (0.1, 0.7), the sum of the stored (0, 1) and this
    // drag.
    page->plan()->cancelDraggedLabel(p2);
    EXPECT_EQ(pointOf(*page, p2), QPointF(0, 1));
}

TEST_F(GaragePlanE2eTest, ADragThatWritesNothingAndAFailedSaveThatPutsTheLabelBack)
{
    const QString p1 = space("P1", 1, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    storePlan(planPicture(60, 20));
    auto page = openPage();
    // Set after the page has loaded and for PATCH only, so reads still work and just a write to
    // this space can fail.
    faults.failRequests("PATCH", "/rest/v1/parking_spaces", p1);

    // No movement, a release on the label (a click), a drag back to where it started: no write,
    // so the failing rule is never reached.
    page->plan()->updateDraggedLabel(p1, 0, 0, 300, 100);
    // A movement of zero leaves no pending point, so the release that follows has nothing to save.
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value());
    page->plan()->saveDraggedLabel(p1);
    page->plan()->updateDraggedLabel(p1, 30, 0, 300, 100);
    page->plan()->updateDraggedLabel(p1, -30, 0, 300, 100);
    // Here a pending point did exist, but 30 right and 30 left bring it back to 0.5. The save must
    // compare it with the stored point and drop it without a request.
    page->plan()->saveDraggedLabel(p1);
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->error(), QString());
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value());

    // A save that fails: the change's error line, and the label back on its stored point.
    page->plan()->updateDraggedLabel(p1, 60, 20, 300, 100);
    // This drag ends at (0.7, 0.7), a real change, so the request goes out and meets the failing
    // rule.
    page->plan()->saveDraggedLabel(p1);
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_TRUE(page->error().startsWith(QStringLiteral("Parking update failed: ")))
        << qPrintable(page->error());
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value());
    EXPECT_EQ(pointOf(*page, p1), QPointF(0.5, 0.5));
    EXPECT_EQ(storedPoint(spaceRow(p1)), QPointF(0.5, 0.5));
}

TEST_F(GaragePlanE2eTest, DragsWaitForNoChangeAndALockedLabelStaysUntilItsToggleUnlocksIt)
{
    const QString p1 = space("P1", 2, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    const QString p2 = space("P2", 1, {{"plan_x", 0.2}, {"plan_y", 0.2}});
    storePlan(planPicture(60, 20));
    auto page = openPage();

    // While a change runs a drag moves nothing and saves nothing.
    page->plan()->toggleLabelLock(p2);
    // The page must still be busy here, or the drag below would be tested against an idle page.
    ASSERT_TRUE(page->busy());
    // The drag is on P1 while the change is on P2: a running change blocks the dragging of every
    // label, not only its own.
    page->plan()->updateDraggedLabel(p1, 30, 30, 300, 100);
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value());
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_TRUE(spaceRow(p2).value("plan_label_locked").toBool());
    EXPECT_TRUE(byLabel(page->plan()->planLabelModel(), "P2").value("locked").toBool());
    EXPECT_EQ(byLabel(page->plan()->planLabelModel(), "P2").value("lockTip").toString(),
              QStringLiteral("Unlock label"));

    // Locked: neither dragged nor offered; a selection of it ends with the reload that locked it.
    page->plan()->selectSpace(p1);
    page->plan()->toggleLabelLock(p1);
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(page->plan()->selectedSpaceId(), QString());
    // P2 was locked above and P1 now, so no space is left to offer.
    EXPECT_TRUE(page->plan()->placementChoiceModel()->rowCount() == 0);
    page->plan()->updateDraggedLabel(p1, 30, 30, 300, 100);
    EXPECT_FALSE(page->plan()->pendingLabelPosition(p1).has_value());

    // Its toggle unlocks it, and it is offered and moves again.
    runTask(page->plan()->runToggleLabelLock(p1, false));
    // This call is given the lock state to reach, where the plain toggle turns the current one
    // round. The row is read to show that the unlock was stored.
    EXPECT_FALSE(spaceRow(p1).value("plan_label_locked").toBool());
    EXPECT_EQ(labelsOf(page->plan()->placementChoiceModel()), QStringList{"P1"});
    page->plan()->updateDraggedLabel(p1, 30, 30, 300, 100);
    // 0.5 + 30/300 = 0.6 and 0.5 + 30/100 = 0.8, counted from the stored point: the drag refused
    // while locked left nothing behind.
    EXPECT_EQ(page->plan()->pendingLabelPosition(p1), QPointF(0.6, 0.8));
}

// A change re-reads the building it started on and shows that only while the building is still
// the one shown: the building list waits for the change, and a building shown meanwhile keeps
// its own rows, drawing and report. The first building's read is held so that it ends last.
TEST_F(GaragePlanE2eTest, AChangeShowsItsReadOnlyUnderTheBuildingItBelongsTo)
{
    const QString p1 = space("P1", 1, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    storePlan(planPicture(60, 20));
    const QString annex = insert(QStringLiteral("buildings"), {{"name", "Annex"}});
    // Goes through insert because the space helper would put the row in the first building.
    insert(PlanSpaces, {{"building_id", annex}, {"label", "B1"}, {"display_order", 1}});
    auto page = openPage();
    // Shows the first building and only then slows the reads of its spaces, so this load is quick
    // and the re-read after a change is the slow one. The caller must lift the returned rule
    // before the next round.
    const auto showFirst = [&] {
        runTask(page->loadSelected(building));
        return faults.delayRequests("GET", "/rest/v1/" + PlanSpaces, building, 1500);
    };

    // The list waits while a change runs.
    QString held = showFirst();
    page->plan()->toggleLabelLock(p1);
    ASSERT_TRUE(page->busy());
    // Refused while the change runs, and not kept for later: the first building is still selected
    // once the change has ended.
    page->chooseBuilding(annex);
    EXPECT_EQ(page->selectedBuildingId(), building);
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->loading(); }));
    EXPECT_EQ(page->selectedBuildingId(), building);
    EXPECT_TRUE(byLabel(page->plan()->planLabelModel(), "P1").value("locked").toBool());
    faults.lift(held);

    // Another building shown while a change runs: the change is stored, its read not shown.
    struct Case {
        // Starts the change and hands back its task unfinished, so that another building can be
        // loaded in between. The second function asks the server, since the page will no longer
        // show the changed building.
        const char* name;
        std::function<QCoro::Task<void>(ParkingGarageManagerPageState&)> start;
        std::function<bool()> stored;
    };
    // P1 was locked by the step above, so the unlock is a real change. The new space is looked up
    // under the first building, which also shows that it was not added to the annex.
    const QList<Case> cases{
        {"label unlocked", [&](auto& p) { return p.plan()->runToggleLabelLock(p1, false); },
         [&] { return !spaceRow(p1).value("plan_label_locked").toBool(); }},
        {"space added", [&](auto& p) { return p.runAddSpace(QStringLiteral("P2"), false, false); },
         [&] {
             return ws.serviceSelect(PlanSpaces, "select=id&label=eq.P2&building_id=eq." + building).size() ==
                    1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        held = showFirst();
        // A QCoro task starts running when it is called, up to its first wait. The page is
        // therefore busy already, though nothing has awaited the task yet.
        QCoro::Task<void> change = c.start(*page);
        ASSERT_TRUE(page->busy());
        // Loads directly, because choosing from the building list is refused during a change. The
        // annex is fully shown before the change's delayed read comes back.
        runTask(page->loadSelected(annex));
        runTask(std::move(change));
        EXPECT_TRUE(c.stored());
        EXPECT_FALSE(page->busy());
        EXPECT_FALSE(page->loading());
        EXPECT_EQ(page->error(), QString());
        EXPECT_EQ(page->selectedBuildingId(), annex);
        EXPECT_EQ(labelsOf(page->plan()->planChipModel()), QStringList{"B1"});
        EXPECT_FALSE(page->plan()->hasPlan()) << "the first building's drawing";
        faults.lift(held);
    }

    QTemporaryDir dir;
    // The report is the last proof: it must be built from the annex's rows, with nothing of the
    // first building mixed in by the two late reads.
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(dir.filePath("report.pdf")));
    runTask(page->runSavePdf());
    const QString report = pdf_text::text(dir.filePath("report.pdf"));
    EXPECT_TRUE(report.contains("Annex")) << report.toStdString();
    EXPECT_TRUE(report.contains("B1")) << report.toStdString();
    EXPECT_FALSE(report.contains("P1")) << report.toStdString();
}

TEST_F(GaragePlanE2eTest, LabelsShowStatusPlateAndAVehicleColourWithTheIconThatReadsOnIt)
{
    // Three kinds of label: a free accessible space, a white vehicle whose plate has spaces around
    // it, and a silver vehicle without a plate.
    const QString free = space("Free", 3, {{"plan_x", 0.1}, {"plan_y", 0.1}, {"is_accessible", true}});
    const QString white = space("W1", 2, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    const QString silver = space("S1", 1, {{"plan_x", 0.9}, {"plan_y", 0.9}});
    assign(white, "White", "  ABC 123 ");
    assign(silver, "Silver");
    storePlan(planPicture(60, 20));
    auto page = openPage();

    const QVariantMap f = byLabel(page->plan()->planLabelModel(), "Free");
    EXPECT_FALSE(f.value("assigned").toBool());
    // A true value also proves that the row was found; the false one above would read the same
    // from an empty map.
    EXPECT_TRUE(f.value("accessible").toBool());
    EXPECT_EQ(f.value("color").value<QColor>(), QColor("#00A896"));
    EXPECT_EQ(f.value("lockTip").toString(), QStringLiteral("Lock label"));

    const QVariantMap w = byLabel(page->plan()->planLabelModel(), "W1");
    EXPECT_EQ(w.value("spaceLine").toString(), QStringLiteral("P W1"));
    EXPECT_EQ(w.value("plateLine").toString(), QStringLiteral("ABC 123"));
    EXPECT_EQ(w.value("color").value<QColor>(), QColor("#F08A24")) << "documents missing";
    // A white vehicle needs the dark icon to be readable. Silver, whose swatch is checked below,
    // still takes the light one.
    EXPECT_TRUE(w.value("darkIcon").toBool());
    EXPECT_EQ(w.value("vehicleLockTip").toString(), QStringLiteral("Lock vehicle label"));

    const QVariantMap s = byLabel(page->plan()->planLabelModel(), "S1");
    EXPECT_EQ(s.value("plateLine").toString(), QStringLiteral("NO PLATE"));
    EXPECT_FALSE(s.value("darkIcon").toBool());
    EXPECT_EQ(s.value("swatch").value<QColor>(), QColor("#AEB8C2"));
}

// A failed read of the building chosen leaves nothing of the one before: no space, label or
// drawing shows, the report is not written, no space is added with an order counted from the
// other building's spaces and no label of them moves, until a read of the building chosen succeeds.
TEST_F(GaragePlanE2eTest, AFailedReadOfAnotherBuildingLeavesNothingOfTheOneBefore)
{
    const QString t1 = space("T1", 1, {{"plan_x", 0.5}, {"plan_y", 0.5}});
    space("T2", 2);
    storePlan(planPicture(60, 20));
    const QString annex = insert(QStringLiteral("buildings"), {{"name", "Annex"}});
    insert(PlanSpaces, {{"building_id", annex}, {"label", "A1"}, {"display_order", 1}});
    auto page = openPage();
    // With two buildings the test names the one to show instead of relying on which the page opens
    // with.
    runTask(page->loadSelected(building));
    ASSERT_EQ(labelsOf(page->spaceCardModel()), (QStringList{"T2", "T1"}));

    const QString down = faults.failRequests("GET", "/rest/v1/" + PlanSpaces, {annex, org});
    runTask(page->loadSelected(annex));
    // Proves that the read met the failing rule, so the empty page below comes from the failure
    // and not from a building without spaces.
    ASSERT_GT(faults.taken(down), 0);
    // The selection moves to the annex although its read failed, so the later plain load reads the
    // annex and not the building before.
    EXPECT_EQ(page->selectedBuildingId(), annex);
    EXPECT_TRUE(page->error().startsWith(QStringLiteral("Could not load parking data: ")))
        << qPrintable(page->error());
    EXPECT_FALSE(page->shownHolds());
    EXPECT_EQ(labelsOf(page->spaceCardModel()), QStringList());
    EXPECT_EQ(labelsOf(page->plan()->planChipModel()), QStringList());
    EXPECT_FALSE(page->plan()->hasPlan()) << "the other building's drawing";

    QTemporaryDir dir;
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(dir.filePath("report.pdf")));
    runTask(page->runSavePdf());
    EXPECT_FALSE(QFile::exists(dir.filePath("report.pdf")));
    // Lifted before the two changes are tried, so the server would accept them: it is the page
    // that must refuse while it holds no valid read.
    faults.lift(down);
    runTask(page->runAddSpace(QStringLiteral("A2"), false, false));
    runTask(page->plan()->runToggleLabelLock(t1, true));
    EXPECT_EQ(ws.serviceSelect(PlanSpaces, "select=id&label=eq.A2").size(), 0);
    EXPECT_FALSE(spaceRow(t1).value("plan_label_locked").toBool());
    // Both changes are refused silently.
    EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join('|'));

    // The building chosen read again ("REFRESH"): its own spaces, order and report.
    runTask(page->load());
    EXPECT_TRUE(page->shownHolds());
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(labelsOf(page->spaceCardModel()), QStringList{"A1"});
    runTask(page->runAddSpace(QStringLiteral("A2"), false, false));
    const QJsonArray added = ws.serviceSelect(PlanSpaces, "select=*&label=eq.A2&building_id=eq." + annex);
    ASSERT_EQ(added.size(), 1);
    // One more than A1's order 1. Counted from T1 and T2 of the other building it would have been
    // 3.
    EXPECT_EQ(added.at(0).toObject().value("display_order").toInt(), 2);
    // Uses the picker set before the failure, so the report goes to the same path that was checked
    // to be absent.
    runTask(page->runSavePdf());
    const QString report = pdf_text::text(dir.filePath("report.pdf"));
    EXPECT_TRUE(report.contains("Annex")) << report.toStdString();
    EXPECT_TRUE(report.contains("A1")) << report.toStdString();
    EXPECT_FALSE(report.contains("T1")) << report.toStdString();
}
