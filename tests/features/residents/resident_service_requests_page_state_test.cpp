/*
 * Checks the way a resident's service request goes from sign-in to stored work order. Matching and
 * building are called as static functions on plain values, while the filing cases drive a page
 * object and read the result back through WorkOrderService instead of asking the page. The dialog
 * state holds a result only once its input is accepted, and submitRequest() takes the dialog
 * itself, so submit() has to succeed first. Notices from page and dialog are gathered in one list
 * on the fixture, in the order they arrive.
 */
#include "features/residents/resident_service_requests_page_state.h"

#include "core/saas/saas_test_support.h"
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"
#include "support/event_wait.h"

namespace {

// Name and phone are fixed here, so the phone number expected in the built request comes from this
// helper; id, apartment and e-mail vary by case.
Resident person(const QString& id, const QString& apartment, const QString& email)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = QStringLiteral("Ana Ruiz");
    r.phone = QStringLiteral("555-0101");
    r.email = email;
    return r;
}

// The connections have no receiver object and capture the fixture, so the fixture must outlive the
// sender. That holds for pages and dialogs declared inside a test body, which are destroyed before
// the fixture is.
struct ResidentServiceRequestsTest : SaasFixture {
    QStringList notices;
    void listen(QObject* sender)
    {
        // Both classes have their own notice signal, so the cast picks the right one. A sender of
        // another class yields null twice and is left unconnected without any message.
        if (auto* page = qobject_cast<ResidentServiceRequestsPageState*>(sender))
            QObject::connect(page, &ResidentServiceRequestsPageState::notice,
                             [this](const QString& t, int) { notices.append(t); });
        if (auto* dialog = qobject_cast<ResidentRequestDialogState*>(sender))
            QObject::connect(dialog, &ResidentRequestDialogState::notice,
                             [this](const QString& t, int) { notices.append(t); });
    }
};

} // namespace

// The sign-in e-mail matches ignoring case and surrounding blanks; the first of two wins; an
// empty e-mail matches nobody, also a resident without one.
TEST_F(ResidentServiceRequestsTest, TheResidentIsMatchedByEmailIgnoringCaseAndBlanks)
{
    // r0 has no e-mail, so an empty sign-in would find it if blanks were compared like other text.
    // r1 and r2 are equal once trimmed and lowercased, which makes the order of the list decide.
    const QList<Resident> directory{person("r0", "100", ""), person("r1", "101", "  Ana@Example.COM "),
                                    person("r2", "102", "ana@example.com")};
    EXPECT_EQ(ResidentServiceRequestsPageState::match(directory, QStringLiteral("ana@example.com"))->id,
              QStringLiteral("r1"));
    EXPECT_EQ(ResidentServiceRequestsPageState::match(directory, QStringLiteral(" ANA@example.com"))->id,
              QStringLiteral("r1"));
    EXPECT_FALSE(ResidentServiceRequestsPageState::match(directory, QString()));
    EXPECT_FALSE(ResidentServiceRequestsPageState::match(directory, QStringLiteral("bob@example.com")));
}

TEST_F(ResidentServiceRequestsTest, TheDialogOpensOnItsDefaultsAndACategoryResetsTheIssue)
{
    ResidentRequestDialogState dialog;
    listen(&dialog);
    EXPECT_EQ(dialog.category(), QStringLiteral("Appliances"));
    EXPECT_EQ(dialog.requestType(), QStringLiteral("Stove"));
    EXPECT_EQ(dialog.priority(), QStringLiteral("Medium"));
    EXPECT_EQ(dialog.description(), QString());
    EXPECT_EQ(dialog.categories().size(), 9);
    EXPECT_EQ(dialog.priorities(), (QStringList{"Low", "Medium", "High", "Emergency"}));

    // Moves the issue off its default before the category changes. Afterwards the issue must be
    // the first entry of the new category's list, since "Dryer" is not among the issues for
    // Windows.
    dialog.setRequestType(QStringLiteral("Dryer"));
    dialog.setCategory(QStringLiteral("Windows"));
    EXPECT_EQ(dialog.requestType(), QStringLiteral("Glass Broken"));
    EXPECT_EQ(dialog.requestTypes(), (QStringList{"Glass Broken", "Out of Balance", "Cracked Glass"}));

    // A blank description is refused and nothing is given back; the input stays.
    dialog.setDescription(QStringLiteral("   "));
    EXPECT_FALSE(dialog.submit());
    EXPECT_FALSE(dialog.result());
    // Comparing the whole list also proves that the category and issue changes above raised no
    // notice of their own.
    EXPECT_EQ(notices, QStringList{"Please describe the issue."});
    EXPECT_EQ(dialog.category(), QStringLiteral("Windows"));

    // The blanks in front and the blank and line break at the end are cut from the result, while
    // the blanks between the words stay.
    dialog.setDescription(QStringLiteral("  Cracked pane in the bedroom \n"));
    dialog.setPriority(QStringLiteral("High"));
    // Has to stop the test on failure, because the lines below dereference the result, which is
    // empty after a refused submit.
    ASSERT_TRUE(dialog.submit());
    EXPECT_EQ(dialog.result()->description, QStringLiteral("Cracked pane in the bedroom"));
    EXPECT_EQ(dialog.result()->priority, QStringLiteral("High"));
    EXPECT_EQ(dialog.result()->requestType, QStringLiteral("Glass Broken"));

    // An accepted result must not survive a reset, or a dialog opened again would still offer the
    // earlier request.
    dialog.reset();
    EXPECT_EQ(dialog.category(), QStringLiteral("Appliances"));
    EXPECT_FALSE(dialog.result());
}

