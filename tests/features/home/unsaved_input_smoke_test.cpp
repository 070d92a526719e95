/*
 * Checks that input the user has made but not saved survives a change of frame, and that leaving
 * it behind first raises a question. openShell seeds one resident, shows a module and loads the
 * home page; the tests then click through it by object name and wait for the effect of a step
 * before taking the next. The usual pattern is to leave untouched, which asks nothing, then to
 * enter something, refuse the question and find everything still there, and finally to accept it
 * and see the page go. Helpers that use the page need openShell to have run, since it sets both
 * the window and the shell.
 */
#include "core/app_context.h"
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/incidents/incident_report_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/home/home_page_state.h"
#include "features/inspections/inspection_checklist.h"
#include "support/qml_page_test.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

// Qt Gui exports this function without a public header, so it is declared by hand. The parameter
// types have to match the Qt in use, or the program will not link.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autorep, ushort count);

namespace {

// Escape as the keyboard gives it: offered to the shortcuts first (as Qt's own test tools do),
// then to the focused item. An event sent to the window alone never reaches a shortcut.
void pressEscapeKey(QWindow* window)
{
    // True means that a shortcut took the key. Sending the key press as well would then deliver
    // one stroke twice, and might close a second thing.
    if (qt_sendShortcutOverrideEvent(window, 0, Qt::Key_Escape, Qt::NoModifier, QString(), false, 1))
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
}

// The shell in local mode (a manager) with a page holding input the user made.
struct UnsavedInputTest : SaasFixture, QmlPageTest {
    // Borrowed from the harness that loaded it, and null until openShell has run; it must not be
    // used once qml is reset.
    QQuickItem* shell = nullptr;

    void TearDown() override
    {
        // One test switches to Spanish. Resetting here and not at that test's end also covers a
        // test that stops early at a failed ASSERT.
        runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
        SaasFixture::TearDown();
    }

    void openShell(QSize size, int module)
    {
        // One resident in 4B gives the buildings module an apartment to open and the editor a
        // person to change.
        Resident resident;
        resident.id = "r1";
        resident.apartmentNumber = "4B";
        resident.name = "Zoe Park";
        // Saved before the page loads, so the directory is already filled when a module first
        // reads it.
        runTask(ResidentDirectoryService().save({resident}));
        RootApp::current()->showShell(module);
        qml = std::make_unique<QmlHarness>(size);
        // The cast gives null when the page fails to load, which the assertion below turns into a
        // clear failure.
        shell = qobject_cast<QQuickItem*>(
            qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), module},
                                                   {QStringLiteral("width"), size.width()},
                                                   {QStringLiteral("height"), size.height()}}));
        ASSERT_NE(shell, nullptr);
        // Ready state alone is not enough: the clicks that follow need one of the two frames on
        // the screen.
        ASSERT_TRUE(
            qml->waitFor([&] { return state()->ready() && (shown("wideShell") || shown("narrowShell")); }));
    }
    HomePageState* state() const { return shell->property("shellState").value<HomePageState*>(); }

    void resize(QSize size)
    {
        // The page got its size as plain properties when it was loaded, so it is resized together
        // with the window.
        qml->window()->resize(size);
        shell->setSize(size);
        qml->settle();
    }

    // A new inspection of 4B opened from the inspections hub, with five items marked.
    QObject* openInspectionWithFiveItems()
    {
        // The chain stops at the first step that fails and gives null, which the callers assert
        // on. It starts from the inspections hub, so the shell has to be at module 3 with no page
        // open above it.
        if (!qml->waitFor([&] { return shown("inspectionsHub"); }) ||
            !qml->click(QStringLiteral("apartmentModuleCardStart")) ||
            !qml->waitFor([&] { return shown("inspectionTypePicker"); }) ||
            !qml->click(QStringLiteral("pickerStart")) ||
            !qml->waitFor([&] { return stackSettledOn("inspectionsStack", "newInspectionPage"); }))
            return nullptr;
        QObject* page = qml->findObject(QStringLiteral("newInspectionPage"));
        QObject* inspection = page->property("pageState").value<QObject*>();
        int marked = 0;
        // Goes through the public checklist instead of fixed item names, so a reworded checklist
        // does not break the tests.
        for (const ChecklistSection& section : InspectionChecklist::sections()) {
            for (const QString& item : section.items) {
                // The count runs on over all items, but just the first five are set: the third, at
                // count 2, as a Defect and the other four as Satisfactory.
                if (marked < 5)
                    QMetaObject::invokeMethod(inspection, "setStatus",
                                              Q_ARG(QString, InspectionChecklist::keyFor(section.name, item)),
                                              Q_ARG(QString, marked == 2 ? "Defect" : "Satisfactory"));
                ++marked;
            }
        }
        return page;
    }
    int marked(QObject* page) const
    {
        // The size of the map is the number of items with a status, so five marked items give 5 as
        // long as their keys differ.
        return page->property("pageState").value<QObject*>()->property("statuses").toMap().size();
    }
    bool asking() const { return shown("discardDialog"); }
};

} // namespace

