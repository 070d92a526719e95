/*
 * Drives the amenity reservations page in a QML harness against seeded workspace rows and compares
 * what the page shows with what the server stores. A test seeds rows through service inserts,
 * signs in an account, loads the page with flags matching that account's role, then clicks items
 * by object name and waits for the state to catch up. The clock and time zone are pinned, so
 * dates, default start times and refusals of past times come out the same on each run. Sign-in and
 * language have to be set before the page is opened, because the page loads its data as it starts.
 * Page writes are asynchronous, so steps that depend on them wait on the page state or on the
 * visible items before going on.
 */
#include "features/residents/amenity_reservations_page_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/local_zone.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

namespace {

// A bare root with no properties set: open() passes the size and role flags as initial properties,
// so one source serves each role.
const QByteArray PageQml = R"(
import QtQuick
import Korvalinde.Residents
AmenityReservationsPage {}
)";

// Takes the id from the rows an insert returns. With an empty array, at(0) is undefined and the
// chain ends in an empty string rather than a crash.
QString firstId(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// The page on screen against the workspace server, as a manager, front desk staff and a resident
// see it, in New York time on a pinned clock.
struct AmenityScreensE2eTest : DataE2eFixture, QmlPageTest {
    // As a member it is constructed before SetUp() and the test body run, so the local QDateTime
    // values built in reservation() and read back with toLocalTime() are New York times.
    LocalZone zone{"America/New_York"};
    QString org;
    QString building;
    // 17:00 UTC is 12:00 in New York, which is still on winter time (UTC-5) on March 1. All of the
    // seeded reservations start after this moment, so they count as upcoming.
    const QDateTime now = QDateTime(QDate(2027, 3, 1), QTime(17, 0), Qt::UTC);

    void SetUp() override
    {
        // The base SetUp has to come first: the organization id is read from the workspace right
        // after it, and the building insert needs that id.
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        env.clock().set(now);
        building =
            firstId(ws.serviceInsert("buildings", QJsonObject{{"organization_id", org}, {"name", "Tower"}}));
    }
    // Inserts one amenity and returns its id. The active flag decides whether the page offers a
    // reserve button on the card.
    QString amenity(const QString& name, const QJsonValue& active, const QString& description = {})
    {
        return firstId(ws.serviceInsert("organization_amenities", QJsonObject{{"organization_id", org},
                                                                              {"name", name},
                                                                              {"is_active", active},
                                                                              {"description", description}}));
    }
    // Creates a new apartment for each resident, since the resident row points to an apartment by
    // id and the page shows its number. A non-empty email is what ties the directory row to a
    // portal account; the tests pass the account's own email for that.
    QString resident(const QString& name, const QString& number, const QString& email = {})
    {
        const QString apartment = firstId(ws.serviceInsert(
            "apartments",
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", number}}));
        return firstId(ws.serviceInsert("residents", QJsonObject{{"organization_id", org},
                                                                 {"name", name},
                                                                 {"apartment_id", apartment},
                                                                 {"email", email}}));
    }
    // Day and hour are New York wall-clock values in March 2027 and are converted to UTC for
    // storage. Day 6, hour 18, 2 hours is stored as 2027-03-06T23:00:00Z to 2027-03-07T01:00:00Z.
    // The end is computed by adding seconds, so a booking may run past midnight.
    QString reservation(const QString& amenityId, const QString& residentId, int day, int hour, int hours,
                        const QString& status = "confirmed", const QString& notes = {})
    {
        const QDateTime start(QDate(2027, 3, day), QTime(hour, 0));
        return firstId(ws.serviceInsert(
            "amenity_reservations",
            QJsonObject{{"organization_id", org},
                        {"amenity_id", amenityId},
                        {"resident_id", residentId},
                        {"starts_at", start.toUTC().toString(Qt::ISODate)},
                        {"ends_at", start.addSecs(3600 * hours).toUTC().toString(Qt::ISODate)},
                        {"status", status},
                        {"notes", notes}}));
    }
    // Gym and Pool open, the Lounge closed; three residents; four reservations, one cancelled.
    QString seed(const QString& residentEmail = {})
    {
        // The counts in the tests rest on these rows: three amenities with two open, and four
        // reservations with three that can still be cancelled. Changing a row here means changing
        // those numbers too.
        const QString gym = amenity("Fitness Center", true, "Treadmills, weights and a yoga corner.");
        const QString pool = amenity("Rooftop Pool", true);
        const QString lounge = amenity("Party Lounge", false);
        // Ana alone gets the email passed in, so a portal account with that email is linked to her
        // and sees her three reservations, not Ben's.
        const QString ana = resident("Ana Ruiz", "4B", residentEmail);
        const QString ben = resident("Ben Okafor", "12A");
        resident("Chloe Park", "7C");
        reservation(pool, ana, 6, 18, 2, "confirmed", "Birthday swim for six guests");
        reservation(gym, ben, 4, 7, 1);
        // The cancelled row sits on the closed lounge. It is still listed, and it adds to the
        // cancelled labels but not to the cancel buttons.
        reservation(lounge, ana, 3, 19, 3, "cancelled");
        // Starts at 21:00 and lasts three hours, so it ends exactly at midnight, on March 3.
        reservation(gym, ana, 2, 21, 3);
        return gym;
    }
    // Loads the page and returns its state once the first load is over. The flags are passed by
    // the caller and not derived from the sign-in: true and true for a manager, false and true for
    // the front desk, false and false for a resident. The state is read from the page just loaded,
    // so take a new pointer after each call.
    AmenityReservationsPageState* open(bool manage, bool staff, QSize size = QSize(1100, 1300))
    {
        // Replacing the harness drops the page loaded before it, together with any item pointers
        // taken from it.
        qml = std::make_unique<QmlHarness>(size);
        auto* root = qobject_cast<QQuickItem*>(qml->loadQml(PageQml, {{"width", size.width()},
                                                                      {"height", size.height()},
                                                                      {"canManageAmenities", manage},
                                                                      {"staffMode", staff}}));
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<AmenityReservationsPageState*>();
        // The load goes through the server, hence the long limit of 15 seconds. Settling
        // afterwards lets the items built from the new rows appear before a test counts them.
        EXPECT_TRUE(qml->waitFor([&] { return !state->loading(); }, 15000));
        qml->settle();
        return state;
    }
    // A null item counts as not shown, so the results of find() and within() can be passed
    // straight in.
    bool shown(QQuickItem* item) const { return item && item->isVisible(); }
    bool shown(const QString& name) const { return shown(qml->find(name)); }
    // Every item of that name that is on screen.
    QList<QQuickItem*> visible(const QString& name) const
    {
        QList<QQuickItem*> items;
        // Repeated cards and rows share one object name, so the tests count matches. isVisible()
        // also takes the parents' visibility into account, but an item scrolled out of view still
        // counts as visible.
        for (QObject* o : qml->findAll(name)) {
            auto* item = qobject_cast<QQuickItem*>(o);
            if (item && item->isVisible())
                items.append(item);
        }
        return items;
    }
    // A page's dialog is made when first opened: none made yet is a closed one.
    bool dialogIs(const char* name, const char* state) const
    {
        // Two properties are used with this helper. A Qt Quick popup is "opened" once its enter
        // transition has ended, and stays "visible" until its exit transition has ended. Tests
        // therefore wait for "opened" before clicking inside, and for not "visible" before going
        // on after a close.
        QObject* dialog = qml->findObject(QString::fromLatin1(name));
        return dialog && dialog->property(state).toBool();
    }
    QQuickItem* within(const QString& card, const QString& name) const
    {
        // Cards are named by amenity, as in "amenityCard_Party Lounge", while the buttons inside
        // share one name. Searching under the card picks the right button; the result is null when
        // the card or the child is not found.
        auto* parent = qml->find(card);
        return parent ? parent->findChild<QQuickItem*>(name) : nullptr;
    }
};

} // namespace

// The manager sees every amenity with its menu, books from a card with a resident picker and
// cancels through the question; a busy page disables every write button.
TEST_F(AmenityScreensE2eTest, TheManagerKeepsAmenitiesAndBooksForResidents)
{
    signIn(workspace.manager);
    const QString gym = seed();
    AmenityReservationsPageState* page = open(true, true);
    EXPECT_EQ(text("amenityHeading"), QStringLiteral("AMENITIES"));
    EXPECT_EQ(text("reservationHeading"), QStringLiteral("UPCOMING RESERVATIONS"));
    EXPECT_FALSE(shown("amenityUnlinkedCard"));
    EXPECT_FALSE(shown("amenityErrorCard"));
    EXPECT_TRUE(shown("addAmenityButton"));
    // The manager gets a menu on all three cards, the closed lounge included, but a reserve button
    // on the two open ones only.
    EXPECT_EQ(visible("manageAmenityButton").size(), 3);
    EXPECT_EQ(visible("reserveButton").size(), 2);
    EXPECT_FALSE(shown(within("amenityCard_Party Lounge", "reserveButton")));
    EXPECT_EQ(visible("reservationCancelled").size(), 1);
    EXPECT_EQ(visible("cancelReservationButton").size(), 3);
    shoot("amenities_manager.png");

    // A write on its way holds every write button; the lounge is opened and closed again.
    QString lounge;
    // seed() returns just the gym's id, so the lounge is looked up by name in the page's own list.
    for (const QJsonValue& a : page->amenities()) {
        if (a.toObject().value("name").toString() == QStringLiteral("Party Lounge"))
            lounge = a.toObject().value("id").toString();
    }
    ASSERT_FALSE(lounge.isEmpty());
    // The 1500 ms delay holds the lounge's update in flight long enough for the buttons to be
    // checked while the page is busy.
    ws.addFault(FaultRule{.method = "PATCH",
                          .pathPrefix = "/rest/v1/organization_amenities",
                          .match = lounge,
                          .count = 1,
                          .delayMs = 1500});
    page->toggleAmenity(lounge);
    // Checked with no wait in between, so the page has to become busy within the toggleAmenity()
    // call itself. A second click then finds it already held.
    ASSERT_TRUE(page->busy());
    qml->settle();
    QList<QQuickItem*> writes = visible("reserveButton") + visible("cancelReservationButton") +
                                visible("manageAmenityButton") + visible("addAmenityButton");
    // Two reserve, three cancel and three menu buttons plus the add button make nine. The count
    // shows that a busy page disables its buttons and does not hide them.
    EXPECT_EQ(writes.size(), 9);
    for (QQuickItem* button : writes)
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Opening the lounge gives its card a reserve button, so the count goes from two to three;
    // closing it again brings it back to two. Waiting for not busy as well matters, because the
    // next toggle needs an idle page.
    ASSERT_TRUE(qml->waitFor([&] { return !page->busy() && visible("reserveButton").size() == 3; }, 15000));
    page->toggleAmenity(lounge);
    ASSERT_TRUE(qml->waitFor([&] { return !page->busy() && visible("reserveButton").size() == 2; }, 15000));

    ASSERT_TRUE(qml->click(within("amenityCard_Fitness Center", "reserveButton")));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityBookingDialog", "opened"); }));
    EXPECT_TRUE(shown("bookingResident"));
    // Chloe, the last one seeded and without a reservation, is the initial choice. The label joins
    // name and apartment number, which distinguishes residents of the same name.
    EXPECT_EQ(qml->findObject("bookingResidentBox")->property("currentText").toString(),
              QStringLiteral("Chloe Park · Apt 7C"));
    EXPECT_EQ(qml->findObject("bookingDurationBox")->property("count").toInt(), 4);
    // The dialog starts on the pinned clock's day in New York, written the English way.
    EXPECT_EQ(text("bookingDateText"), QStringLiteral("3/1/2027"));
    EXPECT_EQ(qml->findObject("amenityBookingDialog")->property("amenityId").toString(), gym);
    shoot("amenities_manager_booking.png");
    // The date and time pickers open from their fields.
    const struct {
        const char* field;
        const char* picker;
    } pickers[] = {{"bookingDate", "bookingDatePicker"}, {"bookingStart", "bookingTimePicker"}};
    for (const auto& p : pickers) {
        ASSERT_TRUE(qml->click(QString::fromLatin1(p.field)));
        ASSERT_TRUE(qml->waitFor([&] { return dialogIs(p.picker, "opened"); })) << p.field;
        // Closed without a pick, so the dialog keeps its initial date and time for the booking
        // below.
        QMetaObject::invokeMethod(qml->findObject(QString::fromLatin1(p.picker)), "close");
        ASSERT_TRUE(qml->waitFor([&] { return !dialogIs(p.picker, "visible"); }));
    }
    ASSERT_TRUE(qml->click("bookingReserve"));
    EXPECT_TRUE(
        qml->waitFor([&] { return text("amenityNoticeText") == "Amenity reservation confirmed."; }, 15000));
    // The four seeded reservations plus the new one.
    EXPECT_TRUE(qml->waitFor([&] { return page->reservations().size() == 5; }));
    // The cancel buttons are disabled while the page is busy, so the next click has to wait for
    // both the closed dialog and the finished write.
    ASSERT_TRUE(qml->waitFor([&] { return !dialogIs("amenityBookingDialog", "visible") && !page->busy(); }));

    // "KEEP" changes nothing; "CANCEL RESERVATION" cancels.
    const int cancelledBefore = visible("reservationCancelled").size();
    ASSERT_TRUE(qml->click(visible("cancelReservationButton").first()));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("cancelReservationDialog", "opened"); }));
    ASSERT_TRUE(qml->click("keepReservationButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !dialogIs("cancelReservationDialog", "visible"); }));
    EXPECT_EQ(visible("reservationCancelled").size(), cancelledBefore);
    ASSERT_TRUE(qml->click(visible("cancelReservationButton").first()));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("cancelReservationDialog", "opened"); }));
    ASSERT_TRUE(qml->click("confirmCancelReservationButton"));
    EXPECT_TRUE(
        qml->waitFor([&] { return visible("reservationCancelled").size() == cancelledBefore + 1; }, 15000));

    // The edit dialog refuses a name of two blanks and a letter and stays open.
    // The card menu's "Edit" item asks for the dialog as below.
    QMetaObject::invokeMethod(qml->find("amenityCard_Fitness Center"), "editRequested", Q_ARG(QString, gym));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityEditDialog", "opened"); }));
    EXPECT_EQ(text("amenityNameInput"), QStringLiteral("Fitness Center"));
    // Three characters as typed but one after trimming, so the minimum of two applies to the
    // trimmed name.
    ASSERT_TRUE(qml->setText("amenityNameInput", "  a"));
    ASSERT_TRUE(qml->click("amenityEditSave"));
    qml->settle();
    EXPECT_EQ(text("amenityNameError"), QStringLiteral("Enter at least 2 characters."));
    EXPECT_TRUE(dialogIs("amenityEditDialog", "visible"));
    shoot("amenities_manager_edit.png");
}

