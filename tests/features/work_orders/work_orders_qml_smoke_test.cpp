/*
 * Loads the real QML pages in a test window over four stored requests and checks what the user
 * sees: counters, cards, filters, the editor, the detail page, the embedded view and the Spanish
 * texts. SetUp() writes the residents and requests before a page exists; open() then builds the
 * window and waits until the page has finished loading, and the helpers look items up by object
 * name. Most checks follow from the values in listRequest() and SetUp(), so a change there shifts
 * counts, card names and titles throughout. Tests that try several sizes drop the window at the
 * end of each pass.
 */
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/work_orders/work_order_service.h"
#include "features/buildings/buildings_test_support.h"
#include "features/work_orders/work_order_dialog_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QPointer>
#include <QQuickItem>

namespace {

const QSize OrdersWide(1440, 900);
const QSize OrdersNarrow(800, 900);

// The number n gives the request its identity: n = 2 becomes id 1767000000000002, number SR-000002
// and a creation time of 7 January 2026 at 9:05. The tests find its card as "orderCard-" followed
// by the id, so the base number and these names must change together.
WorkOrder listRequest(int n, const QString& apartment, const QString& status, const QString& priority)
{
    WorkOrder w;
    // The LL suffix makes the sum 64 bits wide; the value does not fit in 32.
    w.id = QString::number(1767000000000000LL + n);
    // Pads to six digits in base 10 with zeros, so 2 gives "SR-000002".
    w.requestNumber = QStringLiteral("SR-%1").arg(n, 6, 10, QLatin1Char('0'));
    w.apartmentNumber = apartment;
    w.title = QStringLiteral("Plumbing · Sink Clogged");
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Sink Clogged");
    w.description = QStringLiteral("Water drains slowly in the kitchen sink since Monday.");
    w.status = status;
    w.priority = priority;
    w.residentName = QStringLiteral("Ana Ruiz");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 5), Qt::LocalTime).addDays(n);
    // Completed requests get an end time 26 hours and 5 minutes after their creation: for n = 2,
    // from 7 January 9:05 to 8 January 11:10.
    if (status == QLatin1String("Completed"))
        w.completedAt = w.createdAt.addSecs(26 * 3600 + 5 * 60);
    return w;
}

// Local mode: four requests and a small directory.
struct WorkOrdersQmlSmokeTest : SaasFixture, QmlPageTest {
    // The root object that was loaded. With inline QML it is the outer Item and not the requests
    // page inside it, so the page is looked up by name elsewhere.
    QQuickItem* page = nullptr;

    void SetUp() override
    {
        SaasFixture::SetUp();
        runTask(
            ResidentDirectoryService().save({residentIn("101", "Ana Ruiz"), residentIn("102", "Ben Ortiz")}));
        // Has neither title nor number, so its card must fall back to a substitute title. It is
        // the one request of apartment 102, which makes it the card that must be absent when
        // apartment 101 is shown.
        WorkOrder untitled = listRequest(4, "102", "In Progress", "Emergency");
        untitled.title.clear();
        untitled.requestNumber.clear();
        // The one request with no apartment; it belongs to a common area instead, and no resident
        // is named.
        WorkOrder area = listRequest(3, "", "Open", "Low");
        area.requestLocationType = QStringLiteral("Common Area");
        area.commonArea = QStringLiteral("Laundry Room");
        area.residentEmail.clear();
        area.residentName.clear();
        // Written straight into the store in its encoded form, before a page is opened, so the
        // first load finds all four, given newest first.
        prefs().setString(
            WorkOrderService::LocalKey,
            WorkOrderService::encode({untitled, area, listRequest(2, "101", "Completed", "High"),
                                      listRequest(1, "101", "Open", "Medium")}));
    }

