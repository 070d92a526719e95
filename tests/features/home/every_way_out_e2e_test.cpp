/*
 * Drives the whole window through the cloud modules and checks that leaving a form with something
 * typed or chosen in it asks first, and that leaving one without input does not. A test seeds
 * rows, opens the window at a module and hands DialogForm descriptions to the walk, which opens
 * the dialog, fills one field and tries the ways out. Several forms share one window, so a step
 * before each waits until the controls it needs are there: they come with reads that end after the
 * page is shown. At the end the window must close without a question, which proves that no
 * discarded input is still held.
 */
#include "core/scheduling/porter_task_rows.h"
#include "features/home/way_out_walk.h"
#include "features/scheduling/schedule_page_fixture.h"

namespace {

// The whole window signed in to the company cloud as its manager, on the staff schedule (which
// lives in the cloud alone), with two people on the roster.
struct CloudWayOutTest : SchedulePageFixture, WayOutWalk {
    // The base comes first because the server and the workspace are its own. The roster is written
    // before the sign-in, so the window finds both people at its first read.
    void SetUp() override
    {
        SchedulePageFixture::SetUp();
        roster(QStringLiteral("Ana Ruiz"), QStringLiteral("Porter"));
        roster(QStringLiteral("Ben Okafor"), QStringLiteral("Porter"));
        signIn(workspace.manager);
    }
    void TearDown() override
    {
        // Some tests here end with the window in Spanish. The language is put back while the base
        // fixture still stands, so the next test does not inherit it.
        resetLanguage();
        SchedulePageFixture::TearDown();
    }
    // Adds a row to the test's organization and returns the new row's id, so calls can be chained:
    // a building's id goes into its apartment, and both go into the resident. An organization_id
    // already in `row` would be replaced.
    QString insert(const QString& table, QJsonObject row)
    {
        row.insert(QStringLiteral("organization_id"), org);
        return firstIdOf(ws.serviceInsert(table, row));
    }
    // The date a dialog holds (its year, month and day), as an ISO date.
    QString chosenDate(const QString& dialog) const
    {
        // Gives "" when the dialog is not there, and also when its numbers make no valid date, so
        // a failed pick cannot pass for a date. Months count from 1: 2025, 12 and 24 read
        // "2025-12-24".
        QObject* d = qml->findObject(dialog);
        return d ? QDate(d->property("year").toInt(), d->property("month").toInt(),
                         d->property("day").toInt())
                       .toString(Qt::ISODate)
                 : QString();
    }
    // A building with a resident, an amenity, a free parking space and one held with a vehicle, and a
    // porter's task placed on Monday.
    void seedModules()
    {
        // Rows are inserted parents first, since the later ones carry the ids of the earlier ones.
        const QString building = insert("buildings", {{"name", "Harbor View Tower"}});
        const QString apartment =
            insert("apartments", {{"building_id", building}, {"apartment_number", "12A"}});
        const QString ana = insert(
            "residents", {{"building_id", building}, {"name", "Ana Morales"}, {"apartment_id", apartment}});
        insert("organization_amenities", {{"name", "Fitness Center"}, {"is_active", true}});
        // The id is kept for the assignment below, which makes P-01 the held space. P-02 gets none
        // and stays free, and the parking test needs one of each.
        const QString held =
            insert("parking_spaces", {{"building_id", building}, {"label", "P-01"}, {"display_order", 1}});
        insert("parking_spaces", {{"building_id", building}, {"label", "P-02"}, {"display_order", 2}});
        insert("parking_assignments", {{"building_id", building},
                                       {"parking_space_id", held},
                                       {"resident_id", ana},
                                       {"apartment_id", apartment},
                                       {"vehicle_model", "Toyota Camry"},
                                       {"vehicle_plate", "KLM 4412"}});
        const PorterTaskRows porter{ws, org};
        porter.placement(porter.libraryTask("Lobby windows", "Inside and out."), 1, 1, "07:00:00");
        // In the library but not placed. Of the two tasks seeded here it alone contains "mop",
        // which the search in "Choose a task" counts on.
        porter.libraryTask("Mop lobby", "Use the yellow bucket.");
    }
};

} // namespace

