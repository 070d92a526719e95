/*
 * Drives the home shell through real QML in a window: opening at a module, choosing modules,
 * folding the sidebar, switching language, using the drawer and signing out. Each test first calls
 * openShell, which points RootApp at the shell, builds a new harness and waits until the page host
 * exists; the helpers then read items by object name through that harness. Choices go in by clicks
 * or straight through the shell's HomePageState, and results are read back from item properties.
 * Fades, tooltips and layout changes take time, so the tests poll for a condition before they
 * check what follows from it.
 */
#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "features/home/home_page_state.h"
#include "features/home/shell_modules.h"
#include "support/event_wait.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace {

// The shell in local mode (a manager) in a window of the given size.
struct HomePageSmokeTest : SaasFixture, QmlPageTest {
    // Null until openShell has run and replaced by each later call. state() dereferences it
    // unchecked, so no test may ask for the state before openShell.
    QQuickItem* shell = nullptr;

    // May be called more than once in a test: the new harness is built before the assignment drops
    // the former one, and pointers to items of the earlier shell must not be used afterwards.
    void openShell(QSize size, int initialIndex = 0)
    {
        // RootApp is told of the shell before the page is loaded, with the same index that the
        // page then gets as a property.
        RootApp::current()->showShell(initialIndex);
        qml = std::make_unique<QmlHarness>(size);
        shell = qobject_cast<QQuickItem*>(
            qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), initialIndex},
                                                   {QStringLiteral("width"), size.width()},
                                                   {QStringLiteral("height"), size.height()}}));
        ASSERT_NE(shell, nullptr);
        // Two conditions, because the state being ready does not by itself mean that the page host
        // is there to be searched.
        ASSERT_TRUE(qml->waitFor([&] { return state()->ready() && qml->find("shellPageHost"); }));
    }
    HomePageState* state() const { return shell->property("shellState").value<HomePageState*>(); }
    // False both for an item that was never made and for one that is hidden, so
    // EXPECT_FALSE(shown(...)) does not tell the two apart. Tests that need an item to be absent
    // compare find() with nullptr instead.
    bool shown(const QString& name) const
    {
        auto* item = qml->find(name);
        return item && item->isVisible();
    }
    // The one module page on screen once a cross-fade has settled.
    bool showsOnly(const QString& pageName) const
    {
        // Both counts are needed. From the dashboard to the work orders, the first is already 1
        // during the fade while pagesOnScreen() gives 2. From one inventory to the other the two
        // pages share a name, and the first count is 2 until the old page goes.
        return qml->waitFor([&] { return qml->findAll(pageName).size() == 1 && pagesOnScreen() == 1; });
    }
    // The pointer rests over the item.
    void hover(QQuickItem* item) const
    {
        // The centre of the item in scene coordinates, so the hover does not depend on how deeply
        // the item is nested or how far its list is scrolled.
        const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // A move with no button held, so it hovers and does not drag. sendEvent delivers it before
        // returning, and settle() then lets the shell react.
        QMouseEvent move(QEvent::MouseMove, pos, pos, qml->window()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QGuiApplication::sendEvent(qml->window(), &move);
        qml->settle();
    }
    // Once the pointer rests on the item, its tooltip shows beside it, towards the page, not
    // over the items above or below.
    // The tip is made when the pointer first rests on the item, with the item's text.
    void expectTipBeside(QQuickItem* item, const char* tipName, const QString& text) const
    {
        ASSERT_NE(item, nullptr);
        // Searches the item's children by object name and gives null while no tip has been made.
        // It must run again at each poll, since the tip does not exist before the hover.
        const auto tipOf = [item, tipName]() -> QObject* {
            for (QObject* child : item->findChildren<QObject*>()) {
                if (child->objectName() == QLatin1String(tipName))
                    return child;
            }
            return nullptr;
        };
        hover(item);
        QObject* tip = nullptr;
        ASSERT_TRUE(qml->waitFor([&] {
            tip = tipOf();
            return tip && tip->property("opened").toBool();
        })) << item->objectName().toStdString();
        EXPECT_EQ(tip->property("text").toString(), text) << item->objectName().toStdString();
        // The tip is a popup, not an item, so it cannot be mapped to the scene itself. The parent
        // of its content item is the item that carries the popup's frame and its real position.
        auto* popup = tip->property("contentItem").value<QQuickItem*>()->parentItem();
        const QRectF itemRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF tipRect = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        // Beside means that the tip starts at or after the item's right edge and that the two
        // vertical centres differ by at most 2 pixels. An item centred at y = 300 accepts a tip
        // centred from 298 to 302.
        EXPECT_GE(tipRect.left(), itemRect.right()) << item->objectName().toStdString();
        EXPECT_NEAR(tipRect.center().y(), itemRect.center().y(), 2) << item->objectName().toStdString();
    }
    // Adds up the matches for a fixed list of names. The two inventories share one name and the
    // parking garage has its own although it is no sidebar module. A page whose name is not listed
    // goes uncounted, and showsOnly would then miss it lying beside another page, so a new
    // module's page name belongs here.
    int pagesOnScreen() const
    {
        int n = 0;
        for (const char* page :
             {"dashboardPage", "residentDirectoryPage", "buildingsPage", "inspectionsPage", "workOrdersPage",
              "maintenanceSchedulePage", "frontDeskPage", "reportsPage", "parkingGarageManagerPage",
              "settingsPage", "residentPortalPage", "inventoryCenterPage", "amenityReservationsPage"})
            n += int(qml->findAll(QString::fromLatin1(page)).size());
        return n;
    }
};

} // namespace

