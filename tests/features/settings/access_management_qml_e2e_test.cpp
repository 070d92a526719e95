#include "features/settings/access_management_page_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <optional>

#include <QQuickItem>

namespace {

// The card alone on a page-coloured ground, as wide as the window less the page's margins.
const QByteArray CardQml = R"(
import QtQuick
import Korvalinde.Settings
Rectangle {
    color: "#F5F8FC"
    property string lastNotice
    Flickable {
        anchors.fill: parent
        contentHeight: card.implicitHeight + 48
        AccessManagementPage {
            id: card
            x: 24; y: 24; width: parent.width - 48
            onNotice: (text, ms) => lastNotice = text
        }
    }
}
)";

struct AccessCardScreensE2eTest : DataE2eFixture, QmlPageTest {
    WorkspaceUser admin, manager, tech;

    void seed()
    {
        admin = ws.addMember(workspace, "admin", "active", "Ada Admin");
        manager = ws.addMember(workspace, "manager", "active", "Max Manager");
        tech = ws.addMember(workspace, "technician", "active", "Tomas Tech");
        ws.addMember(workspace, "front_desk", "suspended", "Dee Desk");
        for (const WorkspaceUser* u : {&admin, &tech})
            ws.serviceInsert(
                "staff_presence",
                QJsonObject{{"organization_id", workspace.organizationId},
                            {"user_id", u->id},
                            {"last_seen_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    }
    AccessManagementPageState* open(int width)
    {
        qml = std::make_unique<QmlHarness>(QSize(width, 1300));
        EXPECT_NE(qml->loadQml(CardQml, {{"width", width}, {"height", 1300}}), nullptr);
        auto* card = qml->findObject("accessManagementPage")
                         ->property("cardState")
                         .value<AccessManagementPageState*>();
        EXPECT_TRUE(qml->waitFor([&] { return !card->loading() && card->online().size() == 2; }));
        qml->settle();
        return card;
    }
    QList<QQuickItem*> visibleNamed(const QString& name) const
    {
        QList<QQuickItem*> found;
        for (QObject* o : qml->findAll(name)) {
            auto* item = qobject_cast<QQuickItem*>(o);
            if (item && item->isVisible())
                found.append(item);
        }
        return found;
    }
};

} // namespace

// An administrator's card: the online list, menus only where the rules allow, a suspension asked
// and done through the dialog, and an invitation typed and sent.
TEST_F(AccessCardScreensE2eTest, AnAdministratorManagesTheCompanysAccess)
{
    seed();
    signIn(admin);
    AccessManagementPageState* card = open(1440);
    EXPECT_EQ(text("accessOnlineCount"), QStringLiteral("2 online"));
    EXPECT_EQ(qml->findAll("accessOnlineName").size(), 2);
    EXPECT_EQ(qml->findAll("accessMemberLine").size(), 5);
    // The owner's and their own line have no menu; the manager, technician and desk have one.
    EXPECT_EQ(visibleNamed("accessMemberMenuButton").size(), 3);
    shoot("access_admin_1440.png");

    qml = nullptr;
    card = open(900);
    shoot("access_admin_900.png");

    // Suspend the technician from the menu.
    QQuickItem* techLine = nullptr;
    for (QObject* line : qml->findAll("accessMemberLine")) {
        if (line->property("title").toString() == QStringLiteral("Tomas Tech"))
            techLine = qobject_cast<QQuickItem*>(line);
    }
    ASSERT_NE(techLine, nullptr);
    auto* menuButton = techLine->findChild<QQuickItem*>("accessMemberMenuButton");
    ASSERT_TRUE(qml->click(menuButton));
    QObject* menu = techLine->findChild<QObject*>("accessMemberMenu");
    ASSERT_TRUE(qml->waitFor([&] { return menu->property("opened").toBool(); }));
    auto* manageItem = techLine->findChild<QQuickItem*>("accessRoleManager");
    EXPECT_TRUE(manageItem->isVisible());
    shoot("access_admin_menu.png");
    ASSERT_TRUE(qml->click(techLine->findChild<QQuickItem*>("accessStatusItem")));
    // The question comes once the organisation is read, and its dialog is made then.
    ASSERT_TRUE(qml->waitFor([&] { return opened("accessStatusDialog"); }));
    QObject* dialog = qml->findObject("accessStatusDialog");
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Suspend access?"));
    EXPECT_EQ(text("accessStatusYes"), QStringLiteral("Suspend"));
    shoot("access_suspend_question.png");
    ASSERT_TRUE(qml->click("accessStatusYes"));
    ASSERT_TRUE(qml->waitFor(
        [&] { return qml->root()->property("lastNotice").toString() == "Company access suspended."; }));

    // An address typed and not yet sent is input a way out would drop; sent, it is none.
    EXPECT_FALSE(card->hasUnsavedInput());
    ASSERT_TRUE(qml->setText("accessEmailField", "  Newcomer@" + workspace.domain + " "));
    EXPECT_TRUE(card->hasUnsavedInput());
    card->chooseInviteRole("resident_portal");
    ASSERT_TRUE(qml->click("accessInviteButton"));
    ASSERT_TRUE(qml->waitFor([&] {
        return qml->root()->property("lastNotice").toString() == "Invitation sent as Resident Portal.";
    }));
    EXPECT_EQ(text("accessEmailField"), QString());
    EXPECT_FALSE(card->hasUnsavedInput());
    EXPECT_FALSE(ws.emailsTo("newcomer@" + workspace.domain).isEmpty());
    qml->checkNoWarnings();
}

// A member's menu is as wide as its roles ask: none is cut, in English or in Spanish.
TEST_F(AccessCardScreensE2eTest, TheMemberMenuShowsEveryRoleWhole)
{
    seed();
    signIn(admin);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        runTask(AppContext::current().locale().setLanguage(language));
        open(1440);
        ASSERT_TRUE(qml->click(visibleNamed("accessMemberMenuButton").first()));
        ASSERT_TRUE(qml->waitFor([&] { return opened("accessMemberMenu"); }));
        qml->settle();
        EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
        shoot(QStringLiteral("access_member_menu_%1.png").arg(language));
        qml = nullptr;
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// A manager's card offers no Manager level, and its menus leave the manager lines alone.
TEST_F(AccessCardScreensE2eTest, AManagersCard)
{
    seed();
    signIn(manager);
    AccessManagementPageState* card = open(1440);
    EXPECT_EQ(card->inviteRole(), QStringLiteral("maintenance_staff"));
    EXPECT_EQ(visibleNamed("accessMemberMenuButton").size(), 2); // the technician and the desk
    shoot("access_manager_1440.png");
    qml = nullptr;
    open(900);
    shoot("access_manager_900.png");
    qml->checkNoWarnings();
}

// The whole settings page as the shell opens it for an administrator of the company cloud: on a
// wide window its user access card lays the invitation out in one row, in both languages.
TEST_F(AccessCardScreensE2eTest, TheSettingsPageShowsTheOneRowInvitationOnAWideWindow)
{
    seed();
    signIn(admin);
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "es" : "en");
        std::optional<SpanishChosen> chosen;
        if (spanish)
            chosen.emplace();
        qml = std::make_unique<QmlHarness>(QSize(1440, 900));
        auto* page = qobject_cast<QQuickItem*>(qml->load(QStringLiteral("Korvalinde.Home.ShellSettingsPage"),
                                                         {{"width", 1440}, {"height", 900}}));
        ASSERT_NE(page, nullptr);
        auto* card = qml->findObject("accessManagementPage")
                         ->property("cardState")
                         .value<AccessManagementPageState*>();
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !card->loading() && card->online().size() == 2; }, 15000));
        revealIn("settingsList", "accessEmailField", 120);
        QQuickItem* email = qml->find("accessEmailField");
        QQuickItem* invite = qml->find("accessInviteButton");
        ASSERT_TRUE(email && invite && email->isVisible() && invite->isVisible());
        const QRectF e = email->mapRectToScene(QRectF(0, 0, email->width(), email->height()));
        const QRectF b = invite->mapRectToScene(QRectF(0, 0, invite->width(), invite->height()));
        // One row: the button stands beside the field, not under it.
        EXPECT_LT(b.top(), e.bottom());
        EXPECT_GT(b.left(), e.right());
        if (spanish) {
            EXPECT_EQ(spanishScreenFaults(qml->window(), {"Ada Admin", admin.email}), "");
        }
        shoot(QStringLiteral("settings_access_cloud_%1_1440x900.png").arg(spanish ? "es" : "en"));
        qml.reset();
    }
}