// The shift editor and the staff editor, each through every way out.
TEST_F(CloudWayOutTest, TheScheduleEditorsAskFromEveryWayOut)
{
    openWindow(5);
    // Shown is not enough: the button can be visible before it takes clicks.
    ASSERT_TRUE(
        qml->waitFor([&] { return shown("addShiftButton") && qml->find("addShiftButton")->isEnabled(); }));
    walkDialog({.dialog = "scheduleEditorDialog",
                .open = clicking(QStringLiteral("addShiftButton")),
                .field = QStringLiteral("editorNotes"),
                .typed = QStringLiteral("Cover the lobby."),
                .cancel = QStringLiteral("editorCancel"),
                .shot = QStringLiteral("unsaved_question_shift_editor.png")});

    // The staff editor opens from inside this dialog, so it is opened once here and stays
    // underneath for the whole walk.
    ASSERT_TRUE(qml->click(QStringLiteral("manageStaffButton")));
    ASSERT_TRUE(qml->waitFor([&] { return opened("manageStaffDialog") && qml->find("manageStaffEdit"); }));
    walkDialog({.dialog = "editRosterStaffDialog",
                .open = [this] { ASSERT_TRUE(qml->click(qml->find<QQuickItem>("manageStaffEdit"))); },
                .field = QStringLiteral("rosterEditorName"),
                .typed = QStringLiteral("Ana Ruiz Vega"),
                .cancel = QStringLiteral("rosterEditorCancel"),
                .shot = QStringLiteral("unsaved_question_staff_editor.png")});
    // Discarded, the roster keeps the name it had.
    const QJsonArray rows = ws.serviceSelect(MaintenanceScheduleService::RosterTable,
                                             QStringLiteral("select=name&organization_id=eq.") + org);
    QStringList names;
    for (const QJsonValue& row : rows)
        names << row.toObject().value(QStringLiteral("name")).toString();
    // The select asks for no order, so the names are sorted before they are compared with a fixed
    // list.
    names.sort();
    // The walk typed "Ana Ruiz Vega" into the editor. Both names are checked, so it does not
    // matter whose edit button was found.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ana Ruiz"), QStringLiteral("Ben Okafor")}));
}

// The dialogs of the cloud modules that take input, a table each module walks in its own window.
struct CloudDialogCase {
    // Run before the form in the window that is already open; it waits for, or leads to, the place
    // where the form's dialog can be opened. It may find the module as an earlier case left it.
    std::function<void()> arrive;
    WayOutWalk::DialogForm form;
};

// Each form through every way out, from the module it is on; after the last, nothing is held.
void walkAll(CloudWayOutTest& test, int module, const QList<CloudDialogCase>& cases)
{
    // One window serves all the cases, so input left behind by one form would show up in the next
    // or at the closing below.
    test.openWindow(module);
    for (const CloudDialogCase& c : cases) {
        c.arrive();
        test.walkDialog(c.form);
    }
    // Closing asks when input is still held, so a window that really disappears is the proof that
    // each form let go of its own.
    test.closeWindow();
    EXPECT_TRUE(test.qml->waitFor([&] { return !test.qml->window()->isVisible(); }));
    EXPECT_FALSE(test.asking());
}

