/*
 * Drives the property inspection page through real QML and compares what a user sees with the
 * page's state object and the stored records. A test that needs a camera or another language sets
 * it up before the page opens, then clicks and types by object name and waits for the dialog,
 * notice or stack change that follows. The fixture's helpers share one QML harness, built anew by
 * each test, and one fake camera service. Most tests push the page on a bare StackView; one enters
 * through the inspections hub to check how the page is opened there.
 */
#include "core/saas/saas_test_support.h"

#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/inspections/property_inspection_page_state.h"
#include "support/fake_camera.h"
#include "support/qml_page_test.h"

#include <QImage>
#include <QQuickItem>

#include <algorithm>

namespace {

// A StackView holding one common-area page as an opener pushes it; closed() is recorded.
const QByteArray PropertyStackedPage = R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.Inspections

StackView {
    id: view
    objectName: "testStack"
    property var closedWith: []
    initialItem: Item {}
    Component.onCompleted: view.push(pageComponent)
    Component {
        id: pageComponent
        PropertyInspectionPage {
            onClosed: (saved) => view.closedWith = [saved]
        }
    }
}
)";

// The page under test sits at depth 2, above the stack's empty initial Item, so depth 1 means it
// has gone. The fake camera service is built for each test but reaches the page only when a test
// installs it, which is how the case without a camera is made.
struct PropertyInspectionSmokeTest : SaasFixture, QmlPageTest {
    std::unique_ptr<FakeCameraService> cameras;
    QString image;

    void SetUp() override
    {
        // The base comes first because the clock and the folder used below belong to its env.
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2025, 3, 5), QTime(15, 0), Qt::UTC));
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        // A plain picture on disk is what the fake camera sees; the camera tests pass its path to
        // addCamera().
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x2E, 0x7D, 0x5B));
        image = env.dir() + QStringLiteral("/view.png");
        ASSERT_TRUE(picture.save(image));
    }
    void TearDown() override
    {
        // The page goes before the camera is taken away, so no QML is left that could still ask
        // for it.
        qml.reset();
        env.env().setCamera(nullptr);
    }

    void open(QSize size = QSize(1180, 860))
    {
        qml = std::make_unique<QmlHarness>(size);
        ASSERT_NE(qml->loadQml(PropertyStackedPage, {{QStringLiteral("width"), size.width()},
                                                     {QStringLiteral("height"), size.height()}}),
                  nullptr);
        // The push starts in Component.onCompleted. Waiting until the stack has settled on the
        // page keeps a test's first click from meeting items that are still moving.
        ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("propertyInspectionPage")); }));
    }
    QQuickItem* top() const { return stackTop(QStringLiteral("testStack")); }
    bool topIs(const QString& name) const { return stackSettledOn(QStringLiteral("testStack"), name); }
    PropertyInspectionPageState* page() const
    {
        // Returns the object the QML page itself works with, so a test can hold the words on
        // screen against the value behind them. Fetch it again after each open().
        return qml->find("propertyInspectionPage")
            ->property("pageState")
            .value<PropertyInspectionPageState*>();
    }
    bool enabled(const QString& name) const
    {
        // A name that finds nothing reads as disabled, so a false result does not prove that the
        // control exists.
        QObject* o = qml->findObject(name);
        return o && o->property("enabled").toBool();
    }
    QString chip(const char* name) const
    {
        return text(QStringLiteral("chip%1Value").arg(QLatin1String(name)));
    }
    void reveal(const QString& name) { revealIn(QStringLiteral("propertyInspectionScroller"), name, 120); }
    // Empty until closed() arrives. The QML handler assigns a new one-entry list each time, so
    // size 1 means "closed", not "closed exactly once".
    QVariantList closedWith() const { return qml->find("testStack")->property("closedWith").toList(); }
};