    // Loads the page by name, or the given QML text when there is one, and fills the window with
    // the root. It returns once the page exists, is no longer busy and has settled, so tests can
    // look at cards and click at once.
    void open(QSize size, const QByteArray& qmlText = {})
    {
        qml = std::make_unique<QmlHarness>(size);
        const QVariantMap fill{{QStringLiteral("width"), size.width()},
                               {QStringLiteral("height"), size.height()}};
        QObject* root = qmlText.isEmpty() ? qml->load(QStringLiteral("WorkOrdersPage"), fill)
                                          : qml->loadQml(qmlText, fill);
        page = qobject_cast<QQuickItem*>(root);
        ASSERT_NE(page, nullptr);
        // state() is reached only after find() has succeeded; the order of the two conditions
        // matters because state() uses the item without a check.
        ASSERT_TRUE(qml->waitFor([&] { return qml->find("workOrdersPage") && !state()->busy(); }));
        qml->settle();
    }
    // Looked up at each call, since each open() makes a new page. Call it only while a page named
    // workOrdersPage exists.
    WorkOrdersPageState* state() const
    {
        return qml->find("workOrdersPage")->property("pageState").value<WorkOrdersPageState*>();
    }
    // Item names such as cardTitle repeat in each card, so a search of the whole window could give
    // another card's item. This one stays below the given parent and returns null when nothing has
    // the name.
    QQuickItem* inside(QQuickItem* parent, const QString& name) const
    {
        for (QQuickItem* child : parent->findChildren<QQuickItem*>()) {
            if (child->objectName() == name)
                return child;
        }
        return nullptr;
    }
    // The dialog is looked up as a plain QObject and not as an item. It must already exist, as its
    // "form" property is read without a check.
    WorkOrderDialogState* editor() const
    {
        return qml->find<QObject>("workOrderDialog")->property("form").value<WorkOrderDialogState*>();
    }
};

} // namespace

