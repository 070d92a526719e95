/*
 * Loads the schedule page's QML at a chosen window size against the test workspace server and
 * checks what is on screen: the boards, the controls for managers and staff, the shift editor and
 * the porters' planner. Tests seed their rows and sign in before opening the page, and opening
 * waits for the first load; from there they click or scroll, wait for the result and often save a
 * picture. State objects read from QML properties tell when loads end. Language is set through the
 * application context before a page is opened, and tests that go through two languages drop the
 * page between them.
 */
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/scheduling/porter_task_rows.h"
#include "features/scheduling/porter_daily_tasks_section_state.h"
#include "features/scheduling/schedule_editor_dialog_state.h"
#include "features/scheduling/schedule_page_fixture.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"
#include "support/qml_typed_markup.h"

#include "core/ui/round_picture.h"
#include "support/coro.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickItem>

namespace {

// The page is the root item, so its width and height are handed over as initial properties when it
// is loaded.
const QByteArray SchedulePageQml = R"(
import QtQuick
import Korvalinde.Scheduling
MaintenanceSchedulePage {}
)";

// The page on screen against the workspace server, with a seeded week of 10 March 2025.
struct ScheduleScreensE2eTest : SchedulePageFixture, QmlPageTest {
    // The size picks the layout: 1280 wide gives the compact page, 1920 the full board. The state
    // is read from the loaded page, so do not use it after qml is reset or another page is opened.
    MaintenanceSchedulePageState* open(const QSize& size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->loadQml(SchedulePageQml, {{"width", size.width()}, {"height", size.height()}});
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<MaintenanceSchedulePageState*>();
        // Both conditions are needed: not loading could also be true before the first load starts,
        // and a count above zero could hold while a further load runs. Faults set before open()
        // must therefore let the page's first load through.
        EXPECT_TRUE(qml->waitFor([&] { return state->loadsApplied() > 0 && !state->loading(); }));
        qml->settle();
        return state;
    }
    // findAll also returns items that exist but are hidden, so only the visible ones are counted.
    int visibleCount(const QString& name) const
    {
        int count = 0;
        for (QObject* o : qml->findAll(name)) {
            auto* item = qobject_cast<QQuickItem*>(o);
            count += item && item->isVisible() ? 1 : 0;
        }
        return count;
    }
};

// A portrait-like picture whose corners differ from its middle, so the round cut shows.
QByteArray facePicture()
{
    QImage image(QSize(64, 64), QImage::Format_ARGB32);
    image.fill(QColor(0xF2, 0xA6, 0x5A));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x3A, 0x5F));
    painter.drawEllipse(QRect(20, 10, 24, 24));
    painter.drawRect(QRect(12, 40, 40, 24));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(ScheduleScreensE2eTest, TheManagerSeesTheWholeWeekOnAWideWindow)
{
    seedWeek();
    signIn(workspace.manager);
    // The picture is uploaded and entered in Ana's roster row before the page opens, so its first
    // load already has it.
    const MaintenanceScheduleService store(client());
    const QString picture = runTask(store.uploadRosterPhoto(org, facePicture(), "ana.png", anaId));
    runTask(store.updateRosterStaff(org, anaId, "Ana Ruiz", "", {}, "#8FD694", picture));
    auto* state = open(QSize(1920, 1080));
    // Ana's two shifts show her picture, round; the others their person icon.
    int pictures = 0;
    // shown() is asked of each picture because a card without one may still hold the item, so
    // counting items would not do.
    for (QObject* o : qml->findAll("staffAvatarPicture"))
        pictures += qobject_cast<RoundPicture*>(o)->shown() ? 1 : 0;
    EXPECT_EQ(pictures, 2);
    EXPECT_FALSE(state->compact());
    EXPECT_TRUE(shown("scheduleBoard"));
    EXPECT_FALSE(shown("compactBoardCard"));
    // Zero items, not just none visible: the layout not in use is not created at all.
    EXPECT_EQ(qml->findAll("compactScheduleBoard").size(), 0);
    EXPECT_TRUE(shown("addShiftButton"));
    EXPECT_TRUE(shown("copyLastWeekButton"));
    EXPECT_EQ(text("boardTitle"), "Weekly Shift Timeline");
    EXPECT_EQ(text("boardStaffCount"), "5 staff");
    EXPECT_EQ(visibleCount("dayAddShift"), 7);
    // A manager gets one options button on each card, so the two counts are equal; for staff the
    // buttons are gone and the cards stay.
    EXPECT_EQ(visibleCount("shiftCard"), 11);
    EXPECT_EQ(visibleCount("shiftOptions"), 11);
    EXPECT_FALSE(shown("noStaffText"));
    shoot("schedule_full_1920x1080.png");

    ASSERT_TRUE(qml->click("addShiftButton"));
    EXPECT_TRUE(qml->waitFor([&] { return shown("scheduleEditorDialog"); }));
}

