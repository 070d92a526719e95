/*
 * Checks that a name typed as markup is drawn letter for letter on the app's screens and in its
 * kit components, and that the picture it refers to is not fetched. The parameterised fixture
 * stores a resident, a parcel and a work order carrying that name before a page opens; its tests
 * open a page, wait for the data and hand over to one shared check of the drawn texts. The probe
 * tests store no records and load small pieces of QML instead. The first of them shows that the
 * check does notice markup, which gives the empty results of the others their meaning.
 */
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/work_orders/work_order_service.h"
#include "features/front_desk/front_desk_test_support.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/resident_directory_page_state.h"
#include "features/work_orders/work_order_detail_page_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "support/qml_page_test.h"
#include "support/qml_typed_markup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>

namespace {

const QSize MarkupWindow(1280, 900);

// Local mode in the language of the parameter: Ann of apartment 101, whose name was typed as
// markup, with a parcel waiting for her and a service request of hers.
struct TypedMarkupSmokeTest : FrontDeskFixture, QmlPageTest, testing::WithParamInterface<const char*> {
    // Supplies the markup text and knows whether its picture was asked for. It lives as long as
    // the test, so one question in TearDown covers all the screens a test opened.
    MarkupBait bait;
    Resident ann;

    void SetUp() override
    {
        // The base must be set up before the language and the records. These are in place before
        // any page opens, so a page finds them on its first load.
        FrontDeskFixture::SetUp();
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(GetParam())));
        ann = resident("r1", "101", bait.text(), "ann@example.test", "555-0101");
        storeResidents({ann});
        PackageRecord waiting = parcel("PKG-1", now.addSecs(-600));
        waiting.residentId = ann.id;
        // The parcel, like the request below, carries its own copy of the name, so the screens
        // that draw from these records meet the markup there too.
        waiting.residentName = ann.name;
        store({waiting});
        WorkOrder request;
        // The work order test finds the card by this id, as "orderCard-1767000000000001"; change
        // both together.
        request.id = QStringLiteral("1767000000000001");
        request.requestNumber = QStringLiteral("SR-000001");
        request.apartmentNumber = ann.apartmentNumber;
        request.title = QStringLiteral("Plumbing · Sink Clogged");
        request.requestCategory = QStringLiteral("Plumbing");
        request.requestType = QStringLiteral("Sink Clogged");
        request.status = QStringLiteral("Open");
        request.priority = QStringLiteral("Medium");
        request.residentName = ann.name;
        request.residentEmail = ann.email;
        request.createdAt = now.addDays(-1);
        // Written straight into the preferences in the service's own encoding, under the key the
        // service uses for its local list.
        prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode({request}));
    }
    void TearDown() override
    {
        EXPECT_FALSE(bait.fetched()) << "a screen asked for the picture in the name";
        // The harness goes first, so no page is left to react when the language is put back. The
        // base is torn down last, because the language change still needs the app's context.
        qml.reset();
        runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
        FrontDeskFixture::TearDown();
    }

    // Opens a component at the size of the window; a width or height given by the caller is
    // overwritten. A second call replaces the page of the first.
    QQuickItem* open(const QString& component, QVariantMap properties = {})
    {
        qml = std::make_unique<QmlHarness>(MarkupWindow);
        properties.insert(QStringLiteral("width"), MarkupWindow.width());
        properties.insert(QStringLiteral("height"), MarkupWindow.height());
        auto* page = qobject_cast<QQuickItem*>(qml->load(component, properties));
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value;
        // after a failure the null page goes to the caller.
        EXPECT_NE(page, nullptr);
        return page;
    }
    // The name is on the screen, drawn as typed; the screenshot is kept for review.
    void expectTheNameAsTyped(const QString& screen)
    {
        qml->settle();
        const DrawnTexts drawn = textsHolding(qml->window(), ann.name);
        // Without this check, a screen that does not show the name at all would pass, since it has
        // no text drawn as markup either.
        EXPECT_GT(drawn.count, 0) << screen.toStdString();
        EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "") << screen.toStdString();
        // The language is part of the file's name, as in "typed_markup_front_desk_en.png", so the
        // two runs keep separate pictures.
        shoot(QStringLiteral("typed_markup_%1_%2.png").arg(screen, QString::fromLatin1(GetParam())));
    }
};

