/*
 * Drives the home shell against a workspace server, signing real users of a newly created
 * organization in through the auth client. The state tests build a HomePageState through openShell
 * and move its presence heartbeat by hand, with a fake lifecycle and manual timers. The frame and
 * dashboard tests load the QML page in a window instead and click through it by object name.
 * Results are read back from the shell state, the root app's screen, the stored preferences or the
 * server's own rows. A user has to be signed in before a shell is opened, since the modules it
 * offers follow from that user's role.
 */
#include "support/cloud_sign_in_fixture.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/auth_service.h"
#include "core/saas/data/staff_presence_service.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/ui/leave_guard.h"
#include "core/vendors/vendor_repository.h"
#include "features/home/dashboard_link_walk.h"
#include "features/home/home_page_state.h"
#include "support/fake_app_lifecycle.h"
#include "support/manual_timers.h"
#include "support/png_bytes.h"
#include "support/qml_harness.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The shell against the workspace server: a fresh organization, its users signed in for real.
struct HomeShellE2eTest : CloudSignInFixture {
    TestWorkspace workspace;
    FakeAppLifecycle lifecycle;
    // Heartbeat intervals pass when a test calls advance(), so no test waits one out, and
    // activeCount() tells whether a beat is still scheduled.
    ManualTimerFactory timers;
    // Raised before the closer can throw, so a failed close is counted as well; the failing
    // sign-out test waits on that.
    int databaseCloses = 0;
    // Read at the moment of closing, not when the closer is installed, so a test may set it after
    // its shell has opened.
    bool failDatabaseClose = false;

    void SetUp() override
    {
        // The base fixture comes first: the lines below already use its server and client.
        CloudSignInFixture::SetUp();
        workspace = ws.createWorkspace();
        connectCloud();
        // Replaces the real closing of the inspection database, so a test can count the closes and
        // make one fail. The lambda works on this fixture's own fields.
        AuthService::setInspectionDatabaseCloser([this]() -> QCoro::Task<void> {
            ++databaseCloses;
            // Thrown inside a coroutine, the error is kept in the task and reaches whoever awaits
            // it, as a real failing close would.
            if (failDatabaseClose)
                throw std::runtime_error("database busy");
            co_return;
        });
        // Starts from the shell screen, so that a later sign-in screen is a real change and a
        // failed sign-out can be seen to have changed nothing.
        RootApp::current()->showShell(0);
    }

    void signIn(const WorkspaceUser& user)
    {
        // Nobody is signed out first: tests that loop over roles sign the next user in over the
        // previous one.
        runTask(client().auth().signInWithPassword(user.email, user.password));
        // ASSERT leaves this helper and not the calling test, which records the failure and runs
        // on.
        ASSERT_TRUE(signedInAs(user.email));
    }
    // Builds the shell state without any window. The caller owns it, and destroying it is how the
    // tests close the shell.
    std::unique_ptr<HomePageState> openShell(int initialIndex)
    {
        auto state = std::make_unique<HomePageState>();
        // The drivers and the starting module go in before open(), so the heartbeat runs on the
        // manual timers from its first beat.
        state->setPresenceDrivers(&lifecycle, &timers);
        state->setInitialIndex(initialIndex);
        state->open();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has one to
        // return.
        EXPECT_TRUE(waitUntil([&] { return state->ready(); }));
        return state;
    }
    // Asks the server for the row instead of asking the shell, so true means that a heartbeat of
    // this user really arrived for this organization.
    bool present(const QString& userId)
    {
        return !ws.serviceSelect(QStringLiteral("staff_presence"),
                                 QStringLiteral("organization_id=eq.%1&user_id=eq.%2&select=user_id")
                                     .arg(workspace.organizationId, userId))
                    .isEmpty();
    }
    bool signedOut() { return !client().auth().currentUser().has_value(); }
};

} // namespace

