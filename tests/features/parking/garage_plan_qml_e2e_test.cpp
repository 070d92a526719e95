/*
 * Drives the parking manager page through loaded QML and window mouse events, and checks what the
 * garage plan shows and what a placement, a drag and a lock write to the server. The fixture seeds
 * one building with three spaces, loads the page in a harness and waits until its page state lists
 * them. Clicks and drags go to the window, the page state saves the result, and the tests read the
 * stored rows back with service access. A drawing has to be stored before the page opens, and the
 * plan scrolled into view before it is clicked.
 */
#include "features/parking/parking_garage_manager_page_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "support/png_bytes.h"
#include "support/qml_page_test.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Takes the id of the first row a service insert answers with. An empty array gives an empty
// string, because QJsonArray::at yields an undefined value out of range.
QString planScreenRowId(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// A garage of three spaces on screen: a free accessible one, a white car and a silver car.
struct GaragePlanScreenE2eTest : DataE2eFixture, QmlPageTest {
    QString org;
    QString building;
    // Row ids of P-01, P-02 and P-03, named by what stands on them.
    QString free;
    QString white;
    QString silver;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        signIn(workspace.manager);
        building = insert("buildings", {{"name", "Harbor View Tower"}});
        // Plan positions are fractions of the drawing: P-01 lies in the top left corner, P-02 half
        // way across and four tenths down, P-03 in the bottom right corner.
        free = insert("parking_spaces", {{"building_id", building},
                                         {"label", "P-01"},
                                         {"display_order", 3},
                                         {"is_accessible", true},
                                         {"plan_x", 0.0},
                                         {"plan_y", 0.0}});
        white = insert("parking_spaces", {{"building_id", building},
                                          {"label", "P-02"},
                                          {"display_order", 2},
                                          {"plan_x", 0.5},
                                          {"plan_y", 0.4}});
        silver = insert("parking_spaces", {{"building_id", building},
                                           {"label", "P-03"},
                                           {"display_order", 1},
                                           {"plan_x", 1.0},
                                           {"plan_y", 1.0}});
        const QString ana = insert("residents", {{"building_id", building}, {"name", "Ana Morales"}});
        insert("parking_assignments", {{"building_id", building},
                                       {"parking_space_id", white},
                                       {"resident_id", ana},
                                       {"vehicle_color", "White"},
                                       {"vehicle_plate", "KLM 4412"}});
        insert("parking_assignments", {{"building_id", building},
                                       {"parking_space_id", silver},
                                       {"resident_id", ana},
                                       {"vehicle_color", "Silver"}});
    }
    // The row is taken by value so that the organization can be added without touching the
    // caller's object. SetUp must have filled org before the first call.
    QString insert(const QString& table, QJsonObject row)
    {
        row.insert("organization_id", org);
        return planScreenRowId(ws.serviceInsert(table, row));
    }
    // A drawing of a garage: bays along two walls and a driveway, 1600 × 900.
    void storeDrawing()
    {
        QImage picture(1600, 900, QImage::Format_RGB32);
        picture.fill(QColor(0xF4, 0xF1, 0xEA));
        QPainter p(&picture);
        p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 6));
        for (int i = 0; i <= 8; ++i) {
            p.drawLine(100 + i * 175, 40, 100 + i * 175, 300);
            p.drawLine(100 + i * 175, 600, 100 + i * 175, 860);
        }
        p.drawRect(40, 20, 1520, 860);
        // The painter has to let go of the picture before it is encoded below.
        p.end();
        const QString path = org + "/" + building + "/garage-plan-1789000000000.png";
        const WorkspaceReply put =
            serviceRequest("POST", QStringLiteral("/storage/v1/object/parking-private/") + path,
                           pngBytes(picture), {{"Content-Type", "image/png"}});
        // A failed upload leaves this helper before the layout row is written, so no row points at
        // a missing object; the calling test itself goes on.
        ASSERT_EQ(put.status, 200);
        insert("parking_garage_layouts", {{"building_id", building}, {"layout_path", path}});
    }
    // Loads the page in a new harness of the given size and returns its page state. The state
    // belongs to the page just loaded, so a pointer from an earlier call must not be used after
    // the next one.
    ParkingGarageManagerPageState* open(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->load(QStringLiteral("ParkingGarageManagerPage"),
                                  {{"width", size.width()}, {"height", size.height()}, {"canManage", true}});
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<ParkingGarageManagerPageState*>();
        // The count is that of the spaces SetUp inserts; a test that adds one before opening would
        // wait here in vain.
        EXPECT_TRUE(
            qml->waitFor([&] { return !state->loading() && state->spaceCardModel()->rowCount() == 3; }));
        qml->settle();
        return state;
    }
    void revealPlan()
    {
        auto* flick = qml->find("parkingScroller");
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = qml->find("garagePlanCard")->mapToItem(content, QPointF(0, 0)).y();
        // The lower bound of zero keeps the range valid for std::clamp when the content is shorter
        // than the view. With the card at 1000, content of 1500 and a view of 900, the wish is 984
        // and the scroll stops at 600.
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - 16, 0, most));
        qml->settle();
    }
    QPoint inWindow(QQuickItem* item, QPointF at) const { return item->mapToScene(at).toPoint(); }
    // One mouse event of the left button at a window point, as the pointer gives it.
    void mouse(QEvent::Type type, QPoint at)
    {
        const QPointF pos(at);
        const QPointF global = qml->window()->mapToGlobal(pos);
        // Qt reports a move with no button of its own but the left one still held, and a release
        // with the left button but none held. A drag is recognised by the held buttons, so the two
        // values differ on purpose.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, pos, global, button, held, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QGuiApplication::sendEvent(qml->window(), &event);
    }
    void clickAt(QPoint at)
    {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // Reads the stored row from the server, not the page's copy, so that a check proves the save
    // arrived. An unknown id gives an empty object.
    QJsonObject spaceRow(const QString& id)
    {
        return ws.serviceSelect("parking_spaces", QStringLiteral("select=*&id=eq.") + id).at(0).toObject();
    }
};

} // namespace

