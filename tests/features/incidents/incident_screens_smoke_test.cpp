/*
 * Runs the incident list, its details dialog and the new-report form as live QML pages in a
 * StackView, on a fixed clock and time zone. A test first puts its data in place, through seed(),
 * the preferences or the chosen language, and then calls open(), which builds the harness and
 * waits for the list to finish loading. After that it clicks and types by object name, and
 * compares what the screen shows with the page states and with what IncidentReportService gives
 * back. Pages slide and dialogs fade, so a step that changes the screen is followed by a wait
 * before the next one relies on it.
 */
#include "core/saas/saas_test_support.h"

#include "core/incidents/incident_report_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/incidents/incident_report_form_state.h"
#include "features/incidents/incident_reports_page_state.h"
#include "support/fake_file_picker.h"
#include "support/local_zone.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QQuickItem>

#include <algorithm>

namespace {

// The form is pushed over the list, so the list needs a real StackView around it; topIs() finds
// that view by its objectName. The apartment given here has to match the one in screenReport(), or
// the seeded reports would not belong to this list.
const QByteArray StackQml = R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.Incidents
StackView {
    objectName: "incidentStack"
    initialItem: IncidentReportsPage { apartmentNumber: "4B" }
}
)";

// Builds a February 2026 report in which only id, day, type and status differ. The location,
// people and longer texts are the same in each report, and the Spanish test lists them again word
// for word as typed text, so a change here has to be made there too.
IncidentReport screenReport(const QString& id, int day, const QString& type, const QString& status)
{
    IncidentReport r;
    r.id = id;
    r.apartmentNumber = QStringLiteral("4B");
    // No time zone is given, so this is local time: 18:45 is shown as 6:45 PM whatever zone the
    // test runs in.
    r.dateTime = QDateTime(QDate(2026, 2, day), QTime(18, 45));
    r.type = type;
    r.status = status;
    r.location = QStringLiteral("Kitchen");
    r.peopleInvolved = QStringLiteral("Ana Ruiz, resident");
    r.description = QStringLiteral("Water came through the ceiling light fixture and spread across the floor "
                                   "towards the hallway before the valve was closed by the super.");
    r.actionsTaken = QStringLiteral("Power to the kitchen circuit switched off; plumber called.");
    return r;
}

// Joins the service environment of SaasFixture with the QML helpers of QmlPageTest. The zone is a
// member, so it is already in force when SetUp() and the test body run.
struct IncidentScreensSmokeTest : SaasFixture, QmlPageTest {
    LocalZone zone{"America/New_York"};

    void SetUp() override
    {
        SaasFixture::SetUp();
        // The clock is set in UTC while the form shows local time. New York is five hours behind
        // on 7 March 2026, the day before summer time starts, so 13:05 UTC is offered in a new
        // report as 8:05 AM.
        env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(13, 5), Qt::UTC));
    }
    // Saves three reports that each cover a different case, oldest first. The cards are expected
    // the other way round: leak (20 February) is card 0, noise (12 February) card 1 and fire (2
    // February) card 2.
    void seed()
    {
        IncidentReport leak =
            screenReport("1", 20, QStringLiteral("Water Leak / Flood"), QStringLiteral("Under Review"));
        leak.witnesses = QStringLiteral("Doorman Luis");
        leak.followUp = QStringLiteral("Insurance claim to be filed by Friday.");
        // Both attachments are given as storage addresses with no file written on this machine,
        // which is why the details dialog is expected to show two pending lines.
        leak.attachments = {
            QStringLiteral("org-storage://inspection-media/org/incidents/1/ceiling_3f2a.jpg"),
            QStringLiteral("org-storage://inspection-media/org/incidents/1/plumber_report.pdf")};
        IncidentReport noise =
            screenReport("2", 12, QStringLiteral("Noise / Disturbance"), QStringLiteral("Closed"));
        // Without a description the noise card must hide its description line; the list test
        // checks this on card 1.
        noise.description.clear();
        IncidentReport fire = screenReport("3", 2, QStringLiteral("Fire / Smoke"), QStringLiteral("Open"));
        fire.police911 = true;
        fire.incidentNumber = QStringLiteral("FDNY-2231");
        for (const IncidentReport& r : {fire, noise, leak})
            runTask(IncidentReportService().save(r));
    }
    // Each call replaces the harness, and with it the pages of the one before. The returned state
    // comes from the page in the current harness, so don't use it after another open(). Data and
    // language are set before the call so that the first load already sees them.
    IncidentReportsPageState* open(QSize size = QSize(1280, 860))
    {
        qml = std::make_unique<QmlHarness>(size);
        auto* root = qobject_cast<QQuickItem*>(qml->loadQml(
            StackQml, {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}}));
        // EXPECT is used because the function returns a value; the ASSERT macros of GoogleTest
        // work only in functions returning void.
        EXPECT_NE(root, nullptr);
        auto* state =
            qml->find("incidentReportsPage")->property("pageState").value<IncidentReportsPageState*>();
        EXPECT_TRUE(qml->waitFor([&] { return !state->busy(); }));
        qml->settle();
        return state;
    }
    // A name that isn't found counts as not shown, so a false result covers both a hidden item and
    // one that was never created.
    bool shown(const QString& name) const
    {
        auto* item = qml->find(name);
        return item && item->isVisible();
    }
    QQuickItem* top() const { return stackTop(QStringLiteral("incidentStack")); }
    // Waits until the stack has come to rest with the named page on top, so it serves both as the
    // check and as the pause that a push or pop needs.
    bool topIs(const QString& name) const
    {
        return qml->waitFor([&] { return stackSettledOn(QStringLiteral("incidentStack"), name); });
    }
    // Scrolls the form until the named item is in view.
    void reveal(const QString& name) { revealIn(QStringLiteral("incidentFormScroller"), name, 80); }
    // Call this only while the form page exists, since the found item is used without a null
    // check.
    IncidentReportFormState* form() const
    {
        return qml->find("incidentReportFormPage")->property("formState").value<IncidentReportFormState*>();
    }
};

} // namespace