// Front desk staff book for residents but see no amenity tools, and only the open amenities.
TEST_F(AmenityScreensE2eTest, FrontDeskStaffSeeTheOpenAmenitiesWithoutTools)
{
    seed();
    // The inserts do not depend on who is signed in, so seeding can come before or after the
    // sign-in; signing in only has to precede open().
    signIn(ws.addMember(workspace, "front_desk"));
    open(false, true);
    EXPECT_EQ(text("amenityHeading"), QStringLiteral("AVAILABLE AMENITIES"));
    EXPECT_EQ(text("reservationHeading"), QStringLiteral("UPCOMING RESERVATIONS"));
    EXPECT_FALSE(shown("addAmenityButton"));
    EXPECT_TRUE(visible("manageAmenityButton").isEmpty());
    EXPECT_EQ(visible("reserveButton").size(), 2);
    EXPECT_EQ(visible("cancelReservationButton").size(), 3);
    // The cancelled reservation is listed although its amenity is closed and has no card here.
    EXPECT_EQ(visible("reservationCancelled").size(), 1);
    shoot("amenities_front_desk.png");
}

// A linked resident sees only its reservations as "Your reservation" and books without a
// resident picker; an unlinked one sees the yellow card and the snack bar.
TEST_F(AmenityScreensE2eTest, AResidentSeesItsOwnReservations)
{
    // The account has to exist before seeding, because its email goes into Ana's directory row and
    // makes the link.
    const WorkspaceUser account = ws.addMember(workspace, "resident_portal");
    seed(account.email);
    signIn(account);
    AmenityReservationsPageState* page = open(false, false, QSize(760, 1200));
    EXPECT_EQ(text("reservationHeading"), QStringLiteral("MY UPCOMING RESERVATIONS"));
    EXPECT_FALSE(shown("amenityUnlinkedCard"));
    // Ana's pool, lounge and gym reservations; the cancelled one is included and Ben's is left
    // out.
    EXPECT_EQ(page->reservations().size(), 3);
    for (QObject* who : qml->findAll("reservationWho"))
        EXPECT_EQ(who->property("text").toString(), QStringLiteral("Your reservation"));
    shoot("amenities_resident.png");
    ASSERT_TRUE(qml->click(visible("reserveButton").first()));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityBookingDialog", "opened"); }));
    EXPECT_FALSE(shown("bookingResident"));
    // With no resident to pick, the reserve button has to be usable as soon as the dialog opens.
    EXPECT_TRUE(qml->findObject("bookingReserve")->property("enabled").toBool());
    shoot("amenities_resident_booking.png");
}