TEST_F(HomeShellE2eTest, EachRoleSeesTheModulesOfItsLevelAndLandsOnAllowedOnes)
{
    // openedAt is the module asked for and shown the one expected. A technician asks for 8, which
    // is not in the list, and lands on its first entry, 0; a resident_portal user asks for 12,
    // which is, and stays there.
    const struct {
        const char* role;
        int openedAt;
        QList<int> modules;
        int shown;
        const char* label;
    } cases[] = {
        {"admin", 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, "Manager"},
        {"technician", 8, {0, 2, 3, 4, 5, 7, 10, 11}, 0, "Maintenance Staff"},
        {"concierge", 7, {0, 1, 6, 12}, 0, "Front Desk / Concierge"},
        {"viewer", 0, {9, 12}, 9, "Resident Portal"},
        {"resident_portal", 12, {9, 12}, 12, "Resident Portal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // A fresh member per role. The shell of the round before is already destroyed here, as it
        // belonged to the loop body.
        signIn(ws.addMember(workspace, QString::fromLatin1(c.role)));
        auto shell = openShell(c.openedAt);
        EXPECT_EQ(shell->allowedIndices(), c.modules);
        EXPECT_EQ(shell->index(), c.shown);
        EXPECT_EQ(shell->levelLabel(), QString::fromLatin1(c.label));

        // The frame cannot choose a module the level does not see.
        for (int i = 0; i < 13; ++i) {
            shell->select(i);
            // Compares two truths: an allowed module must be taken and a refused one must not. For
            // the technician, select(1) has to leave the index off 1, while select(2) has to move
            // it to 2.
            EXPECT_EQ(shell->index() == i, c.modules.contains(i)) << i;
        }
    }
}

// The user is a manager, so a resident's two modules can come from nothing but the failed read:
// without an answer the shell falls to the narrowest level, not the widest.
TEST_F(HomeShellE2eTest, AFailedLevelReadGivesTheResidentModules)
{
    signIn(workspace.manager);
    // Put in after the sign-in and before the shell opens, so that it meets the shell's own read
    // of the membership.
    const QString fault =
        ws.addFault({QStringLiteral("GET"), QStringLiteral("/rest/v1/organization_members"),
                     workspace.manager.id, 503, R"({"message":"Service unavailable"})", -1});
    auto shell = openShell(0);
    // The server is healthy again from here on, and the shell still has to show the level it
    // settled on while opening.
    ws.removeFault(fault);
    EXPECT_EQ(shell->allowedIndices(), (QList<int>{9, 12}));
    // Module 0 was asked for; it is not among 9 and 12, so the first of them is shown.
    EXPECT_EQ(shell->index(), 9);
    EXPECT_TRUE(shell->isResident());
    EXPECT_FALSE(shell->staffMode());
}

TEST_F(HomeShellE2eTest, SignOutSignsOutClosesTheDatabaseForgetsTheOrganizationAndShowsSignIn)
{
    signIn(workspace.manager);
    auto shell = openShell(4);
    // Without a stored organization at this point, finding none after the sign-out would prove
    // nothing.
    ASSERT_EQ(prefs().getString(TenantSession::ActiveOrganizationKey), workspace.organizationId);
    // A preference that has nothing to do with the session, planted to show that sign-out removes
    // the organization without wiping the rest.
    prefs().setString(QStringLiteral("korvalinde.app.language"), QStringLiteral("es"));

    shell->signOut();
    // The sign-out awaits the server and the database close, so its end is recognised by the
    // screen and not by signOut() returning.
    ASSERT_TRUE(waitUntil([&] { return RootApp::current()->screen() == RootApp::SignInScreen; }));
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(databaseCloses, 1);
    EXPECT_FALSE(prefs().getString(TenantSession::ActiveOrganizationKey).has_value());
    EXPECT_EQ(prefs().getString(QStringLiteral("korvalinde.app.language")), QStringLiteral("es"));
    // The server's address outlives the session too, so the next sign-in needs no new setup.
    EXPECT_EQ(prefs().getString(SaasRuntime::UrlKey), ws.origin().toString());
    EXPECT_FALSE(shell->busy());
}

TEST_F(HomeShellE2eTest, AFailedSignOutLeavesTheShellOpenWithoutAWord)
{
    signIn(workspace.manager);
    auto shell = openShell(0);
    failDatabaseClose = true;
    shell->signOut();
    // Both halves are needed: a shell that is not busy may simply not have started, and the count
    // shows that the sign-out got as far as the failing close.
    ASSERT_TRUE(waitUntil([&] { return databaseCloses == 1 && !shell->busy(); }));
    EXPECT_EQ(RootApp::current()->screen(), RootApp::ShellScreen);
    EXPECT_EQ(shell->index(), 0);
}

TEST_F(HomeShellE2eTest, PresenceStartsWithTheShellAndStopsWhenItCloses)
{
    signIn(workspace.manager);
    auto shell = openShell(0);
    // The row proves that the first heartbeat arrived, the active timer that the next one is
    // scheduled.
    ASSERT_TRUE(waitUntil([&] { return present(workspace.manager.id) && timers.activeCount() == 1; }));
    EXPECT_TRUE(shell->presence()->isRunning());
    shell.reset();
    // Checked without a wait: the timer has to be gone as soon as the state's destructor has run,
    // or a beat could fire for a closed shell.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(HomeShellE2eTest, ARevokedMembershipSignsOutOnce)
{
    const WorkspaceUser staff = ws.addMember(workspace, QStringLiteral("front_desk"));
    signIn(staff);
    // Module 6 is one the front desk sees, so the shell opens there without being corrected.
    auto shell = openShell(6);
    int signOuts = 0;
    QObject::connect(shell.get(), &HomePageState::signedOut, [&] { ++signOuts; });
    // The membership has to be good for a first full heartbeat, so that the sign-out below can be
    // put down to the suspension.
    ASSERT_TRUE(waitUntil([&] { return present(staff.id) && timers.activeCount() == 1; }));

    // Changed on the server behind the client's back; the shell can learn of it by asking, which
    // the next heartbeat does.
    ws.serviceUpdate(
        QStringLiteral("organization_members"),
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(workspace.organizationId, staff.id),
        {{QStringLiteral("status"), QStringLiteral("suspended")}});
    // The clock moves before the timers, by the same 30 seconds, so whatever the timer sets off
    // already sees the later time.
    env.clock().advanceMs(30000);
    timers.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return signOuts == 1; }));
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);

    // Later heartbeats no longer sign out again: a heartbeat starts sending at once (the
    // organization is known), so once none is sending, each has answered.
    lifecycle.setForeground(false);
    lifecycle.setForeground(true);
    // Returning to the foreground and the passing of time are separate occasions for a heartbeat,
    // and both are tried.
    timers.advance(60s);
    // The sign-out may take the service down with it. The QPointer then turns null, which the wait
    // accepts as nothing left to send.
    const QPointer<StaffPresenceService> presence(shell->presence());
    ASSERT_TRUE(waitUntil([&] { return !presence || !presence->isSending(); }));
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(databaseCloses, 1);
}