// ---- The frame swap keeps the page ----------------------------------------------------------

TEST_F(UnsavedInputTest, ResizingAcrossTheFrameWidthKeepsTheOpenInspectionAndItsInput)
{
    openShell(QSize(1280, 800), 3);
    // The QPointer turns null when the page is destroyed, which is how a rebuilt page is told from
    // one that was kept.
    QPointer<QObject> page = openInspectionWithFiveItems();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(marked(page), 5);
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));

    // Starting from 1280, each size crosses the limit: 1000 is narrow, 1920 wide again, and 1079
    // narrow by a single pixel.
    for (const QSize size : {QSize(1000, 800), QSize(1920, 1080), QSize(1079, 800)}) {
        SCOPED_TRACE(sizeName(size).toStdString());
        resize(size);
        const char* frame = size.width() >= 1080 ? "wideShell" : "narrowShell";
        ASSERT_TRUE(qml->waitFor([&] { return shown(frame); }));
        ASSERT_FALSE(page.isNull()) << "the page was rebuilt";
        EXPECT_TRUE(shown("newInspectionPage"));
        EXPECT_EQ(marked(page), 5);
        EXPECT_EQ(text("inspectorField"), QStringLiteral("Ann Lee"));
        // A second page would mean that the new frame built its own copy beside the one that was
        // carried over.
        EXPECT_EQ(qml->findAll(QStringLiteral("newInspectionPage")).size(), 1);
        // The page fills the frame's page area.
        auto* host = qml->find("shellPageHost");
        EXPECT_EQ(host->width(), host->parentItem()->width());
        // Leaves at most 80 pixels for what stands around the page: at a height of 800 the host
        // must be taller than 720, at 1080 taller than 1000.
        EXPECT_GT(host->height(), size.height() - 80);
        qml->checkNoWarnings();
    }
    shoot(QStringLiteral("unsaved_after_swap_narrow.png"));
}

// ---- Leaving a page with unsaved input asks once ---------------------------------------------

