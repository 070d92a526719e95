/*
 * Drives the porter planner in a real QML window with synthetic mouse events and checks what is
 * drawn, what the section's state object reports and, after a drop, which rows the workspace
 * server holds. Each test puts its tasks and placements on the server first and then calls open(),
 * which signs in, builds the window and waits for the first load. Rows inserted after that appear
 * only through a reload. The item lookups and mouse helpers work on the window open() leaves in
 * qml, so none of them may run before it.
 */
#include "features/scheduling/porter_section_fixture.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/qml_typed_markup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickItem>

namespace {

// The section sits in a plain Item that takes the window's size, and only its width is bound to
// that root. Its height stays its own, so a test can compare it before and after a reload.
const QByteArray SectionQml = R"(
import QtQuick
import Korvalinde.Scheduling
Item {
    property alias canEdit: section.canEdit
    PorterDailyTasksSection { id: section; objectName: "sectionUnderTest"; x: 0; y: 0; width: parent.width }
}
)";

// The planner on screen against the workspace server.
struct PorterSectionQmlTest : PorterSectionFixture, QmlPageTest {
    // The one flag picks both the account and the section's editing switch, so a read-only screen
    // is also signed in as a member who is not the manager. Nothing here calls load(): the section
    // starts it when it is created, so the sign-in has to come first.
    PorterDailyTasksSectionState* open(const QSize& size, bool canEdit)
    {
        signIn(canEdit ? workspace.manager : reader());
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->loadQml(
            SectionQml, {{"width", size.width()}, {"height", size.height()}, {"canEdit", canEdit}});
        EXPECT_NE(root, nullptr);
        auto* state = qml->findObject("sectionUnderTest")
                          ->property("sectionState")
                          .value<PorterDailyTasksSectionState*>();
        // loading() alone could read false before the first load has begun; the count of applied
        // loads shows that one has really arrived.
        EXPECT_TRUE(qml->waitFor([&] { return state->loadsApplied() > 0 && !state->loading(); }));
        qml->settle();
        return state;
    }
    WorkspaceUser reader()
    {
        // Added on the first call and kept, so a second call signs in the same member instead of
        // adding another to the workspace.
        if (m_reader.id.isEmpty())
            m_reader = ws.addMember(workspace, "maintenance_staff", "active", "Mia Maintenance");
        return m_reader;
    }
    QQuickItem* item(const QString& name) const { return qml->find(name); }
    // Repeated cards share one object name, so the title picks the card. Library cards carry it as
    // a property of their own, placed cards inside their card map, hence the two comparisons.
    // Hidden items are passed over, and the nullptr for no match also serves as the check that a
    // task is not drawn.
    QQuickItem* firstNamed(const QString& name, const QString& text) const
    {
        for (QObject* o : qml->findAll(name)) {
            auto* candidate = qobject_cast<QQuickItem*>(o);
            if (candidate && candidate->isVisible() && candidate->property("title") == text)
                return candidate;
            if (candidate && candidate->isVisible() &&
                candidate->property("card").toMap().value("title") == text)
                return candidate;
        }
        return nullptr;
    }
    static QPoint centreOf(QQuickItem* it)
    {
        // The height is capped at 20 pixels from the top: an item 600 high is pressed at y 20, one
        // 30 high at y 15. A tall day column is thus hit near its top even if its middle lies far
        // down the window.
        return it->mapToScene(QPointF(it->width() / 2, std::min<qreal>(it->height() / 2, 20))).toPoint();
    }
    // Presses on one item, moves in steps and releases over the other.
    void dragFromTo(QQuickItem* from, QQuickItem* to) { releaseOver(pressAndMoveOver(from, to)); }
    // Presses on one item and moves in steps over the other, holding the button; returns where.
    QPoint pressAndMoveOver(QQuickItem* from, QQuickItem* to)
    {
        // Both points are fixed before the press, so items that shift during the drag do not bend
        // its path.
        const QPoint start = centreOf(from);
        const QPoint end = centreOf(to);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // Small steps let the drag start and the targets notice the pointer, as a single jump
        // might not. Over 400 pixels each step moves 10, and step 40 lands exactly on the end
        // point.
        for (int step = 1; step <= 40; ++step) {
            send(QEvent::MouseMove, start + (end - start) * step / 40, Qt::NoButton, Qt::LeftButton);
            qml->settle();
        }
        return end;
    }
    void releaseOver(const QPoint& at)
    {
        // Qt leaves the button being released out of the held buttons, so the button is named and
        // the held set is empty.
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        qml->settle();
    }
    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QQuickWindow* window = qml->window();
        const QPointF pos(at);
        // The event goes to the window itself, so its local and scene positions are the same
        // point. sendEvent delivers it before returning, which keeps press, moves and release in
        // order.
        QMouseEvent event(type, pos, pos, window->mapToGlobal(pos), button, held, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QGuiApplication::sendEvent(window, &event);
    }
    WorkspaceUser m_reader;
};

} // namespace