// The presence service's sign-out has nobody to answer a question: with a shell there to ask and
// a form holding typed input it asks nothing (the user's own sign-out asks), and what the user
// saved before stays saved.
TEST_F(HomeShellE2eTest, ARevokedMembershipSignsOutWithoutAskingAndKeepsWhatTheUserSaved)
{
    const WorkspaceUser admin = ws.addMember(workspace, QStringLiteral("admin"));
    signIn(admin);
    // Stored through the repository before the membership is suspended, so it counts as saved work
    // and not as typed input.
    runTask(VendorRepository::current()->add(workspace.organizationId, admin.id,
                                             QStringLiteral("Acme Plumbing"), QStringLiteral("555-0100")));

    // The shell and a form of one engine, whose guard has a shell listening.
    QmlHarness qml(QSize(400, 300));
    QObject* form = qml.loadQml(R"(
import QtQuick
import Korvalinde.Ui
Item { property TypedInput typed: TypedInput { held: true } }
)");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->property("typed").value<TypedInput*>()->hasUnsavedInput());
    auto shell = openShell(0);
    // The state was made in C++ and belongs to no engine. Giving it the harness's root context
    // lets LeaveGuard::of find the same guard that the form's TypedInput reports to.
    QQmlEngine::setContextForObject(shell.get(), qml.engine().rootContext());
    LeaveGuard* guard = LeaveGuard::of(shell.get());
    ASSERT_NE(guard, nullptr);
    int asked = 0;
    // Counts the questions, and also plays the part of the shell that would put them on the
    // screen.
    QObject::connect(guard, &LeaveGuard::asked, [&] { ++asked; });
    int signOuts = 0;
    QObject::connect(shell.get(), &HomePageState::signedOut, [&] { ++signOuts; });
    ASSERT_TRUE(waitUntil([&] { return present(admin.id) && timers.activeCount() == 1; }));

    // The control for what follows: the user's own sign-out does ask, which shows that the guard
    // is live and holds the form's input. Answering false leaves the user signed in.
    shell->signOut();
    EXPECT_EQ(asked, 1);
    guard->answer(false);
    EXPECT_FALSE(signedOut());

    ws.serviceUpdate(
        QStringLiteral("organization_members"),
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(workspace.organizationId, admin.id),
        {{QStringLiteral("status"), QStringLiteral("suspended")}});
    env.clock().advanceMs(30000);
    timers.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return signOuts == 1; }));
    // Still the one question from the user's own sign-out, so the heartbeat's sign-out added none;
    // an empty question() shows that none is left waiting either.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(guard->question().isEmpty());
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(RootApp::current()->screen(), RootApp::SignInScreen);

    // Let back in, the user finds the vendor saved before.
    ws.serviceUpdate(
        QStringLiteral("organization_members"),
        QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(workspace.organizationId, admin.id),
        {{QStringLiteral("status"), QStringLiteral("active")}});
    signIn(admin);
    const QJsonArray vendors = runTask(VendorRepository::current()->list(workspace.organizationId));
    // ASSERT, because reading element 0 below needs the array not to be empty.
    ASSERT_EQ(vendors.size(), 1);
    EXPECT_EQ(vendors.at(0).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Acme Plumbing"));
}

