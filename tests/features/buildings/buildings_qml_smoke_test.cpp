/*
 * Loads the real QML of the buildings page in local mode and works it like a user: typing,
 * clicking, scrolling and moving through the page stack. SetUp fills the local stores, open()
 * loads the page and waits until apartment 101 is on screen, and the helpers then find items by
 * object name. Much of the interface changes asynchronously, so tests wait for a page, card or
 * text before relying on it. Screenshots are taken along the way at the sizes and languages under
 * test.
 */
#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "core/localization/app_locale_controller.h"
#include "features/buildings/add_apartment_dialog_state.h"
#include "features/buildings/apartment_profile_state.h"
#include "features/buildings/buildings_page_state.h"
#include "features/buildings/buildings_test_support.h"
#include "support/qml_page_test.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Two window widths, so that the wide and the narrow layout are both exercised.
const QSize BuildingsWide(1440, 900);
const QSize BuildingsNarrow(800, 900);

// Local mode, the small building plus two more floors of apartments.
struct BuildingsQmlSmokeTest : SaasFixture, QmlPageTest {
    // Set by open() and read by state(), so open() must come first. A new open() points it at the
    // newly loaded root.
    QQuickItem* page = nullptr;

    // The stores are filled before any page exists, so the first load already sees them. That load
    // gives 16 apartments: the 4 of the small building plus 301 to 306 and 1201 to 1206.
    void SetUp() override
    {
        SaasFixture::SetUp();
        seedSmallBuilding();
        // B10 and 12 already belong to the small building. They are listed again because saving
        // the extra apartments replaces the stored list, and without them the two would be gone.
        QStringList more{QStringLiteral("B10"), QStringLiteral("12")};
        for (int unit = 1; unit <= 6; ++unit) {
            more.append(QString::number(300 + unit));
            more.append(QString::number(1200 + unit));
        }
        runTask(BuildingService().saveExtraApartments(more));
        runTask(ApartmentTypeService().setMetadata(QStringLiteral("302"), 850, QStringLiteral("1 Bedroom")));
        runTask(ApartmentTypeService().setMetadata(QStringLiteral("1201"), 1250,
                                                   QStringLiteral("3 Bedroom 2 Bathrooms")));
        // Two inspections give the profile of 101 a history to count; one test later saves a third
        // to see the count move.
        saveInspectionOf(QStringLiteral("101"), "2026-03-05T15:00:00Z", 1);
        saveInspectionOf(QStringLiteral("101"), "2026-02-01T15:00:00Z", 0);
    }

