/*
 * Drives the schedule page's roster dialogs in a real QML window, clicking and typing by object
 * name and reading back what is shown, while the page state behind them writes to the workspace
 * server. Every test passes through openPage, which signs in, builds the page and returns once its
 * first load is applied. Roster rows a test wants listed from the start are therefore seeded
 * before that call. Results are mostly awaited with waitFor, since dialogs open and writes finish
 * over later turns of the event loop.
 */
#include "features/scheduling/roster_dialog_states.h"
#include "features/scheduling/schedule_page_fixture.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

namespace {

const QByteArray RosterPageQml = R"(
import QtQuick
import Korvalinde.Scheduling
MaintenanceSchedulePage {}
)";

// The schedule page's manager tools and roster dialogs on screen, against the workspace server.
struct RosterScreensE2eTest : SchedulePageFixture, QmlPageTest {
    // Null until openPage reads it from the root item; the tests only borrow the pointer and do
    // not delete it.
    MaintenanceSchedulePageState* state = nullptr;

    // Returns void because the ASSERT_ macros leave a function with a bare return.
    void openPage(QSize size = QSize(1440, 1000))
    {
        // Signing in comes before the page is built, because the page starts its load itself:
        // nothing below asks for one.
        signIn(workspace.manager);
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->loadQml(RosterPageQml, {{"width", size.width()}, {"height", size.height()}});
        ASSERT_NE(root, nullptr);
        state = root->property("pageState").value<MaintenanceSchedulePageState*>();
        // Both halves are needed: before the first load starts, loading() alone could already be
        // false, and a count above zero could be seen while another load is running.
        ASSERT_TRUE(qml->waitFor([&] { return state->loadsApplied() > 0 && !state->loading(); }));
        qml->settle();
        revealIn("scheduleScroller", "managerTools", 200);
    }
    // isEnabled() is the effective value, so a control also counts as off when one of its parents
    // is disabled.
    bool enabled(const QString& name) const { return qml->find(name)->isEnabled(); }
    QString notice() const { return text("scheduleNoticeText"); }
};

} // namespace

TEST_F(RosterScreensE2eTest, TheAddDialogTurnsEveryControlOffWhileItAddsAndReportsItsCount)
{
    openPage();
    ASSERT_TRUE(qml->click("addStaffButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("addStaffDialog"); }));
    qml->settle();
    EXPECT_EQ(text("addGroup_Porter"), "Porter (6)");
    shoot("roster_add_dialog.png");

    // Other tests add a "Slow Sam" too: the rule holds this organization as well.
    const QString held = ws.addFault(FaultRule{.method = "POST",
                                               .pathPrefix = "/rest/v1/maintenance_staff_roster",
                                               .match = "Slow Sam",
                                               .delayMs = 1500,
                                               .alsoMatch = org});
    // The name typed here is the text the rule above matches, so this add is the one held for 1500
    // ms. That leaves time to read every control before busy() falls again.
    ASSERT_TRUE(qml->setText("addStaffName", "Slow Sam"));
    ASSERT_TRUE(qml->click("addStaffCustom"));
    // The state object gives busy() directly, so the wait does not depend on the controls whose
    // own state is being checked.
    auto* dialog =
        qml->find<QObject>("addStaffDialog")->property("dialogState").value<AddStaffDialogState*>();
    ASSERT_TRUE(qml->waitFor([&] { return dialog->busy(); }));
    for (const char* name : {"addGroup_Porter", "addGroup_Concierge", "addAllStaff", "addStaffName",
                             "addStaffDone", "addStaffCustom"})
        EXPECT_FALSE(enabled(name)) << name;
    // The position field is judged by its own enabledField property, not by the item's enabled
    // flag as the others are.
    EXPECT_FALSE(qml->find("addStaffPosition")->property("enabledField").toBool());
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->busy(); }));
    // Exactly one matching POST was held, so the single click sent a single write.
    EXPECT_EQ(ws.faultTaken(held), 1);
    EXPECT_EQ(text("addStaffName"), "");
    EXPECT_TRUE(enabled("addStaffDone"));

    ASSERT_TRUE(qml->click("addStaffDone"));
    // The notice is expected once the dialog is gone, and its count covers what was added while it
    // was open: one person, hence the singular wording.
    ASSERT_TRUE(
        qml->waitFor([&] { return !shown("addStaffDialog") && notice() == "1 staff member added."; }));
    EXPECT_EQ(state->week().staff().size(), 1);
}

