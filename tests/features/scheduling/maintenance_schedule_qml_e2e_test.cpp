#include "features/scheduling/schedule_page_fixture.h"
#include "support/qml_page_test.h"

#include "core/ui/round_picture.h"
#include "support/coro.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickItem>

namespace {

const QByteArray SchedulePageQml = R"(
import QtQuick
import Korvalinde.Scheduling
MaintenanceSchedulePage {}
)";

// The page on screen against the workspace server, with a seeded week of 10 March 2025.
struct ScheduleScreensE2eTest : SchedulePageFixture, QmlPageTest {
    MaintenanceSchedulePageState* open(const QSize& size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->loadQml(SchedulePageQml, {{"width", size.width()}, {"height", size.height()}});
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<MaintenanceSchedulePageState*>();
        EXPECT_TRUE(qml->waitFor([&] { return state->loadsApplied() > 0 && !state->loading(); }));
        qml->settle();
        return state;
    }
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
    MaintenanceScheduleService store;
    const QString picture = runTask(store.uploadRosterPhoto(facePicture(), "ana.png", anaId));
    runTask(store.updateRosterStaff(anaId, "Ana Ruiz", "", {}, "#8FD694", picture));
    auto* state = open(QSize(1920, 1080));
    // Ana's two shifts show her picture, round; the others their person icon.
    int pictures = 0;
    for (QObject* o : qml->findAll("staffAvatarPicture"))
        pictures += qobject_cast<RoundPicture*>(o)->shown() ? 1 : 0;
    EXPECT_EQ(pictures, 2);
    EXPECT_FALSE(state->compact());
    EXPECT_TRUE(shown("scheduleBoard"));
    EXPECT_FALSE(shown("compactBoardCard"));
    EXPECT_EQ(qml->findAll("compactScheduleBoard").size(), 0);
    EXPECT_TRUE(shown("addShiftButton"));
    EXPECT_TRUE(shown("copyLastWeekButton"));
    EXPECT_EQ(text("boardTitle"), "Weekly Shift Timeline");
    EXPECT_EQ(text("boardStaffCount"), "5 staff");
    EXPECT_EQ(visibleCount("dayAddShift"), 7);
    EXPECT_EQ(visibleCount("shiftCard"), 11);
    EXPECT_EQ(visibleCount("shiftOptions"), 11);
    EXPECT_FALSE(shown("noStaffText"));
    shoot("schedule_full_1920x1080.png");

    ASSERT_TRUE(qml->click("addShiftButton"));
    EXPECT_TRUE(qml->waitFor([&] { return shown("shiftEditorPlaceholder"); }));
}

TEST_F(ScheduleScreensE2eTest, ACompactWindowShowsOneDayBehindTheTile)
{
    seedWeek();
    signIn(workspace.manager);
    auto* state = open(QSize(1280, 900));
    EXPECT_TRUE(state->compact());
    EXPECT_TRUE(shown("compactBoardCard"));
    EXPECT_EQ(qml->findAll("scheduleBoard").size(), 0);
    EXPECT_EQ(qml->findAll("compactScheduleBoard").size(), 0);
    ASSERT_TRUE(qml->click("timelineTile"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("compactScheduleBoard"); }));
    EXPECT_EQ(text("dayChip0"), "MON 10");
    ASSERT_TRUE(qml->click("dayChip2"));
    EXPECT_EQ(state->selectedDayIndex(), 2);
    qml->settle();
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
    qml->find("scheduleScroller")->setProperty("contentY", 700);
    qml->settle();
    ASSERT_TRUE(qml->click("shiftCard"));
    qml->settle();
    EXPECT_FALSE(shown("shiftEditorPlaceholder"));
}

TEST_F(ScheduleScreensE2eTest, ADeleteAskedFromTheCardMenuRemovesTheEntry)
{
    const QString ana = roster("Ana", "Porter");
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

TEST_F(ScheduleScreensE2eTest, WithNobodyToScheduleThePageSaysSo)
{
    signIn(workspace.manager);
    open(QSize(1920, 1080));
    EXPECT_TRUE(shown("noStaffText"));
    EXPECT_EQ(text("noStaffText"), "No active Maintenance Staff members are available for scheduling.");
    EXPECT_EQ(text("boardEmptyText"), "No staff in this work group. Add staff below to begin scheduling.");
}