// The staff scheduler's dialogs: a staff name typed or a position chosen, a library task, a
// porter's name and a placed task's time. A search typed in "Choose a task" is no input, nor is
// anything in a placed task's card.
TEST_F(CloudWayOutTest, TheSchedulersDialogsAskFromEveryWayOut)
{
    // Before the window opens, so that its first read brings the rows.
    seedModules();
    // The porter's week (its placements, its add buttons) comes with the porter's read, after the
    // page itself is shown.
    const auto ready = [this] {
        // Waits for the last things the porter's week brings, not just for the page: a placed
        // card, and an add button that is enabled. `add` is tested for null because the button may
        // not exist yet.
        ASSERT_TRUE(qml->waitFor([&] {
            const auto* add = qml->find<QQuickItem>(QStringLiteral("porterAddTask-2"));
            return shown("addStaffButton") && shown("porterEditName-1") &&
                   firstShown(QStringLiteral("porterPlacementCard")) != nullptr && add && add->isEnabled();
        }));
    };
    // The week's placements come with the porter's read, after the page itself is shown.
    const auto placementCard = [this] {
        ASSERT_TRUE(
            qml->waitFor([&] { return firstShown(QStringLiteral("porterPlacementCard")) != nullptr; }));
        // Looked up again for the click, since the week may have been rebuilt since the last use.
        clickInSight(firstShown(QStringLiteral("porterPlacementCard")));
    };
    // Module 5 is the staff schedule. The staff dialog comes twice because a name alone and a
    // position alone must each count as input. Where a form has `fill` and `kept`, `typed` is the
    // text that `kept` has to read back: choosing position 2 must read "2".
    walkAll(*this, 5,
            {{ready,
              {.dialog = "addStaffDialog",
               .open = clickingInSight(QStringLiteral("addStaffButton")),
               .field = QStringLiteral("addStaffName"),
               .typed = QStringLiteral("Cora Lind"),
               .cancel = QStringLiteral("addStaffDone")}},
             {ready,
              {.dialog = "addStaffDialog",
               .open = clickingInSight(QStringLiteral("addStaffButton")),
               .field = QStringLiteral("addStaffPosition"),
               .typed = QStringLiteral("2"),
               .fill = choosing(QStringLiteral("addStaffPosition"), 2),
               .kept = boxIndex(QStringLiteral("addStaffPosition")),
               .cancel = QStringLiteral("addStaffDone")}},
             {ready,
              {.dialog = "taskTemplateDialog",
               .open = clickingInSight(QStringLiteral("porterAddToLibrary")),
               .field = QStringLiteral("taskTemplateName"),
               .typed = QStringLiteral("Polish the brass"),
               .cancel = QStringLiteral("taskTemplateCancel")}},
             {ready,
              {.dialog = "porterNameDialog",
               .open = clickingInSight(QStringLiteral("porterEditName-1")),
               .field = QStringLiteral("porterNameField"),
               .typed = QStringLiteral("Ana Ruiz"),
               .cancel = QStringLiteral("porterNameCancel")}},
             {ready,
              {.dialog = "taskTimeDialog",
               .open =
                   [this, placementCard] {
                       // The time dialog is two steps away: the card opens the placement dialog,
                       // and that one must be open before its change button can be clicked.
                       placementCard();
                       ASSERT_TRUE(
                           qml->waitFor([&] { return opened(QStringLiteral("porterPlacementDialog")); }));
                       ASSERT_TRUE(qml->click(QStringLiteral("porterChangeTime")));
                   },
               .field = QStringLiteral("taskTimeField"),
               .typed = QStringLiteral("5"),
               .fill = choosing(QStringLiteral("taskTimeField"), 5),
               .kept = boxIndex(QStringLiteral("taskTimeField")),
               .cancel = QStringLiteral("taskTimeCancel")}}});

    // walkAll has closed its window, so the cases that must not ask start in a new one.
    openWindow(5);
    ready();
    // The empty step stands for doing nothing in the card, as there is nothing in it that counts
    // as input.
    leavesWithoutAsking(
        QStringLiteral("porterPlacementDialog"), placementCard, [] {}, QStringLiteral("porterPlacementDone"));
    // A search typed in "Choose a task" is no input, in either language.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        // Names the language in a failure message, as both rounds run the same lines.
        SCOPED_TRACE(language.toStdString());
        openWindow(5, language);
        ready();
        const auto search = [&] {
            typeInto(QStringLiteral("chooseTaskSearch"), QStringLiteral("mop"));
            // "mop" leaves a single match, so row 0 is there and row 1 is gone altogether, not
            // merely hidden. This also proves that the search took effect before the dialog is
            // left.
            EXPECT_EQ(qml->findObject(QStringLiteral("chooseTaskRow-1")), nullptr);
            EXPECT_TRUE(shown("chooseTaskRow-0"));
        };
        leavesWithoutAsking(QStringLiteral("chooseTaskDialog"),
                            clickingInSight(QStringLiteral("porterAddTask-2")), search,
                            QStringLiteral("chooseTaskCancel"));
        // Once more by hand, for the two pictures and with Escape as the way out.
        clickInSight(qml->find<QQuickItem>(QStringLiteral("porterAddTask-2")));
        ASSERT_TRUE(qml->waitFor([&] { return opened(QStringLiteral("chooseTaskDialog")); }));
        search();
        shoot(QStringLiteral("choose_task_searched_%1.png").arg(language));
        pressEscape();
        // The dialog has to be gone before the next check; asked any earlier, "no question" could
        // be true just because the key had not been handled yet.
        ASSERT_TRUE(qml->waitFor([&] { return !shown("chooseTaskDialog"); }));
        EXPECT_FALSE(asking());
        shoot(QStringLiteral("choose_task_left_%1.png").arg(language));
    }
}