// Every category's title is "<category> · <issue>", "Other" included; the request is open,
// unassigned, free and carries the resident.
TEST_F(ResidentServiceRequestsTest, TheRequestCarriesTheResidentAndTheCategoryTitle)
{
    // The 250 milliseconds matter for the id, which is the epoch time in milliseconds times 1000:
    // for this moment it ends in 250000. The same value goes to the clock and to buildRequest(),
    // so the expected id and creation time hold whichever of the two is read.
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 15, 30, 250), Qt::LocalTime);
    env.clock().set(now);
    const WorkOrder w = ResidentServiceRequestsPageState::buildRequest(
        person("r1", "101", "ana@example.com"), {"Other", "Other / Custom Request", "Door squeaks", "Low"},
        now, QStringLiteral("SR-000004"));
    EXPECT_EQ(w.title, QStringLiteral("Other · Other / Custom Request"));
    EXPECT_EQ(w.id, QString::number(now.toMSecsSinceEpoch() * 1000));
    EXPECT_EQ(w.requestNumber, QStringLiteral("SR-000004"));
    EXPECT_EQ(w.apartmentNumber, QStringLiteral("101"));
    EXPECT_EQ(w.requestLocationType, QStringLiteral("Apartment"));
    EXPECT_EQ(w.residentId, QStringLiteral("r1"));
    EXPECT_EQ(w.residentPhone, QStringLiteral("555-0101"));
    EXPECT_EQ(w.residentEmail, QStringLiteral("ana@example.com"));
    EXPECT_EQ(w.status, QStringLiteral("Open"));
    EXPECT_EQ(w.assignedTo, QString());
    EXPECT_EQ(w.vendor, QString());
    EXPECT_EQ(w.cost, 0);
    EXPECT_EQ(w.notificationStatus, QStringLiteral("Not Sent"));
    EXPECT_EQ(w.createdAt, now);
    // A new request has no completion time at all, not merely an invalid or zero one.
    EXPECT_FALSE(w.completedAt);
}

// Two requests filed in one millisecond shared an id, and the second replaced the first.
TEST_F(ResidentServiceRequestsTest, TwoRequestsFiledInOneMillisecondAreBothKept)
{
    ResidentServiceRequestsPageState page;
    page.setResident(person("r1", "101", "  "));
    // The first request is fully stored before the second starts, so the second save meets an
    // existing order and must add to it.
    runTask(page.createRequest({"Plumbing", "Sink Clogged", "Slow drain", "Medium"}));
    runTask(page.createRequest({"Windows", "Glass Broken", "Cracked pane", "High"}));
    const QList<WorkOrder> stored = runTask(WorkOrderService().all());
    // Stops here on a wrong count, as the next line indexes the second entry.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NE(stored[0].id, stored[1].id);
}

// A resident without an e-mail: saved "Not Sent", no confirmation, the no-email sentence.
TEST_F(ResidentServiceRequestsTest, AResidentWithoutEmailIsToldNoConfirmationWasSent)
{
    ResidentServiceRequestsPageState page;
    listen(&page);
    // Two blanks instead of an empty string: an address made of blanks has to count as none.
    page.setResident(person("r1", "101", "  "));
    runTask(page.createRequest({"Plumbing", "Sink Clogged", "Slow drain", "Medium"}));
    EXPECT_EQ(notices,
              QStringList{"Service request submitted. No email address is on your resident profile."});
    const QList<WorkOrder> stored = runTask(WorkOrderService().all());
    ASSERT_EQ(stored.size(), 1);
    // The missing address affects only the confirmation; the order itself is stored and gets its
    // number.
    EXPECT_EQ(stored.first().notificationStatus, QStringLiteral("Not Sent"));
    EXPECT_EQ(stored.first().requestNumber, QStringLiteral("SR-000001"));
}

// No match: nothing can be filed and no number is taken.
TEST_F(ResidentServiceRequestsTest, WithoutAMatchNothingIsFiledAndNoNumberTaken)
{
    ResidentServiceRequestsPageState page;
    page.start();
    // start() works in the background, and matched() tells nothing about the lookup until the page
    // is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_FALSE(page.matched());
    ResidentRequestDialogState dialog;
    // The dialog needs an accepted result, so that the missing resident is what keeps the request
    // from being filed and not an incomplete form.
    dialog.setDescription(QStringLiteral("Leak"));
    ASSERT_TRUE(dialog.submit());
    page.submitRequest(&dialog);
    // Asking for the next number shows whether one was used up: had the page taken SR-000001, this
    // call would give SR-000002.
    EXPECT_EQ(runTask(ServiceRequestNumberService().nextNumber()), QStringLiteral("SR-000001"));
    EXPECT_TRUE(runTask(WorkOrderService().all()).isEmpty());
}