    void open(QSize size, const QByteArray& qmlText = {})
    {
        // The new harness is built before the old one is released. Tests that want the old window
        // gone first reset qml themselves.
        qml = std::make_unique<QmlHarness>(size);
        const QVariantMap fill{{QStringLiteral("width"), size.width()},
                               {QStringLiteral("height"), size.height()}};
        // The picker of an inspection's kind comes from the shell, as in the application.
        QObject* root = qml->loadQml(qmlText.isEmpty() ? QByteArray(R"(
import QtQuick
import Korvalinde.Buildings
import Korvalinde.Inspections
BuildingsPage { inspectionPicker: Component { ApartmentInspectionPicker {} } }
)")
                                                       : qmlText,
                                     fill);
        page = qobject_cast<QQuickItem*>(root);
        ASSERT_NE(page, nullptr);
        // Being idle is not enough, since the cards are created by the view afterwards. Waiting
        // for 101 means the seeded building has to contain it.
        ASSERT_TRUE(qml->waitFor([&] { return !state()->busy() && qml->find("apartmentCard-101"); }));
    }
    BuildingsPageState* state() const { return page->property("pageState").value<BuildingsPageState*>(); }
    QQuickItem* top() const { return stackTop(QStringLiteral("buildingsStack")); }
    // The page on top once the stack's transition has settled.
    bool topIs(const QString& name) const
    {
        // Waits rather than looks once, because the stack animates between pages; the result is
        // false if the named page does not settle on top in time.
        return qml->waitFor([&] { return stackSettledOn(QStringLiteral("buildingsStack"), name); });
    }
    // Scrolls the profile until the named item is in view.
    void reveal(const QString& name) { revealIn(QStringLiteral("profileScroller"), name, 80); }
    void openProfile(const QString& number)
    {
        // The search brings the apartment's card into view.
        ASSERT_TRUE(qml->setText(QStringLiteral("apartmentSearch"), number));
        ASSERT_TRUE(
            qml->waitFor([&] { return qml->find(QStringLiteral("apartmentTouch-") + number) != nullptr; }));
        ASSERT_TRUE(qml->click(QStringLiteral("apartmentTouch-") + number));
        ASSERT_TRUE(topIs(QStringLiteral("apartmentProfilePage")));
    }
    // The named item inside the page on top of the stack.
    QQuickItem* onTop(const QString& name) const
    {
        // Looks only inside the top page, so an item of the same name on a page further down the
        // stack cannot be picked by mistake. Gives null when there is none.
        for (QQuickItem* child : top()->findChildren<QQuickItem*>()) {
            if (child->objectName() == name)
                return child;
        }
        return nullptr;
    }
    // Pops the stack from outside, for pages that have no back button of their own to click.
    void back()
    {
        QQmlExpression pop(qmlContext(qml->find("buildingsStack")), qml->find("buildingsStack"),
                           QStringLiteral("pop()"));
        pop.evaluate();
        qml->settle();
    }
};

} // namespace

TEST_F(BuildingsQmlSmokeTest, ThePageShowsTotalsFloorsAndSearchAtBothSizes)
{
    for (const QSize size : {BuildingsWide, BuildingsNarrow}) {
        open(size);
        // 16 is the seeded four plus twelve on floors 3 and 12; the four residents are those of
        // the small building.
        EXPECT_EQ(text("buildingsSummary"), QStringLiteral("16 apartments • 4 residents"));
        EXPECT_EQ(text("statTotalValue"), QStringLiteral("16"));
        EXPECT_EQ(text("statOccupiedValue"), QStringLiteral("1"));
        // Only 101 is occupied, so 16 less 1 leaves 15 vacant.
        EXPECT_EQ(text("statVacantValue"), QStringLiteral("15"));
        EXPECT_TRUE(shown(QStringLiteral("floorCard-Floor 1")));
        EXPECT_TRUE(shown(QStringLiteral("backToInspectionsButton")));
        shoot(QStringLiteral("buildings_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml->setText(QStringLiteral("apartmentSearch"), QStringLiteral("10")));
        // Apartment 12 does not contain "10", so its card disappearing shows that the filter has
        // been applied and the checks below can run.
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("apartmentCard-12") == nullptr; }));
        EXPECT_NE(qml->find("apartmentCard-B10"), nullptr);
        EXPECT_EQ(text("statTotalValue"), QStringLiteral("16"));
        shoot(QStringLiteral("buildings_search_%1.png").arg(sizeName(size)));
        // Drops this window so that the next size starts with a fresh page and an empty search.
        qml.reset();
    }
}

TEST_F(BuildingsQmlSmokeTest, ACollapsedFloorHidesItsApartments)
{
    open(BuildingsWide);
    auto* floor = qml->find("floorCard-Floor 3");
    ASSERT_NE(floor, nullptr);
    QQuickItem* toggle = nullptr;
    // The toggle is looked up inside the card of Floor 3, since its object name does not say which
    // floor it belongs to.
    for (QQuickItem* child : floor->findChildren<QQuickItem*>()) {
        if (child->objectName() == QLatin1String("floorToggle"))
            toggle = child;
    }
    ASSERT_TRUE(qml->click(toggle));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("apartmentCard-301") == nullptr; }));
    // Collapsing removes the apartment cards, but the floor's own card has to stay so it can be
    // opened again.
    EXPECT_TRUE(shown(QStringLiteral("floorCard-Floor 3")));
}

