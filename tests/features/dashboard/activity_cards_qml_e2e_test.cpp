/*
 * Loads the dashboard cards and the home page in a QML window against the workspace server, and
 * checks what the user reads and can press. Each test signs in before it loads a page, and those
 * that need rows call seed() first, so the rows are there for the page's first read. A test then
 * waits on the card's or panel's state object, reached through an item's property, before it looks
 * at the items themselves. The fixture pins the clock and the time zone, on which the dates in the
 * expectations rest.
 */
#include "features/dashboard/organization_activity_card_state.h"
#include "features/dashboard/shift_log_card_state.h"
#include "features/home/home_page_state.h"
#include "features/home/vendor_contacts_state.h"

#include "core/activity/shift_log_repository.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/vendors/vendor_repository.h"
#include "support/local_zone.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

namespace {

// The root has no size of its own, so whoever loads this must pass width and height. The column
// takes the width less a 24 pixel margin on both sides: a 1000 pixel page gives cards of 952.
const QByteArray CardsQml = R"(
import QtQuick
import QtQuick.Layouts
import Korvalinde.Dashboard
Rectangle {
    color: "#F5F8FC"
    ColumnLayout {
        x: 24; y: 24; width: parent.width - 48; spacing: 22
        ShiftLogCard { Layout.fillWidth: true }
        OrganizationActivityCard { Layout.fillWidth: true }
    }
}
)";

// The cloud cards on screen for the organization's owner, against the workspace server.
struct ActivityCardsScreensE2eTest : DataE2eFixture, QmlPageTest {
    // Built with the fixture, before SetUp() runs, so the zone is already New York when the clock
    // is set and when the pages work out today's date.
    LocalZone zone{"America/New_York"};
    QString org;

    // Both bases belong to test fixtures, so the data fixture's SetUp() is named outright.
    void SetUp() override
    {
        // This has to come first: the organization id copied below is read from the workspace
        // after it has run.
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        // 02:00 UTC is 21:00 the evening before at New York's UTC-5. The UTC day and the local day
        // differ on purpose here: code that took today from UTC would show March 8 and fail the
        // date checks.
        env.clock().set(QDateTime(QDate(2026, 3, 8), QTime(2, 0), Qt::UTC)); // March 7 in New York
    }
    // Fills the organization with two shift log entries by different authors, one audit row and
    // four vendors. The tests compare against these exact texts and counts, so a change here must
    // be carried into their expectations, including the list of stored texts in the Spanish test.
    void seed()
    {
        // The display name matters: the audit sentence names the target user by it, in English and
        // in Spanish.
        const WorkspaceUser desk =
            ws.addMember(workspace, QStringLiteral("front_desk"), "active", QStringLiteral("Dee Desk"));
        // The shift date is the same for both rows and equals the fixture's local today. The
        // creation times are given outright and lie before the pinned clock.
        const auto entry = [&](const QString& author, const char* label, const char* text, const char* type,
                               const char* at) {
            ws.serviceInsert(ShiftLogRepository::Table, QJsonObject{{"organization_id", org},
                                                                    {"author_user_id", author},
                                                                    {"shift_date", "2026-03-07"},
                                                                    {"shift_label", label},
                                                                    {"entry", text},
                                                                    {"entry_type", type},
                                                                    {"created_at", at}});
        };
        entry(desk.id, "Evening", "Water leak reported in 4B; plumber called, follow up at 8 AM.", "activity",
              "2026-03-07T20:05:00Z");
        // The one instruction among the entries; the badge checked in the first test depends on
        // it.
        entry(workspace.manager.id, "All shifts", "Keep the garage gate closed after 10 PM this week.",
              "manager_instruction", "2026-03-07T21:40:00Z");
        // Author and target differ, so a sentence that named the wrong one of the two would not
        // read "Dee Desk".
        ws.serviceInsert(QStringLiteral("audit_logs"), QJsonObject{{"organization_id", org},
                                                                   {"user_id", workspace.manager.id},
                                                                   {"target_user_id", desk.id},
                                                                   {"action", "access_suspended"},
                                                                   {"created_at", "2026-03-07T22:00:00Z"}});
        QJsonArray vendors;
        // Zeta Locksmiths comes last by alphabet, yet the sidebar test expects it in the first row
        // found, so the names also fix the direction of the sort.
        for (const char* name : {"Acme Plumbing", "Brightline Electric", "City Elevators", "Zeta Locksmiths"})
            vendors.append(
                QJsonObject{{"organization_id", org}, {"name", name}, {"phone", "(212) 555-0147"}});
        ws.serviceInsert(VendorRepository::Table, vendors);
    }
    // Gives the C++ state object that a QML item holds in a property. The item must already exist,
    // because the found object is used at once, so call this after the page has loaded. The
    // pointer comes out null when the property holds some other type, and it belongs to the page
    // it was taken from.
    template <typename T> T* stateOf(const char* item, const char* property)
    {
        return qml->findObject(QString::fromLatin1(item))->property(property).value<T*>();
    }
};

} // namespace