// Runs one page through a status change, an added item, a cancelled one and a folded card, with
// the totals agreeing at each step: 151 satisfactory at first, then 150 and 1 issue, then 152
// items once the Gym has its ninth.
TEST_F(PropertyInspectionSmokeTest, ThePageCountsItsAreasAndItemsAndAddsAnItem)
{
    open();
    EXPECT_EQ(text("propertyInspectionTitle"), QStringLiteral("Property Inspection"));
    EXPECT_EQ(chip("Areas"), "19");
    EXPECT_EQ(chip("Items"), "151");
    EXPECT_EQ(chip("Satisfactory"), "151");
    EXPECT_EQ(chip("Issues"), "0");
    EXPECT_EQ(chip("Na"), "0");
    EXPECT_EQ(chip("Photos"), "0");
    EXPECT_EQ(text("area-Lobby-line"), QStringLiteral("8 inspection items • 0 issues"));
    EXPECT_EQ(qml->find("inspectorField")->property("text").toString(), QStringLiteral("Current User"));
    EXPECT_TRUE(enabled("propertySaveInspection"));
    EXPECT_FALSE(enabled("propertySavePdf")) << "SAVE PDF before the first save";
    EXPECT_TRUE(shown("item-Lobby-0"));
    shoot(QStringLiteral("property_inspection_top.png"));

    // A status chosen on the Roof shows on its card and in the chips.
    reveal(QStringLiteral("item-Roof-2"));
    auto* combo = qml->find(QStringLiteral("item-Roof-2-statusBox"));
    ASSERT_NE(combo, nullptr);
    // Raising the signal with index 1 stands for a user choosing the second entry, without opening
    // the popup.
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1));
    EXPECT_EQ(page()->status("Roof", 2), QStringLiteral("Issue"));
    EXPECT_EQ(text("area-Roof-line"), QStringLiteral("7 inspection items • 1 issues"));
    EXPECT_EQ(combo->property("currentText").toString(), QStringLiteral("Issue"));
    EXPECT_EQ(chip("Issues"), "1");
    EXPECT_EQ(chip("Satisfactory"), "150");
    ASSERT_TRUE(
        qml->setText(QStringLiteral("item-Roof-2-notes"), QStringLiteral("Loose at the north corner ")));
    // The trailing blank must survive: notes are kept as typed, unlike the name of an added item,
    // which is trimmed.
    EXPECT_EQ(page()->notes("Roof", 2), QStringLiteral("Loose at the north corner "));
    shoot(QStringLiteral("property_inspection_roof_issue.png"));

    // ADD ITEM on the Gym: the dialog, a name with blanks, the ninth item.
    reveal(QStringLiteral("area-Gym"));
    ASSERT_TRUE(qml->click(QStringLiteral("area-Gym-addItem")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("addItemDialog")); }));
    EXPECT_EQ(qml->findObject("addItemDialog")->property("title").toString(),
              QStringLiteral("Add item • Gym"));
    ASSERT_TRUE(qml->setText(QStringLiteral("addItemName"), QStringLiteral("  Emergency lighting ")));
    shoot(QStringLiteral("property_inspection_add_item.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("addItemConfirm")));
    // The Gym starts with 8 items, indexes 0 to 7, so the new one is found at index 8.
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject(QStringLiteral("item-Gym-8")) != nullptr; }));
    EXPECT_EQ(text("item-Gym-8-name"), QStringLiteral("Emergency lighting"));
    EXPECT_EQ(text("area-Gym-line"), QStringLiteral("9 inspection items • 0 issues"));
    EXPECT_EQ(chip("Items"), "152");
    // Adding to the Gym must not lose what was typed on another card.
    EXPECT_EQ(text("item-Roof-2-notes"), QStringLiteral("Loose at the north corner "));

    // CANCEL adds nothing.
    ASSERT_TRUE(qml->click(QStringLiteral("area-Gym-addItem")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("addItemDialog")); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("addItemName"), QStringLiteral("Sauna")));
    ASSERT_TRUE(qml->click(QStringLiteral("addItemCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("addItemDialog")); }));
    EXPECT_EQ(page()->itemCount("Gym"), 9);

    // A card folds away.
    ASSERT_TRUE(qml->click(QStringLiteral("area-Gym-header")));
    // Folding removes the item objects from the scene, so the test waits for the lookup to fail
    // instead of checking visibility.
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject(QStringLiteral("item-Gym-0")) == nullptr; }));
    EXPECT_FALSE(page()->isExpanded("Gym"));
}