TEST_F(ScheduleScreensE2eTest, ACompactWindowShowsOneDayBehindTheTile)
{
    seedWeek();
    signIn(workspace.manager);
    auto* state = open(QSize(1280, 900));
    EXPECT_TRUE(state->compact());
    EXPECT_TRUE(shown("compactBoardCard"));
    EXPECT_EQ(qml->findAll("scheduleBoard").size(), 0);
    // The compact board is not created until the tile is clicked.
    EXPECT_EQ(qml->findAll("compactScheduleBoard").size(), 0);
    ASSERT_TRUE(qml->click("timelineTile"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("compactScheduleBoard"); }));
    EXPECT_EQ(text("dayChip0"), "MON 10");
    ASSERT_TRUE(qml->click("dayChip2"));
    EXPECT_EQ(state->selectedDayIndex(), 2);
    qml->settle();
    // Day columns keep their place in the week, Monday being 0, so the chosen Wednesday is
    // dayColumn2 even when it stands alone.
    EXPECT_EQ(visibleCount("dayColumn2"), 1);
    EXPECT_EQ(visibleCount("dayColumn0"), 0);
    // Wednesday: the continuation of Tuesday's night, the concierge's half day and an overtime.
    EXPECT_EQ(visibleCount("shiftCard"), 3);
    shoot("schedule_compact_1280x900.png");
}