// The dashboard's shift log entry: a shift typed, the instruction switch and a date picked.
TEST_F(CloudWayOutTest, TheShiftLogEntryAsksFromEveryWayOut)
{
    const auto ready = [this] {
        ASSERT_TRUE(qml->waitFor([&] { return shown("logActivityButton"); }, 15000));
    };
    // Finds the button anew at each opening, as the three forms share this step.
    const auto open = [this] { clickInSight(qml->find<QQuickItem>(QStringLiteral("logActivityButton"))); };
    // Module 0 is the dashboard. The three forms are one dialog with a different field touched in
    // each, so text, a switch and a date are each proved to count as input on their own.
    walkAll(*this, 0,
            {{ready,
              {.dialog = "shiftLogDialog",
               .open = open,
               .field = QStringLiteral("shiftField"),
               .typed = QStringLiteral("Evening"),
               .cancel = QStringLiteral("shiftLogCancel")}},
             {ready,
              {.dialog = "shiftLogDialog",
               .open = open,
               .field = QStringLiteral("instructionSwitch"),
               .typed = QStringLiteral("on"),
               .fill = clicking(QStringLiteral("instructionSwitch")),
               .kept = checkedText(QStringLiteral("instructionSwitch")),
               .cancel = QStringLiteral("shiftLogCancel")}},
             {ready,
              {.dialog = "shiftLogDialog",
               .open = open,
               .field = QStringLiteral("activityDateText"),
               .typed = QStringLiteral("2025-03-11"),
               .fill =
                   [this] {
                       // Calls the picker's own `picked` with year, month and day, so the test
                       // does not depend on which month the calendar shows. The dialog must then
                       // hold 2025, 3 and 11, which chosenDate turns into "2025-03-11", the text
                       // in `typed`.
                       QMetaObject::invokeMethod(qml->findObject(QStringLiteral("activityDatePicker")),
                                                 "picked", Q_ARG(int, 2025), Q_ARG(int, 3), Q_ARG(int, 11));
                   },
               .kept = [this] { return chosenDate(QStringLiteral("shiftLogDialog")); },
               .cancel = QStringLiteral("shiftLogCancel")}}});
}