TEST_F(PorterSectionQmlTest, ALibraryTaskDraggedOntoADayIsPlacedAtTheChosenTime)
{
    libraryTask("Mop lobby", "Use the yellow bucket and the wet floor sign.");
    libraryTask("Sweep garage", "Level P1 and the ramp.");
    libraryTask("Boiler check", "", false);
    const QString windows = libraryTask("Lobby windows");
    placement(windows, 1, 1, "07:00:00");
    placement(windows, 1, 3, "09:30:00");
    auto* state = open(QSize(1920, 1250), true);
    ASSERT_TRUE(shown("porterTaskLibrary"));
    // Beside the board at this width.
    EXPECT_LT(item("porterTaskLibrary")->mapToScene({0, 0}).x() + 300,
              item("porterWeekBoard")->mapToScene({0, 0}).x() + 1);
    shoot("porter_planner_1920.png");

    dragFromTo(firstNamed("porterLibraryCard", "Mop lobby"), item("porterDay-5"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("taskTimeDialog"); }));
    // Minutes from midnight: 360 / 60 = 6, the 6:00 AM expected on the placed card below.
    EXPECT_EQ(qml->findObject("taskTimeDialog")
                  ->property("dialogState")
                  .value<QObject*>()
                  ->property("selection")
                  .toInt(),
              360);
    ASSERT_TRUE(qml->click("taskTimeUse"));
    // A modal dialog fading out still takes every press.
    ASSERT_TRUE(qml->waitFor([&] { return !shown("taskTimeDialog"); }));
    // Lobby windows already fills two rows for porter 1, so the third is the dropped task. The row
    // can be stored before the planner has read it back, hence the wait for busy and loading as
    // well.
    ASSERT_TRUE(
        qml->waitFor([&] { return placementsOf(1).size() == 3 && !state->busy() && !state->loading(); }));
    qml->settle();
    QQuickItem* placed = firstNamed("porterPlacementCard", "Mop lobby");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->property("card").toMap().value("time").toString(), "6:00 AM");
    EXPECT_EQ(placed->property("card").toMap().value("row").toMap().value("weekday").toInt(), 5);

    // The placed card dragged onto porter 4's chip: the planner follows it there.
    dragFromTo(placed, item("porterChip-4"));
    ASSERT_TRUE(
        qml->waitFor([&] { return placementsOf(4).size() == 1 && !state->busy() && !state->loading(); }));
    EXPECT_EQ(state->selectedPorter(), 4);
    // A chip names a porter but no day, so the card keeps weekday 5 from its first drop.
    EXPECT_EQ(placementsOf(4).at(0).toObject().value("weekday").toInt(), 5);
    qml->checkNoWarnings();
}

// A reload while a card is dragged (another workstation's change) redraws neither the library,
// the days nor the chips under the drag: the card dragged and the target it is over stay, and
// the drop still lands. The lists show the reload once the drag ends.
TEST_F(PorterSectionQmlTest, AReloadDuringADragKeepsTheDraggedCardAndItsTargets)
{
    libraryTask("Mop lobby", "Use the yellow bucket.");
    placement(libraryTask("Lobby windows"), 1, 1, "07:00:00");
    auto* state = open(QSize(1920, 1250), true);
    // A QPointer turns null when its item is destroyed. That is how the test sees a redraw, which
    // would replace these items with new ones of the same name.
    const QPointer<QQuickItem> card = firstNamed("porterLibraryCard", "Mop lobby");
    const QPointer<QQuickItem> day = item("porterDay-5");
    const QPointer<QQuickItem> chip = item("porterChip-2");
    ASSERT_TRUE(card && day && chip);
    QObject* ghost = qml->findObject("porterDragGhost");
    const QPoint over = pressAndMoveOver(card, day);
    ASSERT_TRUE(ghost->property("dragging").toBool());

    libraryTask("Sweep garage");
    // Taken before the refresh, so the wait below cannot be met by the load open() already waited
    // for.
    const int loads = state->loadsApplied();
    state->refresh();
    ASSERT_TRUE(qml->waitFor([&] { return state->loadsApplied() > loads && !state->loading(); }));
    qml->settle();
    EXPECT_TRUE(ghost->property("dragging").toBool());
    EXPECT_TRUE(card && day && chip) << "a list under the drag was redrawn";
    // The state has applied the reload by now, but the list on screen holds it back until the
    // button is released.
    EXPECT_EQ(firstNamed("porterLibraryCard", "Sweep garage"), nullptr);
    shoot("porter_planner_mid_drag.png");

    releaseOver(over);
    ASSERT_TRUE(qml->waitFor([&] { return shown("taskTimeDialog"); }));
    // Closed without choosing a time. The library must show the new task even though the drop
    // ended in no placement.
    QMetaObject::invokeMethod(qml->findObject("taskTimeDialog"), "close");
    ASSERT_TRUE(qml->waitFor([&] { return !shown("taskTimeDialog"); }));
    EXPECT_NE(firstNamed("porterLibraryCard", "Sweep garage"), nullptr);
    qml->checkNoWarnings();
}