TEST_F(IncidentScreensSmokeTest, TheListShowsCardsWithStatusColoursAndOpensDetails)
{
    seed();
    open();
    EXPECT_EQ(text("incidentsBackTitle"), QStringLiteral("Incident Reports • Apt 4B"));
    EXPECT_EQ(text("incidentsApartmentLine"), QStringLiteral("Apartment 4B"));
    EXPECT_EQ(text("incidentsCountLine"), QStringLiteral("3 incidents recorded"));
    EXPECT_FALSE(shown("incidentsEmpty"));
    // The colours are opaque QRgb values in the order alpha, red, green, blue. QColor::rgba()
    // gives the same layout, so they can be compared as plain numbers.
    const struct {
        const char* card;
        const char* status;
        QRgb colour;
    } cards[] = {{"incidentCard-0", "Under Review", 0xFFF08A24},
                 {"incidentCard-1", "Closed", 0xFF00A896},
                 {"incidentCard-2", "Open", 0xFFE04F5F}};
    for (const auto& c : cards) {
        auto* card = qml->find(QString::fromLatin1(c.card));
        // ASSERT ends the test here on a missing card, before the next line would use a null
        // pointer.
        ASSERT_NE(card, nullptr) << c.card;
        // The search starts from the card because the cards use the same object names for their
        // inner items; a search from the window could not tell them apart.
        auto* status = card->findChild<QQuickItem*>(QStringLiteral("incidentStatusText"));
        EXPECT_EQ(status->property("text").toString(), QString::fromLatin1(c.status));
        EXPECT_EQ(status->property("color").value<QColor>().rgba(), c.colour) << c.card;
    }
    EXPECT_FALSE(qml->find("incidentCard-1")->findChild<QQuickItem*>("incidentCardDescription")->isVisible());
    EXPECT_EQ(
        qml->find("incidentCard-0")->findChild<QQuickItem*>("incidentCardWhen")->property("text").toString(),
        QStringLiteral("2/20/2026 • 6:45 PM • Kitchen"));
    shoot(QStringLiteral("incident_list_1280x860.png"));

    ASSERT_TRUE(qml->click(qml->find("incidentCard-0")->findChild<QQuickItem*>("incidentCardTouch")));
    ASSERT_TRUE(qml->waitFor([&] { return opened("incidentDetailsDialog"); }));
    EXPECT_EQ(qml->findObject("incidentDetailsDialog")->property("title").toString(),
              QStringLiteral("Water Leak / Flood"));
    EXPECT_EQ(qml->findAll("incidentDetailLine").size(), 6); // witnesses shown, no incident number
    EXPECT_EQ(qml->findAll("incidentDetailHeading").size(), 3);
    EXPECT_EQ(qml->findAll("incidentDetailAttachment").size(), 2);
    // The pending line can exist for an attachment and still be hidden, so the visible ones are
    // counted instead of the items found. Each true adds one, giving 2 for the two stored files of
    // the leak report.
    int pending = 0;
    for (QObject* line : qml->findAll("incidentDetailAttachmentPending"))
        pending += line->property("visible").toBool();
    EXPECT_EQ(pending, 2);
    EXPECT_EQ(text("incidentDetailAttachmentPending"), QStringLiteral("Cloud file will load when online"));
    shoot(QStringLiteral("incident_details_1280x860.png"));
    ASSERT_TRUE(qml->click("incidentDetailsClose"));
    ASSERT_TRUE(qml->waitFor([&] { return !opened("incidentDetailsDialog"); }));
}