// The amenity booking (notes typed, a December date picked) and the amenity editor.
TEST_F(CloudWayOutTest, TheAmenityDialogsAskFromEveryWayOut)
{
    seedModules();
    const auto ready = [this] {
        // The button is looked up inside the Fitness Center card, the amenity that seedModules
        // added; until that card is there, the lookup finds nothing and the wait goes on.
        ASSERT_TRUE(
            qml->waitFor([&] { return within("amenityCard_Fitness Center", "reserveButton"); }, 15000));
    };
    const auto reserve = [this] { clickInSight(within("amenityCard_Fitness Center", "reserveButton")); };
    // Module 12 holds the amenities. The three forms here are the ones in this file that set
    // besideCloses to false; the others keep its default.
    walkAll(*this, 12,
            {{ready,
              {.dialog = "amenityBookingDialog",
               .open = reserve,
               .field = QStringLiteral("bookingNotes"),
               .typed = QStringLiteral("Yoga class"),
               .besideCloses = false,
               .cancel = QStringLiteral("bookingCancel")}},
             {ready,
              {.dialog = "amenityBookingDialog",
               .open = reserve,
               .field = QStringLiteral("bookingDateText"),
               .typed = QStringLiteral("2025-12-24"),
               .fill =
                   [this] {
                       // December is passed as 12, and "2025-12-24" has to come back from the
                       // dialog. A month counted from 0 anywhere on the way would show as another
                       // date.
                       QMetaObject::invokeMethod(qml->findObject(QStringLiteral("bookingDatePicker")),
                                                 "picked", Q_ARG(int, 2025), Q_ARG(int, 12), Q_ARG(int, 24));
                   },
               .kept = [this] { return chosenDate(QStringLiteral("amenityBookingDialog")); },
               .besideCloses = false,
               .cancel = QStringLiteral("bookingCancel")}},
             {ready,
              {.dialog = "amenityEditDialog",
               .open = clickingInSight(QStringLiteral("addAmenityButton")),
               .field = QStringLiteral("amenityName"),
               .typed = QStringLiteral("Roof Deck"),
               .besideCloses = false,
               .cancel = QStringLiteral("amenityEditCancel")}}});
}

// The parking garage's dialogs: a space added (its label typed or a switch), the building renamed,
// a space assigned (a resident chosen) and a vehicle's plate or colour.
TEST_F(CloudWayOutTest, TheParkingDialogsAskFromEveryWayOut)
{
    seedModules();
    const auto ready = [this] {
        // The garage is a page within module 7. It is opened when needed and left alone when the
        // case before has left it open, so this step can run ahead of all the forms.
        if (!shell()->parkingOpen())
            shell()->openParking();
        // The button and a card are both awaited, because the cases below click inside the cards.
        ASSERT_TRUE(qml->waitFor([&] { return shown("addSpaceButton") && shown("spaceCard_P-02"); }, 15000));
    };
    // Makes an opening step for a button inside a given card. The names are captured as plain
    // pointers, which is sound for string literals, as they live as long as the program; a
    // temporary string would be gone by the time the step runs.
    const auto clickingWithin = [this](const char* holder, const char* name) {
        return [this, holder, name] { clickInSight(within(holder, name)); };
    };
    // The free space P-02 offers the assign button and the held P-01 the vehicle one, as seeded.
    // Typed values differ from the stored ones, so there is a real change to ask about: the plate
    // goes from KLM 4412 to KLM 4413. Choosing entry 0 as the resident must count as a choice too,
    // although 0 looks like an untouched value.
    walkAll(*this, 7,
            {{ready,
              {.dialog = "addSpaceDialog",
               .open = clickingInSight(QStringLiteral("addSpaceButton")),
               .field = QStringLiteral("spaceLabelField"),
               .typed = QStringLiteral("P-09"),
               .cancel = QStringLiteral("addSpaceCancel")}},
             {ready,
              {.dialog = "addSpaceDialog",
               .open = clickingInSight(QStringLiteral("addSpaceButton")),
               .field = QStringLiteral("accessibleSwitch"),
               .typed = QStringLiteral("on"),
               .fill = clicking(QStringLiteral("accessibleSwitch")),
               .kept = checkedText(QStringLiteral("accessibleSwitch")),
               .cancel = QStringLiteral("addSpaceCancel")}},
             {ready,
              {.dialog = "renameBuildingDialog",
               .open = clickingInSight(QStringLiteral("renameBuildingButton")),
               .field = QStringLiteral("buildingNameField"),
               .typed = QStringLiteral("Harbor View"),
               .cancel = QStringLiteral("renameCancel")}},
             {ready,
              {.dialog = "assignSpaceDialog",
               .open = clickingWithin("spaceCard_P-02", "assignButton"),
               .field = QStringLiteral("residentChoice"),
               .typed = QStringLiteral("0"),
               .fill = choosing(QStringLiteral("residentChoice"), 0),
               .kept = boxIndex(QStringLiteral("residentChoice")),
               .cancel = QStringLiteral("assignCancel")}},
             {ready,
              {.dialog = "vehicleDialog",
               .open = clickingWithin("spaceCard_P-01", "editVehicleButton"),
               .field = QStringLiteral("vehiclePlateField"),
               .typed = QStringLiteral("KLM 4413"),
               .cancel = QStringLiteral("vehicleCancel")}},
             {ready,
              {.dialog = "vehicleDialog",
               .open = clickingWithin("spaceCard_P-01", "editVehicleButton"),
               .field = QStringLiteral("vehicleColor"),
               .typed = QStringLiteral("1"),
               .fill = choosing(QStringLiteral("vehicleColor"), 1),
               .kept = boxIndex(QStringLiteral("vehicleColor")),
               .cancel = QStringLiteral("vehicleCancel")}}});
}