// A floor of hundreds of apartments: the cards are made near the view only, the floor still as
// tall as all its rows, and each card comes as the list scrolls to it.
TEST_F(BuildingsQmlSmokeTest, ALargeFloorMakesOnlyTheCardsNearTheView)
{
    QStringList more = runTask(BuildingService().loadExtraApartments());
    // Adds 100 to 499, which is 400 numbers. Some are there already, such as 101 and 301, but 12,
    // B10 and 1201 to 1206 lie outside the range and keep the total above 400.
    for (int unit = 100; unit < 500; ++unit)
        more.append(QString::number(unit));
    runTask(BuildingService().saveExtraApartments(more));
    runTask(ApartmentTypeService().setMetadata(QStringLiteral("150"), 700, QStringLiteral("Studio")));
    open(BuildingsWide);
    // Counts the card items that exist, in view or not, because the point is how many the list
    // creates.
    const auto madeCards = [&] {
        int made = 0;
        for (QQuickItem* item : page->findChildren<QQuickItem*>()) {
            if (item->objectName().startsWith(QLatin1String("apartmentCard-")))
                ++made;
        }
        return made;
    };
    const int shownApartments = state()->matchCount();
    ASSERT_GT(shownApartments, 400);
    EXPECT_LT(madeCards(), 120);
    // Floor 1's rows all take room: at least one card's height each, four across at most.
    QQuickItem* floor = qml->find("floorCard-Floor 1");
    ASSERT_NE(floor, nullptr);
    QQuickItem* rows = floor->findChild<QQuickItem*>(QStringLiteral("floorApartments"));
    ASSERT_NE(rows, nullptr);
    // Floor 1 holds 100 to 199. The bound works out as 20 rows of 62, or 1240, which is looser
    // than the 25 rows that four across would need.
    EXPECT_GE(rows->height(), 100 / 5 * 62);
    // 499 is far below the first view, so its card must not have been made yet.
    EXPECT_EQ(qml->find("apartmentCard-499"), nullptr);
    shoot(QStringLiteral("buildings_large_floor_top.png"));

    QMetaObject::invokeMethod(qml->find("floorList"), "positionViewAtEnd");
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("apartmentCard-499") != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("apartmentCard-499")));
    // The limit holds at the end too: cards made at the top must be released, not piled up while
    // scrolling.
    EXPECT_LT(madeCards(), 120);
    shoot(QStringLiteral("buildings_large_floor_end.png"));
}