// Walks one report through the whole form: a refused save, a date choice given up at either step,
// a completed one, two attachments of which one is removed, and the final save. The list page
// stays at the bottom of the stack meanwhile, so the state taken at the start can still be read at
// the end.
TEST_F(IncidentScreensSmokeTest, AReportIsMadeInTheFormAndLandsOnTop)
{
    auto* state = open(QSize(1280, 1900)); // tall enough for the whole form
    EXPECT_TRUE(shown("incidentsEmpty"));
    EXPECT_EQ(text("incidentsCountLine"), QStringLiteral("0 incidents recorded"));
    shoot(QStringLiteral("incident_list_empty_1280x1900.png"));

    // A real file is written, so that the path handed over by the picker leads to something that
    // can be read.
    const QString photo = QDir(env.dir()).filePath(QStringLiteral("ceiling.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    // The picker returns the same path twice. Both entries are kept, so the button counts 2 files
    // and one can be removed while the other stays.
    env.env().setFilePicker(FakeFilePicker::several(QStringList{photo, photo}));

    ASSERT_TRUE(qml->click("newIncidentButton"));
    ASSERT_TRUE(topIs(QStringLiteral("incidentReportFormPage")));
    EXPECT_EQ(text("incidentFormBackTitle"), QStringLiteral("New Incident • Apt 4B"));
    EXPECT_EQ(text("incidentLocationInput"), QStringLiteral("Apartment"));
    EXPECT_EQ(text("incidentDateTimeField"), QStringLiteral("3/7/2026 • 8:05 AM"));

    // Saving with blanks shows the messages and stays.
    ASSERT_TRUE(qml->setText("incidentPeopleInput", QStringLiteral("   ")));
    // The button is scrolled into view first because a click has to land on a visible spot of the
    // window.
    reveal(QStringLiteral("incidentSaveButton"));
    ASSERT_TRUE(qml->click("incidentSaveButton"));
    // The people field holds three spaces, which count as blank, and the description was not
    // filled in at all. Both messages are therefore due after one press.
    ASSERT_TRUE(qml->waitFor([&] { return shown("incidentPeopleError"); }));
    EXPECT_EQ(text("incidentPeopleError"), QStringLiteral("Enter the people involved"));
    EXPECT_TRUE(shown("incidentDescriptionError"));
    // The location starts out as "Apartment", so it already has a value and gets no message.
    EXPECT_FALSE(shown("incidentLocationError"));
    EXPECT_TRUE(topIs(QStringLiteral("incidentReportFormPage")));

    // Date, then time: cancelling either keeps the value.
    reveal(QStringLiteral("incidentDateTimeField"));
    // Both pickers are looked up once and the pointers used for each opening below; they belong to
    // the field and are not made anew when opened.
    auto* field = qml->find("incidentDateTimeField");
    QObject* datePicker = field->findChild<QObject*>("incidentDatePicker");
    QObject* timePicker = field->findChild<QObject*>("incidentTimePicker");
    ASSERT_TRUE(qml->click("incidentDateTimeTap"));
    ASSERT_TRUE(qml->waitFor([&] { return datePicker->property("opened").toBool(); }));
    // Closes the calendar without a day being picked. The time picker must then stay away, because
    // it is the picked signal that brings it up.
    QMetaObject::invokeMethod(datePicker, "close");
    // A popup stops being opened as soon as it begins to close but stays visible until its exit
    // transition ends, so visible is the property that tells when it is gone.
    ASSERT_TRUE(qml->waitFor([&] { return !datePicker->property("visible").toBool(); }));
    EXPECT_FALSE(timePicker->property("visible").toBool());
    ASSERT_TRUE(qml->click("incidentDateTimeTap"));
    ASSERT_TRUE(qml->waitFor([&] { return datePicker->property("opened").toBool(); }));
    QMetaObject::invokeMethod(datePicker, "close");
    // Sends the signal that picking a day would send. Months count from 1 here: 2026, 1, 15 is 15
    // January, as the field shows further down.
    QMetaObject::invokeMethod(datePicker, "picked", Q_ARG(int, 2026), Q_ARG(int, 1), Q_ARG(int, 15));
    ASSERT_TRUE(qml->waitFor([&] { return timePicker->property("opened").toBool(); }));
    EXPECT_EQ(qml->find("timePickerHour")->property("currentIndex").toInt(), 7); // 8 AM
    // Giving up at the second step must drop the day picked in the first one too, so the field
    // still reads 3/7/2026 afterwards.
    QMetaObject::invokeMethod(timePicker, "close");
    ASSERT_TRUE(qml->waitFor([&] { return !timePicker->property("visible").toBool(); }));
    EXPECT_EQ(text("incidentDateTimeField"), QStringLiteral("3/7/2026 • 8:05 AM"));
    // The calendar isn't opened this time; its signal alone is enough to go on to the time picker.
    QMetaObject::invokeMethod(datePicker, "picked", Q_ARG(int, 2026), Q_ARG(int, 1), Q_ARG(int, 15));
    ASSERT_TRUE(qml->waitFor([&] { return timePicker->property("opened").toBool(); }));
    // The hour list starts at 1 and the minute list at 0, so index 9 is 10 and index 20 is 20.
    // With the half set to PM this makes 10:20 PM, stored as 22:20.
    qml->find("timePickerHour")->setProperty("currentIndex", 9); // 10
    qml->find("timePickerMinute")->setProperty("currentIndex", 20);
    qml->find("timePickerHalf")->setProperty("currentIndex", 1); // PM
    qml->settle();
    shoot(QStringLiteral("incident_time_picker_1280x1900.png"));
    ASSERT_TRUE(qml->click("timePickerAccept"));
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("incidentDateTimeField") == QStringLiteral("1/15/2026 • 10:20 PM"); }));

    // The picker lies over the form until it has finished closing, so the typing and clicking
    // below wait for that.
    ASSERT_TRUE(qml->waitFor([&] { return !timePicker->property("visible").toBool(); }));
    // The spaces around the name are there to be trimmed: the saved report is expected to hold
    // "Ana Ruiz".
    ASSERT_TRUE(qml->setText("incidentPeopleInput", QStringLiteral(" Ana Ruiz ")));
    ASSERT_TRUE(qml->setText("incidentDescriptionInput", QStringLiteral("Ceiling leak over the sink.")));
    ASSERT_TRUE(qml->setText("incidentActionsInput", QStringLiteral("Valve closed.")));
    reveal(QStringLiteral("incidentAttachButton"));
    ASSERT_TRUE(qml->click("incidentAttachButton"));
    ASSERT_TRUE(
        qml->waitFor([&] { return text("incidentAttachButton") == QStringLiteral("2 FILES ATTACHED"); }));
    EXPECT_EQ(qml->find("incidentAttachButton")->property("text").toString(),
              QStringLiteral("2 FILES ATTACHED"));
    // The number in the name counts from 0, so this is the second of the two attachments.
    reveal(QStringLiteral("incidentRemoveAttachment-1"));
    ASSERT_TRUE(qml->click("incidentRemoveAttachment-1"));
    ASSERT_TRUE(
        qml->waitFor([&] { return text("incidentAttachButton") == QStringLiteral("1 FILES ATTACHED"); }));
    EXPECT_EQ(form()->attachments().size(), 1);
    shoot(QStringLiteral("incident_form_1280x1900.png"));

    reveal(QStringLiteral("incidentSaveButton"));
    ASSERT_TRUE(qml->click("incidentSaveButton"));
    ASSERT_TRUE(topIs(QStringLiteral("incidentReportsPage")));
    // The list may take up the new report only after its page is back on top, so its content is
    // waited for separately.
    ASSERT_TRUE(qml->waitFor([&] { return state->shown().size() == 1; }));
    EXPECT_EQ(text("incidentsCountLine"), QStringLiteral("1 incident recorded"));
    EXPECT_EQ(state->shown().first().peopleInvolved, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(state->shown().first().dateTime, QDateTime(QDate(2026, 1, 15), QTime(22, 20)));
    EXPECT_EQ(text("incidentsNoticeText"), QStringLiteral("Incident saved on this device."));
    // Reads from the service instead of the page, which shows that the report was really stored,
    // and only once.
    EXPECT_EQ(runTask(IncidentReportService().all(QStringLiteral("4B"))).size(), 1);
}

