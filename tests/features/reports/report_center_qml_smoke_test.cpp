/*
 * Loads the report center into a real QML window and checks it by clicking and reading items by
 * object name. A test calls open, which builds a fresh harness and waits for the work orders card,
 * and then reads cardOrder or clicks cards. The clicks drive the reportsStack, whose top page
 * shows where the user is; transitions take time, so a check after a push or a pop waits first.
 * The harness and the page pointer are shared by the helpers and hold the latest open only.
 */
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

#include <algorithm>

namespace {

// The report center as the shell builds it, with the work orders and analytics of their module.
const QByteArray ReportCenterQml = R"(
import QtQuick
import Korvalinde.Reports
import Korvalinde.WorkOrders
ReportsPage {
    property int parkingAsked: 0
    onOpenParking: parkingAsked++
    workOrdersPage: Component { WorkOrdersPage {} }
    analyticsPage: Component { ServiceRequestAnalyticsPage {} }
}
)";

// Local mode: no cloud.
struct ReportCenterQmlSmokeTest : SaasFixture, QmlPageTest {
    QQuickItem* page = nullptr;

    // Callable several times in one test: each call replaces the harness and the page, so items
    // found earlier must be looked up again. It returns void because the ASSERT macros need that.
    void open(QSize size, bool manager)
    {
        qml = std::make_unique<QmlHarness>(size);
        page = qobject_cast<QQuickItem*>(qml->loadQml(
            ReportCenterQml, {{"width", size.width()}, {"height", size.height()}, {"isManager", manager}}));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("reportCard_workOrders") != nullptr; }));
        qml->settle();
    }
    // The cards' names in reading order: line by line, left to right.
    QStringList cardOrder() const
    {
        // A key without an item is skipped, so for maintenance the list has four names instead of
        // a null entry.
        QList<QQuickItem*> cards;
        for (const char* key : {"parking", "workOrders", "analytics", "cleaning", "equipment"}) {
            if (QQuickItem* card = qml->find(QStringLiteral("reportCard_") + QLatin1String(key)))
                cards.append(card);
        }
        // Two cards count as one line only when their y is exactly equal; y and x are relative to
        // the parent item.
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        QStringList names;
        // The prefix reportCard_ is 11 characters long, so reportCard_parking gives parking.
        for (QQuickItem* c : cards)
            names.append(c->objectName().mid(11));
        return names;
    }
    QObject* stackPage() const { return stackTop(QStringLiteral("reportsStack")); }
    // Works only from a screen that has the reportScreenBack button; the analytics page has its
    // own.
    void backToHub()
    {
        ASSERT_TRUE(qml->click(QStringLiteral("reportScreenBack")));
        ASSERT_TRUE(
            qml->waitFor([&] { return stackSettledOn(QStringLiteral("reportsStack"), "reportsHub"); }));
    }
};

} // namespace

TEST_F(ReportCenterQmlSmokeTest, AManagerSeesFiveCardsAndMaintenanceFourInTheirOrder)
{
    // Less the 48 pixels of margins the sizes leave 1392 and 752 pixels, so the order is checked
    // with both card widths.
    for (const QSize size : {QSize(1440, 900), QSize(800, 900)}) {
        open(size, true);
        EXPECT_EQ(cardOrder(), (QStringList{"parking", "workOrders", "analytics", "cleaning", "equipment"}));
        EXPECT_EQ(text("headerTitle"), QStringLiteral("Report Center & Analytics"));
        shoot(QStringLiteral("report_center_manager_%1.png").arg(sizeName(size)));
        open(size, false);
        EXPECT_EQ(cardOrder(), (QStringList{"workOrders", "analytics", "cleaning", "equipment"}));
        shoot(QStringLiteral("report_center_maintenance_%1.png").arg(sizeName(size)));
    }
}

// The column is the page less 24 pixels each side.
TEST_F(ReportCenterQmlSmokeTest, CardsAre360PixelsWideFrom1100PixelsOfRoomAnd340Below)
{
    open(QSize(1148, 900), true);
    EXPECT_EQ(qml->find("reportCard_analytics")->width(), 360);
    // 1147 less 48 is 1099, one pixel under the limit. The open page is resized, so the width must
    // follow without a reload.
    page->setWidth(1147);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("reportCard_analytics")->width() == 340; }));
}

TEST_F(ReportCenterQmlSmokeTest, EachCardOpensItsScreenAndTheParkingCardAsksTheShell)
{
    open(QSize(1440, 900), true);
    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_parking")));
    EXPECT_EQ(page->property("parkingAsked").toInt(), 1);
    EXPECT_TRUE(stackSettledOn(QStringLiteral("reportsStack"), "reportsHub")) << "no screen pushed";

    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_workOrders")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("workOrdersPage") != nullptr; }));
    QObject* orders = qml->findObject(QStringLiteral("workOrdersPage"));
    EXPECT_TRUE(orders->property("apartmentNumber").isNull());
    EXPECT_FALSE(orders->property("residentMode").toBool());
    // The work orders page is not the top of the stack itself: it sits inside reportScreen, which
    // brings the back button backToHub clicks.
    EXPECT_EQ(stackPage()->objectName(), QStringLiteral("reportScreen"));
    backToHub();

    ASSERT_TRUE(qml->click(QStringLiteral("reportCard_analytics")));
    ASSERT_TRUE(qml->waitFor(
        [&] { return stackSettledOn(QStringLiteral("reportsStack"), "serviceRequestAnalyticsPage"); }));
    // Being on top of the stack is not enough for the click; the button must also be visible.
    ASSERT_TRUE(
        qml->waitFor([&] { return qml->find("analyticsBack") && qml->find("analyticsBack")->isVisible(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("analyticsBack")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn(QStringLiteral("reportsStack"), "reportsHub"); }));

    const struct {
        const char* card;
        const char* type;
    } inventories[] = {{"reportCard_cleaning", "Cleaning Supplies"},
                       {"reportCard_equipment", "Maintenance Tools & Equipment"}};
    for (const auto& c : inventories) {
        ASSERT_TRUE(qml->click(QString::fromLatin1(c.card)));
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("inventoryCenterPage") != nullptr; }));
        EXPECT_EQ(qml->findObject("inventoryCenterPage")->property("inventoryType").toString(),
                  QString::fromUtf8(c.type));
        backToHub();
        // Both inventory cards open a page of the same name. Without this wait the second round
        // could find the first page and read its type.
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("inventoryCenterPage") == nullptr; }));
    }
}

// With Spanish chosen the report center's cards show no English of the application's own and
// nothing cut, for a manager and for maintenance, at 1280×800.
TEST_F(ReportCenterQmlSmokeTest, TheCardsSpeakSpanish)
{
    // Stands before the loop so that both pages are built, checked and pictured while Spanish is
    // chosen.
    const SpanishChosen spanish;
    for (const bool manager : {true, false}) {
        SCOPED_TRACE(manager);
        open(QSize(1280, 800), manager);
        EXPECT_EQ(spanishScreenFaults(qml->window()), "");
        shoot(QStringLiteral("report_center_%1_es_1280x800.png").arg(manager ? "manager" : "maintenance"));
    }
}