TEST_F(HomeShellE2eTest, VendorContactsShowForStaffReadOnlyAndNotForResidentsNorParkingForNonManagers)
{
    // vendors is whether the contacts show at all, canManage whether they may be edited. The
    // technician has the first without the second.
    const struct {
        const char* role;
        bool vendors;
        bool canManage;
    } cases[] = {{"owner", true, true}, {"technician", true, false}, {"viewer", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        signIn(ws.addMember(workspace, QString::fromLatin1(c.role)));
        // One width on each side of the 1080 at which the shell changes frame, so both the sidebar
        // panel and the drawer entry are looked at.
        for (QSize size : {QSize(1440, 900), QSize(800, 900)}) {
            QmlHarness qml(size);
            auto* shell = qobject_cast<QQuickItem*>(
                qml.load(QStringLiteral("HomePage"), {{QStringLiteral("width"), size.width()},
                                                      {QStringLiteral("height"), size.height()}}));
            ASSERT_NE(shell, nullptr);
            ASSERT_TRUE(qml.waitFor([&] { return qml.find("wideShell") || qml.find("narrowShell"); }));
            if (size.width() >= 1080) {
                auto* panel = qml.find("vendorContactsSidebar");
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(panel->isVisible(), c.vendors);
                EXPECT_EQ(panel->property("canManage").toBool(), c.canManage);
                auto* state = shell->property("shellState").value<HomePageState*>();
                state->select(7);
                // The viewer's level has no module 7, so select() does not take it there and the
                // parking check is left out for that role.
                if (state->index() == 7) {
                    // The parking card's absence means something once another card is there;
                    // before that the page may just not be built yet.
                    ASSERT_TRUE(qml.waitFor([&] { return qml.find("reportCard_workOrders") != nullptr; }));
                    EXPECT_EQ(qml.find("reportCard_parking") != nullptr, c.canManage);
                }
            } else {
                QObject* drawer = qml.findObject(QStringLiteral("navigationDrawer"));
                ASSERT_TRUE(qml.click(QStringLiteral("openNavigationButton")));
                // Position 1.0 is a fully open drawer. An item in a closed drawer counts as
                // invisible, so asking earlier would make the entry look hidden for everyone.
                ASSERT_TRUE(qml.waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
                EXPECT_EQ(qml.find("drawerVendorsEntry")->isVisible(), c.vendors);
            }
        }
    }
}

namespace {

// A small two-colour PNG as base64, standing in for an uploaded company logo.
QString sampleLogo()
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(0x00, 0xA8, 0x96));
    // The second colour covers rows and columns 24 to 71, a square of 48 pixels with 24 left on
    // each side of the 96.
    for (int y = 24; y < 72; ++y)
        for (int x = 24; x < 72; ++x)
            image.setPixelColor(x, y, QColor(0xF0, 0x8A, 0x24));
    QByteArray bytes = pngBytes(image);
    return QString::fromLatin1(bytes.toBase64());
}

// Answers each load with the same company, building and logo, so the pictures do not depend on
// what the server holds.
class FixedSettings final : public PropertySettingsSource {
public:
    QCoro::Task<PropertySettingsView> load() override
    {
        co_return PropertySettingsView{QStringLiteral("Acme Residential"), QStringLiteral("North Tower"),
                                       QStringLiteral("https://acme-residential.example"), sampleLogo()};
    }
};

} // namespace