TEST_F(ScheduleScreensE2eTest, MaintenanceStaffSeeTheWeekWithoutChangeControls)
{
    seedWeek();
    signIn(maintenanceMember);
    auto* state = open(QSize(1920, 1080));
    EXPECT_FALSE(state->isManager());
    for (const char* name : {"addShiftButton", "copyLastWeekButton", "savePdfButton", "managerTools"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(visibleCount("dayAddShift"), 0);
    EXPECT_EQ(visibleCount("shiftOptions"), 0);
    EXPECT_EQ(visibleCount("shiftCard"), 11);
    EXPECT_TRUE(qml->find("refreshButton")->isEnabled());
    // Scrolled down so that a card lies inside the window and can take the click.
    qml->find("scheduleScroller")->setProperty("contentY", 700);
    qml->settle();
    // The click itself must succeed; otherwise a missing dialog would only mean that nothing was
    // hit. Settling gives a wrongly opened dialog time to appear.
    ASSERT_TRUE(qml->click("shiftCard"));
    qml->settle();
    EXPECT_FALSE(shown("scheduleEditorDialog"));
}

// A short card keeps its times in a tooltip: pointing at it shows them to a member of staff too,
// though only managers open an entry by tapping.
TEST_F(ScheduleScreensE2eTest, PointingAtAShortCardShowsItsTimesToStaff)
{
    seedWeek();
    signIn(maintenanceMember);
    auto* state = open(QSize(1920, 1080));
    ASSERT_FALSE(state->isManager());
    // Which card is short is told by its shortForm flag, not by its size on screen; the last
    // visible one is taken.
    QQuickItem* card = nullptr;
    for (QObject* o : qml->findAll("shiftCard")) {
        auto* item = qobject_cast<QQuickItem*>(o);
        if (item && item->isVisible() && item->property("card").toMap().value("shortForm").toBool())
            card = item;
    }
    ASSERT_NE(card, nullptr);
    const QString tooltip = card->property("card").toMap().value("tooltip").toString();
    ASSERT_FALSE(tooltip.isEmpty());
    // Bring the card into the window before pointing at it.
    QQuickItem* scroller = qml->find("scheduleScroller");
    // Mapping to the content item gives the card's place in the whole page, independent of how far
    // it is scrolled.
    auto* content = scroller->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // The furthest the page can scroll, kept at 0 or above because std::clamp needs a lower bound
    // that does not exceed the upper. With 1500 of content in a height of 1080 it is 420; a card
    // at 900 asks for 700 and gets 420.
    const qreal most = std::max<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
    scroller->setProperty("contentY",
                          std::clamp<qreal>(card->mapToItem(content, QPointF(0, 0)).y() - 200, 0, most));
    qml->settle();
    ASSERT_TRUE(qml->hover(card));
    // Several cards may each have a tip, so all are searched for the one that is open.
    const auto tipShown = [&]() -> QObject* {
        for (QObject* tip : qml->findAll("shiftCardTip")) {
            if (tip->property("visible").toBool())
                return tip;
        }
        return nullptr;
    };
    ASSERT_TRUE(qml->waitFor([&] { return tipShown() != nullptr; }, 3000));
    EXPECT_EQ(tipShown()->property("text").toString(), tooltip);
    shoot("schedule_staff_short_card_tooltip.png");
    ASSERT_TRUE(qml->click(card));
    EXPECT_FALSE(shown("scheduleEditorDialog"));
}

// The porters' planner below the fold is drawn only once scrolled to, and keeps its place in the
// page meanwhile.
TEST_F(ScheduleScreensE2eTest, ThePlannerBelowTheFoldIsDrawnOnceScrolledTo)
{
    seedWeek();
    signIn(workspace.manager);
    open(QSize(1280, 700));
    // Shown here does not mean drawn: the content is visible to the layout while its opacity is
    // still 0.
    ASSERT_TRUE(qml->waitFor([&] { return shown("porterContent"); }));
    qml->settle();
    QQuickItem* content = qml->find("porterContent");
    QQuickItem* scroller = qml->find("scheduleScroller");
    // A height with an opacity of 0 is the point: the hidden planner takes up its room, so the
    // page's length does not depend on whether it is drawn.
    EXPECT_GT(content->height(), 0);
    EXPECT_EQ(content->opacity(), 0);
    const qreal contentHeight = scroller->property("contentHeight").toReal();
    scroller->setProperty("contentY", contentHeight - scroller->height());
    qml->settle();
    EXPECT_EQ(content->opacity(), 1);
    EXPECT_EQ(scroller->property("contentHeight").toReal(), contentHeight);
    shoot("schedule_planner_scrolled_to.png");
    // Scrolling back hides it again: drawing follows the scroll position in both directions, not
    // just the first sight.
    scroller->setProperty("contentY", 0);
    qml->settle();
    EXPECT_EQ(content->opacity(), 0);
}

TEST_F(ScheduleScreensE2eTest, ADeleteAskedFromTheCardMenuRemovesTheEntry)
{
    const QString ana = roster("Ana", "Porter");
    // The only entry of the week, so the options button found by name can only be this card's.
    entry(ana, "2025-03-10", "08:00:00", "16:00:00");
    signIn(workspace.manager);
    auto* state = open(QSize(1920, 1080));
    ASSERT_TRUE(qml->click("shiftOptions"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("deleteShiftItem"); }));
    ASSERT_TRUE(qml->click("deleteShiftItem"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleDeleteDialog"); }));
    ASSERT_TRUE(qml->click("scheduleDeleteConfirm"));
    ASSERT_TRUE(qml->waitFor([&] { return state->week().entries().isEmpty() && !state->loading(); }));
    EXPECT_TRUE(entries().isEmpty());
}

// A member of staff named as markup, with a birthday this week: the schedule draws the name as
// typed on the board, in the birthdays and in a short shift's tooltip, and asks for nothing.
TEST_F(ScheduleScreensE2eTest, ANameTypedAsMarkupIsDrawnAsTyped)
{
    MarkupBait bait;
    const QString ann = roster(bait.text(), "Porter");
    // The row is changed through the service because roster() is given only a name and a position
    // here. The birthday falls on 12 March, inside the week shown.
    ws.serviceUpdate(MaintenanceScheduleService::RosterTable, "id=eq." + ann,
                     QJsonObject{{"birthday", "1991-03-12"}});
    entry(ann, "2025-03-10", "08:00:00", "16:00:00");
    // Early, so the short card is on screen without scrolling the board.
    entry(ann, "2025-03-11", "01:00:00", "02:00:00", "On Call");
    signIn(workspace.manager);
    open(QSize(1920, 1080));
    // Counts the drawn texts holding the name and lists those drawn as markup; the list is
    // compared as a string so that a failure prints the texts.
    const auto expectAsTyped = [&](int atLeast) {
        qml->settle();
        const DrawnTexts drawn = textsHolding(qml->window(), bait.text());
        EXPECT_GE(drawn.count, atLeast);
        EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "");
    };
    // At least two: the board and the birthday card.
    expectAsTyped(2);
    shoot("schedule_typed_markup.png");

    QQuickItem* shortCard = nullptr;
    for (QObject* o : qml->findAll("shiftCard"))
        if (o->property("card").toMap().value("shortForm").toBool())
            shortCard = qobject_cast<QQuickItem*>(o);
    ASSERT_NE(shortCard, nullptr);
    const QPointF at = shortCard->mapToScene(QPointF(shortCard->width() / 3, shortCard->height() / 2));
    // A move with no button pressed, sent straight to the window, makes the card see the pointer
    // over it. The event needs the place in window and in screen coordinates.
    QMouseEvent move(QEvent::MouseMove, at, at, qml->window()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QGuiApplication::sendEvent(qml->window(), &move);
    ASSERT_TRUE(qml->waitFor([&] {
        for (QObject* o : qml->findAll("shiftCardTip"))
            if (o->property("visible").toBool())
                return true;
        return false;
    }));
    expectAsTyped(3);
    shoot("schedule_typed_markup_tip.png");
    // Had the name been rendered as markup, the picture named in it would have been requested.
    EXPECT_FALSE(bait.fetched()) << "the schedule asked for the picture in a name";
}

TEST_F(ScheduleScreensE2eTest, WithNobodyToScheduleThePageSaysSo)
{
    // No roster rows are seeded, and the signed-in manager does not count as someone to schedule,
    // so the page and the board each show their own sentence for it.
    signIn(workspace.manager);
    open(QSize(1920, 1080));
    EXPECT_TRUE(shown("noStaffText"));
    EXPECT_EQ(text("noStaffText"), "No active Maintenance Staff members are available for scheduling.");
    EXPECT_EQ(text("boardEmptyText"), "No staff in this work group. Add staff below to begin scheduling.");
}

TEST_F(ScheduleScreensE2eTest, TheControlsAboveTheBoardMoveTheWeekAndFilterIt)
{
    seedWeek();
    // The ids are looked up by name, within this test's organization, since birthdays are set by
    // row id.
    const QJsonArray people =
        ws.serviceSelect(MaintenanceScheduleService::RosterTable, "select=id,name&organization_id=eq." + org);
    for (const QJsonValue& p : people) {
        const QString name = p.toObject().value("name").toString();
        // Ana's birthday is the day the clock stands on, 12 March, and Cora's eight days later (20
        // - 12), giving Today and In 8 days; the birth years play no part in the lines.
        if (name == "Ana Ruiz" || name == "Cora Lind")
            ws.serviceUpdate(MaintenanceScheduleService::RosterTable,
                             "id=eq." + p.toObject().value("id").toString(),
                             QJsonObject{{"birthday", name == "Ana Ruiz" ? "1991-03-12" : "1988-03-20"}});
    }
    signIn(workspace.manager);
    auto* state = open(QSize(1920, 1080));
    EXPECT_EQ(text("weekLabel"), QString::fromUtf8("March 10–16, 2025"));
    EXPECT_EQ(text("coverageTitle0"), "Monday 3/10");
    EXPECT_EQ(text("coverageStaff0"), "3 staff scheduled");
    EXPECT_EQ(text("coverageBadge0"), "Coverage not continuous");
    EXPECT_TRUE(shown("birthdaysCard"));
    EXPECT_EQ(text("birthdayName0"), "Ana Ruiz");
    EXPECT_EQ(text("birthdayLine0"), QString::fromUtf8("Mar 12  •  Today 🎉"));
    EXPECT_EQ(text("birthdayLine1"), QString::fromUtf8("Mar 20  •  In 8 days"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(shown(QStringLiteral("workGroupChip%1").arg(i)));
    EXPECT_EQ(text("workGroupChip2"), "MAINTENANCE");
    EXPECT_TRUE(qml->find("workGroupChip0")->property("selected").toBool());
    shoot("schedule_controls_1920x1080.png");

    ASSERT_TRUE(qml->click("workGroupChip1"));
    EXPECT_EQ(state->workGroup(), "Porter");
    EXPECT_TRUE(qml->find("workGroupChip1")->property("selected").toBool());
    EXPECT_FALSE(qml->find("workGroupChip0")->property("selected").toBool());
    EXPECT_EQ(text("boardTitle"), "Porter Schedule");

    ASSERT_TRUE(qml->click("nextWeekButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    EXPECT_EQ(text("weekLabel"), QString::fromUtf8("March 17–23, 2025"));
    EXPECT_EQ(state->loadFrom(), QDate(2025, 3, 16));
    // Two clicks without waiting in between: 17 March goes to 10 and then 3 March, so the step
    // counts from the week asked for, not from the last one loaded.
    ASSERT_TRUE(qml->click("previousWeekButton"));
    ASSERT_TRUE(qml->click("previousWeekButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    EXPECT_EQ(text("weekLabel"), QString::fromUtf8("March 3–9, 2025"));
    ASSERT_TRUE(qml->click("thisWeekButton"));
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    EXPECT_EQ(text("weekLabel"), QString::fromUtf8("March 10–16, 2025"));
    // The filter is kept across weeks.
    EXPECT_EQ(state->workGroup(), "Porter");
}

TEST_F(ScheduleScreensE2eTest, WithoutBirthdaysComingTheCardIsAbsent)
{
    // Someone is on the roster but with no birthday set, so the card is missing for want of
    // birthdays and not of people.
    roster("Ana", "Porter");
    signIn(workspace.manager);
    open(QSize(1280, 900));
    EXPECT_FALSE(shown("birthdaysCard"));
    shoot("schedule_controls_1280x900.png");
}

TEST_F(ScheduleScreensE2eTest, AShiftAddedThroughTheEditorIsSavedOnceAndShown)
{
    const QString ana = roster("Ana Ruiz", "Porter");
    signIn(workspace.manager);
    auto* state = open(QSize(1920, 1080));
    ASSERT_TRUE(qml->click("addShiftButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleEditorDialog"); }));
    auto* form =
        qml->findObject("scheduleEditorDialog")->property("dialogState").value<ScheduleEditorDialogState*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(qml->findObject("scheduleEditorDialog")->property("title").toString(),
              "Add Weekly Schedule Entry");
    // The new entry starts on the first day of the week shown, Monday 10 March, not on the clock's
    // day, the 12th.
    EXPECT_EQ(text("editorDate"), "3/10/2025");
    EXPECT_EQ(text("editorStart"), stringsOf().timeOfDay(QTime(8, 0)));
    EXPECT_EQ(text("editorSave"), "SAVE");
    // The key puts the kind before the id, "roster:" for a roster row; the only person is already
    // chosen.
    EXPECT_EQ(form->staffKey(), "roster:" + ana);
    ASSERT_TRUE(qml->setText("editorNotes", "Front lobby"));
    shoot("schedule_editor_add.png");

    // A day off hides the times; going back shows them again.
    form->setType("Day Off");
    qml->settle();
    EXPECT_FALSE(shown("editorTimes"));
    form->setType("Regular Shift");
    qml->settle();
    EXPECT_TRUE(shown("editorTimes"));

    // Delays the save by 1500 ms without failing it, which leaves time to look at the dialog while
    // it is saving. The organization in the match keeps other tests' saves out of it.
    FaultRule slow{.method = "POST", .pathPrefix = "/rest/v1/maintenance_schedules", .match = org};
    slow.delayMs = 1500;
    ws.addFault(slow);
    ASSERT_TRUE(qml->click("editorSave"));
    ASSERT_TRUE(qml->waitFor([&] { return text("editorSave") == QString::fromUtf8("SAVING…"); }));
    for (const char* name : {"editorStaffBox", "editorPositionBox", "editorTypeBox", "editorStatusBox",
                             "editorSave", "editorCancel", "editorDate", "editorStart", "editorEnd"})
        EXPECT_FALSE(qml->find(name)->isEnabled()) << name;
    EXPECT_TRUE(qml->find("editorNotes")->isEnabled());
    // A second click during the save; its result is not checked, because the button is disabled.
    // The count of one stored entry below shows that it saved nothing.
    qml->click("editorSave");
    shoot("schedule_editor_saving.png");

    // Longer than usual, since the delayed save and the reload after it both have to end.
    ASSERT_TRUE(qml->waitFor(
        [&] { return !shown("scheduleEditorDialog") && state->week().entries().size() == 1; }, 10'000));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleNotice"); }));
    EXPECT_EQ(text("scheduleNoticeText"), "Shift saved to your company cloud.");
    EXPECT_EQ(entries().size(), 1);
    qml->settle();
    // The unchanged times start at 8:00 and count 8 hours on Monday.
    EXPECT_EQ(text("coverageHours0"), "8 scheduled hrs");
}

TEST_F(ScheduleScreensE2eTest, ACardOpensItsEntryAndCancelChangesNothing)
{
    const QString ana = roster("Ana", "Porter");
    // Monday's night also continues on Tuesday; both cards stand for the same entry, so it does
    // not matter which one is clicked.
    entry(ana, "2025-03-10", "22:00:00", "06:00:00");
    signIn(workspace.manager);
    auto* state = open(QSize(1920, 1080));
    const int loads = state->loadsApplied();
    // The night's card stands low on the board: scroll to the bottom.
    QQuickItem* scroller = qml->find("scheduleScroller");
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    qml->settle();
    ASSERT_TRUE(qml->click("shiftCard"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleEditorDialog"); }));
    EXPECT_EQ(qml->findObject("scheduleEditorDialog")->property("title").toString(), "Edit Schedule Entry");
    EXPECT_EQ(text("editorStart"), stringsOf().timeOfDay(QTime(22, 0)));
    EXPECT_EQ(text("editorEnd"), stringsOf().timeOfDay(QTime(6, 0)));
    shoot("schedule_editor_edit.png");
    ASSERT_TRUE(qml->click("editorDateTap"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("editorDatePicker"); }));
    EXPECT_EQ(qml->findObject("editorDatePicker")->property("firstDate").toDate(), QDate(2020, 1, 1));
    EXPECT_EQ(qml->findObject("editorDatePicker")->property("lastDate").toDate(), QDate(2100, 1, 1));
    shoot("schedule_editor_date_picker.png");
    QMetaObject::invokeMethod(qml->findObject("editorDatePicker"), "close");
    ASSERT_TRUE(qml->waitFor([&] { return !shown("editorDatePicker"); }));
    // The time pickers open from their fields too.
    for (const char* field : {"editorStart", "editorEnd"}) {
        // Each picker is named after its field: editorStart opens editorStartPicker.
        const QString picker = QString::fromLatin1(field) + QStringLiteral("Picker");
        ASSERT_TRUE(qml->click(QString::fromLatin1(field)));
        ASSERT_TRUE(qml->waitFor([&] { return shown(picker); })) << field;
        QMetaObject::invokeMethod(qml->findObject(picker), "close");
        ASSERT_TRUE(qml->waitFor([&] { return !shown(picker); }));
    }
    ASSERT_TRUE(qml->click("editorCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !shown("scheduleEditorDialog"); }));
    qml->settle();
    // The same number of loads and no notice: nothing was saved.
    EXPECT_EQ(state->loadsApplied(), loads);
    EXPECT_FALSE(shown("scheduleNotice"));
}

// With Spanish chosen the shift editor names its choices in Spanish, its drop-downs' lists too, and
// nothing of it is cut.
TEST_F(ScheduleScreensE2eTest, TheShiftEditorSpeaksSpanish)
{
    roster("Ana Ruiz", "Maintenance Supervisor");
    signIn(workspace.manager);
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    open(QSize(1280, 800));
    ASSERT_TRUE(qml->click("addShiftButton"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("scheduleEditorDialog"); }));
    qml->settle();
    // Words typed by people are not interface text; the name is passed so that it is not reported
    // as English.
    const QStringList typed{QStringLiteral("Ana Ruiz")};
    EXPECT_EQ(qml->find("editorTypeBox")->property("displayText").toString(),
              QStringLiteral("Turno Regular"));
    // Joined into one string, so a failure prints the texts themselves and not just a count.
    EXPECT_EQ(englishTextsShown(qml->window(), typed).join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot("schedule_editor_es_1280x800.png");
    // The lists are opened one at a time, since their texts are on screen only while the popup is
    // open.
    for (const char* box : {"editorPositionBox", "editorTypeBox", "editorStatusBox"}) {
        SCOPED_TRACE(box);
        QObject* popup = qml->find(box)->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(qml->waitFor([&] { return popup->property("opened").toBool(); }));
        qml->settle();
        EXPECT_EQ(englishTextsShown(qml->window(), typed).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("schedule_editor_es_%1.png").arg(QString::fromUtf8(box)));
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(qml->waitFor([&] { return !popup->property("visible").toBool(); }));
    }
    // Back to English, so that the chosen language does not stay behind in the context.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

namespace {

// The scrolling body around an item of a dialog, null when none.
QQuickItem* scrollingBodyOf(QQuickItem* item)
{
    // Starts at the parent, so a flickable passed in is not its own answer; a null item skips the
    // loop and gives null. inherits() checks by class name and also matches types derived from the
    // flickable.
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable"))
            return up;
    }
    return nullptr;
}

} // namespace

// On a laptop screen the shift editor is taller than the window and its body scrolls: an error the
// save raises is scrolled into sight instead of standing below the visible part.
TEST_F(ScheduleScreensE2eTest, TheShiftEditorsErrorIsSeenOnALaptopScreen)
{
    roster("Ana Ruiz", "Porter");
    signIn(workspace.manager);
    const struct {
        const char* language;
        const char* error;
    } languages[] = {{"en", "Start and end time cannot be identical."},
                     {"es", "La hora de inicio y la de fin no pueden ser iguales."}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(l.language)));
        open(QSize(1280, 800));
        ASSERT_TRUE(qml->click("addShiftButton"));
        // Waits for opened and not only for shown: positions are compared below, and they are
        // settled only when the opening has ended.
        ASSERT_TRUE(qml->waitFor(
            [&] { return qml->findObject("scheduleEditorDialog")->property("opened").toBool(); }));
        auto* form = qml->findObject("scheduleEditorDialog")
                         ->property("dialogState")
                         .value<ScheduleEditorDialogState*>();
        ASSERT_NE(form, nullptr);
        QQuickItem* error = qml->find("editorError");
        QQuickItem* body = scrollingBodyOf(error);
        ASSERT_NE(body, nullptr);
        qml->settle();
        // The form does not fit: otherwise there is nothing to show.
        ASSERT_GT(body->property("contentHeight").toReal(), body->height());
        // Starting at the top proves that the body was moved by the error.
        EXPECT_EQ(body->property("contentY").toReal(), 0);

        form->pickStart(8, 0);
        form->pickEnd(8, 0);
        ASSERT_TRUE(qml->click("editorSave"));
        ASSERT_TRUE(qml->waitFor([&] { return shown("editorError"); }));
        EXPECT_EQ(text("editorError"), QString::fromUtf8(l.error));
        // The visible part of the body in window coordinates; it stays put while the content
        // inside scrolls, so it is measured once.
        const QRectF seen = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        ASSERT_TRUE(qml->waitFor([&] {
            // Measured anew on each try because the error moves while the body scrolls. A height
            // above 0 is required, as an item with no height could pass; half a pixel on each side
            // allows for rounding.
            const QRectF at = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
            return error->height() > 0 && at.top() >= seen.top() - 0.5 && at.bottom() <= seen.bottom() + 0.5;
        })) << "error at "
            << error->mapToScene(QPointF(0, 0)).y() << ", body shows " << seen.top() << " to "
            << seen.bottom();
        EXPECT_TRUE(shown("editorSave"));
        shoot(QStringLiteral("schedule_editor_error_%1_1280x800.png").arg(QString::fromLatin1(l.language)));
        // Drops this page before the language changes, so the next round starts from a new one.
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// Reloads of the page and of the porter planner (as after each save there) leave the page scrolled
// where the user had it, down at the planner.
TEST_F(ScheduleScreensE2eTest, ReloadsKeepThePageScrolledWhereItWas)
{
    seedWeek();
    PorterTaskRows{ws, org}.libraryTask("Mop lobby", "Use the yellow bucket.");
    signIn(workspace.manager);
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(language)));
        auto* state = open(QSize(1280, 800));
        ASSERT_TRUE(qml->waitFor([&] { return shown("porterContent"); }));
        auto* planner = qml->findObject("porterDailyTasksSection")
                            ->property("sectionState")
                            .value<PorterDailyTasksSectionState*>();
        ASSERT_NE(planner, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !planner->loading(); }));
        qml->settle();
        QQuickItem* scroller = qml->find("scheduleScroller");
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        // There must be a real distance to scroll, or a page thrown back to the top could not be
        // told from one that kept its place.
        ASSERT_GT(bottom, 260);
        scroller->setProperty("contentY", bottom);
        qml->settle();

        const int loads = state->loadsApplied();
        planner->refresh();
        state->refresh();
        // Checked right after the reloads are asked for: if the content gave way to a loading
        // sign, the page would get shorter and the scroll position would be lost.
        EXPECT_TRUE(shown("porterContent"));
        EXPECT_FALSE(shown("scheduleLoading"));
        ASSERT_TRUE(qml->waitFor(
            [&] { return state->loadsApplied() > loads && !state->loading() && !planner->loading(); },
            10'000));
        qml->settle();
        EXPECT_EQ(scroller->property("contentY").toReal(), bottom);
        shoot(
            QStringLiteral("schedule_reloaded_scrolled_%1_1280x800.png").arg(QString::fromLatin1(language)));
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// A failed read of the week switched to, and of the porter switched to: each shows its error and
// nothing of the week or porter before, no day off claimed, and the PDF buttons and coverage wait
// for a read, in either language.
TEST_F(ScheduleScreensE2eTest, AFailedSwitchShowsTheErrorAndNothingOfTheWeekOrPorterBefore)
{
    seedWeek();
    const PorterTaskRows porters{ws, org};
    // One placed task, so that a card of the former porter could wrongly stay after the switch.
    porters.placement(porters.libraryTask("Mop lobby", "Use the yellow bucket."), 1, 2, "07:00:00");
    // 2025-03-16 is the first day read for the week of 17 March; the week of 10 March is read from
    // the 9th to the 17th, so the first load still succeeds.
    faults.failRequests("GET", "/rest/v1/maintenance_schedules", {"2025-03-16", org});
    // Only porter 5's placements fail; the porter shown first still loads.
    faults.failRequests("GET", "/rest/v1/" + PorterTaskRows::Tables::PlacementsTable,
                        org + "&porter_number=eq.5");
    signIn(workspace.manager);
    // Names, task texts and the failure text are data, so the Spanish check must not report them
    // as untranslated.
    const QStringList typed{"Ana Ruiz",           "Ben Okafor", "Cora Lind",
                            "Tom Hale",           "Mop lobby",  "Use the yellow bucket.",
                            "Service unavailable"};
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(language)));
        auto* state = open(QSize(1920, 1080));
        auto* planner = qml->findObject("porterDailyTasksSection")
                            ->property("sectionState")
                            .value<PorterDailyTasksSectionState*>();
        ASSERT_NE(planner, nullptr);
        // The first porter's week read, library included, before the switches.
        ASSERT_TRUE(qml->waitFor([&] { return planner->loadsApplied() > 0 && !planner->loading(); }));
        ASSERT_TRUE(qml->click("nextWeekButton"));
        ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
        ASSERT_TRUE(qml->click("porterChip-5"));
        ASSERT_TRUE(qml->waitFor([&] { return !planner->loading(); }));
        qml->settle();
        EXPECT_TRUE(shown("scheduleErrorCard"));
        EXPECT_FALSE(shown("coverageStrip"));
        EXPECT_FALSE(shown("noStaffText"));
        EXPECT_EQ(visibleCount("scheduleBoard"), 0);
        EXPECT_FALSE(qml->find("savePdfButton")->isEnabled());
        EXPECT_FALSE(qml->find("copyLastWeekButton")->isEnabled());
        EXPECT_FALSE(qml->find("coverageButton")->isEnabled());
        EXPECT_FALSE(qml->find("porterSavePdf")->isEnabled());
        // An unread day is not a day off, so none may be claimed.
        EXPECT_EQ(visibleCount("porterDayOff"), 0);
        EXPECT_EQ(visibleCount("porterPlacementCard"), 0);
        // The check looks for text that is not Spanish, so it makes sense only in that round.
        if (QString::fromLatin1(language) == "es") {
            EXPECT_EQ(spanishScreenFaults(qml->window(), typed), "");
        }
        shoot(QStringLiteral("schedule_failed_switch_%1_1920x1080.png").arg(QString::fromLatin1(language)));
        QQuickItem* scroller = qml->find("scheduleScroller");
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        qml->settle();
        shoot(QStringLiteral("porter_failed_switch_%1_1920x1080.png").arg(QString::fromLatin1(language)));
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// A planner whose read failed before any succeeded knows nothing of the task library: it neither
// counts it nor says it is empty, in either language, until a read brings it.
TEST_F(ScheduleScreensE2eTest, APlannerThatReadNothingClaimsNoEmptyLibrary)
{
    const PorterTaskRows porters{ws, org};
    porters.libraryTask("Mop lobby", "Use the yellow bucket.");
    // The read of the task library fails for the whole test, in both languages; the page's own
    // week still loads, which open() needs.
    const QString down =
        faults.failRequests("GET", "/rest/v1/" + PorterTaskRows::Tables::TemplatesTable, org);
    signIn(workspace.manager);
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(language)));
        open(QSize(1920, 1080));
        auto* planner = qml->findObject("porterDailyTasksSection")
                            ->property("sectionState")
                            .value<PorterDailyTasksSectionState*>();
        ASSERT_NE(planner, nullptr);
        // The error has to be there before the absent texts are checked, since they could be
        // absent as well before the read has ended.
        ASSERT_TRUE(qml->waitFor([&] { return !planner->error().isEmpty() && !planner->loading(); }));
        qml->settle();
        EXPECT_FALSE(shown("porterLibraryEmpty"));
        EXPECT_FALSE(shown("porterLibraryCount"));
        EXPECT_FALSE(qml->find("porterSavePdf")->isEnabled());
        QQuickItem* scroller = qml->find("scheduleScroller");
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        qml->settle();
        shoot(QStringLiteral("porter_nothing_read_%1_1920x1080.png").arg(QString::fromLatin1(language)));
        qml.reset();
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    // Shows that this rule did fail a request, and so that the planner really asked for the
    // library.
    EXPECT_GT(faults.taken(down), 0);
}