struct TypedMarkupProbeTest : SaasFixture {};

} // namespace

TEST_P(TypedMarkupSmokeTest, TheResidentDirectoryDrawsTheNameAsTyped)
{
    auto* page = open(QStringLiteral("ResidentDirectoryPage"));
    auto* state = page->property("directoryState").value<ResidentDirectoryPageState*>();
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    // The apartment's card has to be opened by its toggle before the resident's row is shown, so
    // the wait for the row follows the click.
    ASSERT_TRUE(qml->click(qml->find("apartmentCard-101")->findChild<QQuickItem*>("apartmentToggle")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("residentRow"); }));
    expectTheNameAsTyped(QStringLiteral("resident_directory"));
}

TEST_P(TypedMarkupSmokeTest, TheResidentAndApartmentProfilesDrawTheNameAsTyped)
{
    // The profile pages are given their data as properties, so the name can be checked without
    // waiting for a load.
    open(QStringLiteral("ResidentProfilePage"), {{"resident", residentToMap(ann)}});
    expectTheNameAsTyped(QStringLiteral("resident_profile"));

    open(QStringLiteral("ApartmentProfilePage"), {{"apartmentNumber", ann.apartmentNumber},
                                                  {"residents", QVariantList{ann.toJson().toVariantMap()}}});
    expectTheNameAsTyped(QStringLiteral("apartment_profile"));
}

TEST_P(TypedMarkupSmokeTest, TheFrontDeskDrawsTheNameAsTyped)
{
    auto* page = open(QStringLiteral("FrontDeskPage"));
    auto* desk = page->property("pageState").value<FrontDeskPageState*>();
    // Both conditions are needed: the desk must have finished its work, and the parcel's row must
    // be on the screen.
    ASSERT_TRUE(qml->waitFor([&] { return !desk->busy() && shown("parcelRow-PKG-1"); }));
    expectTheNameAsTyped(QStringLiteral("front_desk"));
}

TEST_P(TypedMarkupSmokeTest, TheWorkOrderListAndDetailDrawTheNameAsTyped)
{
    open(QStringLiteral("WorkOrdersPage"));
    ASSERT_TRUE(qml->waitFor([&] {
        auto* list = qml->find("workOrdersPage");
        // The null check stands first because the page may not be there yet when the wait begins;
        // its state is read only once it is found.
        return list && !list->property("pageState").value<WorkOrdersPageState*>()->busy() &&
               qml->find("orderCard-1767000000000001");
    }));
    expectTheNameAsTyped(QStringLiteral("work_orders"));

    ASSERT_TRUE(qml->click(qml->find("orderCard-1767000000000001")->findChild<QQuickItem*>("cardTouch")));
    ASSERT_TRUE(qml->waitFor([&] {
        // The detail page appears as a result of the click, so not finding it yet means waiting
        // on, and its state is asked for only afterwards.
        QObject* detail = qml->findObject(QStringLiteral("workOrderDetailPage"));
        return detail && !detail->property("detailState").value<WorkOrderDetailPageState*>()->busy();
    }));
    expectTheNameAsTyped(QStringLiteral("work_order_detail"));
}

// Runs each TEST_P above twice, once per language; SetUp applies the value it gets from
// GetParam().
INSTANTIATE_TEST_SUITE_P(Languages, TypedMarkupSmokeTest, testing::Values("en", "es"));

// The probe itself: a text item left to guess the format draws the name as markup and asks
// for the picture.
TEST_F(TypedMarkupProbeTest, ATextLeftToGuessTheFormatIsCaught)
{
    MarkupBait bait;
    QmlHarness qml(QSize(600, 200));
    // The warning that names the picture is announced before the load that sets it off.
    qml.expectWarning(QRegularExpression(QStringLiteral("x\\.png")));
    // The Text sets no textFormat, and Qt Quick then decides from the content whether to treat it
    // as rich text.
    qml.loadQml("import QtQuick\nText { font.pixelSize: 14 }", {{"text", bait.text()}});
    qml.settle();
    const DrawnTexts drawn = textsHolding(qml.window(), bait.text());
    EXPECT_EQ(drawn.count, 1);
    EXPECT_EQ(drawn.asMarkup.size(), 1);
    // The picture is requested asynchronously, so the question comes with a time limit instead of
    // being answered at once.
    EXPECT_TRUE(bait.fetched(5000));
}