// Untouched, the page leaves without a word; with input it asks once, keeps it all on No.
TEST_F(UnsavedInputTest, TheBackArrowAsksBeforeDroppingTheInspectionAndKeepsItOnNo)
{
    // The first visit marks nothing. It shows that the question depends on input and not on the
    // page merely being open.
    openShell(QSize(1280, 800), 3);
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("apartmentModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionTypePicker"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "newInspectionPage"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("newInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "inspectionsHub"); }));
    EXPECT_FALSE(asking());

    QPointer<QObject> page = openInspectionWithFiveItems();
    ASSERT_NE(page, nullptr);

    ASSERT_TRUE(qml->click(QStringLiteral("newInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    EXPECT_EQ(text("discardQuestion"), QStringLiteral("Discard the unsaved inspection?"));
    shoot(QStringLiteral("unsaved_question_back.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
    // Lets the closing dialog and any page change it might have set off finish, so the checks
    // below see the final state.
    qml->settle();
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(stackSettledOn("inspectionsStack", "newInspectionPage"));
    EXPECT_EQ(marked(page), 5);

    ASSERT_TRUE(qml->click(QStringLiteral("newInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "inspectionsHub"); }));
    // Waited for separately, since the stack can already show the hub while the old page is still
    // to be deleted.
    EXPECT_TRUE(qml->waitFor([&] { return page.isNull(); }));
    EXPECT_FALSE(asking());
}

TEST_F(UnsavedInputTest, ASidebarModuleAsksOnceThenLeavesOnYes)
{
    openShell(QSize(1280, 800), 3);
    QPointer<QObject> page = openInspectionWithFiveItems();
    ASSERT_NE(page, nullptr);

    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-4")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    EXPECT_EQ(text("discardQuestion"), QStringLiteral("Discard the unsaved inspection?"));
    // A second way out while the question is open asks nothing more.
    state()->select(1);
    // Module 1 is asked for here while the question about module 4 is still open; there must be
    // one dialog, not two on top of each other.
    EXPECT_EQ(qml->findAll(QStringLiteral("discardDialog")).size(), 1);
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
    qml->settle();
    // Still at inspections: neither the clicked module 4 nor the 1 asked for meanwhile was kept
    // for later.
    EXPECT_EQ(state()->index(), 3);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(shown("newInspectionPage"));

    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-4")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    // Both are waited for: the new page has to be there once, and the inspection has to be really
    // gone and not just hidden.
    ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("workOrdersPage").size() == 1 && page.isNull(); }));
    EXPECT_EQ(state()->index(), 4);
    EXPECT_FALSE(asking());
}

// The building's name the page reads is no input of the user's; what was typed is, until a save
// keeps it.
TEST_F(UnsavedInputTest, TheCommonAreaInspectionAsksUntilItIsSaved)
{
    // Saved before the shell opens, so the inspection page finds a building name to fill in by
    // itself.
    PropertySettings settings;
    settings.buildingName = QStringLiteral("Harbor View");
    runTask(PropertySettingsService().save(settings));
    openShell(QSize(1280, 800), 3);
    const auto openPropertyPage = [&] {
        if (!qml->waitFor([&] { return shown("inspectionsHub"); }) ||
            !qml->click(QStringLiteral("propertyModuleCardStart")) ||
            !qml->waitFor([&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); }))
            return false;
        QObject* inspection = qml->findObject(QStringLiteral("propertyInspectionPage"))
                                  ->property("pageState")
                                  .value<QObject*>();
        // The name arrives after the page is shown. Leaving before that would test an empty page
        // and miss the case this is about.
        return qml->waitFor([&] { return inspection->property("propertyName").toString() == "Harbor View"; });
    };
    // First visit: the filled-in name is the only text on the page that did not come from the
    // user, and leaving must not ask about it.
    ASSERT_TRUE(openPropertyPage());
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-4")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("workOrdersPage").size() == 1; }));
    EXPECT_FALSE(asking());

    ASSERT_TRUE(qml->click(QStringLiteral("sidebarItem-3")));
    ASSERT_TRUE(openPropertyPage());
    // Second visit: one typed name is enough to make the same page ask.
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));

    ASSERT_TRUE(qml->click(QStringLiteral("propertySaveInspection")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionCompletedDialog"); }));
    // Closed through its own method, because the test is about the page below and not about this
    // dialog's buttons.
    QMetaObject::invokeMethod(qml->findObject(QStringLiteral("inspectionCompletedDialog")), "close");
    ASSERT_TRUE(qml->waitFor([&] { return !shown("inspectionCompletedDialog"); }));
    // The same arrow that raised the question before the save now has to leave without one.
    ASSERT_TRUE(qml->click(QStringLiteral("propertyInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "inspectionsHub"); }));
    EXPECT_FALSE(asking());
}

// The common-area inspection asks the same, through its own back arrow and through the drawer
// of a narrow window; Escape keeps the page.
TEST_F(UnsavedInputTest, TheCommonAreaInspectionAsksInTheNarrowFrameToo)
{
    // Set before the shell is loaded, so that the page comes up in Spanish from the start.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // 900 is below the 1080 at which the wide frame begins, so the modules are reached through the
    // drawer.
    openShell(QSize(900, 800), 3);
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));

    ASSERT_TRUE(qml->click(QStringLiteral("propertyInspectionBack")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    EXPECT_EQ(text("discardQuestion"), QStringLiteral("¿Descartar la inspección sin guardar?"));
    shoot(QStringLiteral("unsaved_question_es_narrow.png"));
    // A plain key press to the window is enough here: the open question takes it as the focused
    // popup, and the wait below shows that it closed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(qml->window(), &escape);
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
    // Escape has to count as No, so the page is still on the stack with its input.
    EXPECT_TRUE(stackSettledOn("inspectionsStack", "propertyInspectionPage"));

    QObject* drawer = qml->findObject(QStringLiteral("navigationDrawer"));
    ASSERT_TRUE(qml->click(QStringLiteral("openNavigationButton")));
    // The entries slide in with the drawer, so a click before it is fully open could miss its
    // target.
    ASSERT_TRUE(qml->waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
    ASSERT_TRUE(qml->click(QStringLiteral("drawerItem-4")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return qml->findAll("workOrdersPage").size() == 1; }));
    EXPECT_TRUE(qml->waitFor([&] { return qml->findAll("propertyInspectionPage").isEmpty(); }));
}

// An editor in a dialog asks from CANCEL, its close button and Escape once something was chosen;
// a press beside it keeps it open.
TEST_F(UnsavedInputTest, TheWorkOrderEditorAsksBeforeDroppingItsChoices)
{
    openShell(QSize(1280, 800), 4);
    ASSERT_TRUE(qml->waitFor([&] { return shown("newServiceRequestButton"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("newServiceRequestButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("workOrderDialog") && shown("apartmentField"); }));
    // Untouched, it closes without a word.
    ASSERT_TRUE(qml->click(QStringLiteral("workOrderCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("workOrderDialog"); }));
    EXPECT_FALSE(asking());

    ASSERT_TRUE(qml->click(QStringLiteral("newServiceRequestButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("workOrderDialog") && shown("apartmentField"); }));
    // Fetched after the second opening, so that the choice goes to the form now on the screen.
    QObject* form = qml->findObject(QStringLiteral("workOrderDialog"))->property("form").value<QObject*>();
    // Chosen through the form itself, which spares the test the picker. This one choice is what
    // makes the editor ask.
    QMetaObject::invokeMethod(form, "selectCategory", Q_ARG(QString, QStringLiteral("Floor")));
    qml->settle();
    // The three ways run one after another on the same form, so they also show that answering No
    // leaves it guarded for the next attempt.
    for (const char* way : {"workOrderCancel", "workOrderDialogClose", "escape"}) {
        SCOPED_TRACE(way);
        if (QLatin1String(way) == QLatin1String("escape")) {
            pressEscapeKey(qml->window());
        } else {
            ASSERT_TRUE(qml->click(QString::fromLatin1(way)));
        }
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        EXPECT_EQ(text("discardQuestion"), QStringLiteral("Discard the unsaved work order?"));
        // The question looks the same whichever way it was raised, so one picture is enough.
        if (QLatin1String(way) == QLatin1String("workOrderCancel"))
            shoot(QStringLiteral("unsaved_question_work_order.png"));
        ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
        ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
        qml->settle();
        EXPECT_TRUE(shown("workOrderDialog"));
        EXPECT_EQ(form->property("category").toString(), QStringLiteral("Floor"));
    }
    ASSERT_TRUE(qml->click(QStringLiteral("workOrderCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    // The editor and the question both have to go: Yes must not leave the dialog open behind the
    // answer.
    ASSERT_TRUE(qml->waitFor([&] { return !shown("workOrderDialog") && !asking(); }));
}

// ---- The incident form and the resident editor, inside the shell ------------------------------

namespace {

// The buildings module at 4B's profile, reached as a user would.
struct UnsavedEditorTest : UnsavedInputTest {
    void openApartment4B()
    {
        // Module 2 is the buildings page; 4B is there because openShell has stored a resident for
        // it.
        openShell(QSize(1280, 800), 2);
        ASSERT_TRUE(qml->waitFor([&] { return shown("buildingsPage") && qml->find("apartmentTouch-4B"); }));
        ASSERT_TRUE(qml->click(QStringLiteral("apartmentTouch-4B")));
        ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "apartmentProfilePage"); }));
    }
    void openNewIncident()
    {
        openApartment4B();
        // The button may lie below the visible part of the profile, where a click would not reach
        // it, so it is scrolled into view first.
        revealIn(QStringLiteral("profileScroller"), QStringLiteral("openIncidentsButton"), 80);
        ASSERT_TRUE(qml->click(QStringLiteral("openIncidentsButton")));
        ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "incidentReportsPage"); }));
        ASSERT_TRUE(qml->click(QStringLiteral("newIncidentButton")));
        ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "incidentReportFormPage"); }));
    }
    void openResidentEditor()
    {
        openApartment4B();
        ASSERT_TRUE(qml->click(QStringLiteral("residentRow-0Touch")));
        ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "residentProfilePage"); }));
        ASSERT_TRUE(qml->click(QStringLiteral("profileEditIconButton")));
        // Waits for the dialog to be open, since typing into it or clicking its buttons comes
        // next.
        ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
    }
    // Reads through a service of its own and not from the page, so it gives what was really saved
    // and no unsaved edit.
    QList<Resident> storedResidents() const { return runTask(ResidentDirectoryService().loadSaved()); }
};

} // namespace

// An untouched form leaves without a word; once a field is typed, its back arrow and a sidebar
// module ask, No keeps the typed text, Yes leaves and stores nothing.
TEST_F(UnsavedEditorTest, TheIncidentFormAsksBeforeDroppingWhatWasTyped)
{
    openNewIncident();
    ASSERT_TRUE(qml->click(QStringLiteral("incidentFormBack")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "incidentReportsPage"); }));
    EXPECT_FALSE(asking());

    ASSERT_TRUE(qml->click(QStringLiteral("newIncidentButton")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "incidentReportFormPage"); }));
    ASSERT_TRUE(
        qml->setText(QStringLiteral("incidentDescriptionInput"), QStringLiteral("Leak under the sink.")));
    // One way goes back within the module's own stack and the other leaves the module altogether;
    // both must raise the same question.
    for (const char* way : {"incidentFormBack", "sidebarItem-3"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(qml->click(QString::fromLatin1(way)));
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        EXPECT_EQ(text("discardQuestion"), QStringLiteral("Discard the unsaved incident report?"));
        ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
        ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
        qml->settle();
        // Matters for the sidebar click: the selection must not move to 3 while the page stays
        // where it was.
        EXPECT_EQ(state()->index(), 2);
        EXPECT_TRUE(stackSettledOn("buildingsStack", "incidentReportFormPage"));
        EXPECT_EQ(text("incidentDescriptionInput"), QStringLiteral("Leak under the sink."));
    }
    shoot(QStringLiteral("unsaved_incident_kept.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("incidentFormBack")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "incidentReportsPage"); }));
    EXPECT_FALSE(asking());
    // Asks the storage and not the list on the screen, so a draft saved on the way out would be
    // found.
    EXPECT_TRUE(runTask(IncidentReportService().all(QStringLiteral("4B"))).isEmpty());
}

// The editor asks above itself from CANCEL, its close button and Escape once a field differs from
// the resident's own; No keeps the edit, Yes closes it and the directory keeps the old name.
TEST_F(UnsavedEditorTest, TheResidentEditorAsksAboveItselfBeforeDroppingAnEdit)
{
    openResidentEditor();
    // Untouched, CANCEL closes it at once.
    ASSERT_TRUE(qml->click(QStringLiteral("editCancelButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !opened("residentEditDialog"); }));
    EXPECT_FALSE(asking());

    ASSERT_TRUE(qml->click(QStringLiteral("profileEditIconButton")));
    ASSERT_TRUE(qml->waitFor([&] { return opened("residentEditDialog"); }));
    // The stored name is Zoe Park, so two more letters are enough to make the form differ from it.
    ASSERT_TRUE(qml->setText(QStringLiteral("nameField"), QStringLiteral("Zoe Parker")));
    // Escape comes first. It goes through the shortcuts as a real key would, where the two others
    // are ordinary clicks.
    for (const char* way : {"escape", "editCancelButton", "editCloseButton"}) {
        SCOPED_TRACE(way);
        if (QLatin1String(way) == QLatin1String("escape"))
            pressEscapeKey(qml->window());
        else
            ASSERT_TRUE(qml->click(QString::fromLatin1(way)));
        ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
        EXPECT_EQ(text("discardQuestion"), QStringLiteral("Discard the unsaved resident changes?"));
        if (QLatin1String(way) == QLatin1String("editCancelButton"))
            shoot(QStringLiteral("unsaved_question_resident.png"));
        // The answer is clicked where the user sees it: the question lies above the editor.
        ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
        ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
        qml->settle();
        // Answering the question must close the question alone; the same Escape or click must not
        // take the editor with it.
        EXPECT_TRUE(opened("residentEditDialog"));
        EXPECT_EQ(text("nameField"), QStringLiteral("Zoe Parker"));
    }
    ASSERT_TRUE(qml->click(QStringLiteral("editCancelButton")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !opened("residentEditDialog") && !asking(); }));
    // Makes sure that there is an entry to read, as first() needs a list that is not empty, and
    // that discarding has neither removed nor added a resident.
    ASSERT_EQ(storedResidents().size(), 1);
    EXPECT_EQ(storedResidents().first().name, QStringLiteral("Zoe Park"));
}