TEST_F(HomePageSmokeTest, TheWideShellShowsTheSidebarTopBarAndChosenModule)
{
    // 1440 is well above the 1080 pixels at which the shell turns wide.
    openShell(QSize(1440, 900));
    EXPECT_TRUE(shown("wideShell"));
    EXPECT_EQ(qml->find("narrowShell"), nullptr);
    EXPECT_EQ(qml->find("shellSidebar")->width(), 248);
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Dashboard"));
    EXPECT_EQ(text("companyName"), QStringLiteral("Vantorel"));
    EXPECT_FALSE(shown("buildingName"));
    EXPECT_EQ(text("levelChipLabel"), QStringLiteral("Manager"));
    EXPECT_TRUE(shown("vendorContactsSidebar"));
    EXPECT_TRUE(shown("sidebarSignOutButton"));
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(qml->find(QStringLiteral("sidebarItem-%1").arg(i)), nullptr) << i;
    EXPECT_TRUE(showsOnly(QStringLiteral("dashboardPage")));
    qml->screenshot(QStringLiteral("home_wide_1440x900.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-4")));
    EXPECT_TRUE(showsOnly(QStringLiteral("workOrdersPage")));
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Work Orders"));
    auto* workOrders = qml->find("workOrdersPage");
    // A manager gets the staff form of the page: not in resident mode, and with no apartment to
    // narrow it to.
    EXPECT_FALSE(workOrders->property("residentMode").toBool());
    EXPECT_TRUE(workOrders->property("apartmentNumber").isNull());
}

TEST_F(HomePageSmokeTest, TheCollapsedSidebarIsNarrowWithTooltipsAndNoSignOut)
{
    openShell(QSize(1440, 900));
    ASSERT_TRUE(qml->click(QStringLiteral("collapseSidebarButton")));
    // Polled because the width need not reach 76 within the click itself; the checks below
    // describe the folded sidebar and hold once it is there.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("shellSidebar")->width() == 76; }));
    EXPECT_FALSE(shown("sidebarSignOutButton"));
    EXPECT_FALSE(shown("levelChipRow"));
    EXPECT_FALSE(shown("vendorContactsSidebar"));
    EXPECT_TRUE(shown("sidebarFooterExpandButton"));
    // The first, a middle and the last module stand for the whole list.
    for (int i : {0, 7, 12}) {
        auto* item = qml->find(QStringLiteral("sidebarItem-%1").arg(i));
        EXPECT_EQ(item->property("tooltip").toString(), state()->moduleTitle(i));
    }
    qml->screenshot(QStringLiteral("home_wide_collapsed.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarFooterExpandButton")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("shellSidebar")->width() == 248; }));
    // With the sidebar open the label itself is readable, so the tooltip text must be empty again.
    EXPECT_TRUE(qml->find("sidebarItem-0")->property("tooltip").toString().isEmpty());
}