// Leaving the form by its back control saves nothing.
TEST_F(IncidentScreensSmokeTest, TheBackControlLeavesWithoutAReport)
{
    // The list is empty here, and the form is opened by a different button from the one used in
    // the test above.
    auto* state = open(QSize(800, 900));
    ASSERT_TRUE(qml->click("createIncidentButton"));
    ASSERT_TRUE(topIs(QStringLiteral("incidentReportFormPage")));
    ASSERT_TRUE(qml->setText("incidentPeopleInput", QStringLiteral("Someone")));
    ASSERT_TRUE(qml->click("incidentFormBack"));
    ASSERT_TRUE(topIs(QStringLiteral("incidentReportsPage")));
    // Lets any work still under way finish, so that a report saved late would be seen by the two
    // checks below.
    qml->settle();
    EXPECT_TRUE(state->shown().isEmpty());
    EXPECT_TRUE(runTask(IncidentReportService().all(QStringLiteral("4B"))).isEmpty());
}

// In Spanish the screens' own texts change; the stored values stay as recorded.
TEST_F(IncidentScreensSmokeTest, TheListInSpanish)
{
    // The date keeps its month/day order in Spanish while the time changes to 24 hours: 6:45 PM
    // becomes 18:45. "Kitchen" was typed by a user and is left alone.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    seed();
    open();
    EXPECT_EQ(text("incidentsCountLine"), QStringLiteral("3 incidentes registrados"));
    EXPECT_EQ(
        qml->find("incidentCard-0")->findChild<QQuickItem*>("incidentCardWhen")->property("text").toString(),
        QStringLiteral("2/20/2026 • 18:45 • Kitchen"));
    shoot(QStringLiteral("incident_list_es_1280x860.png"));
}

