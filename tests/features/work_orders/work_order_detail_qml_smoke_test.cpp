/*
 * Drives the work orders page through its QML: a test loads the page, clicks a request's card and
 * checks the detail that opens, finding items by object name. The fixture stores two requests, the
 * property settings and an empty resident directory before the page loads, so the page reads its
 * data through the services. Clicks go to the QML items, while results are read from the shown
 * texts and from the detail's state object. The link opener and file picker are fakes, and the
 * fixture keeps pointers to them to see what was asked. openList must come before openDetail, and
 * the tests that run at several sizes drop the harness after each one.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/work_orders/work_order_service.h"
#include "features/work_orders/assignment_picker_state.h"
#include "features/work_orders/work_order_detail_page_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "platform/files/clipboard.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/png_bytes.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/recording_link_opener.h"

#include <QImage>
#include <QQuickItem>

namespace {

// Both sizes have the same height, so a difference between their runs comes from the width alone.
const QSize DetailWide(1440, 900);
const QSize DetailNarrow(800, 900);

// Draws a plain 120 by 60 picture in memory and encodes it as Base64 text, the form in which the
// settings hold a logo, so the tests need no image file.
QString logoBase64()
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(0x0D, 0x47, 0xA1));
    QByteArray bytes = pngBytes(image);
    return QString::fromLatin1(bytes.toBase64());
}

WorkOrder apartmentRequest()
{
    WorkOrder w;
    w.id = QStringLiteral("1767000000000002");
    w.requestNumber = QStringLiteral("SR-000002");
    w.apartmentNumber = QStringLiteral("101");
    w.title = QStringLiteral("Plumbing · Sink Clogged");
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Sink Clogged");
    w.description = QStringLiteral("Water drains slowly in the kitchen sink since Monday.");
    w.priority = QStringLiteral("High");
    w.status = QStringLiteral("In Progress");
    w.residentName = QStringLiteral("Ana Ruiz");
    w.residentPhone = QStringLiteral("555-0100");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.notificationStatus = QStringLiteral("Pending");
    // Contractor with a vendor is not a staff assignment, so the detail starts without the
    // assignment email card. The picker test later changes this to a member and expects the card.
    w.assignedTo = QStringLiteral("Contractor");
    w.vendor = QStringLiteral("Pipes Inc");
    w.cost = 180;
    // With the fixture's clock at 12:00 on the same day, 09:05 gives the 2h 55m that the tests
    // expect.
    w.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 5));
    return w;
}

// Apartment number, resident and cost stay unset; the common area test relies on these gaps to see
// the resident card hidden and a dash for the cost.
WorkOrder commonAreaRequest()
{
    WorkOrder w;
    w.id = QStringLiteral("1767000000000003");
    w.requestNumber = QStringLiteral("SR-000003");
    w.requestLocationType = QStringLiteral("Common Area");
    w.commonArea = QStringLiteral("Laundry Room");
    w.title = QStringLiteral("Electrical · Light Fixture");
    w.requestCategory = QStringLiteral("Electrical");
    w.requestType = QStringLiteral("Light Fixture");
    w.priority = QStringLiteral("Low");
    w.status = QStringLiteral("Completed");
    w.createdAt = QDateTime(QDate(2026, 1, 4), QTime(8, 0));
    // 26 hours and 5 minutes after creation: 24 hours make one day and 2h 5m remain, shown as 1d
    // 2h 5m. Completion falls at 10:05 on the 5th, before the fixture's noon.
    w.completedAt = w.createdAt.addSecs(26 * 3600 + 5 * 60);
    return w;
}

// Local mode: two requests, a directory and a letterhead with a logo; the clock at noon of
// the 5th of January 2026.
struct DetailQmlSmokeTest : SaasFixture, QmlPageTest {
    // The dates here are built without a zone and so count as local time; the test names its zone
    // instead of taking the machine's.
    LocalZone zone{"America/New_York"};
    // Both pointers are borrowed. SetUp gives the objects themselves to the environment, so they
    // may be used only while it holds them.
    RecordingLinkOpener* links = nullptr;
    FakeFilePicker* files = nullptr;

    // Clock, fakes and stored data must all be in place before a test calls openList, because the
    // page starts reading as it loads.
    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
        auto opener = std::make_unique<RecordingLinkOpener>();
        // Taken before the move, since the unique_ptr is empty afterwards.
        links = opener.get();
        env.env().setLinkOpener(std::move(opener));
        auto picker = std::make_unique<FakeFilePicker>(std::nullopt);
        files = picker.get();
        env.env().setFilePicker(std::move(picker));
        PropertySettings settings;
        settings.companyName = QStringLiteral("Harbor Living");
        settings.buildingName = QStringLiteral("North Tower");
        settings.address = QStringLiteral("12 Pier Road, Bay City");
        settings.logoBase64 = logoBase64();
        runTask(PropertySettingsService().save(settings));
        // The directory is saved empty, so the resident's name, phone and email on the detail come
        // from the request's own fields.
        runTask(ResidentDirectoryService().save({}));
        // Writes both requests straight under the service's key instead of creating them through
        // it, so ids, numbers and times stay exactly as built above.
        prefs().setString(WorkOrderService::LocalKey,
                          WorkOrderService::encode({apartmentRequest(), commonAreaRequest()}));
    }

    // Loads the page by name, or the given QML text if there is any, and returns once the page's
    // state is no longer busy, so the cards are there to click. A failed ASSERT leaves only this
    // function, not the test that called it.
    void openList(QSize size, const QByteArray& qmlText = {})
    {
        qml = std::make_unique<QmlHarness>(size);
        const QVariantMap fill{{QStringLiteral("width"), size.width()},
                               {QStringLiteral("height"), size.height()}};
        QObject* root = qmlText.isEmpty() ? qml->load(QStringLiteral("WorkOrdersPage"), fill)
                                          : qml->loadQml(qmlText, fill);
        ASSERT_NE(root, nullptr);
        // The page is looked up again at each poll, as it may not be there at the first one.
        ASSERT_TRUE(qml->waitFor([&] {
            auto* page = qml->find("workOrdersPage");
            return page && !page->property("pageState").value<WorkOrdersPageState*>()->busy();
        }));
        qml->settle();
    }
    void openDetail(const QString& id)
    {
        auto* card = qml->find("orderCard-" + id);
        ASSERT_NE(card, nullptr);
        // The search stays within this card, so it cannot hit the touch area of another request.
        // If no such child exists nothing is clicked, and the wait below fails.
        for (QQuickItem* child : card->findChildren<QQuickItem*>()) {
            if (child->objectName() == QLatin1String("cardTouch")) {
                ASSERT_TRUE(qml->click(child));
            }
        }
        // detail() is null until the detail page exists, so it is tested before busy() is asked.
        ASSERT_TRUE(qml->waitFor([&] { return detail() && !detail()->busy(); }));
        qml->settle();
    }
    // Looks the page up afresh at each call and gives null while there is none, which lets the
    // waits poll it.
    WorkOrderDetailPageState* detail() const
    {
        QObject* page = qml->findObject(QStringLiteral("workOrderDetailPage"));
        return page ? page->property("detailState").value<WorkOrderDetailPageState*>() : nullptr;
    }
    // Scrolls the detail so the item is in view.
    QQuickItem* scrollTo(const QString& name)
    {
        auto* item = qml->find(name);
        auto* scroller = qml->find("detailScroller");
        // A missing item or scroller gives null, so callers can assert on the result or pass the
        // failure on.
        if (!item || !scroller)
            return nullptr;
        // The scroller's contentItem is the flickable, and the flickable's own contentItem is the
        // part that moves. Measuring against that moving part gives a position that does not
        // depend on how far the page is scrolled already.
        QObject* flickable = scroller->property("contentItem").value<QObject*>();
        auto* content = flickable ? flickable->property("contentItem").value<QQuickItem*>() : nullptr;
        if (content) {
            const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
            // Leaves 120 pixels free above the item but does not go above the top: an item at 500
            // scrolls to 380, one at 80 to 0.
            flickable->setProperty("contentY", std::max(0.0, y - 120));
            qml->settle();
        }
        return item;
    }
    // Scrolls first because the lower parts of the detail may lie outside the window. False means
    // the item was not found or the click failed.
    bool clickInView(const QString& name)
    {
        QQuickItem* item = scrollTo(name);
        return item && qml->click(item);
    }
};

} // namespace

TEST_F(DetailQmlSmokeTest, AnApartmentRequestAtBothSizes)
{
    for (const QSize size : {DetailWide, DetailNarrow}) {
        openList(size);
        openDetail(QStringLiteral("1767000000000002"));
        EXPECT_EQ(text("detailTopTitle"), QStringLiteral("Service Request • Apartment 101"));
        EXPECT_EQ(text("detailCompanyName"), QStringLiteral("Harbor Living"));
        EXPECT_EQ(text("detailBuildingName"), QStringLiteral("North Tower"));
        // The logo shows once its picture has loaded, which may take a moment on a busy machine.
        EXPECT_TRUE(qml->waitFor([&] { return shown("detailLogoImage"); }));
        EXPECT_EQ(text("notificationHeading"), QStringLiteral("Resident email · Pending"));
        EXPECT_EQ(text("notificationButton"), QStringLiteral("SEND EMAIL"));
        EXPECT_EQ(text("detailCategoryTagText"), QStringLiteral("Plumbing"));
        EXPECT_EQ(text("detailLocationTagText"), QStringLiteral("Apartment 101"));
        EXPECT_EQ(text("detailPriorityTagText"), QStringLiteral("High"));
        EXPECT_TRUE(shown("detailResidentCard"));
        EXPECT_EQ(text("contactName"), QStringLiteral("Ana Ruiz"));
        EXPECT_EQ(text("contactPhoneText"), QStringLiteral("555-0100"));
        EXPECT_EQ(text("detailRow-cost"), QStringLiteral("$180.00"));
        EXPECT_EQ(text("detailRow-elapsed"), QStringLiteral("2h 55m"));
        EXPECT_TRUE(shown("changeAssignee"));
        EXPECT_TRUE(shown("statusTiles"));
        // The request is assigned to a contractor, so there is no staff email to report on.
        EXPECT_FALSE(shown("assignmentEmailCard"));
        EXPECT_EQ(text("detailNoteText"),
                  QStringLiteral("This service request is linked to Apartment 101 and its resident record."));
        shoot(QStringLiteral("work_order_detail_%1.png").arg(sizeName(size)));
        // The first picture shows the top of the detail; a second one is taken with the status
        // tiles in view.
        ASSERT_NE(scrollTo("statusTiles"), nullptr);
        shoot(QStringLiteral("work_order_detail_tiles_%1.png").arg(sizeName(size)));
        // Dropped here because the assignment in openList would build the next harness before
        // destroying this one.
        qml.reset();
    }
}

// The steps share one open detail, so status, notice and assignee carry over from each step to the
// next and their order matters.
TEST_F(DetailQmlSmokeTest, TilesButtonsAndThePicker)
{
    openList(DetailWide);
    openDetail(QStringLiteral("1767000000000002"));
    WorkOrderDetailPageState* page = detail();

    ASSERT_TRUE(clickInView("statusTile-CompletedTouch"));
    ASSERT_TRUE(qml->waitFor([&] { return page->status() == QLatin1String("Completed"); }));
    // Completing stamps the fixed noon, so 09:05 to 12:00 gives 2h 55m here too. The row's name,
    // not its value, tells a finished request from a running one.
    ASSERT_TRUE(qml->waitFor([&] { return text("detailRow-timeToComplete") == QLatin1String("2h 55m"); }));
    EXPECT_EQ(text("detailStatusBadgeText"), QStringLiteral("Completed"));
    ASSERT_TRUE(clickInView("statusTile-OpenTouch"));
    // Leaving Completed brings the elapsed row back, with the same value because the clock has not
    // moved.
    ASSERT_TRUE(qml->waitFor([&] { return text("detailRow-elapsed") == QLatin1String("2h 55m"); }));

    ASSERT_TRUE(clickInView("callResident"));
    ASSERT_TRUE(clickInView("copyPhone"));
    // Counted after both clicks: the call opens a link, while copying goes to the clipboard and
    // opens none.
    ASSERT_EQ(links->links().size(), 1);
    EXPECT_EQ(links->links()[0].toString(), QStringLiteral("tel:555-0100"));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("555-0100"));
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("detailNoticeText") == QLatin1String("Resident phone number copied."); }));

    // Without a cloud the picker lists nobody; cancelling changes nothing.
    ASSERT_TRUE(clickInView("changeAssignee"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("assignmentPicker") && shown("pickerEmpty"); }));
    EXPECT_EQ(text("pickerEmpty"), QStringLiteral("No active company members are available to assign."));
    EXPECT_FALSE(qml->find("pickerSave")->isEnabled());
    shoot(QStringLiteral("work_order_detail_picker_%1.png").arg(sizeName(DetailWide)));
    ASSERT_TRUE(qml->click("pickerCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("assignmentPicker"); }));
    EXPECT_EQ(page->order().assignedTo, QStringLiteral("Contractor"));

    // The picker's list with members and a choice.
    AssignmentPickerState* picker =
        qml->find<QObject>("assignmentPicker")->property("pickerState").value<AssignmentPickerState*>();
    // The reader is replaced while the picker is closed, and the next opening shows the new rows.
    // One member has a full name, the other a null profile, which leads to the fallback name.
    picker->setReader([]() -> QCoro::Task<QList<QVariantMap>> {
        co_return QList<QVariantMap>{{{"user_id", "11111111-aaaa-4bbb-8ccc-000000000001"},
                                      {"role", "maintenance_staff"},
                                      {"profiles", QVariantMap{{"full_name", "Nora Tech"}}}},
                                     {{"user_id", "22222222-aaaa-4bbb-8ccc-000000000002"},
                                      {"role", "front_desk"},
                                      {"profiles", QVariant()}}};
    });
    ASSERT_TRUE(clickInView("changeAssignee"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("pickerMember-11111111-aaaa-4bbb-8ccc-000000000001"); }));
    // Without a profile name the label takes the part of the user id before the first dash, here
    // 22222222.
    EXPECT_EQ(text("pickerMember-22222222-aaaa-4bbb-8ccc-000000000002Name"),
              QStringLiteral("Company member (22222222)"));
    ASSERT_TRUE(qml->click("pickerMember-11111111-aaaa-4bbb-8ccc-000000000001Touch"));
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("pickerSave")->isEnabled(); }));
    shoot(QStringLiteral("work_order_detail_picker_members_%1.png").arg(sizeName(DetailWide)));
    ASSERT_TRUE(qml->click("pickerSave"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("assignmentPicker"); }));
    // Waited for apart from the closing, so the test does not assume that the choice is stored by
    // the time the picker is gone.
    ASSERT_TRUE(qml->waitFor([&] { return page->order().assignedTo == QLatin1String("Nora Tech"); }));
    ASSERT_TRUE(
        qml->waitFor([&] { return text("detailNoticeText") == QLatin1String("Assigned to Nora Tech."); }));
    // The assignee now has a card (no cloud: nothing recorded).
    ASSERT_TRUE(qml->waitFor([&] { return shown("assignmentEmailCard"); }));
    EXPECT_EQ(text("assignmentEmailTitle"),
              QStringLiteral("Staff assignment email: No assignment email recorded"));

    // A cancelled save dialog writes nothing and says nothing.
    files->answerSave(std::nullopt);
    ASSERT_TRUE(clickInView("detailSavePdfButton"));
    // Waits for the recorded request and for an idle page, so the next click does not fall into a
    // save still running. The limit is raised to 15000 for this step, and a failure prints the
    // state in which it stuck.
    ASSERT_TRUE(qml->waitFor([&] { return files->saveRequests().size() == 1 && !page->busy(); }, 15000))
        << files->saveRequests().size() << " requests, busy " << page->busy() << ", notice "
        << text("detailNoticeText").toStdString();
    // Made of the request number, the apartment and a date. Creation day and clock day are both
    // the 5th, so this name does not show which of them is used.
    EXPECT_EQ(files->saveRequests()[0].suggestedName,
              QStringLiteral("Service_Request_SR-000002_Apt_101_2026-01-05.pdf"));

    ASSERT_TRUE(clickInView("notificationButton"));
    ASSERT_TRUE(qml->waitFor([&] {
        return text("detailNoticeText") ==
               QLatin1String("Service request saved locally. Connect to cloud to send the resident email.");
    }));
}

TEST_F(DetailQmlSmokeTest, ACommonAreaRequest)
{
    for (const QSize size : {DetailWide, DetailNarrow}) {
        openList(size);
        openDetail(QStringLiteral("1767000000000003"));
        EXPECT_EQ(text("detailTopTitle"), QStringLiteral("Service Request • Apartment "));
        EXPECT_FALSE(shown("detailResidentCard"));
        EXPECT_EQ(text("detailLocationTagText"), QStringLiteral("Common Area • Laundry Room"));
        // No cost was set, and the row shows a dash rather than $0.00.
        EXPECT_EQ(text("detailRow-cost"), QStringLiteral("—"));
        EXPECT_EQ(text("detailRow-timeToComplete"), QStringLiteral("1d 2h 5m"));
        EXPECT_EQ(text("notificationMessage"),
                  QStringLiteral("No resident email address is on this request."));
        // With no email on the request the message stands alone and no button is offered.
        EXPECT_FALSE(shown("notificationButton"));
        EXPECT_EQ(text("detailNoteText"),
                  QStringLiteral("This service request is assigned to the Laundry Room. It is "
                                 "not linked to an apartment or resident."));
        shoot(QStringLiteral("work_order_detail_common_area_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

// Embedded for a resident: the status without tiles and no assignee change.
TEST_F(DetailQmlSmokeTest, ResidentModeShowsTheStatusOnly)
{
    // The page sits in an Item, as in a host page: its width follows the window's 900, while its
    // height stays 650 of the 760. The apartment given is that of the request opened below.
    openList(QSize(900, 760), R"(
import QtQuick
import Korvalinde.WorkOrders
Item {
    WorkOrdersPage {
        width: parent.width
        height: 650
        apartmentNumber: "101"
        residentMode: true
    }
}
)");
    openDetail(QStringLiteral("1767000000000002"));
    EXPECT_FALSE(shown("statusTiles"));
    EXPECT_TRUE(shown("residentStatusBadge"));
    EXPECT_FALSE(shown("changeAssignee"));
    ASSERT_NE(scrollTo("residentStatusBadge"), nullptr);
    shoot(QStringLiteral("work_order_detail_resident.png"));
}

TEST_F(DetailQmlSmokeTest, SpeaksSpanish)
{
    // Set before the first page loads, and it holds for both sizes.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    for (const QSize size : {QSize(1280, 800), DetailNarrow}) {
        openList(size);
        openDetail(QStringLiteral("1767000000000002"));
        EXPECT_EQ(text("detailTopTitle"), QStringLiteral("Solicitud de Servicio • Apartamento 101"));
        EXPECT_EQ(text("detailSavePdfButton"), QStringLiteral("GUARDAR PDF DE LA SOLICITUD"));
        // Only the status at the end is compared, so the wording before it may change freely.
        EXPECT_TRUE(detail()->notificationHeading().endsWith(QStringLiteral(" · Pendiente")))
            << detail()->notificationHeading().toStdString();
        // The texts found are joined and compared with an empty string, so a failure prints the
        // offending texts themselves.
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        shoot(QStringLiteral("work_order_detail_es_%1.png").arg(sizeName(size)));
        ASSERT_NE(scrollTo("statusTiles"), nullptr);
        // Repeated after scrolling, so that the part with the status tiles is checked too.
        EXPECT_EQ(englishTextsShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "")
            << sizeName(size).toStdString();
        shoot(QStringLiteral("work_order_detail_tiles_es_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}