TEST_F(BuildingsQmlSmokeTest, TheProfileShowsTheApartmentAndEachEntryPointOpensItsPlaceholder)
{
    open(BuildingsWide);
    openProfile(QStringLiteral("101"));
    EXPECT_EQ(text("profileAppBarTitle"), QStringLiteral("Apartment 101"));
    EXPECT_EQ(text("profileLine"), QStringLiteral("Floor 1 • 2 residents"));
    // The history is read asynchronously after the profile opens, so the button's text needs a
    // wait. The 2 are the inspections saved in SetUp.
    ASSERT_TRUE(
        qml->waitFor([&] { return text("inspectionHistoryButton") == QStringLiteral("VIEW HISTORY (2)"); }));
    // Only the start is compared, because the date that follows depends on the computer's time
    // zone and no zone is pinned here.
    EXPECT_TRUE(text("latestInspection").startsWith(QStringLiteral("Latest: ")));
    EXPECT_FALSE(shown(QStringLiteral("noResidents")));
    for (const char* section : {"residentsSection", "inspectionSection", "workOrdersSection", "photosSection",
                                "reportsSection", "incidentsSection"})
        EXPECT_TRUE(shown(QString::fromLatin1(section))) << section;
    shoot(QStringLiteral("apartment_profile_%1.png").arg(sizeName(BuildingsWide)));

    // Each row names a button, the page it must open and the properties that page must receive.
    // The resident row counts from 0, so row 1 is Ben, whose id is "101-Ben".
    const struct {
        const char* button;
        const char* placeholder;
        QVariantMap arguments;
    } links[] = {
        {"openWorkOrdersButton",
         "linkPlaceholder-workOrders",
         {{"apartmentNumber", "101"}, {"residentMode", false}}},
        {"openIncidentsButton", "linkPlaceholder-incidents", {{"apartmentNumber", "101"}}},
        {"inspectionHistoryButton", "linkPlaceholder-history", {{"apartmentNumber", "101"}}},
        {"residentRow-1Touch", "linkPlaceholder-resident", {{"residentId", "101-Ben"}}},
    };
    for (const auto& link : links) {
        // Some buttons lie below the visible part of the profile, and a click needs its target in
        // view.
        reveal(QString::fromLatin1(link.button));
        ASSERT_TRUE(qml->click(QString::fromLatin1(link.button))) << link.button;
        ASSERT_TRUE(topIs(QString::fromLatin1(link.placeholder))) << link.button;
        for (auto it = link.arguments.begin(); it != link.arguments.end(); ++it)
            EXPECT_EQ(top()->property(it.key().toUtf8().constData()), it.value())
                << link.button << " " << it.key().toStdString();
        // Going back to the profile after each link gives the next one the same starting point.
        ASSERT_TRUE(qml->click(onTop(QStringLiteral("placeholderBack"))));
        ASSERT_TRUE(topIs(QStringLiteral("apartmentProfilePage")));
    }

    reveal(QStringLiteral("startInspectionButton"));
    ASSERT_TRUE(qml->click(QStringLiteral("startInspectionButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("inspectionTypePicker")); }));
    shoot(QStringLiteral("inspection_picker_%1.png").arg(sizeName(BuildingsWide)));
    ASSERT_TRUE(qml->click(QStringLiteral("inspectionType-3")));
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(topIs(QStringLiteral("linkPlaceholder-newInspection")));
    EXPECT_EQ(top()->property("apartmentNumber").toString(), QStringLiteral("101"));
    // The apartment has two residents, and the inspection is started for the first of them, Ana.
    EXPECT_EQ(top()->property("residentName").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(top()->property("inspectionType").toString(), QStringLiteral("City Agency Inspection"));
    // Back on the profile (once the picker's modal shade is gone), the panel reads the
    // inspections again and finds the one saved meanwhile.
    saveInspectionOf(QStringLiteral("101"), "2026-03-06T15:00:00Z", 2);
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("inspectionTypePicker")); }));
    ASSERT_TRUE(qml->click(onTop(QStringLiteral("placeholderBack"))));
    ASSERT_TRUE(topIs(QStringLiteral("apartmentProfilePage")));
    EXPECT_TRUE(
        qml->waitFor([&] { return text("inspectionHistoryButton") == QStringLiteral("VIEW HISTORY (3)"); }));
}