TEST_F(PropertyInspectionSmokeTest, APhotoFromTheCameraDialogJoinsTheItem)
{
    cameras->addCamera(QStringLiteral("Front"), image);
    env.env().setCamera(cameras->share());
    open();
    ASSERT_TRUE(qml->click(QStringLiteral("item-Lobby-1-take")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("propertyCameraDialog")); }));
    EXPECT_EQ(qml->findObject("propertyCameraDialog")->property("title").toString(),
              QStringLiteral("Take Inspection Photo"));
    shoot(QStringLiteral("property_inspection_camera.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyCameraCapture")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("propertyCameraDialog")); }));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("item-Lobby-1-photos")); }));
    EXPECT_EQ(text("item-Lobby-1-photoLabel"), QStringLiteral("1 photo attached"));
    EXPECT_EQ(chip("Photos"), "1");
    // Closing the dialog is not enough: the camera session must have ended too, or the device
    // would stay in use.
    EXPECT_EQ(cameras->liveSessions(), 0);
    shoot(QStringLiteral("property_inspection_photo.png"));
}

// A camera slow to open shows progress at once: TAKE PHOTO turns into a ring, and takes no second
// click, until the camera is open and its dialog shows.
TEST_F(PropertyInspectionSmokeTest, TakePhotoShowsARingWhileTheCameraOpens)
{
    cameras->addCamera(QStringLiteral("Front"), image);
    // Holding the open keeps the page between the click and the dialog for as long as the checks
    // need, with no dependence on timing.
    cameras->setHoldOpens(true);
    env.env().setCamera(cameras->share());
    open();
    ASSERT_TRUE(qml->click(QStringLiteral("item-Lobby-1-take")));
    ASSERT_TRUE(qml->waitFor([&] { return cameras->heldOpens() == 1; }));
    qml->settle();
    // The same button is looked up once and read three times: busy while the open is held, no
    // longer busy when the dialog shows, and enabled again after CANCEL.
    QObject* take = qml->findObject(QStringLiteral("item-Lobby-1-take"));
    EXPECT_TRUE(take->property("busy").toBool());
    EXPECT_FALSE(take->property("enabled").toBool());
    EXPECT_FALSE(shown(QStringLiteral("propertyCameraDialog")));
    shoot(QStringLiteral("property_inspection_camera_starting.png"));

    cameras->finishHeldOpens();
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("propertyCameraDialog")); }));
    EXPECT_FALSE(take->property("busy").toBool());
    ASSERT_TRUE(qml->click(QStringLiteral("propertyCameraCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("propertyCameraDialog")); }));
    EXPECT_TRUE(take->property("enabled").toBool());
}

// No camera is installed here, so the page has to answer the click with a notice. The wait for
// that notice comes first; checking for the dialog straight after the click could pass before
// anything had happened.
TEST_F(PropertyInspectionSmokeTest, WithoutACameraTheMessageShowsAndNoDialogOpens)
{
    open();
    ASSERT_TRUE(qml->click(QStringLiteral("item-Lobby-0-take")));
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("propertyInspectionNoticeText") == "No camera was detected on this device."; }));
    EXPECT_FALSE(shown(QStringLiteral("propertyCameraDialog")));
}

// Saves the same page twice, once to go on to sharing and once to finish. Both PDF buttons, the
// page's and the dialog's, become usable with the first save.
TEST_F(PropertyInspectionSmokeTest, SavingOpensTheCompletionDialogAndDoneClosesWithTrue)
{
    open();
    ASSERT_TRUE(qml->setText(QStringLiteral("propertyField"), QStringLiteral("Main St. Tower")));
    ASSERT_TRUE(qml->click(QStringLiteral("propertySaveInspection")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("inspectionCompletedDialog")); }));
    EXPECT_EQ(text("inspectionCompletedTitle"), QStringLiteral("Inspection Completed"));
    EXPECT_TRUE(enabled("propertySavePdf"));
    EXPECT_TRUE(enabled("completedSavePdf"));
    shoot(QStringLiteral("property_inspection_completed.png"));

    // SHARE WITH STAFF: closes the dialog, builds the PDF and gives the save advice on this
    // computer.
    ASSERT_TRUE(qml->click(QStringLiteral("completedShare")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("inspectionCompletedDialog")); }));
    // The notice comes only after the PDF has been built, hence the longer limit.
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("propertyInspectionNoticeText").startsWith("Sharing is not available"); }, 20000));
    EXPECT_TRUE(enabled("propertySavePdf"));
    shoot(QStringLiteral("property_inspection_share.png"));

    // Saved again: the dialog again, and DONE closes the page with true.
    ASSERT_TRUE(qml->click(QStringLiteral("propertySaveInspection")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("inspectionCompletedDialog")); }));
    ASSERT_TRUE(qml->click(QStringLiteral("completedDone")));
    ASSERT_TRUE(qml->waitFor([&] { return closedWith().size() == 1; }));
    EXPECT_TRUE(closedWith()[0].toBool());
    // The opener's handler records the result and pops nothing, so the fall to depth 1 shows that
    // the page leaves the stack without the opener's help.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("testStack")->property("depth").toInt() == 1; }));
    const QList<PropertyInspectionRecord> saved = runTask(PropertyInspectionService::instance().all());
    // Two saves of one page leave one record, because the second replaces the first.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().propertyName, QStringLiteral("Main St. Tower"));
}

