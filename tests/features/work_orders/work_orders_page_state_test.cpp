/*
 * Tests the service request page's state without a cloud: what it lists, counts and says, and how
 * it works with the editor. Requests are written into the preferences in the store's own encoding,
 * a page is opened on them, and the tests read its list model, counters and texts. Edits travel
 * from the page to the editor and back: the page prepares the editor, the test fills it in and
 * saves, and the page takes over the result. Where the order of loads matters, a test replaces the
 * page's source with a coroutine that waits at a gate, and so decides when each load ends.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/resident_directory_service.h"
#include "core/work_orders/work_order_service.h"
#include "features/buildings/buildings_test_support.h"
#include "features/work_orders/work_order_dialog_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "platform/app_error.h"
#include "support/event_wait.h"

#include <QCoreApplication>

namespace {

// Never reset, so it runs on from test to test. Compare with the orders a test has built, not with
// fixed ids or titles.
int seq = 0;

// Each call gives the next id and number and a creation time one minute later. With seq at 1 the
// order has id 1767000000000001, number SR-000001 and the time 8:01. Orders built later are
// therefore newer, and "newest first" is the reverse of the order in which a test builds them.
WorkOrder listOrder(const QString& apartment, const QString& status = QStringLiteral("Open"),
                    const QString& priority = QStringLiteral("Medium"),
                    const QString& location = QStringLiteral("Apartment"))
{
    WorkOrder w;
    w.id = QString::number(1767000000000000LL + ++seq);
    w.requestNumber = QStringLiteral("SR-%1").arg(seq, 6, 10, QLatin1Char('0'));
    w.apartmentNumber = apartment;
    w.requestLocationType = location;
    w.title = QStringLiteral("Request %1").arg(seq);
    w.status = status;
    w.priority = priority;
    w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::LocalTime).addSecs(seq * 60);
    return w;
}

QStringList metaTexts(const WorkOrder& w)
{
    QStringList texts;
    for (const QVariant& item : WorkOrderListModel::metaItems(w))
        texts.append(item.toMap().value("text").toString());
    return texts;
}

// Local mode with a stored list of requests.
struct WorkOrdersPageStateTest : SaasFixture {
    std::unique_ptr<WorkOrdersPageState> page;
    QStringList notices;

    // Replaces the whole stored list without going through the service's save. The tests call it
    // before open(), or call reload() afterwards, so that the page reads the new text.
    void store(const QList<WorkOrder>& orders)
    {
        prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(orders));
    }
    // Can be called again within a test: the new page takes the place of the old one, while
    // notices keeps what it has gathered. A failed ASSERT in here ends only this function, not the
    // test that called it.
    void open(const QString& apartment = {}, bool residentMode = false)
    {
        page = std::make_unique<WorkOrdersPageState>();
        page->setApartmentNumber(apartment);
        page->setResidentMode(residentMode);
        // Connected before start(), so that a notice from the first load is not missed.
        QObject::connect(page.get(), &WorkOrdersPageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }
    // Ids in row order, after the page's filters and sorting.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < page->orders()->rowCount(); ++row)
            ids.append(page->orders()->orderAt(row).id);
        return ids;
    }
};

} // namespace

TEST_F(WorkOrdersPageStateTest, OneApartmentsListIsCountedOverTheWholeCompany)
{
    const WorkOrder a = listOrder("101"), b = listOrder("101", "Completed", "High"),
                    c = listOrder("202", "Open", "Emergency"),
                    d = listOrder("", "In Progress", "Low", "Common Area");
    store({a, b, c, d});
    open(QStringLiteral("101"));
    EXPECT_EQ(shownIds(), (QStringList{b.id, a.id})); // newest first
    // Open means not completed: a, c and the "In Progress" d. High counts b and the emergency c,
    // although b is completed. Both numbers and the total include requests outside apartment 101.
    EXPECT_EQ(page->openCount(), 3);
    EXPECT_EQ(page->highCount(), 2);
    EXPECT_EQ(page->totalCount(), 4);
    EXPECT_EQ(page->title(), QStringLiteral("Service Requests • Apartment 101"));
    EXPECT_EQ(
        page->subtitle(),
        QStringLiteral("Create, track and manage resident requests, vendors, priorities and completion."));

    open();
    EXPECT_EQ(page->shownCount(), 4);
    EXPECT_EQ(page->title(), QStringLiteral("Service Requests & Work Orders"));
    page->setLocationFilter(QStringLiteral("Common Area"));
    EXPECT_EQ(shownIds(), QStringList{d.id});
    // Filters add up: the only common area request, d, is in progress, so nothing is left. When
    // the location filter is taken away below, the status filter still holds and shows b.
    page->setStatusFilter(QStringLiteral("Completed"));
    EXPECT_EQ(page->shownCount(), 0); // the page then shows "No service requests match this filter."
    EXPECT_EQ(page->openCount(), 3);  // counters never follow the filters
    page->setLocationFilter(WorkOrdersPageState::All);
    EXPECT_EQ(shownIds(), QStringList{b.id});
}

TEST_F(WorkOrdersPageStateTest, CardsSayWhatTheRequestHolds)
{
    WorkOrder w = listOrder("101");
    w.title.clear();
    // Without a number the card falls back to the id, which is why w.id comes first in the
    // expected texts.
    w.requestNumber.clear();
    w.requestCategory = QStringLiteral("Plumbing");
    w.residentName = QStringLiteral("Ana");
    w.residentEmail = QStringLiteral("ana@example.com");
    w.notificationStatus = QStringLiteral("Not Sent");
    w.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 5, 10), Qt::LocalTime);
    // 40 seconds are less than a minute, so the card says "Completed in 0m" and does not drop the
    // text.
    w.completedAt = w.createdAt.addSecs(40);
    EXPECT_EQ(metaTexts(w), (QStringList{w.id, "Plumbing", "Apartment 101", "Ana", "Email not sent", "Medium",
                                         "Submitted Mon, Jan 5, 2026 • 9:05 AM", "Completed in 0m"}));

    // An empty name and e-mail leave no entry at all, while an empty apartment is still named, as
    // "Not assigned". The time to completion is 93900 seconds, or 1d 2h 5m.
    WorkOrder later = w;
    later.residentEmail.clear();
    later.residentName.clear();
    later.apartmentNumber.clear();
    later.completedAt = w.createdAt.addSecs(26 * 3600 + 5 * 60);
    EXPECT_EQ(metaTexts(later),
              (QStringList{w.id, "Plumbing", "Apartment Not assigned", "Medium",
                           "Submitted Mon, Jan 5, 2026 • 9:05 AM", "Completed in 1d 2h 5m"}));

    WorkOrder area = listOrder("", "Open", "High", "Common Area");
    area.commonArea = QStringLiteral("Lobby");
    area.residentEmail = QStringLiteral("x@example.com");
    area.notificationStatus = QStringLiteral("Queued By Server");
    // The first two entries are skipped. There is no resident name here, so the e-mail entry
    // directly follows the place, and the status is written in lower case after "Email".
    EXPECT_EQ(metaTexts(area).mid(2, 2), (QStringList{"Common Area • Lobby", "Email queued by server"}));
    area.commonArea.clear();
    // value() gives an empty string when the list is too short, so the check fails cleanly where
    // an index would be out of range.
    EXPECT_EQ(metaTexts(area).value(2), QStringLiteral("Common Area"));

    store({w});
    open();
    const QModelIndex first = page->orders()->index(0);
    EXPECT_EQ(first.data(WorkOrderListModel::TitleRole).toString(),
              QStringLiteral("Untitled Service Request"));
}

// Status badge and priority stripe of each card; a status the list does not know, or one in
// other capitals, is orange like "Open".
TEST_F(WorkOrdersPageStateTest, EachCardWearsItsStatusAndPriorityColours)
{
    // Colours are written as alpha, red, green, blue; the leading FF means fully opaque, as rgba()
    // returns it.
    const struct {
        const char* status;
        const char* priority;
        QRgb statusColour;
        QRgb priorityColour;
    } cases[] = {
        {"Completed", "Emergency", 0xFF00A896, 0xFFD32F2F},
        {"In Progress", "High", 0xFF1769AA, 0xFFE04F5F},
        {"Open", "Low", 0xFFF08A24, 0xFF6C63FF},
        {"completed", "Medium", 0xFFF08A24, 0xFFF08A24},
        {"On Hold", "Medium", 0xFFF08A24, 0xFFF08A24},
        {"", "Medium", 0xFFF08A24, 0xFFF08A24},
    };
    QList<WorkOrder> orders;
    for (const auto& c : cases)
        orders.append(listOrder("101", QString::fromUtf8(c.status), QString::fromUtf8(c.priority)));
    store(orders);
    open();
    ASSERT_EQ(page->orders()->rowCount(), int(std::size(cases)));
    for (int row = 0; row < page->orders()->rowCount(); ++row) {
        const QModelIndex card = page->orders()->index(row);
        const QString id = page->orders()->orderAt(row).id;
        // The rows come newest first, the reverse of the table: row 0 is case 5. The id leads back
        // to the case whatever the sorting is.
        const auto i =
            std::find_if(orders.cbegin(), orders.cend(), [&](const WorkOrder& o) { return o.id == id; }) -
            orders.cbegin();
        // Fatal, because i indexes the table of cases next, and an id that was not found would
        // point past its end.
        ASSERT_LT(i, orders.size());
        SCOPED_TRACE(cases[i].status);
        EXPECT_EQ(card.data(WorkOrderListModel::StatusColorRole).value<QColor>().rgba(),
                  cases[i].statusColour);
        EXPECT_EQ(card.data(WorkOrderListModel::PriorityColorRole).value<QColor>().rgba(),
                  cases[i].priorityColour);
    }
}

TEST_F(WorkOrdersPageStateTest, ANewRequestWithAnEmailIsPendingInLocalModeAndOpens)
{
    runTask(ResidentDirectoryService().save({residentIn("101", "Ana")}));
    open(QStringLiteral("101"));
    WorkOrderDialogState editor;
    page->prepareNew(&editor);
    editor.afterFirstFrame();
    EXPECT_EQ(editor.apartments(), (QStringList{"101"}));
    // Works because residentIn() gives the same id for the same apartment and name. The resident
    // was not chosen by hand: the page's apartment has only this one.
    EXPECT_EQ(editor.selectedResidentId(), residentIn("101", "Ana").id);
    editor.setDescription(QStringLiteral("Noise from the vent"));
    editor.chooseAssignment(WorkOrderDialogState::ContractorValue);
    editor.setVendor(QStringLiteral("Vent Co"));
    ASSERT_TRUE(editor.save());
    page->finishNew(&editor);
    // finishNew() hands back nothing to wait on, so the opened detail is the sign that the request
    // was saved.
    ASSERT_TRUE(waitUntil([&] { return page->detailOpen(); }));

    // A copy, since the page's selected order changes when the detail is closed and the next
    // request is opened.
    const WorkOrder opened = *page->selectedOrder();
    EXPECT_EQ(opened.requestNumber, QStringLiteral("SR-000001"));
    EXPECT_EQ(page->totalCount(), 1);
    // Without an e-mail on file nothing is pending; this one has none, so it stays "Not Sent".
    EXPECT_EQ(opened.notificationStatus, QStringLiteral("Not Sent"));
    EXPECT_TRUE(notices.isEmpty()); // local mode never warns

    Resident withMail = residentIn("101", "Ben");
    withMail.email = QStringLiteral("ben@example.com");
    // save() replaces the whole directory, so Ben is now the only resident and Ana is gone.
    runTask(ResidentDirectoryService().save({withMail}));
    page->closeRequestDetail();
    // prepareNew() fills the editor from the page's residents. Without this wait it could still
    // offer Ana, who has no e-mail, and the request would not become pending.
    ASSERT_TRUE(waitUntil(
        [&] { return page->editorResidents().size() == 1 && page->editorResidents()[0].name == "Ben"; }));
    env.clock().advanceMs(60'000); // a new request's id is its creation time
    page->prepareNew(&editor);
    editor.afterFirstFrame();
    editor.selectCategory(QStringLiteral("Electrical"));
    editor.chooseAssignment(WorkOrderDialogState::ContractorValue);
    editor.setVendor(QStringLiteral("Sparks"));
    ASSERT_TRUE(editor.save());
    page->finishNew(&editor);
    // Both conditions are needed: the count shows that the second request is in the list, the
    // detail that it was opened. The first detail was closed above, so it cannot satisfy the wait.
    ASSERT_TRUE(waitUntil([&] { return page->detailOpen() && page->totalCount() == 2; }));
    EXPECT_EQ(page->selectedOrder()->requestNumber, QStringLiteral("SR-000002"));
    EXPECT_EQ(page->selectedOrder()->notificationStatus, QStringLiteral("Pending"));
    // The newest request comes first in the store. Had this been Ana's, its status would be "Not
    // Sent".
    const WorkOrder storedCopy = runTask(WorkOrderService().all()).first();
    EXPECT_EQ(storedCopy.notificationStatus, QStringLiteral("Pending"));
    EXPECT_TRUE(metaTexts(storedCopy).contains(QStringLiteral("Email pending")));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(WorkOrdersPageStateTest, EditsAreSavedAsReturnedAndDeletionsReload)
{
    const WorkOrder a = listOrder("101"), b = listOrder("102");
    store({a, b});
    open();
    WorkOrderDialogState editor;
    ASSERT_TRUE(page->prepareEdit(&editor, a.id));
    EXPECT_EQ(editor.apartment(), QStringLiteral("101"));
    editor.setPriority(QStringLiteral("Emergency"));
    editor.chooseAssignment(WorkOrderDialogState::ContractorValue);
    editor.setVendor(QStringLiteral("Acme"));
    editor.setDescription(QStringLiteral("x"));
    ASSERT_TRUE(editor.save());
    page->finishEdit(&editor);
    // Both requests start as "Medium", so the count goes from 0 to 1 only through the edit to
    // "Emergency".
    ASSERT_TRUE(waitUntil([&] { return page->highCount() == 1; }));
    // Finishing an edit leaves the detail closed, unlike finishing a new request.
    EXPECT_FALSE(page->detailOpen());
    // The edit replaced the record with the same id; a third entry would mean that it was added.
    EXPECT_EQ(runTask(WorkOrderService().all()).size(), 2);

    // A cancelled editor hands nothing over.
    ASSERT_TRUE(page->prepareEdit(&editor, b.id));
    editor.setPriority(QStringLiteral("High"));
    editor.cancel();
    page->finishEdit(&editor);
    // A load started now reads the store after any save started before it.
    runTask(page->load());
    // Had the cancelled "High" been saved, b would count too and this would be 2.
    EXPECT_EQ(page->highCount(), 1);

    EXPECT_EQ(page->deleteQuestion(b.id), QStringLiteral("This will permanently delete “%1”.").arg(b.title));
    page->remove(b.id);
    ASSERT_TRUE(waitUntil([&] { return page->totalCount() == 1; }));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(WorkOrdersPageStateTest, OnlyTheLatestLoadIsApplied)
{
    open();
    TestGate first, second;
    int calls = 0;
    page->setSource([&](QString, bool) -> QCoro::Task<WorkOrdersPageData> {
        // Taken before the wait and kept in the coroutine. By the time the first load goes on,
        // calls is already 2, so reading it after the wait would make both loads look like the
        // second.
        const int call = ++calls;
        TestGate& gate = call == 1 ? first : second;
        co_await gate.wait();
        WorkOrdersPageData data;
        data.orders = {listOrder(call == 1 ? "old" : "new")};
        co_return data;
    });
    page->reload();
    page->reload();
    // Opening the gate runs the waiting load to its end at once, which is why the checks follow
    // without a wait.
    second.open();
    ASSERT_EQ(page->totalCount(), 1);
    EXPECT_EQ(page->loadedOrders()[0].apartmentNumber, QStringLiteral("new"));
    first.open(); // finishes last, started first: dropped
    EXPECT_EQ(page->loadedOrders()[0].apartmentNumber, QStringLiteral("new"));
}

TEST_F(WorkOrdersPageStateTest, AnUnreadableListSaysSoAndRetries)
{
    prefs().setString(WorkOrderService::LocalKey, QStringLiteral("{not json"));
    open();
    // With nothing loaded yet, the failure becomes the page's error text. A failure after a good
    // load, further down, becomes a notice and leaves error() empty.
    EXPECT_EQ(page->error(),
              QStringLiteral("The service requests saved on this computer could not be read."));
    store({listOrder("101")});
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(page->totalCount(), 1);

    // A later failure keeps what is shown and says so briefly.
    prefs().setString(WorkOrderService::LocalKey, QStringLiteral("{not json"));
    page->reload();
    // A reload over data already shown does not make the page busy, so the wait below looks for
    // the notice.
    EXPECT_FALSE(page->busy());
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{"The service requests saved on this computer could not be read."});
    EXPECT_EQ(page->error(), QString());
    EXPECT_EQ(page->totalCount(), 1);
}

// After a start the page reads the directory with what the editor uses of each resident only:
// the contact it copies into a new request is still the resident's own.
TEST_F(WorkOrdersPageStateTest, AfterAStartTheEditorStillCopiesTheResidentsContact)
{
    Resident ana = residentIn("101", "Ana");
    ana.phone = QStringLiteral("555-0101");
    ana.email = QStringLiteral("ana@example.com");
    ana.notes = QStringLiteral("Leave parcels with the porter");
    runTask(ResidentDirectoryService().save({ana, residentIn("102", "Ben")}));
    // The page must read the directory back from storage, not meet the objects saved a moment ago.
    restart();
    open();
    EXPECT_EQ(page->editorApartments(), (QStringList{"101", "102"}));
    WorkOrderDialogState editor;
    page->prepareNew(&editor);
    editor.afterFirstFrame();
    // Two apartments are on offer, so one has to be picked; its only resident is then selected
    // without a further step.
    editor.selectApartment(QStringLiteral("101"));
    EXPECT_EQ(editor.selectedResidentId(), ana.id);
    EXPECT_EQ(editor.selectedResidentMap().value("phone").toString(), ana.phone);
    EXPECT_EQ(editor.selectedResidentMap().value("email").toString(), ana.email);
    editor.setDescription(QStringLiteral("Noise from the vent"));
    editor.chooseAssignment(WorkOrderDialogState::ContractorValue);
    editor.setVendor(QStringLiteral("Vent Co"));
    ASSERT_TRUE(editor.save());
    // There is a result to read because save() returned true just above.
    EXPECT_EQ(editor.result()->residentName, ana.name);
    EXPECT_EQ(editor.result()->residentPhone, ana.phone);
    EXPECT_EQ(editor.result()->residentEmail, ana.email);
}

TEST_F(WorkOrdersPageStateTest, ResidentModeOffersOnlyTheResidentsApartment)
{
    runTask(ResidentDirectoryService().save({residentIn("101", "Ana"), residentIn("102", "Ben")}));
    store({listOrder("101"), listOrder("102")});
    open(QStringLiteral("101"), true);
    EXPECT_EQ(page->subtitle(), QStringLiteral("Submit a maintenance request and track its status."));
    EXPECT_EQ(page->editorApartments(), QStringList{"101"});
    ASSERT_EQ(page->editorResidents().size(), 1);
    EXPECT_EQ(page->editorResidents()[0].name, QStringLiteral("Ana"));
    // The list is narrowed to apartment 101, but the total still counts the request of apartment
    // 102.
    EXPECT_EQ(page->shownCount(), 1);
    EXPECT_EQ(page->totalCount(), 2);
    page->openRequest(page->loadedOrders()[0].id);
    EXPECT_FALSE(page->selectedOrderMap().value("canChangeAssignee").toBool());
}

TEST_F(WorkOrdersPageStateTest, ALoadThatEndsAfterThePageClosedTouchesNothing)
{
    store({listOrder("101")});
    // The same steps run for a load that returns data and for one that throws; neither may reach
    // the closed page.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing load" : "load with data");
        // The fixture keeps notices across both rounds; a leftover from the first would be blamed
        // on the second.
        notices.clear();
        open();
        TestGate gate;
        bool ended = false;
        page->setSource([&](QString, bool) -> QCoro::Task<WorkOrdersPageData> {
            co_await gate.wait();
            ended = true;
            if (fails)
                throw AppError::generic(QStringLiteral("The list could not be loaded."));
            WorkOrdersPageData data;
            data.orders = {listOrder("late")};
            co_return data;
        });
        page->reload();
        // The load is still waiting at the gate when the page is destroyed, so all that follows it
        // happens without a page.
        page.reset();
        gate.open();
        // Proves that the load really went on after the page had closed; otherwise the checks
        // below would pass without testing anything.
        ASSERT_TRUE(ended);
        // Gives anything the late load may have queued a chance to run before the notices are
        // checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();

        // Opened again, the page shows the stored list, not what arrived late.
        open();
        EXPECT_EQ(page->error(), QString());
        ASSERT_EQ(page->totalCount(), 1);
        EXPECT_EQ(page->loadedOrders()[0].apartmentNumber, QStringLiteral("101"));
        EXPECT_TRUE(notices.isEmpty());
    }
}

// The page shows the store's own list: neither its list nor the rows shown are a copy of the
// records (ten thousand of them are copied on the window thread otherwise, and kept twice).
TEST_F(WorkOrdersPageStateTest, ThePageShowsTheStoresOwnListUncopied)
{
    store({listOrder("101"), listOrder("202"), listOrder("", "Open", "Low", "Common Area")});
    open();
    const QList<WorkOrder> stored = runTask(WorkOrderService().all());
    ASSERT_EQ(page->shownCount(), 3);
    // QList shares its data until one side is changed. Still sharing with the store's list means
    // that no step between store and page has written to it and so forced a copy.
    EXPECT_TRUE(page->loadedOrders().isSharedWith(stored));
    // Compares addresses, not contents: the row must be the very element of the page's list. With
    // no filter set and the newest first in both, row 0 is the first element.
    EXPECT_EQ(&page->orders()->orderAt(0), &page->loadedOrders().constFirst());
}