TEST_F(RosterScreensE2eTest, ManageListsTheRosterAndItsEditorAndRemovalWorkOnScreen)
{
    // The id is kept so that the update below can give this one person a phone and a birthday
    // before the page loads.
    const QString pat = roster("Porter 2", "Porter", "#F28E8E");
    roster("Porter 10", "Porter");
    roster("Cora Lind", "Concierge", "#8FD694");
    ws.serviceUpdate(MaintenanceScheduleService::RosterTable, "id=eq." + pat,
                     QJsonObject{{"phone", "(555) 010-2000"}, {"birthday", "1990-05-17"}});
    openPage();
    ASSERT_TRUE(qml->click("manageStaffButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("manageStaffDialog"); }));
    qml->settle();
    QStringList names;
    for (QObject* o : qml->findAll("manageStaffName"))
        names.append(o->property("text").toString());
    // The order is that of plain text, not of numbers: "Porter 10" comes before "Porter 2" because
    // '1' sorts before '2'. The positions used with at() below depend on it.
    EXPECT_EQ(names, (QStringList{"Cora Lind", "Porter 10", "Porter 2"}));
    QStringList lines;
    for (QObject* o : qml->findAll("manageStaffLine"))
        lines.append(o->property("text").toString());
    // The list leaves out the birth year: 1990-05-17 reads "May 17" here, while the editor shows
    // 5/17/1990.
    EXPECT_EQ(lines.at(2), QString::fromUtf8("Porter  •  (555) 010-2000  •  Birthday: May 17"));
    shoot("roster_manage_dialog.png");

    // The third line's pencil: the editor of Porter 2.
    ASSERT_TRUE(qml->click(qobject_cast<QQuickItem*>(qml->findAll("manageStaffEdit").at(2))));
    ASSERT_TRUE(qml->waitFor([&] { return shown("editRosterStaffDialog"); }));
    qml->settle();
    EXPECT_EQ(text("rosterEditorName"), "Porter 2");
    EXPECT_EQ(text("rosterEditorBirthday"), "Birthday: 5/17/1990");
    EXPECT_EQ(text("rosterEditorBirthdayButton"), "CHANGE");
    EXPECT_TRUE(shown("rosterEditorClearBirthday"));
    shoot("roster_editor_dialog.png");
    // The button's label follows the cleared value at once, before anything is saved.
    ASSERT_TRUE(qml->click("rosterEditorClearBirthday"));
    EXPECT_EQ(text("rosterEditorBirthdayButton"), "SET BIRTHDAY");
    ASSERT_TRUE(qml->click("rosterEditorBirthdayButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("rosterBirthdayPicker"); }));
    qml->settle();
    // With the birthday cleared the picker opens on January 1990. Had the old date still been in
    // use, the title would name May.
    EXPECT_EQ(text("pickerMonthTitle"), "January 1990");
    EXPECT_EQ(text("pickerHelpText"), "Select staff birthday");
    shoot("roster_birthday_picker.png");
    // Hiding the picker without choosing a day keeps the birthday cleared, which the saved row is
    // later checked for.
    qml->find<QObject>("rosterBirthdayPicker")->setProperty("visible", false);
    qml->settle();

    ASSERT_TRUE(qml->click("swatch_#7BC8A4"));
    ASSERT_TRUE(qml->setText("rosterEditorName", "Pat Moreno"));
    ASSERT_TRUE(qml->click("rosterEditorSave"));
    // Saving in the editor closes the manage dialog as well, and the page loads again.
    ASSERT_TRUE(qml->waitFor([&] { return !shown("manageStaffDialog") && !state->loading(); }));
    // Polled rather than read once, since the roster may still hold the old rows for a moment.
    // Name, colour and cleared birthday must all be found in the same row, so one save carried the
    // three edits.
    ASSERT_TRUE(qml->waitFor([&] {
        for (const QVariantMap& row : state->roster()) {
            if (row.value("name").toString() == "Pat Moreno")
                return row.value("color_hex").toString() == "#7BC8A4" && row.value("birthday").isNull();
        }
        return false;
    }));

    // Removal asks; CANCEL keeps the person, REMOVE takes them off the active roster. (The live
    // watch may reload the page, and hide its tools for a moment, so the dialog is asked for
    // directly; the button was clicked above.)
    state->openManageStaff();
    ASSERT_TRUE(qml->waitFor([&] { return shown("manageStaffDialog"); }));
    qml->settle();
    // Row 0 is still the Concierge: after the rename the two others begin with "Pat" and "Porter",
    // which sort after her.
    ASSERT_TRUE(qml->click(qobject_cast<QQuickItem*>(qml->findAll("manageStaffRemove").at(0))));
    ASSERT_TRUE(qml->waitFor([&] { return shown("removeStaffDialog"); }));
    EXPECT_EQ(text("removeStaffText"),
              "Remove Cora Lind from the active scheduling roster? Existing historical "
              "schedule records will remain.");
    shoot("roster_remove_question.png");
    ASSERT_TRUE(qml->click("removeStaffCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("removeStaffDialog"); }));
    EXPECT_TRUE(shown("manageStaffDialog"));
    // All three people are still there after CANCEL, which gives the later drop to two its
    // meaning.
    EXPECT_EQ(state->roster().size(), 3);
    ASSERT_TRUE(qml->click(qobject_cast<QQuickItem*>(qml->findAll("manageStaffRemove").at(0))));
    ASSERT_TRUE(qml->waitFor([&] { return shown("removeStaffDialog"); }));
    ASSERT_TRUE(qml->click("removeStaffConfirm"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("manageStaffDialog") && state->roster().size() == 2; }));
}

TEST_F(RosterScreensE2eTest, CoverageIsAskedOnScreenThenCreated)
{
    for (const char* name : {"Ada", "Bea", "Cy"})
        roster(QString::fromLatin1(name), "Concierge");
    openPage();
    ASSERT_TRUE(qml->click("coverageButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleCoverageDialog"); }));
    qml->settle();
    shoot("schedule_coverage_question.png");
    ASSERT_TRUE(qml->click("scheduleCoverageConfirm"));
    // Confirming creates the shifts without further questions; the count in the notice is then
    // compared with entries().
    ASSERT_TRUE(qml->waitFor([&] { return notice() == "21 Concierge coverage shifts created."; }));
    EXPECT_EQ(entries().size(), 21);
    EXPECT_TRUE(enabled("coverageButton"));
}

// With Spanish chosen the board's coverage strip and the manager's dialogs (add, manage, the editor
// inside it and the coverage question) show no English of the application's own and nothing cut, at
// 1280×800.
TEST_F(RosterScreensE2eTest, TheCoverageStripAndTheManagerDialogsSpeakSpanish)
{
    seedWeek();
    for (const char* name : {"Ada", "Bea"})
        roster(QString::fromLatin1(name), "Concierge");
    // Chosen before openPage, so the page is built in Spanish, and held in a named object that
    // lives until the test ends.
    const SpanishChosen spanish;
    openPage(QSize(1280, 800));
    // Names from the seeded data, which are not the application's own words. They are handed to
    // the check because some, such as one containing "Maintenance", would read as English.
    const QStringList typed{"Ana Ruiz",        "Ben Okafor", "Cora Lind", "Tom Hale",
                            "Mia Maintenance", "Ada",        "Bea"};
    revealIn("scheduleScroller", "coverageStrip", 16);
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot("schedule_coverage_strip_es_1280x800.png");

    revealIn("scheduleScroller", "managerTools", 200);
    // The manage dialog has to be last: the loop leaves it open so that the editor can be reached
    // from it.
    const struct {
        const char* button;
        const char* dialog;
    } dialogs[] = {{"addStaffButton", "addStaffDialog"},
                   {"coverageButton", "scheduleCoverageDialog"},
                   {"manageStaffButton", "manageStaffDialog"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        ASSERT_TRUE(qml->click(QString::fromLatin1(d.button)));
        ASSERT_TRUE(qml->waitFor([&] { return shown(QString::fromLatin1(d.dialog)); }));
        qml->settle();
        EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        shoot(QStringLiteral("%1_es_1280x800.png").arg(QString::fromLatin1(d.dialog)));
        if (QLatin1String(d.dialog) == QLatin1String("manageStaffDialog"))
            break;
        // The next button is clicked only after this dialog has gone, so neither the click nor the
        // next check meets two dialogs at once.
        QMetaObject::invokeMethod(qml->findObject(QString::fromLatin1(d.dialog)), "close");
        ASSERT_TRUE(qml->waitFor([&] { return !shown(QString::fromLatin1(d.dialog)); }));
    }
    ASSERT_TRUE(qml->click(qobject_cast<QQuickItem*>(qml->findAll("manageStaffEdit").at(0))));
    ASSERT_TRUE(qml->waitFor([&] { return shown("editRosterStaffDialog"); }));
    qml->settle();
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    shoot("editRosterStaffDialog_es_1280x800.png");
}