// The kit's drop-down draws a name among its rows as typed, in the field and in its open list.
TEST_F(TypedMarkupProbeTest, TheDropdownDrawsItsRowsAsTyped)
{
    MarkupBait bait;
    QmlHarness qml(QSize(600, 400));
    // The markup is both a row and the chosen value, so it should be drawn twice; "Bob" is an
    // ordinary row beside it.
    QObject* field =
        qml.loadQml("import QtQuick\nimport Korvalinde.Ui\nAppDropdown { width: 400 }",
                    {{"items", QStringList{QStringLiteral("Bob"), bait.text()}}, {"value", bait.text()}});
    ASSERT_NE(field, nullptr);
    auto* box = field->property("box").value<QObject*>();
    ASSERT_NE(box, nullptr);
    // The rows are drawn only while the list is open. Without this call the field alone would show
    // the name and the count below would fall short of two.
    QMetaObject::invokeMethod(box->property("popup").value<QObject*>(), "open");
    qml.settle();
    const DrawnTexts drawn = textsHolding(qml.window(), bait.text());
    EXPECT_GE(drawn.count, 2); // the field and its row
    EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_FALSE(bait.fetched());
}

namespace {

// One component of the kit to try. Its QML is pasted into an Item whose id is page, which is why
// the cases refer to page.bait.
struct KitCase {
    const char* what;
    const char* qml;   // an Item whose `bait` property holds the text
    const char* hover; // the item the pointer rests on first, when the text shows on hover
};

// The kit's components that draw a text they are given, each showing it.
const KitCase KitCases[] = {
    {"button", "AppButton { text: page.bait }", ""},
    {"filter chip", "FilterChip { text: page.bait }", ""},
    {"notice bar", "AppNoticeBar { Component.onCompleted: show(page.bait, 60000) }", ""},
    {"dialog title",
     "AppDialog { id: dialog; title: page.bait }\n    Timer { running: true; interval: 1; onTriggered: "
     "dialog.open() }",
     ""},
    {"icon button tip",
     "AppIconButton { objectName: \"iconButton\"; x: 200; y: 100; iconName: \"add\"; "
     "tip: page.bait }",
     "iconButton"},
};

} // namespace

// The kit draws what it is given as typed: no bold, no picture, nothing fetched.
TEST_F(TypedMarkupProbeTest, TheKitDrawsTheTextsItIsGivenAsTyped)
{
    for (const KitCase& kit : KitCases) {
        SCOPED_TRACE(kit.what);
        // A new bait and a new window for each component, so a fetch is put down to the component
        // that caused it.
        MarkupBait bait;
        QmlHarness qml(QSize(600, 400));
        // Only the component's QML is pasted into the source. The markup arrives as a property
        // value, so its quotes and tags need no escaping.
        const QByteArray source = QByteArray("import QtQuick\nimport Korvalinde.Ui\nItem {\n    id: page\n"
                                             "    property string bait\n    ") +
                                  kit.qml + "\n}\n";
        ASSERT_NE(qml.loadQml(source, {{"bait", bait.text()}}), nullptr);
        // An empty string means the text shows by itself and the pointer step is skipped.
        if (*kit.hover) {
            auto* item = qml.find(QString::fromLatin1(kit.hover));
            ASSERT_NE(item, nullptr);
            // The middle of the item in the window's coordinates: an item at (200, 100) measuring
            // 40 by 40 gives (220, 120).
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            // A move with no button pressed, sent straight to the window, makes the item hovered
            // without touching the real pointer.
            QMouseEvent move(QEvent::MouseMove, at, at, qml.window()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QGuiApplication::sendEvent(qml.window(), &move);
        }
        // Some texts come late: the dialog is opened by a timer and the tip follows the hover.
        // Waiting for the text also keeps the markup check below from passing on an empty window.
        EXPECT_TRUE(qml.waitFor([&] { return textsHolding(qml.window(), bait.text()).count > 0; }, 5000));
        qml.settle();
        const DrawnTexts drawn = textsHolding(qml.window(), bait.text());
        EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_FALSE(bait.fetched());
    }
}