// Walks from the loaded cards into the log dialog, then through its switch, its refusals and its
// date picker. The steps build on each other: the dialog opened here stays open to the end, with
// the instruction switch on from the moment it is pressed.
TEST_F(ActivityCardsScreensE2eTest, TheCardsShowTheOrganizationsActivityAndTheDialogFollowsItsSwitch)
{
    seed();
    signIn(workspace.manager);
    qml = std::make_unique<QmlHarness>(QSize(1000, 900));
    ASSERT_NE(qml->loadQml(CardsQml, {{"width", 1000}, {"height", 900}}), nullptr);
    auto* log = stateOf<ShiftLogCardState>("shiftLogCard", "cardState");
    auto* activity = stateOf<OrganizationActivityCardState>("organizationActivityCard", "cardState");
    // Waiting for loading to end is not enough for the activity card: it can be done loading and
    // still be hidden, as it is without a cloud, so shown() is awaited too.
    ASSERT_TRUE(qml->waitFor([&] { return !log->loading() && activity->shown() && !activity->loading(); }));
    qml->settle();
    EXPECT_EQ(qml->findAll(QStringLiteral("shiftLogTile")).size(), 2);
    EXPECT_TRUE(shown("instructionBadge"));
    // The lines are gathered and searched with contains(), since the card lists more than one
    // sentence and their order is not under test here.
    QStringList sentences;
    for (QObject* line : qml->findAll(QStringLiteral("organizationActivitySentence")))
        sentences.append(line->property("text").toString());
    EXPECT_TRUE(sentences.contains(QStringLiteral("Suspended access for Dee Desk")))
        << sentences.join('|').toStdString();
    // The server's own record of the two entries.
    EXPECT_TRUE(sentences.contains(QStringLiteral("Logged building activity during Evening on 2026-03-07")));
    shoot(QStringLiteral("activity_cards.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("logActivityButton")));
    QObject* dialog = qml->findObject(QStringLiteral("shiftLogDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Log building activity"));
    // The New York date; the UTC date at this moment is already March 8.
    EXPECT_EQ(text("activityDateText"), QStringLiteral("3/7/2026"));
    EXPECT_TRUE(shown("instructionRow"));
    ASSERT_TRUE(qml->click(QStringLiteral("instructionSwitch")));
    // The title, the label and the button are read again without reopening the dialog, which
    // proves that they follow the switch while it is open.
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Add manager instruction"));
    EXPECT_EQ(text("entryLabel"), QStringLiteral("Instruction for staff"));
    EXPECT_EQ(text("shiftLogPrimary"), QStringLiteral("ADD INSTRUCTION"));
    shoot(QStringLiteral("activity_dialog_instruction.png"));

    // Blank texts are refused in the dialog.
    ASSERT_TRUE(qml->setText(QStringLiteral("shiftField"), QStringLiteral("   ")));
    ASSERT_TRUE(qml->click(QStringLiteral("shiftLogPrimary")));
    EXPECT_TRUE(dialog->property("opened").toBool());
    EXPECT_EQ(text("shiftFieldError"), QStringLiteral("Enter the shift or team name."));
    // The instruction switch is still on, yet the refusal speaks of an activity: the sentence is
    // the same for both kinds of entry.
    EXPECT_EQ(text("entryFieldError"), QStringLiteral("Enter the building activity or situation."));

    // The picker spans January 1 five years back to today.
    ASSERT_TRUE(qml->click(QStringLiteral("activityDateTap")));
    QObject* picker = qml->findObject(QStringLiteral("activityDatePicker"));
    ASSERT_TRUE(qml->waitFor([&] { return picker->property("opened").toBool(); }));
    // The picker's dates are turned to local time before comparing, because the expected value is
    // midnight in the local zone. The year is 2026 - 5 = 2021.
    EXPECT_EQ(picker->property("firstDate").toDateTime().toLocalTime(),
              QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    EXPECT_EQ(picker->property("lastDate").toDateTime().toLocalTime(),
              QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
}

// The entry box is 4 lines tall when empty, grows with its text to 7 lines and no further.
TEST_F(ActivityCardsScreensE2eTest, TheEntryBoxGrowsFromFourLinesToSeven)
{
    seed();
    signIn(workspace.manager);
    qml = std::make_unique<QmlHarness>(QSize(1000, 900));
    ASSERT_NE(qml->loadQml(CardsQml, {{"width", 1000}, {"height", 900}}), nullptr);
    auto* log = stateOf<ShiftLogCardState>("shiftLogCard", "cardState");
    ASSERT_TRUE(qml->waitFor([&] { return !log->loading(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("logActivityButton")));
    QObject* dialog = qml->findObject(QStringLiteral("shiftLogDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    QQuickItem* box = qml->find(QStringLiteral("entryFieldInput"));
    ASSERT_NE(box, nullptr);
    // Joins without a trailing newline, so linesOf(3) is exactly three lines; a newline at the end
    // would add a fourth, empty one.
    const auto linesOf = [](int n) {
        QStringList lines;
        for (int i = 1; i <= n; ++i)
            lines.append(QStringLiteral("Line %1").arg(i));
        return lines.join(u'\n');
    };
    QList<qreal> heights;
    // Each pair is the number of lines typed and the number the box should report, which is the
    // typed count held between 4 and 7: 3 gives 4, 5 stays 5, 12 gives 7. The cases share one box,
    // so it is also seen growing from one to the next.
    for (const auto& [typed, lines] :
         {std::pair{0, 4}, std::pair{3, 4}, std::pair{5, 5}, std::pair{7, 7}, std::pair{12, 7}}) {
        ASSERT_TRUE(qml->setText(QStringLiteral("entryFieldInput"), typed ? linesOf(typed) : QString()));
        qml->settle();
        EXPECT_EQ(box->property("lines").toInt(), lines) << typed << " lines typed";
        // Heights are kept in the order of the pairs, and the checks after the loop go by that
        // index.
        heights.append(box->height());
    }
    // Compares the drawn heights, not just the reported line count: 0 and 3 lines are equally
    // tall, 5 is taller, 7 taller still, and 12 no taller than 7.
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_LT(heights[2], heights[3]);
    EXPECT_EQ(heights[3], heights[4]);
    shoot(QStringLiteral("activity_dialog_entry_seven_lines.png"));
}

// Loads the whole home page rather than the cards alone, since the vendor panel lives in its
// shell.
TEST_F(ActivityCardsScreensE2eTest, TheSidebarListsTheVendors)
{
    seed();
    signIn(workspace.manager);
    const QSize size(1440, 900);
    qml = std::make_unique<QmlHarness>(size);
    ASSERT_NE(qml->load(QStringLiteral("HomePage"), {{"width", size.width()}, {"height", size.height()}}),
              nullptr);
    // The wide shell must be there before the panel is looked up, as the lookup after it is made
    // once and does not wait.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("wideShell") != nullptr; }));
    auto* panel = qml->find("vendorContactsSidebar");
    ASSERT_NE(panel, nullptr);
    auto* vendors = panel->property("panelState").value<VendorContactsState*>();
    // The button is a toggle, so it is pressed only when the panel is folded; the test then works
    // from either starting state.
    if (!panel->property("expanded").toBool())
        ASSERT_TRUE(qml->click(QStringLiteral("vendorToggleButton")));
    // This counts the rows in the state, all four of them, while the check further down counts the
    // row items that the list has built, which may be fewer.
    ASSERT_TRUE(qml->waitFor([&] { return !vendors->loading() && vendors->rows().size() == 4; }));
    // Awaited, not checked once, because the panel may still be changing height after it was
    // opened.
    ASSERT_TRUE(qml->waitFor([&] { return panel->height() == 162; }));
    // The list builds the rows on screen only, from Z.
    EXPECT_GE(qml->findAll(QStringLiteral("vendorRow")).size(), 3);
    EXPECT_EQ(text("vendorName"), QStringLiteral("Zeta Locksmiths"));
    EXPECT_TRUE(shown("addVendorButton"));
    shoot(QStringLiteral("vendor_sidebar.png"));
}

// With Spanish chosen the activity log and organization activity cards, the log's dialog and the
// vendor contacts panel show no English of the application's own and nothing cut, at 1280×800; the
// audit sentences are Spanish around the stored names.
TEST_F(ActivityCardsScreensE2eTest, TheCardsTheirDialogAndTheVendorPanelSpeakSpanish)
{
    seed();
    signIn(workspace.manager);
    // Chosen before any page is loaded, so the cards are built in Spanish from the start. The
    // change of language under an open page is tested separately below.
    const SpanishChosen spanish;
    // Texts that come from the seeded rows and rightly stay as they were stored. The screen check
    // is given them so that it does not take them for untranslated English; a seeded text that
    // reaches the screen has to be listed here.
    const QStringList typed{"Evening",
                            "All shifts",
                            "Water leak reported in 4B; plumber called, follow up at 8 AM.",
                            "Keep the garage gate closed after 10 PM this week.",
                            "Dee Desk",
                            "Acme Plumbing",
                            "Brightline Electric",
                            "City Elevators",
                            "Zeta Locksmiths"};
    qml = std::make_unique<QmlHarness>(QSize(1280, 800));
    ASSERT_NE(qml->loadQml(CardsQml, {{"width", 1280}, {"height", 800}}), nullptr);
    auto* log = stateOf<ShiftLogCardState>("shiftLogCard", "cardState");
    auto* activity = stateOf<OrganizationActivityCardState>("organizationActivityCard", "cardState");
    ASSERT_TRUE(qml->waitFor([&] { return !log->loading() && activity->shown() && !activity->loading(); }));
    qml->settle();
    QStringList sentences;
    for (QObject* line : qml->findAll(QStringLiteral("organizationActivitySentence")))
        sentences.append(line->property("text").toString());
    EXPECT_TRUE(sentences.contains(QStringLiteral("Suspendió el acceso de Dee Desk")))
        << sentences.join('|').toStdString();
    // Compared with an empty string so that a failure prints the offending texts.
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("activity_cards_es_1280x800.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("logActivityButton")));
    QObject* dialog = qml->findObject(QStringLiteral("shiftLogDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    qml->settle();
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("activity_dialog_es_1280x800.png"));
    QMetaObject::invokeMethod(dialog, "close");
    // Waits on visible, not opened: a Qt Quick popup stops being opened when its closing begins,
    // but stays visible until its exit transition is over.
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }));

    // Replaces the first window. The log, activity and dialog pointers came from the old page and
    // must not be used below this line.
    qml = std::make_unique<QmlHarness>(QSize(1280, 800));
    ASSERT_NE(qml->load(QStringLiteral("HomePage"), {{"width", 1280}, {"height", 800}}), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("vendorContactsSidebar") != nullptr; }));
    auto* panel = qml->find("vendorContactsSidebar");
    auto* vendors = panel->property("panelState").value<VendorContactsState*>();
    if (!panel->property("expanded").toBool())
        ASSERT_TRUE(qml->click(QStringLiteral("vendorToggleButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !vendors->loading() && vendors->rows().size() == 4; }));
    qml->settle();
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("vendor_sidebar_es_1280x800.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("vendorDialog"); }));
    qml->settle();
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot(QStringLiteral("vendor_dialog_es_1280x800.png"));
}

// The vendor panel's failure shown in English reads in Spanish the moment Spanish is chosen, with
// the shell beside it.
TEST_F(ActivityCardsScreensE2eTest, TheVendorPanelsFailureReadsInTheLanguageChosenWhileItShows)
{
    signIn(workspace.manager);
    // Set before the page loads, so that the panel's read of the vendors meets the failure. It
    // covers GET requests to the vendor table, and no vendors are seeded because none are expected
    // to arrive.
    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/") + VendorRepository::Table, org);
    qml = std::make_unique<QmlHarness>(QSize(1280, 800));
    ASSERT_NE(qml->load(QStringLiteral("HomePage"), {{"width", 1280}, {"height", 800}}), nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("vendorContactsSidebar") != nullptr; }));
    auto* panel = qml->find("vendorContactsSidebar");
    auto* vendors = panel->property("panelState").value<VendorContactsState*>();
    if (!panel->property("expanded").toBool())
        ASSERT_TRUE(qml->click(QStringLiteral("vendorToggleButton")));
    // The message is the sign that the read has failed; an end to loading alone would not tell
    // failure from an empty list.
    ASSERT_TRUE(qml->waitFor([&] { return !vendors->loading() && !vendors->message().isEmpty(); }));
    qml->settle();
    EXPECT_EQ(text("vendorBodyText"), stringsOf().vdUnavailable());
    shoot(QStringLiteral("vendor_failure_en_1280x800.png"));

    // Chosen while the failure is on screen. Nothing is reloaded from here on, so the text can
    // change only by following the language.
    const SpanishChosen spanish;
    qml->settle();
    // The same call as before the switch, now expected to give the Spanish sentence: the strings
    // are looked up anew for the language in force.
    EXPECT_EQ(text("vendorBodyText"), stringsOf().vdUnavailable());
    // Looks at the whole window, not the panel alone. The manager's email is passed as a text that
    // may stand as it is.
    EXPECT_EQ(
        englishTextsShown(qml->window(), {workspace.manager.email}).join(QStringLiteral(" | ")).toStdString(),
        "");
    shoot(QStringLiteral("vendor_failure_es_1280x800.png"));
}

// On a short window the activity dialog's body scrolls: a refusal of the shift, far above the
// button the user just pressed, is scrolled back into sight.
TEST_F(ActivityCardsScreensE2eTest, OnAShortWindowTheDialogsFirstErrorIsScrolledIntoSight)
{
    signIn(workspace.manager);
    qml = std::make_unique<QmlHarness>(QSize(1000, 480));
    ASSERT_NE(qml->loadQml(CardsQml, {{"width", 1000}, {"height", 480}}), nullptr);
    auto* log = stateOf<ShiftLogCardState>("shiftLogCard", "cardState");
    ASSERT_TRUE(qml->waitFor([&] { return !log->loading(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("logActivityButton")));
    QObject* dialog = qml->findObject(QStringLiteral("shiftLogDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    qml->settle();
    auto* body = dialog->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(body, nullptr);
    // The furthest the body can scroll: a form 600 pixels high in a body of 400, for instance,
    // ends at 200.
    const qreal end = body->property("contentHeight").toReal() - body->height();
    ASSERT_GT(end, 0); // the form does not fit: else there is nothing to show
    ASSERT_TRUE(qml->setText(QStringLiteral("shiftField"), QStringLiteral("   ")));
    // Scrolled after the field is filled, so the shift field is out of sight above when the button
    // at the bottom is pressed.
    body->setProperty("contentY", end);
    qml->settle();
    ASSERT_TRUE(qml->click(QStringLiteral("shiftLogPrimary")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("shiftFieldError"); }));
    QQuickItem* error = qml->find(QStringLiteral("shiftFieldError"));
    // Taken once, as the body's own frame stays put while its content scrolls. The error moves
    // with the content, so its place is worked out afresh on each poll below.
    const QRectF seen = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
    EXPECT_TRUE(qml->waitFor([&] {
        const QRectF at = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
        // Both edges must lie inside the body, so an error cut in half does not pass. The half
        // pixel allows for fractional positions.
        return at.top() >= seen.top() - 0.5 && at.bottom() <= seen.bottom() + 0.5;
    })) << "error at "
        << error->mapToScene(QPointF(0, 0)).y() << ", body shows " << seen.top() << " to " << seen.bottom();
    shoot(QStringLiteral("activity_dialog_error_1000x480.png"));
}