// A report the cloud refused for good is named above the cards with the reason, in plain text, in
// either language (the reason too, being one of the application's own sentences); the others are not.
TEST_F(IncidentScreensSmokeTest, AReportTheCloudRefusedIsNamedAboveTheCards)
{
    seed();
    // Writes the refusals straight into the preferences, as a JSON object from report id to
    // reason. Only id 1, the leak, is in it, so only that report may be named.
    prefs().setString(IncidentReportService::LocalKey + IncidentReportService::ParkedSuffix,
                      QStringLiteral(R"({"1":"Cloud attachments must be JPG, PNG, WebP, or PDF."})"));
    const struct {
        QString language;
        QString sentence;
    } cases[] = {
        {"en",
         "Incident \"Water Leak / Flood\" (2/20/2026, 6:45 PM) could not be shared with the cloud: Cloud "
         "attachments must be JPG, PNG, WebP, or PDF. It stays on this computer."},
        {"es", "El incidente \"Fuga de Agua / Inundación\" (2/20/2026, 18:45) no se pudo compartir con la "
               "nube: Los adjuntos en la nube deben ser JPG, PNG, WebP o PDF. Se conserva en este equipo."},
    };
    for (const auto& c : cases) {
        // Adds the language to the message of a failed check, since both rounds run the same
        // lines.
        SCOPED_TRACE(c.language.toStdString());
        runTask(AppContext::current().locale().setLanguage(c.language));
        open();
        ASSERT_TRUE(shown("sharingProblem"));
        EXPECT_EQ(text("sharingProblem"), c.sentence);
        auto* line = qml->find("sharingProblem");
        // The sentence contains text taken from the report, and plain text format keeps characters
        // in it from being read as markup.
        EXPECT_EQ(line->property("textFormat").toInt(), int(Qt::PlainText));
        // Between the header and the cards.
        const qreal bottom = line->mapToScene({0, line->height()}).y();
        // The items may have different parents, so their edges are compared in scene coordinates:
        // the bottom of the header against the top of the line, then the bottom of the line
        // against the top of the first card.
        EXPECT_LE(qml->find("incidentsHeader")->mapToScene({0, qml->find("incidentsHeader")->height()}).y(),
                  line->mapToScene({0, 0}).y());
        EXPECT_LE(bottom, qml->find("incidentCard-0")->mapToScene({0, 0}).y());
        shoot(QStringLiteral("incident_list_not_shared_%1_1280x860.png").arg(c.language));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    // An empty object means that nothing is refused. The key is still present, and the line must
    // be gone all the same.
    prefs().setString(IncidentReportService::LocalKey + IncidentReportService::ParkedSuffix,
                      QStringLiteral("{}"));
    open();
    EXPECT_FALSE(shown("sharingProblem"));
}

// With Spanish chosen the list, a report's details and the new-report form show no English of the
// application's own (stored types and statuses included) and no Spanish text cut short, at 1280×800.
TEST_F(IncidentScreensSmokeTest, TheListDetailsAndFormSpeakSpanish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    seed();
    open(QSize(1280, 800));
    // Texts typed by users stay as they were entered, so they are handed to the search as allowed
    // English. What it still finds is the application's own.
    const QStringList typed{"Kitchen",
                            "Personas involucradas: Ana Ruiz, resident", // "resident" reads as "%1 resident"
                            "Doorman Luis",
                            "FDNY-2231",
                            "4B",
                            "Insurance claim to be filed by Friday.",
                            "Power to the kitchen circuit switched off; plumber called.",
                            "Water came through the ceiling light fixture and spread across the floor "
                            "towards the hallway before the valve was closed by the super."};
    // The texts found are joined into one string and compared with an empty one, so a failed check
    // prints the offending words instead of a mere count.
    const auto english = [&] { return englishTextsShown(qml->window(), typed).join(QStringLiteral(" | ")); };
    const auto cut = [&] { return textsCutShown(qml->window()).join(QStringLiteral(" | ")); };
    EXPECT_EQ(english().toStdString(), "");
    EXPECT_EQ(cut().toStdString(), "");
    shoot(QStringLiteral("incident_list_es_1280x800.png"));

    ASSERT_TRUE(qml->click(qml->find("incidentCard-0")->findChild<QQuickItem*>("incidentCardTouch")));
    ASSERT_TRUE(qml->waitFor([&] { return opened("incidentDetailsDialog"); }));
    qml->settle();
    EXPECT_EQ(english().toStdString(), "");
    shoot(QStringLiteral("incident_details_es_1280x800.png"));
    // The dialog has to be gone before the form is opened, or it would lie over the button and its
    // texts would be searched again.
    ASSERT_TRUE(qml->click("incidentDetailsClose"));
    ASSERT_TRUE(qml->waitFor([&] { return !opened("incidentDetailsDialog"); }));

    ASSERT_TRUE(qml->click("newIncidentButton"));
    ASSERT_TRUE(topIs(QStringLiteral("incidentReportFormPage")));
    qml->settle();
    EXPECT_EQ(text("incidentDateTimeField"), QStringLiteral("3/7/2026 • 8:05"));
    EXPECT_EQ(english().toStdString(), "");
    EXPECT_EQ(cut().toStdString(), "");
    shoot(QStringLiteral("incident_form_es_1280x800.png"));
    // The entries of a drop-down come on screen only while its list is open, so each list is
    // opened in turn and searched like a page.
    for (const char* box : {"incidentTypeFieldBox", "incidentStatusFieldBox"}) {
        SCOPED_TRACE(box);
        QQuickItem* dropDown = qml->find(QString::fromUtf8(box));
        ASSERT_NE(dropDown, nullptr);
        reveal(QString::fromUtf8(box));
        QObject* popup = dropDown->property("popup").value<QObject*>();
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(qml->waitFor([&] { return popup->property("opened").toBool(); }));
        qml->settle();
        EXPECT_EQ(english().toStdString(), "");
        shoot(QStringLiteral("incident_form_es_%1.png").arg(QString::fromUtf8(box)));
        QMetaObject::invokeMethod(popup, "close");
        // Waits until the list is fully gone, so that the next round doesn't search the entries of
        // this one.
        ASSERT_TRUE(qml->waitFor([&] { return !popup->property("visible").toBool(); }));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