TEST_F(BuildingsQmlSmokeTest, AVacantProfileStartsItsInspectionWithoutAResident)
{
    open(BuildingsNarrow);
    // 1205 exists only as an extra apartment: it has no resident, and its number puts it on floor
    // 12.
    openProfile(QStringLiteral("1205"));
    EXPECT_EQ(text("profileLine"), QStringLiteral("Floor 12 • Vacant / no resident"));
    EXPECT_TRUE(shown(QStringLiteral("noResidents")));
    shoot(QStringLiteral("apartment_profile_%1.png").arg(sizeName(BuildingsNarrow)));
    reveal(QStringLiteral("startInspectionButton"));
    ASSERT_TRUE(qml->click(QStringLiteral("startInspectionButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("pickerStart")); }));
    // No kind is chosen before starting, so the picker's preselected "Move In Inspection" is what
    // must arrive.
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(topIs(QStringLiteral("linkPlaceholder-newInspection")));
    // Without a resident the name is passed on empty, and the inspection still opens.
    EXPECT_EQ(top()->property("residentName").toString(), QString());
    EXPECT_EQ(top()->property("inspectionType").toString(), QStringLiteral("Move In Inspection"));
}

TEST_F(BuildingsQmlSmokeTest, ClosingTheProfileReloadsThePage)
{
    open(BuildingsWide);
    openProfile(QStringLiteral("210"));
    // Replaces the whole resident list in the store while the profile is open; the page beneath
    // knows nothing of it until it reloads.
    runTask(ResidentDirectoryService().save({residentIn(QStringLiteral("210"), QStringLiteral("Eve"))}));
    ASSERT_TRUE(qml->click(QStringLiteral("profileBack")));
    ASSERT_TRUE(topIs(QStringLiteral("buildingsOverview")));
    // Occupied is 1 both before and after (101 first, then 210), so the summary is what proves the
    // reload. 101 was known through its residents only and drops out: the 14 extra apartments plus
    // 210 make 15.
    EXPECT_TRUE(qml->waitFor([&] {
        return text("statOccupiedValue") == QStringLiteral("1") &&
               text("buildingsSummary") == QStringLiteral("15 apartments • 1 residents");
    }));
}

// The shell gives the pages of other modules; the page opens them with the same arguments.
TEST_F(BuildingsQmlSmokeTest, PagesTheShellGivesOpenInPlaceOfThePlaceholders)
{
    // Two minimal pages stand in for those of other modules. residentMode starts as true here, so
    // reading false later shows that the buildings page really passed it.
    open(BuildingsWide, R"(
import QtQuick
import Korvalinde.Buildings
BuildingsPage {
    workOrdersPage: Component {
        Item { objectName: "wiredWorkOrders"; property var apartmentNumber; property bool residentMode: true }
    }
    residentProfilePage: Component {
        Item { objectName: "wiredResident"; property var resident; property string residentId }
    }
}
)");
    openProfile(QStringLiteral("101"));
    ASSERT_TRUE(qml->click(QStringLiteral("openWorkOrdersButton")));
    ASSERT_TRUE(topIs(QStringLiteral("wiredWorkOrders")));
    EXPECT_EQ(top()->property("apartmentNumber").toString(), QStringLiteral("101"));
    EXPECT_FALSE(top()->property("residentMode").toBool());
    // The supplied pages have no back button, so the stack is popped directly.
    back();
    ASSERT_TRUE(topIs(QStringLiteral("apartmentProfilePage")));
    ASSERT_TRUE(qml->click(QStringLiteral("residentRow-0Touch")));
    ASSERT_TRUE(topIs(QStringLiteral("wiredResident")));
    // A supplied resident page gets both the full record and the id, and the two must describe the
    // same person.
    EXPECT_EQ(top()->property("resident").toMap().value("name").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(top()->property("residentId").toString(), QStringLiteral("101-Ana"));
}

TEST_F(BuildingsQmlSmokeTest, TheAddDialogChecksSavesAndRefusesToCloseWhileSaving)
{
    for (const QSize size : {BuildingsWide, BuildingsNarrow}) {
        SCOPED_TRACE(sizeName(size).toStdString());
        open(size);
        ASSERT_TRUE(qml->click(QStringLiteral("addApartmentButton")));
        ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("addApartmentDialog")); }));
        // The spaces show that the number is trimmed before the duplicate check: the message names
        // "101".
        ASSERT_TRUE(qml->setText(QStringLiteral("addApartmentNumber"), QStringLiteral(" 101 ")));
        ASSERT_TRUE(qml->click(QStringLiteral("addApartmentSave")));
        EXPECT_EQ(text("addApartmentError"), QStringLiteral("Apartment 101 already exists."));
        shoot(QStringLiteral("add_apartment_error_%1.png").arg(sizeName(size)));

        auto* form =
            qml->findObject("addApartmentDialog")->property("dialogState").value<AddApartmentDialogState*>();
        // Holds the save open for as long as the test needs to look at the dialog in its saving
        // state.
        TestGate gate;
        // Replaces the dialog's save with one that waits at the gate and then does the page's
        // normal save, so what follows is still the real outcome.
        form->setOnSave([&](QString n, QString t, std::optional<qint64> f) -> QCoro::Task<void> {
            co_await gate.wait();
            co_await state()->saveNewApartment(n, t, f);
        });
        ASSERT_TRUE(qml->setText(QStringLiteral("addApartmentNumber"), QStringLiteral("1207")));
        ASSERT_TRUE(qml->setText(QStringLiteral("addApartmentFootage"), QStringLiteral("900")));
        // A filter that 1207 does not match. Its card can appear below only if a successful save
        // clears the search.
        ASSERT_TRUE(qml->setText(QStringLiteral("apartmentSearch"), QStringLiteral("3")));
        ASSERT_TRUE(qml->click(QStringLiteral("addApartmentSave")));
        // The save is parked at the gate, so the dialog is sure to be still busy for the checks
        // that follow.
        ASSERT_TRUE(form->busy());
        EXPECT_EQ(text("addApartmentSave"), QStringLiteral("SAVING..."));
        EXPECT_FALSE(qml->find("addApartmentCancel")->isEnabled());
        shoot(QStringLiteral("add_apartment_saving_%1.png").arg(sizeName(size)));
        // Escape would normally close a dialog; sent straight to the window, it must have no
        // effect while the save is running.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(qml->window(), &escape);
        qml->settle();
        EXPECT_TRUE(shown(QStringLiteral("addApartmentDialog")));

        gate.open();
        ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("addApartmentDialog")); }));
        // Floor 12 is the last but one: its cards are made once the list is scrolled to it.
        ASSERT_TRUE(qml->waitFor([&] {
            // The scroll is repeated on each attempt, because one made before the reloaded list
            // arrives would stop at the old end.
            QMetaObject::invokeMethod(qml->find("floorList"), "positionViewAtEnd");
            return qml->find("apartmentCard-1207") != nullptr;
        }));
        EXPECT_EQ(state()->search(), QString());
        // The 16 seeded apartments plus 1207.
        EXPECT_EQ(text("statTotalValue"), QStringLiteral("17"));
        qml.reset();
        // Takes 1207 out again so that the second size also starts from 16. The pattern matches
        // each number except exactly "1207", so 1206 is kept.
        runTask(BuildingService().saveExtraApartments(
            runTask(BuildingService().loadExtraApartments())
                .filter(QRegularExpression(QStringLiteral("^(?!1207$)")))));
    }
}