// Spanish titles are the longest; at 1280 x 800 the module list scrolls and the titles wrap whole.
TEST_F(HomePageSmokeTest, TheSpanishSidebarKeepsItsLabelsClearOfTheScrollBarAndTheChosenModuleInView)
{
    auto& language = AppContext::current().locale();
    // Chosen before the shell is made, so the sidebar is laid out with Spanish titles from its
    // first frame.
    runTask(language.setLanguage(QStringLiteral("es")));
    openShell(QSize(1280, 800), 12);
    auto* list = qml->find("sidebarModuleList");
    QQuickItem* scrollBar = nullptr;
    // The scroll bar is found by its class name among the list's direct children, because it is
    // looked up here without an object name.
    for (QQuickItem* child : list->childItems()) {
        if (QByteArray(child->metaObject()->className()).contains("ScrollBar"))
            scrollBar = child;
    }
    ASSERT_NE(scrollBar, nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return scrollBar->isVisible(); }))
        << "the list should scroll at this size";
    // The bar's left edge in scene coordinates, the same system as the items' right edges below.
    // The extra 0.5 there absorbs fractional pixels.
    const qreal barLeft = scrollBar->mapToScene(QPointF(0, 0)).x();
    int wrapped = 0;
    int made = 0;
    for (int i = 0; i < 13; ++i) {
        auto* item = qml->find(QStringLiteral("sidebarItem-%1").arg(i));
        if (!item)
            continue; // the list makes only the items in and near its view
        // Counted because items that were not made are skipped: without the check for at least 8
        // after the loop, a list that made none would pass all the checks in it.
        ++made;
        EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), barLeft + 0.5) << i;
        auto* label = item->findChild<QQuickItem*>(QStringLiteral("sidebarLabel"));
        ASSERT_NE(label, nullptr) << i;
        // A long title takes a second line within its item instead of being cut.
        EXPECT_FALSE(label->property("truncated").toBool())
            << label->property("text").toString().toStdString();
        // The whole title is the label's text, so wrapping may not be replaced by a shortened
        // title.
        EXPECT_EQ(label->property("text").toString(), state()->moduleTitle(i));
        EXPECT_LE(label->height(), item->height()) << i;
        EXPECT_TRUE(item->property("tooltip").toString().isEmpty()) << i;
        if (label->property("lineCount").toInt() == 2)
            ++wrapped;
    }
    EXPECT_GE(made, 8);
    EXPECT_GT(wrapped, 0) << "no Spanish title needs a second line at this width";

    // The chosen module, the last of the list, is scrolled into view.
    auto* chosen = qml->find("sidebarItem-12");
    // The position is taken relative to the list, so 0 is the top of its view. The item must start
    // at or below that and end within the list's height, give or take half a pixel.
    ASSERT_TRUE(qml->waitFor([&] {
        const qreal top = chosen->mapToItem(list, QPointF(0, 0)).y();
        return top >= 0 && top + chosen->height() <= list->height() + 0.5;
    }));
    qml->screenshot(QStringLiteral("home_es_1280x800.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("collapseSidebarButton")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("shellSidebar")->width() == 76; }));
    for (int i : {10, 11})
        expectTipBeside(qml->find(QStringLiteral("sidebarItem-%1").arg(i)), "sidebarItemTip",
                        state()->moduleTitle(i));
    // This button is not a module item, so its tip has another object name and its text comes from
    // the app strings instead of a module title.
    expectTipBeside(qml->find("sidebarFooterExpandButton"), "appIconButtonTip", stringsOf().expandSidebar());
    expectTipBeside(qml->find("sidebarItem-12"), "sidebarItemTip", state()->moduleTitle(12));
    qml->screenshot(QStringLiteral("home_es_collapsed_tooltip_1280x800.png"));
    runTask(language.setLanguage(QStringLiteral("en")));
}

// A change of module cross-fades: the new page is drawn opaque from the start, under the page
// left, which fades out over it as one picture (a layer: its items are not each drawn translucent
// over one another) and is gone at the end. Only one page is drawn translucent.
TEST_F(HomePageSmokeTest, AChangeOfModuleFadesThePageLeftOutOverTheOpaqueNewPage)
{
    openShell(QSize(1440, 900));
    ASSERT_TRUE(showsOnly(QStringLiteral("dashboardPage")));
    // The shell destroys the page left when the fade ends. The QPointer then turns null, which
    // lets the code below ask whether the page still exists.
    QPointer<QQuickItem> left = qml->find("dashboardPage");
    ASSERT_NE(left, nullptr);

    // Called directly instead of clicking, so no events are processed before the next lines and
    // they see the fade at its very start: the new page made and the host busy.
    state()->select(4);
    auto* host = qml->find("shellPageHost");
    auto* page = qml->find("workOrdersPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(host->property("busy").toBool());
    // Watched from its start: on a loaded machine the whole fade can pass between two looks.
    std::vector<qreal> seen;
    // Both flags can only fall, so one bad step anywhere in the fade still shows after it has
    // ended.
    bool layered = true;
    bool above = true;
    // The page left is also the context object, so the connection dies with it. The lambda holds
    // references to locals of this test, and must not outlive them.
    const auto watch = QObject::connect(left, &QQuickItem::opacityChanged, left, [&] {
        seen.push_back(left->opacity());
        layered = layered && left->property("layer").value<QObject*>()->property("enabled").toBool();
        above = above && left->isVisible() && left->z() > page->z();
        EXPECT_EQ(page->opacity(), 1.0);
    });
    EXPECT_FALSE(page->property("layer").value<QObject*>()->property("enabled").toBool());
    // A fade that is already over also ends the wait; the picture is taken only if the page is
    // still there.
    if (qml->waitFor([&] { return !left || left->opacity() < 1.0; }) && left)
        qml->screenshot(QStringLiteral("switch_fading_1440x900.png"));

    ASSERT_TRUE(qml->waitFor([&] { return !host->property("busy").toBool(); }));
    QObject::disconnect(watch);
    // With no recorded step, front() would have nothing to read and the two flags would be true
    // without having checked anything.
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.front(), 1.0);
    EXPECT_TRUE(layered);
    EXPECT_TRUE(above);
    EXPECT_EQ(page->opacity(), 1.0);
    // Read backwards the values must rise, so the opacity never goes up during the fade: 0.8, 0.5,
    // 0 reversed is 0, 0.5, 0.8, which is sorted. Equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
    EXPECT_TRUE(showsOnly(QStringLiteral("workOrdersPage")));
}

TEST_F(HomePageSmokeTest, ParkingOpensFromTheReportCenterAndReturnsToIt)
{
    openShell(QSize(1440, 900), 7);
    ASSERT_TRUE(showsOnly(QStringLiteral("reportsPage")));
    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_parking")));
    ASSERT_TRUE(showsOnly(QStringLiteral("parkingGarageManagerPage")));
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Parking Garage Manager"));
    EXPECT_EQ(qml->find("topBarTile")->property("icon").toString(), QStringLiteral("local_parking_rounded"));
    EXPECT_TRUE(qml->find("parkingGarageManagerPage")->property("canManage").toBool());
    ASSERT_TRUE(qml->click(QStringLiteral("backToReportsButton")));
    EXPECT_TRUE(showsOnly(QStringLiteral("reportsPage")));

    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_parking")));
    ASSERT_TRUE(showsOnly(QStringLiteral("parkingGarageManagerPage")));
    // The second way back: module 7 is already the chosen one while parking is open, yet clicking
    // it must still bring the report center back.
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-7")));
    EXPECT_TRUE(showsOnly(QStringLiteral("reportsPage")));
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Reports"));
}

// A language chosen while the shell is open reads at once on every module already shown: the role
// chip, the top bar over the parking garage, the schedule's error card and the settings' cards
// computed before the switch, with no kind word of a failure left in English.
TEST_F(HomePageSmokeTest, ALanguageChosenWhileTheShellIsOpenReadsAtOnceOnEveryModule)
{
    openShell(QSize(1440, 900), ShellModules::Reports);
    ASSERT_TRUE(showsOnly(QStringLiteral("reportsPage")));
    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_parking")));
    ASSERT_TRUE(showsOnly(QStringLiteral("parkingGarageManagerPage")));
    // The modules are made in English, then the language changes under them.
    for (const int module : {5, 8}) {
        state()->select(module);
        qml->settle();
    }
    // Visiting the other two modules left the parking view, so it has to be opened again from its
    // card in the report center.
    state()->select(ShellModules::Reports);
    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_parking")));
    ASSERT_TRUE(showsOnly(QStringLiteral("parkingGarageManagerPage")));
    qml->screenshot(QStringLiteral("switch_parking_en_1440x900.png"));
    EXPECT_EQ(text("levelChipLabel"), QStringLiteral("Manager"));

    // A named object and not a temporary: it lives to the end of the test, so the loop below still
    // runs under it.
    const SpanishChosen spanish;
    qml->settle();
    EXPECT_EQ(text("levelChipLabel"), stringsOf().levelManager());
    EXPECT_EQ(text("topBarTitle"), stringsOf().centerParkingTitle());
    // The leftover texts are joined and compared with an empty string instead of just counted, so
    // a failure prints the very words left in English.
    EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    qml->screenshot(QStringLiteral("switch_parking_es_1440x900.png"));
    for (const int module : {5, 8}) {
        SCOPED_TRACE(module);
        state()->select(module);
        // Right after select() the old and new pages both exist. Waiting for one keeps texts of
        // the page left out of the search.
        ASSERT_TRUE(qml->waitFor([&] { return pagesOnScreen() == 1; }));
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        qml->screenshot(QStringLiteral("switch_module%1_es_1440x900.png").arg(module));
    }
}

TEST_F(HomePageSmokeTest, TheEquipmentInventoryOpensAtItsOwnTabRightAfterTheCleaningOne)
{
    openShell(QSize(1440, 900), 10);
    ASSERT_TRUE(showsOnly(QStringLiteral("inventoryCenterPage")));
    // Both inventories use the same object name, so the name cannot prove that the page changed.
    // This pointer turning null does: the equipment page is a new object, not the cleaning one
    // with its tab switched.
    QPointer<QObject> cleaning = qml->findObject(QStringLiteral("inventoryCenterPage"));
    EXPECT_EQ(cleaning->property("pageState").value<QObject*>()->property("currentTab").toInt(), 0);
    // The list makes just the items in and near its view, so it is scrolled to the end before item
    // 11 is clicked.
    QMetaObject::invokeMethod(qml->findObject(QStringLiteral("sidebarModuleList")), "positionViewAtEnd");
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-11")));
    // Waits for the old page to go before looking by name, as the lookup could otherwise return
    // the cleaning page with its tab 0.
    ASSERT_TRUE(qml->waitFor([&] { return cleaning.isNull(); }));
    ASSERT_TRUE(showsOnly(QStringLiteral("inventoryCenterPage")));
    EXPECT_EQ(qml->find("inventoryCenterPage")
                  ->property("pageState")
                  .value<QObject*>()
                  ->property("currentTab")
                  .toInt(),
              1);
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Equipment Inventory"));
    EXPECT_EQ(qml->find("topBarTile")->property("icon").toString(), QStringLiteral("handyman_outlined"));
}

TEST_F(HomePageSmokeTest, TheNarrowShellNavigatesThroughItsDrawer)
{
    openShell(QSize(800, 900));
    EXPECT_TRUE(shown("narrowShell"));
    EXPECT_EQ(qml->find("wideShell"), nullptr);
    EXPECT_EQ(text("narrowTitle"), QStringLiteral("Dashboard"));
    qml->screenshot(QStringLiteral("home_narrow_800x900.png"));

    QObject* drawer = qml->findObject(QStringLiteral("navigationDrawer"));
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(qml->click(QStringLiteral("openNavigationButton")));
    // A position of 1.0 is a fully open drawer; clicking earlier would aim at entries that are
    // still sliding.
    ASSERT_TRUE(qml->waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
    // The drawer takes 86 percent of the shell's width: 800 * 0.86 = 688.
    EXPECT_NEAR(drawer->property("width").toReal(), 800 * 0.86, 0.5);
    EXPECT_EQ(qml->findObject("drawerItem-12")->property("label").toString(), QStringLiteral("Amenities"));
    EXPECT_TRUE(shown("drawerVendorsEntry"));
    qml->screenshot(QStringLiteral("home_narrow_drawer.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("drawerItem-11")));
    // Choosing a module also closes the drawer, with no separate click.
    ASSERT_TRUE(qml->waitFor([&] { return !drawer->property("visible").toBool(); }));
    EXPECT_TRUE(showsOnly(QStringLiteral("inventoryCenterPage")));
    EXPECT_EQ(text("narrowTitle"), QStringLiteral("Equipment Inventory"));

    ASSERT_TRUE(qml->click(QStringLiteral("openNavigationButton")));
    ASSERT_TRUE(qml->waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
    ASSERT_TRUE(qml->click(QStringLiteral("drawerVendorsEntry")));
    QObject* dialog = qml->findObject(QStringLiteral("vendorsDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    EXPECT_TRUE(qml->waitFor([&] { return !drawer->property("visible").toBool(); }));
    EXPECT_EQ(dialog->property("width").toReal(), 380);
    EXPECT_EQ(dialog->property("height").toReal(), 330);
    // The dialog shows the same panel by name as the wide sidebar does. Exactly one match means
    // that no second copy exists in the narrow shell.
    auto panels = qml->findAll(QStringLiteral("vendorContactsSidebar"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.first()->property("expanded").toBool());
    EXPECT_TRUE(panels.first()->property("canManage").toBool());
    // Inside the dialog the panel's own toggle closes the whole dialog instead of folding the
    // panel.
    ASSERT_TRUE(qml->click(QStringLiteral("vendorToggleButton")));
    EXPECT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }));
}

TEST_F(HomePageSmokeTest, At1080PixelsTheShellIsWideAndBelowNarrowWithTheSamePageKept)
{
    openShell(QSize(1080, 900), 4);
    EXPECT_TRUE(shown("wideShell"));
    ASSERT_TRUE(showsOnly(QStringLiteral("workOrdersPage")));
    // Held so that the page can be compared by identity after the layout changes. Had the page
    // been destroyed, this would be null, so a new page at the same address could not pass for it.
    QPointer<QObject> widePage = qml->findObject(QStringLiteral("workOrdersPage"));

    // Resizes the shell item and not the window. 1079 is the first whole width below the limit,
    // and 1080 itself still counts as wide.
    shell->setWidth(1079);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("narrowShell") && !qml->find("wideShell"); }));
    ASSERT_TRUE(showsOnly(QStringLiteral("workOrdersPage")));
    // The same object in both layouts: the page is carried over and not made again, so what it
    // holds is not lost when the window is resized.
    EXPECT_EQ(qml->findObject(QStringLiteral("workOrdersPage")), widePage.data());
    EXPECT_EQ(state()->index(), 4);

    shell->setWidth(1080);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("wideShell") && !qml->find("narrowShell"); }));
    EXPECT_TRUE(showsOnly(QStringLiteral("workOrdersPage")));
}

TEST_F(HomePageSmokeTest, SignOutFromTheSidebarOrTheDrawerReturnsToSignIn)
{
    openShell(QSize(1440, 900));
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarSignOutButton")));
    EXPECT_TRUE(qml->waitFor([] { return RootApp::current()->screen() == RootApp::SignInScreen; }));

    // Opens the shell afresh after the first sign-out, now narrow, where signing out is reached
    // through the drawer.
    openShell(QSize(800, 900));
    ASSERT_TRUE(qml->click(QStringLiteral("openNavigationButton")));
    QObject* drawer = qml->findObject(QStringLiteral("navigationDrawer"));
    ASSERT_TRUE(qml->waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
    ASSERT_TRUE(qml->click(QStringLiteral("drawerSignOutEntry")));
    EXPECT_TRUE(qml->waitFor([] { return RootApp::current()->screen() == RootApp::SignInScreen; }));
}
