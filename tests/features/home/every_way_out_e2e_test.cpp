#include "features/home/way_out_walk.h"
#include "features/scheduling/schedule_page_fixture.h"

namespace {

// The whole window signed in to the company cloud as its manager, on the staff schedule (which
// lives in the cloud alone), with two people on the roster.
struct CloudWayOutTest : SchedulePageFixture, WayOutWalk {
    void SetUp() override
    {
        SchedulePageFixture::SetUp();
        roster(QStringLiteral("Ana Ruiz"), QStringLiteral("Porter"));
        roster(QStringLiteral("Ben Okafor"), QStringLiteral("Porter"));
        signIn(workspace.manager);
    }
    void TearDown() override
    {
        resetLanguage();
        SchedulePageFixture::TearDown();
    }
};

} // namespace

// The shift editor and the staff editor, each through every way out.
TEST_F(CloudWayOutTest, TheScheduleEditorsAskFromEveryWayOut)
{
    openWindow(5);
    ASSERT_TRUE(
        qml->waitFor([&] { return shown("addShiftButton") && qml->find("addShiftButton")->isEnabled(); }));
    walkDialog({.dialog = "scheduleEditorDialog",
                .open = clicking(QStringLiteral("addShiftButton")),
                .field = QStringLiteral("editorNotes"),
                .typed = QStringLiteral("Cover the lobby."),
                .cancel = QStringLiteral("editorCancel"),
                .shot = QStringLiteral("unsaved_question_shift_editor.png")});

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
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ana Ruiz"), QStringLiteral("Ben Okafor")}));
}