TEST_F(BuildingsQmlSmokeTest, TheDetailsEditorStartsFromTheRecordAndRefusesAFootageThatIsNotWhole)
{
    for (const QSize size : {BuildingsWide, BuildingsNarrow}) {
        open(size);
        // Calls the page's own function, so this test covers the editor and not the gesture that
        // opens it.
        QMetaObject::invokeMethod(page, "editApartment", Q_ARG(QVariant, QStringLiteral("101")));
        ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("apartmentDetailsDialog")); }));
        EXPECT_EQ(qml->findObject("apartmentDetailsDialog")->property("title").toString(),
                  QStringLiteral("Apartment 101 Details"));
        EXPECT_EQ(qml->findObject("apartmentDetailsDialog")->property("type").toString(),
                  QStringLiteral("Penthouse"));
        // The selection box is checked apart from the dialog's type, as the stored type could be
        // right while the box still showed another entry.
        EXPECT_EQ(qml->findObject("detailsTypeBox")->property("displayText").toString(),
                  QStringLiteral("Penthouse"));
        EXPECT_EQ(text("detailsFootage"), QStringLiteral("12500"));
        // A comma is enough to have the footage refused, although "1,250" looks like a number.
        ASSERT_TRUE(qml->setText(QStringLiteral("detailsFootage"), QStringLiteral("1,250")));
        shoot(QStringLiteral("apartment_details_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml->click(QStringLiteral("detailsSave")));
        ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("buildingsNotice")); }));
        EXPECT_EQ(
            text("buildingsNoticeText"),
            QStringLiteral("Apartment details could not be saved. Check your connection, access and square "
                           "footage, then try again."));
        // The stored value has to survive the refusal, and the second size relies on it too,
        // expecting 12500 in the editor again.
        EXPECT_EQ(runTask(ApartmentTypeService().loadSquareFootages()).value(QStringLiteral("101")), 12500);
        shoot(QStringLiteral("apartment_details_refused_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

namespace {

// The page follows the chosen language in both layouts.
TEST_F(BuildingsQmlSmokeTest, SpeaksSpanishInBothLayouts)
{
    auto& language = AppContext::current().locale();
    // The language is switched before a page is loaded, so both layouts come up in Spanish from
    // the start.
    runTask(language.setLanguage(QStringLiteral("es")));
    for (const QSize& size : {BuildingsWide, BuildingsNarrow}) {
        open(size);
        EXPECT_EQ(text("buildingsTitle"), QStringLiteral("Edificios y Apartamentos"));
        EXPECT_TRUE(text("buildingsSummary").contains(QStringLiteral("apartamentos")));
        shoot(QStringLiteral("buildings_es_%1.png").arg(sizeName(size)));
    }
    // The stand-in for the new inspection names the stored English type in Spanish.
    openProfile(QStringLiteral("1205"));
    reveal(QStringLiteral("startInspectionButton"));
    ASSERT_TRUE(qml->click(QStringLiteral("startInspectionButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("pickerStart")); }));
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(topIs(QStringLiteral("linkPlaceholder-newInspection")));
    // The type is passed on in English, as it is stored; only the heading checked next is
    // translated for display.
    EXPECT_EQ(top()->property("inspectionType").toString(), QStringLiteral("Move In Inspection"));
    EXPECT_EQ(onTop(QStringLiteral("placeholderHeading"))->property("text").toString(),
              QStringLiteral("Inspección de Entrada • Apartamento 1205"));
    shoot(QStringLiteral("link_placeholder_es.png"));
    runTask(language.setLanguage(QStringLiteral("en")));
}

} // namespace

namespace {

// Sends a right-button press and release to the middle of the item. The window expects its own
// coordinates, so the item's centre is mapped to the scene first.
void rightClick(QQuickWindow* window, QQuickItem* item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The button list differs between the two events: on the press the right button is held
        // down, on the release nothing is held any more.
        QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QGuiApplication::sendEvent(window, &event);
    }
}

} // namespace

// With a mouse, a right-click on an apartment opens its details editor, as a long press does on
// a touch screen; a left click still opens the profile. In both languages.
TEST_F(BuildingsQmlSmokeTest, ARightClickOnAnApartmentOpensItsDetailsEditor)
{
    // The title is compared in both languages because the number's place and the wording around it
    // differ.
    const struct {
        const char* language;
        const char* title;
    } languages[] = {{"en", "Apartment 101 Details"}, {"es", "Detalles del Apartamento 101"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        // Set before open(), so the page is loaded in the language of this round.
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(l.language)));
        open(QSize(1280, 800));
        // open() has already waited for the card of 101, so its touch area is expected without
        // another wait.
        QQuickItem* card = qml->find(QStringLiteral("apartmentTouch-101"));
        ASSERT_NE(card, nullptr);
        rightClick(qml->window(), card);
        ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("apartmentDetailsDialog")); }));
        EXPECT_EQ(qml->findObject("apartmentDetailsDialog")->property("title").toString(),
                  QString::fromUtf8(l.title));
        shoot(QStringLiteral("apartment_right_click_%1.png").arg(QString::fromLatin1(l.language)));
        qml.reset();
    }
    // Returns to English, so that the Spanish choice of the last round is not left behind.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