// An invitation address typed in Settings: a module, sign-out and closing the window ask, in both
// languages, and "keep" keeps the address.
TEST_F(CloudWayOutTest, AnInvitationAddressAsksFromEveryWayOut)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        // A window of its own for each language, opened at the settings.
        openWindow(8, language);
        ASSERT_TRUE(qml->waitFor([&] { return shown("accessEmailField"); }, 15000));
        // The field sits in a scrolling list and is brought into view before anything is typed
        // into it.
        revealIn(QStringLiteral("settingsList"), QStringLiteral("accessEmailField"), 160);
        const QString address = QStringLiteral("newcomer@example.com");
        typeInto(QStringLiteral("accessEmailField"), address);
        // The question is compared word for word, so the expected sentence follows the language.
        const QString question = language == QLatin1String("en") ? AnyChanges : AnyChangesEs;
        // Three ways out are tried in turn and the input is kept each time. The last argument is
        // the proof of staying: the shell must still be at module 8, with the address in its
        // field.
        eachWayAsksAndKeeps({{"sidebar", choosingModule(0)},
                             {"sign-out", clicking("sidebarSignOutButton")},
                             {"closing the window", [this] { closeWindow(); }}},
                            question, QStringLiteral("accessEmailField"), address,
                            [&] { return shell()->index() == 8; });
        // The address is still held after the three rounds, so the same sidebar choice asks again,
        // and this time the answer is to discard.
        choosingModule(0)();
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        shoot(QStringLiteral("unsaved_question_invitation_%1.png").arg(language));
        ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
        // The shell moves to the chosen module once the input is discarded. Nothing is held any
        // more, so the next language starts clean.
        ASSERT_TRUE(qml->waitFor([&] { return shell()->index() == 0 && !asking(); }));
    }
}