// Review pictures of both frames for a manager, a front desk user and a resident, with a
// company set up.
TEST_F(HomeShellE2eTest, ScreenshotsOfTheFramesForEachKindOfUser)
{
    // Skipped, not failed, without the variable, so an ordinary run neither opens these windows
    // nor writes files.
    if (qEnvironmentVariableIsEmpty("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set KORVALINDE_SCREENSHOT_DIR to write the screenshots";
    // Installed before the first page is loaded, so that no frame comes up with other settings.
    PropertySettingsSource::setFactory([] { return std::make_unique<FixedSettings>(); });
    const struct {
        const char* name;
        WorkspaceUser user;
    } people[] = {{"manager", workspace.manager},
                  {"frontdesk", ws.addMember(workspace, QStringLiteral("front_desk"))},
                  {"resident", ws.addMember(workspace, QStringLiteral("resident_portal"))}};
    for (const auto& person : people) {
        SCOPED_TRACE(person.name);
        signIn(person.user);
        const QString name = QString::fromLatin1(person.name);
        {
            // Each window lives in its own block: the wide one is destroyed before the narrow one
            // opens, and object names are looked up in one page at a time.
            QmlHarness qml(QSize(1440, 900));
            ASSERT_NE(qml.load(QStringLiteral("HomePage"),
                               {{QStringLiteral("width"), 1440}, {QStringLiteral("height"), 900}}),
                      nullptr);
            ASSERT_TRUE(qml.waitFor([&] { return qml.find("wideShell") || qml.find("narrowShell"); }));
            // A condition that never holds makes this a plain pause with the event loop running,
            // so that the page can finish drawing itself. Its false result is expected and
            // ignored.
            qml.waitFor([] { return false; }, 600);
            EXPECT_FALSE(qml.screenshot(QStringLiteral("shell_%1_wide.png").arg(name)).isEmpty());
            ASSERT_TRUE(qml.click(QStringLiteral("collapseSidebarButton")));
            qml.waitFor([] { return false; }, 400);
            EXPECT_FALSE(qml.screenshot(QStringLiteral("shell_%1_collapsed.png").arg(name)).isEmpty());
        }
        {
            QmlHarness qml(QSize(800, 900));
            ASSERT_NE(qml.load(QStringLiteral("HomePage"),
                               {{QStringLiteral("width"), 800}, {QStringLiteral("height"), 900}}),
                      nullptr);
            ASSERT_TRUE(qml.waitFor([&] { return qml.find("wideShell") || qml.find("narrowShell"); }));
            EXPECT_FALSE(qml.screenshot(QStringLiteral("shell_%1_narrow.png").arg(name)).isEmpty());
            QObject* drawer = qml.findObject(QStringLiteral("navigationDrawer"));
            ASSERT_TRUE(qml.click(QStringLiteral("openNavigationButton")));
            ASSERT_TRUE(qml.waitFor([&] { return drawer->property("position").toReal() == 1.0; }));
            EXPECT_FALSE(qml.screenshot(QStringLiteral("shell_%1_drawer.png").arg(name)).isEmpty());
            // Users without the vendors entry get no vendors picture, so its absence from their
            // set is not a failure.
            if (qml.find("drawerVendorsEntry")->isVisible()) {
                ASSERT_TRUE(qml.click(QStringLiteral("drawerVendorsEntry")));
                QObject* dialog = qml.findObject(QStringLiteral("vendorsDialog"));
                // A popup reports opened once its entry transition has ended, so the picture does
                // not catch it half faded in.
                ASSERT_TRUE(qml.waitFor([&] { return dialog->property("opened").toBool(); }));
                EXPECT_FALSE(qml.screenshot(QStringLiteral("shell_%1_vendors.png").arg(name)).isEmpty());
            }
        }
    }
}

// On a front desk user's dashboard, every link to a module the level does not see replaces the
// shell with one at the level's first module, the dashboard, which says why; a link to a module
// it sees opens it. In both languages.
TEST_F(HomeShellE2eTest, TheFrontDesksDashboardLinksToModulesItCannotOpenSayWhy)
{
    signIn(ws.addMember(workspace, QStringLiteral("front_desk")));
    const struct {
        const char* language;
        const char* buildings;
        const char* workOrders;
        const char* reports;
    } languages[] = {
        {"en", "Your access level does not include Buildings & Apartments.",
         "Your access level does not include Work Orders.", "Your access level does not include Reports."},
        {"es", "Su nivel de acceso no incluye Edificios y Apartamentos.",
         "Su nivel de acceso no incluye Órdenes de Trabajo.", "Su nivel de acceso no incluye Informes."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        // One window per language; the links are then followed one after another in it, and each
        // refusal has to leave a dashboard from which the next link can be clicked.
        const std::unique_ptr<QmlHarness> qml = windowAtTheDashboard(l.language);
        ASSERT_NE(qml, nullptr);
        const struct {
            const char* control;
            const char* notice;
        } links[] = {
            {"viewBuildingsButton", l.buildings}, {"newRequestButton", l.workOrders},
            {"metricApartments", l.buildings},    {"metricOpenOrders", l.workOrders},
            {"quickReportsTouch", l.reports},
        };
        for (const auto& link : links) {
            SCOPED_TRACE(link.control);
            if (QByteArray(link.control).startsWith("quick")) {
                // The quick tiles close the page: scrolled into view first, once the new
                // dashboard's layout no longer puts the view back at its top.
                QQuickItem* list = qml->find(QStringLiteral("dashboardList"));
                QQuickItem* tile = qml->find(QString::fromLatin1(link.control));
                ASSERT_TRUE(list && tile);
                ASSERT_TRUE(qml->waitFor([&] {
                    // The content's height less the view's is the farthest scroll position; the
                    // maximum with 0 covers content shorter than the view. Set again on each try,
                    // since a late layout may undo it.
                    list->setProperty(
                        "contentY",
                        std::max<qreal>(0, list->property("contentHeight").toReal() - list->height()));
                    qml->settle();
                    return tile->mapToScene(QPointF(0, tile->height())).y() <= 800;
                }));
            }
            // Remembered before the click, because the new shell has the same object name and
            // module 0 again: without the old one to compare with, a click that did nothing would
            // look the same.
            const QPointer<QObject> before = qml->findObject(QStringLiteral("homeShell"));
            ASSERT_TRUE(qml->click(QString::fromLatin1(link.control)));
            // The notice streamed after the macro is read when the wait has failed, so the message
            // shows the text that stood there at the end.
            ASSERT_TRUE(qml->waitFor([&] {
                return shellThatReplaced(*qml, before, 0) &&
                       shellNotice(*qml) == QString::fromUtf8(link.notice);
            })) << "notice: "
                << shellNotice(*qml).toStdString();
            EXPECT_TRUE(RootApp::current()->shellFromDashboard());
        }
        qml->settle();
        EXPECT_FALSE(
            qml->screenshot(
                   QStringLiteral("dashboard_frontdesk_refusal_%1.png").arg(QString::fromLatin1(l.language)))
                .isEmpty());
        // The front desk's own module opens, with nothing to say.
        const QPointer<QObject> before = qml->findObject(QStringLiteral("homeShell"));
        // Looked up anew: the refused links have replaced the shell several times, and the items
        // of earlier dashboards went with it.
        QQuickItem* list = qml->find(QStringLiteral("dashboardList"));
        QQuickItem* packages = qml->find(QStringLiteral("metricPackages"));
        ASSERT_TRUE(list && packages);
        ASSERT_TRUE(qml->waitFor([&] {
            list->setProperty("contentY", 200); // the metrics' second row in view
            qml->settle();
            return packages->mapToScene(QPointF(0, packages->height())).y() <= 800;
        }));
        ASSERT_TRUE(qml->click(packages));
        ASSERT_TRUE(qml->waitFor([&] { return shellThatReplaced(*qml, before, 6) != nullptr; }));
        EXPECT_EQ(shellNotice(*qml), QString());
    }
    // The language belongs to the whole application, so it is put back for the tests that run
    // after this one.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