TEST_F(PorterSectionQmlTest, ANarrowWindowStacksTheLibraryAboveTheBoard)
{
    libraryTask("Mop lobby", "Use the yellow bucket.");
    libraryTask("Sweep garage");
    const QString windows = libraryTask("Lobby windows", "Inside and out.");
    placement(windows, 1, 1, "07:00:00");
    placement(windows, 1, 2, "07:30:00");
    open(QSize(1280, 1700), true);
    QQuickItem* library = item("porterTaskLibrary");
    QQuickItem* board = item("porterWeekBoard");
    // One pixel is left for rounding: with the library ending at y 500, a board starting at 499.5
    // passes and one at 499 does not.
    EXPECT_GT(board->mapToScene({0, 0}).y(), library->mapToScene({0, 0}).y() + library->height() - 1);
    EXPECT_EQ(item("porterDayGrid")->property("columns").toInt(), 5);
    shoot("porter_planner_1280.png");
    qml->checkNoWarnings();
}

TEST_F(PorterSectionQmlTest, ReadOnlyUsersSeeNoEditingControls)
{
    const QString windows = libraryTask("Lobby windows");
    placement(windows, 1, 1, "07:00:00");
    open(QSize(1920, 1250), false);
    EXPECT_FALSE(shown("porterAddToLibrary"));
    EXPECT_FALSE(shown("porterShowArchived"));
    EXPECT_FALSE(shown("porterLibraryMenu"));
    EXPECT_FALSE(shown("porterAddTask-1"));
    EXPECT_FALSE(shown("porterEditName-1"));
    // Saving the PDF changes no rows, so it stays on offer to a user who cannot edit.
    EXPECT_TRUE(shown("porterSavePdf"));
    EXPECT_EQ(text("porterDayOffLine"), "DAY OFF · NO TASKS");
    shoot("porter_planner_read_only_1920.png");

    // The details still open on a click, but only with the button that closes them.
    ASSERT_TRUE(qml->click(firstNamed("porterPlacementCard", "Lobby windows")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("porterPlacementDialog"); }));
    EXPECT_TRUE(shown("porterPlacementDone"));
    EXPECT_FALSE(shown("porterRemovePlacement"));
    EXPECT_FALSE(shown("porterChangeTime"));
    shoot("porter_planner_details_read_only.png");
    qml->checkNoWarnings();
}

// A porter's name and a task's title typed as markup are drawn as typed on the board, in its
// tooltip and in the task's details, and nothing asks for the picture in them.
TEST_F(PorterSectionQmlTest, NamesAndTitlesTypedAsMarkupAreDrawnAsTyped)
{
    MarkupBait bait;
    // Stored before open(), so the first load already brings the name. The first entry of the
    // array belongs to porter 1, the porter shown at the start.
    ws.serviceInsert(
        Tables::NamesTable,
        QJsonObject{{"organization_id", org}, {"porter_names", QJsonArray{bait.text(), "", "", "", "", ""}}});
    placement(libraryTask(bait.text(), "Use the yellow bucket."), 1, 1, "07:00:00");
    open(QSize(1920, 1250), true);
    // The minimum count keeps the check from passing on a screen where the text was not drawn at
    // all. The texts drawn as markup are joined so that a failure prints them. The minimum rises
    // by one per stage: 4 on the board, 5 with the tooltip, 6 with the details open.
    const auto expectAsTyped = [&](int atLeast) {
        qml->settle();
        const DrawnTexts drawn = textsHolding(qml->window(), bait.text());
        EXPECT_GE(drawn.count, atLeast);
        EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "");
    };
    // The board's title, the porter's chip, the library card and the placed card.
    expectAsTyped(4);
    shoot("porter_planner_typed_markup.png");

    QQuickItem* card = firstNamed("porterPlacementCard", bait.text());
    ASSERT_NE(card, nullptr);
    // A move with no button held is a hover, which brings up the tooltip without starting a drag
    // or a click.
    send(QEvent::MouseMove, centreOf(card), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(qml->waitFor([&] {
        for (QObject* o : qml->findAll("porterPlacementTip"))
            if (o->property("visible").toBool())
                return true;
        return false;
    }));
    expectAsTyped(5);

    ASSERT_TRUE(qml->click(card));
    ASSERT_TRUE(qml->waitFor([&] { return shown("porterPlacementDialog"); }));
    expectAsTyped(6);
    shoot("porter_planner_typed_markup_details.png");
    // Asked last, after the board, the tooltip and the details have all had their chance to load
    // the picture.
    EXPECT_FALSE(bait.fetched()) << "the planner asked for the picture in a name";
}