// A resident's own service request, from the portal: a description typed and a priority chosen each
// ask from every way out.
TEST_F(CloudWayOutTest, AResidentsRequestAsksFromEveryWayOut)
{
    const WorkspaceUser account = ws.addMember(workspace, QStringLiteral("resident_portal"),
                                               QStringLiteral("active"), QStringLiteral("Ana Ruiz"));
    const QString building = insert("buildings", {{"name", "Tower"}});
    const QString apartment = insert("apartments", {{"building_id", building}, {"apartment_number", "101"}});
    // The row carries the account's own email and name, which tie the resident to the person
    // signing in below.
    insert("residents", {{"building_id", building},
                         {"apartment_id", apartment},
                         {"name", "Ana Ruiz"},
                         {"email", account.email}});
    // Takes the place of the manager whom SetUp signed in; the portal is walked as the resident.
    signIn(account);
    openWindow(9);
    ASSERT_TRUE(qml->waitFor([&] { return shown("portalServiceCardTopButton"); }, 15000));
    // The requests are one step inside the portal: this card has to be opened before the button
    // for a new request appears.
    ASSERT_TRUE(qml->click(QStringLiteral("portalServiceCardTopButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("newServiceRequestButton"); }, 15000));
    // Both forms start from the same page, reached once above, so they are walked directly and not
    // through walkAll, which would open its own window and need a step before each.
    const DialogForm forms[] = {
        {.dialog = "residentRequestDialog",
         .open = clickingInSight(QStringLiteral("newServiceRequestButton")),
         .field = QStringLiteral("ownRequestDescription"),
         .typed = QStringLiteral("The kitchen tap drips."),
         .cancel = QStringLiteral("ownRequestCancel")},
        {.dialog = "residentRequestDialog",
         .open = clickingInSight(QStringLiteral("newServiceRequestButton")),
         .field = QStringLiteral("ownRequestPriority"),
         .typed = QStringLiteral("0"),
         .fill = choosing(QStringLiteral("ownRequestPriority"), 0),
         .kept = boxIndex(QStringLiteral("ownRequestPriority")),
         .cancel = QStringLiteral("ownRequestCancel")},
    };
    for (const DialogForm& form : forms)
        walkDialog(form);
    // The same closing check that walkAll makes: the window must go without a question.
    closeWindow();
    EXPECT_TRUE(qml->waitFor([&] { return !qml->window()->isVisible(); }));
    EXPECT_FALSE(asking());
}

// A work order's assignment picker: another member chosen asks from every way out.
TEST_F(CloudWayOutTest, TheAssignmentPickerAsksFromEveryWayOut)
{
    // A second member, so that the picker offers someone to choose.
    const WorkspaceUser mia = ws.addMember(workspace, QStringLiteral("maintenance_staff"),
                                           QStringLiteral("active"), QStringLiteral("Mia Maintenance"));
    // The client_record_id is what the card is found by: "wo-1" becomes "orderCard-wo-1".
    insert("work_orders",
           {{"client_record_id", "wo-1"}, {"title", "Leaking tap"}, {"description", "The tap drips."}});
    // The picker names the touch area of a row after the member's id, so the id of the member just
    // added leads straight to that row.
    const QString member = QStringLiteral("pickerMember-%1Touch").arg(mia.id);
    walkAll(*this, 4,
            {{[this] {
                  // The order is opened from its card, unless it is already open and shows its
                  // assignee button.
                  if (!shown("changeAssignee")) {
                      ASSERT_TRUE(qml->waitFor([&] { return within("orderCard-wo-1", "cardTouch"); }, 15000));
                      clickInSight(within("orderCard-wo-1", "cardTouch"));
                  }
                  ASSERT_TRUE(qml->waitFor([&] { return shown("changeAssignee"); }, 15000));
              },
              {.dialog = "assignmentPicker",
               .open =
                   [this, member] {
                       clickInSight(qml->find<QQuickItem>(QStringLiteral("changeAssignee")));
                       // The picker's rows may come after the picker itself, so the step ends when
                       // the member's row can be clicked.
                       ASSERT_TRUE(qml->waitFor([&] { return shown(member); }, 15000));
                   },
               .field = member,
               .typed = mia.id,
               .fill = clicking(member),
               .kept =
                   [this] {
                       // The choice is not text in a field, so it is read from the picker's state
                       // as the selected user's id. It has to equal mia.id, given as `typed`,
                       // after the user decides to keep the input.
                       QObject* picker = qml->findObject(QStringLiteral("assignmentPicker"));
                       return picker->property("pickerState")
                           .value<QObject*>()
                           ->property("selectedUserId")
                           .toString();
                   },
               .cancel = QStringLiteral("pickerCancel"),
               .inside = QStringLiteral("assignPickerTitle")}}});
}