TEST_F(AmenityScreensE2eTest, AnUnlinkedResidentIsToldToAskTheManager)
{
    // Seeded without an email, so no directory row matches the portal account created next.
    seed();
    signIn(ws.addMember(workspace, "resident_portal"));
    open(false, false, QSize(760, 900));
    EXPECT_TRUE(shown("amenityUnlinkedCard"));
    EXPECT_EQ(
        text("amenityUnlinkedCardText"),
        QStringLiteral("Your Resident Portal account is not linked to a directory record. Ask the manager to "
                       "link your account before booking."));
    EXPECT_TRUE(shown("reservationEmptyCard"));
    // The reserve button stays on the card for an unlinked resident; the click is answered with a
    // notice in place of the dialog.
    ASSERT_TRUE(qml->click(visible("reserveButton").first()));
    EXPECT_TRUE(qml->waitFor([&] {
        return text("amenityNoticeText") ==
               "Your resident account is not linked to the directory. Ask the manager to link it.";
    }));
    EXPECT_FALSE(dialogIs("amenityBookingDialog", "opened"));
    shoot("amenities_resident_unlinked.png");
}

// With Spanish chosen the manager's page and its booking dialog show no English of the application's
// own and no Spanish text cut short; the booking's times follow the language's 24-hour clock.
TEST_F(AmenityScreensE2eTest, TheManagersPageAndBookingSpeakSpanish)
{
    signIn(workspace.manager);
    seed();
    // Set before the page is opened, so its texts and time format are built in Spanish from the
    // start.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    AmenityReservationsPageState* page = open(true, true, QSize(1280, 800));
    // Names, descriptions and notes entered as data are not translated, so they are excused from
    // the search for English text.
    const QStringList typed{"Fitness Center",
                            "Rooftop Pool",
                            "Party Lounge",
                            "Ana Ruiz",
                            "Ben Okafor",
                            "Chloe Park",
                            "Treadmills, weights and a yoga corner.",
                            "Birthday swim for six guests"};
    EXPECT_TRUE(page->use24Hour());
    // Joining the texts found and comparing them with an empty string makes a failure print the
    // offending texts, not just a count.
    EXPECT_EQ(englishTextsShown(qml->window(), typed).join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot("amenities_manager_es_1280x800.png");

    ASSERT_TRUE(qml->click(within("amenityCard_Fitness Center", "reserveButton")));
    ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityBookingDialog", "opened"); }));
    qml->settle();
    // Repeated with the dialog open, since its texts do not exist on the page before that.
    EXPECT_EQ(englishTextsShown(qml->window(), typed).join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot("amenities_manager_booking_es_1280x800.png");
    // The locale belongs to the application context rather than the page, so it is put back to
    // English by hand.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// A day tapped on the calendar is booked in the month shown, December and January alike, by the
// manager for a resident and by a resident for itself; a start that cannot be booked keeps the
// dialog open with the reason and with what was typed.
TEST_F(AmenityScreensE2eTest, ABookingIsStoredOnTheDayTappedAndARefusalKeepsTheDialog)
{
    // Noon in New York on December 20: the calendar runs into the next year.
    env.clock().set(QDateTime(QDate(2026, 12, 20), QTime(17, 0), Qt::UTC));
    const QString gym = amenity("Fitness Center", true);
    const WorkspaceUser account = ws.addMember(workspace, "resident_portal");
    // seed() is not used here: Ana is the only resident, so the manager's bookings go to her
    // without touching the resident picker, and her email links the portal account used in the
    // second case.
    const QString ana = resident("Ana Ruiz", "4B", account.email);
    const struct {
        const char* who;
        bool staff;
        QString language;
        QDate december, january;
    } cases[] = {{"manager", true, QStringLiteral("en"), QDate(2026, 12, 28), QDate(2027, 1, 5)},
                 {"resident", false, QStringLiteral("es"), QDate(2026, 12, 31), QDate(2027, 1, 1)}};
    // Declared outside the loop because the stored rows add up: two after the manager's case, four
    // after the resident's.
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        signIn(c.staff ? workspace.manager : account);
        runTask(AppContext::current().locale().setLanguage(c.language));
        AmenityReservationsPageState* page = open(c.staff, c.staff, QSize(1280, 800));
        // Books one day through the dialog, leaving the start time at its initial value. It
        // returns nothing because the ASSERT macros need a void function.
        const auto book = [&](const QDate& day, const QString& notes) {
            ASSERT_TRUE(qml->click(within("amenityCard_Fitness Center", "reserveButton")));
            ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityBookingDialog", "opened"); }));
            ASSERT_TRUE(qml->click(QStringLiteral("bookingDate")));
            ASSERT_TRUE(qml->waitFor([&] { return dialogIs("bookingDatePicker", "opened"); }));
            // The day's cell as a tap reports it, in the month the picker shows.
            QObject* picker = qml->findObject(QStringLiteral("bookingDatePicker"));
            // The picker counts months from 0 and QDate from 1. December is 11 + 1 = 12, so no
            // click is needed; for January one click wraps the picker to month 0, and 0 + 1 = 1
            // ends the loop.
            while (picker->property("month").toInt() + 1 != day.month())
                ASSERT_TRUE(qml->click(QStringLiteral("nextMonthButton")));
            QMetaObject::invokeMethod(qml->findObject(QStringLiteral("pickerMonthGrid")), "clicked",
                                      Q_ARG(QDate, day));
            ASSERT_TRUE(qml->waitFor([&] { return !dialogIs("bookingDatePicker", "visible"); }));
            // Compares with the page's own formatting, since the order of day and month depends on
            // the language. A month shifted by one would show up here before anything is stored.
            EXPECT_EQ(text("bookingDateText"), page->dateText(day.year(), day.month(), day.day()));
            ASSERT_TRUE(qml->setText(QStringLiteral("bookingNotes"), notes));
            shoot(QStringLiteral("amenity_booking_%1_%2.png").arg(c.language, day.toString(Qt::ISODate)));
            // Taken before the click, because the list may grow as soon as the write is answered.
            const int before = page->reservations().size();
            ASSERT_TRUE(qml->click(QStringLiteral("bookingReserve")));
            ASSERT_TRUE(qml->waitFor([&] { return !dialogIs("amenityBookingDialog", "visible"); }));
            ASSERT_TRUE(qml->waitFor(
                [&] { return page->reservations().size() == before + 1 && !page->busy(); }, 15000));
        };
        book(c.december, QStringLiteral("Yoga class"));
        book(c.january, QStringLiteral("Spin class"));
        // The rows as stored: an hour after the clock, on the days tapped (New York time).
        QStringList starts;
        // Reads the rows from the server and not from the page, so a day shifted on its way to UTC
        // would be caught. A start of 2026-12-28T18:00Z comes back as "2026-12-28 13:00 Yoga
        // class".
        for (const QJsonValue& row :
             ws.serviceSelect("amenity_reservations",
                              QStringLiteral("select=starts_at,notes&order=starts_at&resident_id=eq.") + ana))
            starts << QDateTime::fromString(row.toObject().value("starts_at").toString(), Qt::ISODate)
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm ")) +
                          row.toObject().value("notes").toString();
        expected << c.december.toString(Qt::ISODate) + QStringLiteral(" 13:00 Yoga class")
                 << c.january.toString(Qt::ISODate) + QStringLiteral(" 13:00 Spin class");
        // The texts begin with an ISO date, so sorting them as strings gives the server's order by
        // start. After the second case that is December 28, December 31, January 1 and January 5.
        expected.sort();
        EXPECT_EQ(starts, expected);

        // Today at nine has passed: the dialog stays with the reason and the notes.
        ASSERT_TRUE(qml->click(within("amenityCard_Fitness Center", "reserveButton")));
        ASSERT_TRUE(qml->waitFor([&] { return dialogIs("amenityBookingDialog", "opened"); }));
        ASSERT_TRUE(qml->setText(QStringLiteral("bookingNotes"), QStringLiteral("Early swim")));
        // Sends the picker's signal with hour 9 and minute 0 without opening it. The dialog's day
        // is still December 20, where the clock stands at noon, so the start lies three hours in
        // the past.
        QMetaObject::invokeMethod(qml->findObject(QStringLiteral("bookingTimePicker")), "picked",
                                  Q_ARG(int, 9), Q_ARG(int, 0));
        ASSERT_TRUE(qml->click(QStringLiteral("bookingReserve")));
        qml->settle();
        EXPECT_TRUE(dialogIs("amenityBookingDialog", "visible"));
        // The reason follows the language of the case, so the refusal is checked in English and in
        // Spanish.
        EXPECT_EQ(text("bookingProblem"), c.staff ? QStringLiteral("Choose a future date and time.")
                                                  : QStringLiteral("Elija una fecha y hora futuras."));
        EXPECT_TRUE(shown("bookingProblem"));
        EXPECT_EQ(text("bookingNotes"), QStringLiteral("Early swim"));
        shoot(QStringLiteral("amenities_booking_refused_%1.png").arg(c.language));
        // The server still holds just the accepted bookings: two in the first case, four in the
        // second.
        EXPECT_EQ(ws.serviceSelect("amenity_reservations", QStringLiteral("select=id&resident_id=eq.") + ana)
                      .size(),
                  expected.size());
        QMetaObject::invokeMethod(qml->findObject(QStringLiteral("amenityBookingDialog")), "close");
        // Drops this page before the next case signs in another account and changes the language.
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