TEST_F(WorkOrdersQmlSmokeTest, TheListShowsCountersCardsAndFiltersAtBothSizes)
{
    for (const QSize size : {OrdersWide, OrdersNarrow}) {
        open(size);
        EXPECT_EQ(text("headerTitle"), QStringLiteral("Service Requests & Work Orders"));
        // Requests 1 and 3 are Open and 4 is In Progress, which gives 3: work in progress counts
        // as open and only the completed request 2 is left out.
        EXPECT_EQ(text("openCounterValue"), QStringLiteral("3"));
        // Request 2 is High and request 4 is Emergency, so the counter takes in both priorities.
        EXPECT_EQ(text("highCounterValue"), QStringLiteral("2"));
        EXPECT_EQ(text("totalCounterValue"), QStringLiteral("4"));
        auto* untitled = qml->find("orderCard-1767000000000004");
        ASSERT_NE(untitled, nullptr);
        EXPECT_EQ(inside(untitled, "cardTitle")->property("text").toString(),
                  QStringLiteral("Untitled Service Request"));
        EXPECT_FALSE(shown("noMatchCard"));
        EXPECT_FALSE(shown("backToApartmentBar"));
        shoot(QStringLiteral("work_orders_%1.png").arg(sizeName(size)));

        // The only completed request, 2, belongs to an apartment, and the only common area
        // request, 3, is still open. The two filters together therefore leave nothing.
        ASSERT_TRUE(qml->click("statusChip-Completed"));
        ASSERT_TRUE(qml->click("locationChip-Common Area"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("noMatchCard"); }));
        EXPECT_EQ(text("noMatchText"), QStringLiteral("No service requests match this filter."));
        // The counters describe all requests and not the filtered ones, so the total stays at 4
        // beside an empty list.
        EXPECT_EQ(text("totalCounterValue"), QStringLiteral("4"));
        shoot(QStringLiteral("work_orders_no_match_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

// A filter chosen and left again changes only the cards that go and come: a card still shown stays the
// same item, and the list stays where it was scrolled to.
TEST_F(WorkOrdersQmlSmokeTest, AFilterChangesOnlyTheCardsThatGoAndCome)
{
    open(OrdersWide);
    // A QPointer turns null when its item is destroyed. A card made again under the same name
    // would therefore not pass for the kept one.
    const QPointer<QQuickItem> kept = qml->find("orderCard-1767000000000001");
    ASSERT_TRUE(kept);
    QQuickItem* chips = qml->find("statusChip-Open");
    // The chips' height in the scene stands for the scroll position: if the list jumped, this
    // value would change.
    const qreal chipsTop = chips->mapToScene({0, 0}).y();
    // Request 1 is Open and matches both filters, so its card must survive both clicks. Request 2
    // is Completed: it goes with the first and is back after the second, as the last check shows.
    for (const char* chip : {"statusChip-Open", "statusChip-All"}) {
        SCOPED_TRACE(chip);
        ASSERT_TRUE(qml->click(chip));
        qml->settle();
        EXPECT_TRUE(kept) << "the card still shown was taken down and made again";
        EXPECT_DOUBLE_EQ(chips->mapToScene({0, 0}).y(), chipsTop);
    }
    EXPECT_NE(qml->findObject("orderCard-1767000000000002"), nullptr);
}

TEST_F(WorkOrdersQmlSmokeTest, ACardOpensItsDetailAndACancelledDeleteChangesNothing)
{
    open(OrdersWide);
    auto* card = qml->find("orderCard-1767000000000002");
    ASSERT_NE(card, nullptr);
    // Looked up inside the card because the other cards have a menu button of the same name.
    ASSERT_TRUE(qml->click(inside(card, "cardMenuButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("cardDelete"); }));
    shoot(QStringLiteral("work_orders_card_menu_%1.png").arg(sizeName(OrdersWide)));
    ASSERT_TRUE(qml->click("cardDelete"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("deleteRequestDialog"); }));
    EXPECT_EQ(text("deleteQuestion"),
              QStringLiteral("This will permanently delete “Plumbing · Sink Clogged”."));
    shoot(QStringLiteral("work_orders_delete_%1.png").arg(sizeName(OrdersWide)));
    int loadCount = 0;
    // Connected after the first load, so the count starts at 0 and only a reload caused by the
    // dialog would raise it.
    QObject::connect(state(), &WorkOrdersPageState::loaded, [&] { ++loadCount; });
    ASSERT_TRUE(qml->click("deleteCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("deleteRequestDialog"); }));
    // A read started now comes after any deletion started before it.
    EXPECT_EQ(runTask(WorkOrderService().all()).size(), 4);
    EXPECT_EQ(loadCount, 0);

    // The card found before the dialog is used again, which works because the cancelled deletion
    // neither reloaded the list nor replaced the card.
    ASSERT_TRUE(qml->click(inside(card, "cardTouch")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("workOrderDetailPage") && shown("detailTopBar"); }));
    EXPECT_EQ(text("detailNumberLine"), QStringLiteral("Service Request #SR-000002"));
    EXPECT_FALSE(shown("workOrdersList"));
    ASSERT_TRUE(qml->click("detailBack"));
    // Going back must also remove the detail page and not just cover it with the list.
    ASSERT_TRUE(qml->waitFor([&] { return shown("workOrdersList") && !qml->find("workOrderDetailPage"); }));

    ASSERT_TRUE(qml->click("requestAnalyticsButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("serviceRequestAnalyticsPage"); }));
    ASSERT_TRUE(qml->click("analyticsBack"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("workOrdersList"); }));
}

// Embedded 650 pixels high for one resident: no location chips, no edit or delete, the new
// request goes to the embedding screen and "BACK TO APARTMENT" closes it.
TEST_F(WorkOrdersQmlSmokeTest, EmbeddedInResidentMode)
{
    // The outer Item stands for the embedding screen. It counts the page's two signals in
    // properties that the test reads from the root, and keeps the page at 650 pixels in a window
    // 760 high.
    open(QSize(900, 760), R"(
import QtQuick
import Korvalinde.WorkOrders
Item {
    property int closes: 0
    property int newRequests: 0
    WorkOrdersPage {
        width: parent.width
        height: 650
        apartmentNumber: "101"
        residentMode: true
        onCloseRequested: parent.closes++
        onNewRequestRequested: parent.newRequests++
    }
}
)");
    EXPECT_EQ(text("headerTitle"), QStringLiteral("Service Requests • Apartment 101"));
    EXPECT_EQ(text("headerSubtitle"), QStringLiteral("Submit a maintenance request and track its status."));
    EXPECT_FALSE(shown("locationFilters"));
    EXPECT_TRUE(shown("statusFilters"));
    EXPECT_TRUE(shown("requestAnalyticsButton"));
    auto* card = qml->find("orderCard-1767000000000001");
    ASSERT_NE(card, nullptr);
    // The button still exists in the card and is only hidden, so the check asks for its visibility
    // and not for its absence.
    EXPECT_FALSE(inside(card, "cardMenuButton")->isVisible());
    EXPECT_EQ(qml->find("orderCard-1767000000000004"), nullptr); // another apartment's
    shoot(QStringLiteral("work_orders_embedded_650.png"));

    ASSERT_TRUE(qml->click("newServiceRequestButton"));
    // The page hands the wish to its embedder through the signal and must not open its own editor
    // as well.
    EXPECT_EQ(qml->root()->property("newRequests").toInt(), 1);
    EXPECT_FALSE(shown("workOrderDialog"));
    ASSERT_TRUE(qml->click("backToApartmentButton"));
    EXPECT_EQ(qml->root()->property("closes").toInt(), 1);
}

// 1000 pixels wide the fields go side by side; below 720 each takes the row.
TEST_F(WorkOrdersQmlSmokeTest, TheEditorAtItsFullWidthAndBelow720)
{
    for (const QSize size : {QSize(1100, 900), QSize(700, 900)}) {
        open(size);
        ASSERT_TRUE(qml->click("newServiceRequestButton"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("workOrderDialog") && shown("apartmentField"); }));
        qml->settle();
        auto* dialog = qml->find<QObject>("workOrderDialog");
        WorkOrderDialogState* form = editor();
        // The dialog is 1000 pixels wide at most and leaves 48 pixels of the window free; the two
        // meet at 1048. A window of 1100 gives 1000, one of 700 gives 652, which is below the 720
        // where the fields stack.
        EXPECT_EQ(dialog->property("width").toInt(), size.width() >= 1048 ? 1000 : size.width() - 48);
        EXPECT_EQ(text("workOrderDialogTitle"), QStringLiteral("New Service Request"));
        EXPECT_EQ(text("staffLine"), QStringLiteral("No active staff accounts are available to assign"));
        auto* apartment = qml->find("apartmentField");
        auto* resident = qml->find("residentField");
        // Positions are taken in scene coordinates, so the two fields can be compared even if they
        // have different parents.
        const qreal apartmentY = apartment->mapToScene({0, 0}).y();
        const qreal residentY = resident->mapToScene({0, 0}).y();
        // Side by side means equal heights in the scene; stacked, the apartment comes first and so
        // has the smaller y.
        if (size.width() >= 1000)
            EXPECT_EQ(apartmentY, residentY);
        else
            EXPECT_LT(apartmentY, residentY);
        shoot(QStringLiteral("work_order_dialog_%1.png").arg(sizeName(size)));

        // A check speaks and keeps the dialog open; the header's close gives nothing.
        ASSERT_TRUE(qml->click("workOrderSave"));
        ASSERT_TRUE(qml->waitFor(
            [&] { return text("workOrderDialogNoticeText") == "Please select an apartment / unit."; }));
        EXPECT_TRUE(shown("workOrderDialog"));
        // The form is driven directly while the dialog is open, and the tiles must follow it. The
        // issues of "Floor" are shown as tiles, so the drop-down field for the type is not shown.
        form->selectCategory(QStringLiteral("Floor"));
        qml->settle();
        EXPECT_TRUE(shown("issueTile-Chipped"));
        EXPECT_FALSE(shown("requestTypeField"));
        form->selectRequestType(QStringLiteral("Chipped"));
        qml->settle();
        // The form makes the title itself from the category and the type, joined by a middle dot.
        EXPECT_EQ(form->title(), QStringLiteral("Floor · Chipped"));
        ASSERT_TRUE(qml->click("workOrderDialogClose"));
        ASSERT_TRUE(qml->waitFor([&] { return !shown("workOrderDialog"); }));
        // The form holds no result after a close, so there is nothing to save and the page still
        // counts the four stored requests.
        EXPECT_FALSE(form->result());
        EXPECT_EQ(state()->totalCount(), 4);
        qml.reset();
    }
}

// No English word of the application's own shows beside the Spanish: not the stored categories,
// types, common areas, statuses and priorities, nor the titles the editor made from them.
TEST_F(WorkOrdersQmlSmokeTest, SpeaksSpanishInBothLayouts)
{
    auto& language = AppContext::current().locale();
    // Switched before a page is opened, so the pages are built in Spanish from the start.
    runTask(language.setLanguage(QStringLiteral("es")));
    for (const QSize& size : {QSize(1280, 800), OrdersNarrow}) {
        open(size);
        EXPECT_EQ(text("headerTitle"), QStringLiteral("Solicitudes de Servicio y Órdenes de Trabajo"));
        EXPECT_EQ(text("newServiceRequestButton"), QStringLiteral("NUEVA SOLICITUD DE SERVICIO"));
        // The texts found are joined and compared with an empty string, so a failure prints the
        // very words that were left in English.
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        // Spanish texts are often longer than the English ones, so this also checks that none is
        // cut off at either size.
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        shoot(QStringLiteral("work_orders_es_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml->click("newServiceRequestButton"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("workOrderDialog") && shown("apartmentField"); }));
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        shoot(QStringLiteral("work_order_dialog_es_%1.png").arg(sizeName(size)));
        // The categories, the floor's issues and the common areas in Spanish; the record keeps English.
        WorkOrderDialogState* form = editor();
        form->selectCategory(QStringLiteral("Floor"));
        qml->settle();
        // The tile keeps the stored English value in its object name, while the text it shows is
        // translated.
        EXPECT_EQ(qml->find("issueTile-Chipped")->property("text").toString(), QStringLiteral("Astillado"));
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        shoot(QStringLiteral("work_order_dialog_floor_es_%1.png").arg(sizeName(size)));
        form->selectRequestType(QStringLiteral("Chipped"));
        // The form holds the English values whatever language is shown; only the display
        // translates them. That is why the title below is still "Floor · Chipped".
        EXPECT_EQ(form->requestType(), QStringLiteral("Chipped"));
        EXPECT_EQ(form->title(), QStringLiteral("Floor · Chipped"));
        // The chosen type is no issue of the new category: its first issue shows.
        form->selectCategory(QStringLiteral("Plumbing"));
        qml->settle();
        // The issues of "Plumbing" are offered in a drop-down, so the text is read from the box
        // inside the field, where the user would see it.
        EXPECT_EQ(qml->find("requestTypeField")
                      ->property("box")
                      .value<QObject*>()
                      ->property("displayText")
                      .toString(),
                  QString::fromUtf8("Desagüe de la bañera tapado"));
        // The window goes before the next size is opened and, after the last one, before the
        // language is set back.
        qml.reset();
    }
    // Puts the language back to English, which the other tests expect in their texts.
    runTask(language.setLanguage(QStringLiteral("en")));
}

// The apartment profile's "OPEN WORK ORDERS" in the shell opens this page for that apartment;
// "BACK TO APARTMENT" returns to the profile.
TEST_F(WorkOrdersQmlSmokeTest, TheApartmentProfileOpensThatApartmentsRequests)
{
    // Adds the building whose apartment cards the shell shows; the requests themselves come from
    // SetUp().
    seedSmallBuilding();
    RootApp::current()->showShell(2);
    qml = std::make_unique<QmlHarness>(OrdersWide);
    ASSERT_NE(qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), 2},
                                                     {QStringLiteral("width"), OrdersWide.width()},
                                                     {QStringLiteral("height"), OrdersWide.height()}}),
              nullptr);
    // Given a longer limit than the other waits, since the whole shell has to load before the card
    // can appear.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("apartmentCard-101") != nullptr; }, 10000));
    ASSERT_TRUE(qml->click(QStringLiteral("apartmentTouch-101")));
    // Waits for the stack's transition to end as well as for the button, so that the button has
    // reached its place before it is measured and clicked.
    ASSERT_TRUE(qml->waitFor([&] {
        return shown("openWorkOrdersButton") && !qml->find("buildingsStack")->property("busy").toBool();
    }));
    // Scrolled into view first.
    auto* button = qml->find("openWorkOrdersButton");
    // The scroller's content item is the Flickable, and that has a content item of its own. The
    // button is measured against the inner one, so its y does not depend on the current scroll
    // position.
    auto* flick = qml->find("profileScroller")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    const qreal y = button->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    // Aims to leave 80 pixels above the button, within what can be scrolled. With y = 1200, a
    // content height of 1500 and a view of 600, 1120 is cut to 900; with y = 50, -30 is raised to
    // 0. Content shorter than the view makes the upper bound negative, and the outer max still
    // gives 0.
    flick->setProperty("contentY",
                       std::max<qreal>(0, std::min<qreal>(y - 80, flick->property("contentHeight").toReal() -
                                                                      flick->height())));
    qml->settle();
    ASSERT_TRUE(qml->click(button));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("workOrdersPage") != nullptr; })) << "not opened";
    // A second wait, because the page can exist before its apartment is set or its load has ended.
    // The page is looked up again on each try, and state() is used only once it has been found.
    ASSERT_TRUE(qml->waitFor([&] {
        auto* page = qml->find("workOrdersPage");
        return page && page->property("apartmentNumber").toString() == QLatin1String("101") &&
               !state()->busy();
    }));
    // Opened for one apartment, but by staff: the title is the same as in the embedded view, while
    // the resident restrictions must not apply.
    EXPECT_FALSE(qml->find("workOrdersPage")->property("residentMode").toBool());
    EXPECT_EQ(state()->title(), QStringLiteral("Service Requests • Apartment 101"));
    EXPECT_NE(qml->find("orderCard-1767000000000001"), nullptr);
    EXPECT_EQ(qml->find("orderCard-1767000000000004"), nullptr);
    // The transition that brought the page in has to be over before the button that leads back is
    // clicked.
    ASSERT_TRUE(qml->waitFor([&] { return !qml->find("buildingsStack")->property("busy").toBool(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("backToApartmentButton")));
    // The stack's current item is compared by name, so the profile must be on top again and not
    // merely still present underneath.
    EXPECT_TRUE(qml->waitFor([&] {
        auto* top = qml->find("buildingsStack")->property("currentItem").value<QQuickItem*>();
        return top && top->objectName() == QLatin1String("apartmentProfilePage");
    }));
}

// A request the cloud refused for good is named above the list with the reason, in plain text.
TEST_F(WorkOrdersQmlSmokeTest, ARequestTheCloudRefusedIsNamedAboveTheList)
{
    // The refused requests are kept under their own key, as a map from request id to reason. This
    // one names request 2, whose number and title the sentence must take from the stored list.
    prefs().setString(
        WorkOrderService::LocalKey + WorkOrderService::ParkedSuffix,
        QStringLiteral(R"({"1767000000000002":"The cost is above the allowed <b>limit</b>."})"));
    for (const QSize size : {OrdersWide, OrdersNarrow}) {
        open(size);
        ASSERT_TRUE(shown("sharingProblem"));
        // The tags in the reason must appear as typed, which shows that the text coming from the
        // server is not read as markup.
        EXPECT_EQ(text("sharingProblem"),
                  QStringLiteral(
                      "Service request SR-000002 \"Plumbing · Sink Clogged\" could not be shared with the "
                      "cloud: The cost is above the allowed <b>limit</b>. Save it again to retry."));
        // Checks the setting itself too: automatic text detection could show one reason plainly
        // and format another.
        EXPECT_EQ(qml->find("sharingProblem")->property("textFormat").toInt(), int(Qt::PlainText));
        shoot(QStringLiteral("work_orders_not_shared_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

TEST_F(WorkOrdersQmlSmokeTest, TheRefusedRequestsSentenceInSpanish)
{
    // The reason is stored in Spanish here, as the page passes it on as it stands and translates
    // only the sentence around it.
    prefs().setString(WorkOrderService::LocalKey + WorkOrderService::ParkedSuffix,
                      QStringLiteral(R"({"1767000000000002":"El coste supera el límite."})"));
    auto& language = AppContext::current().locale();
    runTask(language.setLanguage(QStringLiteral("es")));
    open(OrdersNarrow);
    // The title is stored as "Plumbing · Sink Clogged" and is translated part by part on display,
    // while the request number stays the same.
    EXPECT_EQ(text("sharingProblem"),
              QStringLiteral(
                  "La solicitud de servicio SR-000002 \"Plomería · Lavabo tapado\" no se pudo compartir con "
                  "la nube: El coste supera el límite. Guárdela de nuevo para reintentarlo."));
    shoot(QStringLiteral("work_orders_not_shared_es_%1.png").arg(sizeName(OrdersNarrow)));
    // The window is closed before the language is set back, so the page does not have to follow
    // the change.
    qml.reset();
    runTask(language.setLanguage(QStringLiteral("en")));
}