TEST_F(GaragePlanScreenE2eTest, WithoutADrawingTheSpacesAreChipsWithTheHint)
{
    // Both widths must give the same chips, 176 by 42, since no drawing was stored for the
    // building.
    for (const QSize size : {QSize(1440, 900), QSize(800, 900)}) {
        open(size);
        revealPlan();
        EXPECT_EQ(text("planUploadButton"), QStringLiteral("ADD GARAGE DRAWING"));
        EXPECT_TRUE(shown("planHint"));
        EXPECT_FALSE(shown("placementPanel"));
        EXPECT_FALSE(shown("planCanvas"));
        for (const char* label : {"P-01", "P-02", "P-03"}) {
            auto* chip = qml->find(QStringLiteral("planChip_") + label);
            ASSERT_NE(chip, nullptr) << label;
            EXPECT_EQ(chip->width(), 176);
            EXPECT_EQ(chip->height(), 42);
        }
        shoot(QStringLiteral("garage_plan_chips_%1.png").arg(sizeName(size)));
    }
}

TEST_F(GaragePlanScreenE2eTest, OnTheDrawingAClickPlacesADragMovesAndAClickOnALabelPlacesNothing)
{
    storeDrawing();
    for (const QSize size : {QSize(800, 900), QSize(1440, 900)}) {
        open(size);
        revealPlan();
        ASSERT_TRUE(shown("planCanvas"));
        EXPECT_TRUE(shown("placementPanel"));
        EXPECT_EQ(text("planUploadButton"), QStringLiteral("REPLACE DRAWING"));
        auto* canvas = qml->find("planCanvas");
        // The drawing is 1600 by 900, so a height limit of 680 allows a width of about 1209; the
        // height then follows the same 16 to 9 ratio.
        EXPECT_LE(canvas->width(), 680 * 16.0 / 9);
        EXPECT_NEAR(canvas->height(), canvas->width() * 9 / 16, 0.5);
        // Status 1 is Image.Ready in QML; the picture loads on its own time, and the screenshot
        // below needs it painted.
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("planImage")->property("status").toInt() == 1; }));
        // The corner labels sit wholly inside the drawing.
        auto* first = qml->find("planLabel_P-01");
        auto* last = qml->find("planLabel_P-03");
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->position(), QPointF(0, 0));
        // P-03 is stored at 1.0, 1.0, yet its right and bottom edges meet those of the canvas
        // instead of its top left corner doing so.
        EXPECT_EQ(last->x() + last->width(), canvas->width());
        EXPECT_EQ(last->y() + last->height(), canvas->height());
        shoot(QStringLiteral("garage_plan_drawing_%1.png").arg(sizeName(size)));
    }
    ParkingGarageManagerPageState* state = open(QSize(1440, 900));
    revealPlan();
    auto* canvas = qml->find("planCanvas");

    // A space selected: the hint names it, a click on a placed label places nothing...
    state->plan()->selectSpace(free);
    qml->settle();
    EXPECT_EQ(text("planHint"),
              QStringLiteral("Selected P-01 · tap the plan to place it, or drag its label."));
    shoot(QStringLiteral("garage_plan_selected_1440x900.png"));
    auto* placed = qml->find("planLabel_P-02");
    clickAt(inWindow(placed, QPointF(20, placed->height() / 2)));
    qml->settle();
    // A placement would have started a save and cleared the selection, so an idle state with P-01
    // still selected shows that the label took the click.
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(state->plan()->selectedSpaceId(), free);
    // ...and one on the bare drawing places it there.
    clickAt(inWindow(canvas, QPointF(canvas->width() / 4, canvas->height() * 3 / 4)));
    // The selection clears when the placement is done; waiting for both conditions keeps the row
    // from being read too early.
    ASSERT_TRUE(qml->waitFor([&] { return !state->busy() && state->plan()->selectedSpaceId().isEmpty(); }));
    // A quarter across and three quarters down. The tolerance covers the rounding of the click to
    // whole window pixels.
    EXPECT_NEAR(spaceRow(free).value("plan_x").toDouble(), 0.25, 0.01);
    EXPECT_NEAR(spaceRow(free).value("plan_y").toDouble(), 0.75, 0.01);

    // A drag by a tenth of the canvas's width.
    qml->settle();
    placed = qml->find("planLabel_P-02");
    const QPoint from = inWindow(placed, QPointF(40, placed->height() / 2));
    // Two steps make the tenth: on a canvas 1200 wide a step is 60, the moves reach 30, 60 and
    // 120, and P-02 goes from 0.5 to 0.6.
    const int step = int(canvas->width() / 20);
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, from + QPoint(step / 2, 0));
    mouse(QEvent::MouseMove, from + QPoint(step, 0));
    mouse(QEvent::MouseMove, from + QPoint(2 * step, 0));
    // During the drag the new position is held as pending; it is gone again once the release has
    // been saved.
    EXPECT_TRUE(state->plan()->pendingLabelPosition(white).has_value());
    mouse(QEvent::MouseButtonRelease, from + QPoint(2 * step, 0));
    ASSERT_TRUE(qml->waitFor([&] { return !state->busy() && !state->plan()->pendingLabelPosition(white); }));
    EXPECT_NEAR(spaceRow(white).value("plan_x").toDouble(), 0.6, 0.01);
    // The pointer moved sideways alone, so the height must stay put, hence the tighter tolerance.
    EXPECT_NEAR(spaceRow(white).value("plan_y").toDouble(), 0.4, 0.001);
    EXPECT_EQ(state->error(), QString());

    // The lock toggle on the label locks it.
    qml->settle();
    ASSERT_TRUE(qml->click(qml->find("planLabel_P-02")->findChild<QQuickItem*>("vehicleLock")));
    ASSERT_TRUE(
        qml->waitFor([&] { return spaceRow(white).value("plan_label_locked").toBool() && !state->busy(); }));
}