// With Spanish chosen the planner (library, week board, porter chips) and its dialogs show no English
// of the application's own and nothing cut, 1280 wide (tall enough for the whole section).
TEST_F(PorterSectionQmlTest, ThePlannerAndItsDialogsSpeakSpanish)
{
    libraryTask("Mop lobby", "Use the yellow bucket.");
    const QString windows = libraryTask("Lobby windows", "Inside and out.");
    placement(windows, 1, 1, "07:00:00");
    // Chosen before open(), so the section is built in Spanish, and kept in a local so that it
    // lasts until the test ends.
    const SpanishChosen spanish;
    PorterDailyTasksSectionState* section = open(QSize(1280, 1700), true);
    // Text typed by users is not translated, so these four may stay English without counting as
    // faults.
    const QStringList typed{"Mop lobby", "Use the yellow bucket.", "Lobby windows", "Inside and out."};
    EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
    // The time window on the 24-hour clock; counts that read the same for one task and for many.
    EXPECT_TRUE(section->helpText().contains(QStringLiteral("de 6:00 a 22:00 en pasos")))
        << section->helpText().toStdString();
    EXPECT_EQ(section->boardCount(), QStringLiteral("Tareas: 1"));
    EXPECT_TRUE(section->summaryText().startsWith(QStringLiteral("Tareas: 1 · Días de trabajo: 1 ·")))
        << section->summaryText().toStdString();
    shoot("porter_planner_es_1280.png");

    // The openers are looked up once, before any dialog opens. That holds because each dialog is
    // closed without saving, so no change reloads the lists between two of them. One not found is
    // caught inside the loop, where the trace names its dialog.
    const struct {
        QQuickItem* opener;
        const char* dialog;
    } dialogs[] = {{firstNamed("porterPlacementCard", "Lobby windows"), "porterPlacementDialog"},
                   {item("porterAddToLibrary"), "taskTemplateDialog"},
                   {item("porterEditName-1"), "porterNameDialog"},
                   {item("porterAddTask-2"), "chooseTaskDialog"}};
    for (const auto& d : dialogs) {
        const QString dialog = QString::fromLatin1(d.dialog);
        SCOPED_TRACE(d.dialog);
        ASSERT_NE(d.opener, nullptr);
        ASSERT_TRUE(qml->click(d.opener));
        ASSERT_TRUE(qml->waitFor([&] { return shown(dialog); }));
        qml->settle();
        EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        shoot(QStringLiteral("porter_%1_es.png").arg(dialog));
        QMetaObject::invokeMethod(qml->findObject(dialog), "close");
        ASSERT_TRUE(qml->waitFor([&] { return !shown(dialog); }));
    }
}

// A reload (as after every save in the library or on the board) keeps the library and the board
// in place, without a spinner above them: the schedule page around them keeps its scroll.
TEST_F(PorterSectionQmlTest, AReloadKeepsTheLibraryAndTheBoardInPlace)
{
    libraryTask("Mop lobby", "Use the yellow bucket and the wet floor sign.");
    auto* state = open(QSize(1280, 800), true);
    QQuickItem* section = item("sectionUnderTest");
    const qreal height = section->height();
    ASSERT_TRUE(shown("porterContent"));
    state->refresh();
    // refresh() must be loading as soon as it returns; otherwise the two checks below could look
    // at a finished reload and prove nothing.
    ASSERT_TRUE(state->loading());
    EXPECT_TRUE(shown("porterContent"));
    EXPECT_FALSE(shown("porterLoading"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    qml->settle();
    EXPECT_EQ(section->height(), height);
}