// Leaving without DONE must report false, so that an opener can tell it from a saved inspection.
TEST_F(PropertyInspectionSmokeTest, TheBackArrowClosesWithoutAResult)
{
    open();
    ASSERT_TRUE(qml->click(QStringLiteral("propertyInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return closedWith().size() == 1; }));
    EXPECT_FALSE(closedWith()[0].toBool());
}

TEST_F(PropertyInspectionSmokeTest, TheInspectionsModuleOpensACommonAreaInspection)
{
    qml = std::make_unique<QmlHarness>(QSize(1100, 800));
    ASSERT_NE(qml->load(QStringLiteral("InspectionsPage"),
                        {{QStringLiteral("width"), 1100}, {QStringLiteral("height"), 800}}),
              nullptr);
    // The page takes a moment to build: a ring shows over the hub at once, before it is pushed.
    // What counts is the order: a slow machine may draw both before the click returns.
    QQuickItem* ring = qml->find(QStringLiteral("inspectionsOpening"));
    ASSERT_NE(ring, nullptr);
    int depthWhenTheRingShowed = -1;
    // Connected before the click, or the first showing would be missed. The test for a negative
    // value keeps the depth of that first showing and ignores later ones.
    QObject::connect(ring, &QQuickItem::visibleChanged, [&] {
        if (ring->isVisible() && depthWhenTheRingShowed < 0)
            depthWhenTheRingShowed = qml->find("inspectionsStack")->property("depth").toInt();
    });
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
    // Depth 1 means only the hub was on the stack when the ring appeared; 2 would mean the page
    // was pushed first, and -1 that no ring had shown by the time the click returned.
    EXPECT_EQ(depthWhenTheRingShowed, 1);
    // The name alone is not enough: the stack must also have ended its transition before the back
    // arrow is clicked.
    ASSERT_TRUE(qml->waitFor([&] {
        auto* current = qml->find("inspectionsStack")->property("currentItem").value<QQuickItem*>();
        return current && current->objectName() == "propertyInspectionPage" &&
               !qml->find("inspectionsStack")->property("busy").toBool();
    }));
    EXPECT_FALSE(shown(QStringLiteral("inspectionsOpening")));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("inspectionsStack")->property("depth").toInt() == 1; }));
}

// The language is set before the page opens, so its titles, item names and status words are in
// Spanish from the start. Object names such as item-Lobby-0 keep the English area name, so lookups
// work in both languages.
TEST_F(PropertyInspectionSmokeTest, InSpanish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    open();
    EXPECT_EQ(text("propertyInspectionTitle"), QStringLiteral("Inspección de la Propiedad"));
    EXPECT_EQ(text("area-Lobby-title"), QStringLiteral("Vestíbulo"));
    EXPECT_EQ(text("item-Lobby-0-name"), QStringLiteral("Suelos"));
    auto* combo = qml->find(QStringLiteral("item-Lobby-0-statusBox"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("currentText").toString(), QStringLiteral("Satisfactorio"));
    // The choice is stored as the status itself, whatever the words shown.
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1));
    EXPECT_EQ(page()->status("Lobby", 0), QStringLiteral("Issue"));
    EXPECT_EQ(combo->property("currentText").toString(), QStringLiteral("Problema"));
    ASSERT_TRUE(qml->click(QStringLiteral("area-Lobby-addItem")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("addItemDialog")); }));
    EXPECT_EQ(qml->findObject("addItemDialog")->property("title").toString(),
              QStringLiteral("Agregar elemento • Vestíbulo"));
    shoot(QStringLiteral("property_inspection_es.png"));
}

} // namespace
