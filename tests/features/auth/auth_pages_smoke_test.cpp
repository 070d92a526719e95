/*
 * Clicks and types in the real QML pages for cloud set-up, sign-in and registration, and in the
 * main window, finding items by object name. A page exposes its state object as a property, so a
 * test can compare what is on screen with the state, its signals and the stored preferences.
 * Clicks start work that ends later, so tests wait for a condition, and for the page stack to come
 * to rest, before the next step. The pause of a local sign-in goes through AuthWait, whose hook
 * lets a test look at the page while a check runs. Tests that change the language set it back to
 * English.
 */
#include "core/saas/saas_test_support.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/local_administrator.h"
#include "core/saas/auth/local_auth_callback_server.h"
#include "features/auth/cloud_setup_page_state.h"
#include "features/auth/registration_page_state.h"
#include "features/auth/sign_in_page_state.h"
#include "features/auth/signal_recorder.h"
#include "platform/files/clipboard.h"
#include "support/local_https_server.h"
#include "support/qml_harness.h"
#include "support/qml_screen_language.h"

#include <QColor>
#include <QHostAddress>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <functional>

namespace {

// The two window sizes stand for the two layouts: halves side by side at 1280 wide, stacked at
// 700.
const QSize AuthWide(1280, 800);
const QSize AuthNarrow(700, 900);
// Shared by the tests that see this notice as a signal of the registration state and those that
// read it from the sign-in page's bar.
const QString NoAccountCreatedNotice =
    QStringLiteral("Details complete, but no account was created: company accounts need cloud mode.");

// A page fills the window, as in the application.
QVariantMap filling(const QSize& size)
{
    return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}

// Local mode: nothing stored, no build-time configuration; the local sign-in pause passes at once.
struct AuthPagesSmokeTest : SaasFixture {
    void SetUp() override
    {
        SaasFixture::SetUp();
        // The hook replaces the pause with a coroutine that returns at once. A test that wants to
        // look into the pause sets its own hook later, which takes the place of this one.
        AuthWait::setWait([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    }

    // A missing item comes back as a text naming it, so a failed comparison says which item was
    // absent instead of crashing on a null pointer.
    static QString textOf(QmlHarness& qml, const char* name)
    {
        QObject* item = qml.findObject(QString::fromLatin1(name));
        return item ? item->property("text").toString()
                    : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    // The busy ring inside the named button is showing.
    static bool ringShown(QmlHarness& qml, const char* button)
    {
        // A std::function, because the lambda calls itself on the children: the ring may sit at
        // any depth inside the button. A button that is not found counts as having no ring.
        std::function<bool(QQuickItem*)> search = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("buttonRing") && item->isVisible())
                return true;
            for (QQuickItem* child : item->childItems())
                if (search(child))
                    return true;
            return false;
        };
        auto* item = qml.find(QString::fromLatin1(button));
        return item && search(item);
    }
    // A picture of the page once its field labels have finished moving and a busy ring has faded
    // in; only worth the wait when someone looks at the pictures.
    static void shoot(QmlHarness& qml, const QString& fileName)
    {
        // The condition is never true, so this keeps the events running until the limit of 300 has
        // passed.
        if (qEnvironmentVariableIsSet("KORVALINDE_SCREENSHOT_DIR"))
            SignalRecorder::runUntil([] { return false; }, 300);
        qml.screenshot(fileName);
    }
    // A missing item and a hidden one both count as not shown. Where a test needs a page to be
    // gone, it checks find() for null instead.
    static bool shown(QmlHarness& qml, const char* name)
    {
        auto* item = qml.find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // The plain opaque fills on screen: each needs a pipeline of its own, which a software
    // renderer builds in the frame that first draws one. The text cursors blink and are left out.
    static QStringList plainOpaqueFills(QQuickItem* root)
    {
        QStringList found;
        // Opacity is multiplied on the way down, since an item is only as opaque as its parents
        // allow: a solid rectangle inside a parent at 0.5 counts as 0.5 and is not reported.
        std::function<void(QQuickItem*, qreal)> walk = [&](QQuickItem* item, qreal opacity) {
            opacity *= item->opacity();
            // Leaving here skips the children too, as nothing below a hidden or fully transparent
            // item is drawn.
            if (!item->isVisible() || opacity <= 0 || item->inherits("QQuickTextInput") ||
                item->inherits("QQuickTextEdit"))
                return;
            const QColor color = item->property("color").value<QColor>();
            // Counts only square, fully opaque rectangles with an area and without antialiasing. A
            // radius, an alpha below 255 or antialiasing takes a rectangle out of the list.
            if (item->inherits("QQuickRectangle") && !item->antialiasing() && opacity >= 1 &&
                color.alpha() == 255 && item->property("radius").toReal() == 0 && item->width() > 0 &&
                item->height() > 0) {
                // Builds a trail from the item up to the root, by object name or else class name,
                // so that a failure tells where the fill is.
                QStringList path;
                for (QQuickItem* up = item; up; up = up->parentItem())
                    path << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                        : up->objectName());
                found << path.join(QStringLiteral(" < "));
            }
            for (QQuickItem* child : item->childItems())
                walk(child, opacity);
        };
        walk(root, 1);
        return found;
    }
};

TEST_F(AuthPagesSmokeTest, CloudSetupPageTestsTheConnectionAndChoosesLocalMode)
{
    QmlHarness qml(AuthWide);
    QObject* page = qml.load(QStringLiteral("CloudSetupPage"), filling(AuthWide));
    ASSERT_NE(page, nullptr);
    // Focus comes some time after the load returns. The result of the wait is not used, because
    // the next line checks the focus itself.
    SignalRecorder::runUntil([&] { return qml.find("urlField") && qml.find("urlField")->hasActiveFocus(); },
                             1000);
    EXPECT_TRUE(qml.find("urlField")->hasActiveFocus());
    EXPECT_EQ(qml.find("keyField")->property("echoMode").toInt(), 2); // TextInput.Password

    ASSERT_TRUE(qml.setText("urlField", QStringLiteral("https://acme.supabase.co/")));
    ASSERT_TRUE(qml.setText("keyField", QString()));
    ASSERT_TRUE(qml.click("testButton"));
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "errorBanner"); }));
    // A failed test must show one banner only.
    EXPECT_FALSE(shown(qml, "successBanner"));
    EXPECT_EQ(qml.find("errorBanner")->property("text").toString(),
              QStringLiteral(
                  "The Supabase project could not be reached. Check the URL, publishable key, and internet "
                  "connection."));
    shoot(qml, QStringLiteral("cloud_setup_error_%1.png").arg(sizeName(AuthWide)));

    ASSERT_TRUE(qml.click("keyVisibilityButton"));
    qml.settle();
    EXPECT_EQ(qml.find("keyField")->property("echoMode").toInt(), 0); // TextInput.Normal

    // The recorder listens on the state object behind the page, and has to be attached before the
    // click that makes it send finished.
    QObject* state = page->property("setup").value<QObject*>();
    ASSERT_NE(state, nullptr);
    SignalRecorder left(qobject_cast<CloudSetupPageState*>(state), &CloudSetupPageState::finished);
    ASSERT_TRUE(qml.click("localModeButton"));
    ASSERT_TRUE(qml.waitFor([&] { return left.size() == 1; }));
    EXPECT_EQ(prefs().stringOr(SaasRuntime::ModeKey), QStringLiteral("local"));
}

TEST_F(AuthPagesSmokeTest, CloudSetupPageIgnoresEveryButtonWhileATestRuns)
{
    // A server that accepts the request and never answers keeps the test running, which holds the
    // page busy long enough to press its buttons. The short timeouts below then end it within the
    // test's own waiting time.
    LocalHttpsServer silent;
    silent.setNeverAnswer(true);
    SaasRuntime::setConnectionTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1500)});
    QmlHarness qml(AuthWide);
    QObject* page = qml.load(QStringLiteral("CloudSetupPage"), filling(AuthWide));
    ASSERT_NE(page, nullptr);
    auto* state = qobject_cast<CloudSetupPageState*>(page->property("setup").value<QObject*>());
    SignalRecorder left(state, &CloudSetupPageState::finished);
    ASSERT_TRUE(qml.setText("urlField", silent.origin()));
    ASSERT_TRUE(qml.setText("keyField", QStringLiteral("sb_publishable_waiting")));
    ASSERT_TRUE(qml.click("testButton"));
    // Checked without waiting: the click itself must make the state busy, or a quick second press
    // could slip in.
    ASSERT_TRUE(state->busy());
    qml.settle();
    EXPECT_TRUE(ringShown(qml, "testButton"));
    EXPECT_FALSE(ringShown(qml, "pasteUrlButton"));
    // The connect button changes its text during a connection test too, although the ring belongs
    // to the button that was pressed.
    EXPECT_EQ(qml.find("connectButton")->property("text").toString(), QStringLiteral("CONNECTING…"));
    // An address unlike the typed one, so a paste that got through would show in urlText.
    Clipboard::setText(QStringLiteral("https://pasted.supabase.co"));
    for (const char* button :
         {"pasteUrlButton", "pasteKeyButton", "testButton", "connectButton", "localModeButton"}) {
        EXPECT_FALSE(qml.find(QString::fromLatin1(button))->isEnabled()) << button;
        // Clicked although disabled, and the result of the click is ignored; the checks after the
        // loop show that nothing came of it.
        qml.click(QString::fromLatin1(button));
    }
    qml.settle();
    EXPECT_EQ(state->urlText(), silent.origin());
    EXPECT_TRUE(left.isEmpty());
    EXPECT_FALSE(prefs().contains(SaasRuntime::ModeKey));
    // Still busy after the clicks, which proves they were made while the connection test was
    // running.
    EXPECT_TRUE(state->busy());
    shoot(qml, QStringLiteral("cloud_setup_busy_%1.png").arg(sizeName(AuthWide)));
    ASSERT_TRUE(qml.waitFor([&] { return !state->busy(); }));
    // One request in total: pressing the test button again did not start a second one.
    EXPECT_EQ(silent.requests().size(), 1);
}

TEST_F(AuthPagesSmokeTest, SignInButtonShowsItsRingAndIgnoresASecondPress)
{
    QmlHarness qml(AuthNarrow);
    QObject* page = qml.load(QStringLiteral("SignInPage"), filling(AuthNarrow));
    ASSERT_NE(page, nullptr);
    auto* state = qobject_cast<SignInPageState*>(page->property("signIn").value<QObject*>());
    // Counts how often a sign-in reaches its pause. A second press that got through would make it
    // 2.
    int pauses = 0;
    // While the local sign-in pauses, the button is busy: look at it and press it again.
    AuthWait::setWait([&](std::chrono::milliseconds) -> QCoro::Task<void> {
        ++pauses;
        // The hook runs in the middle of the sign-in, so the events have to be handled here for
        // the page to show its busy look.
        qml.settle();
        EXPECT_TRUE(state->busy());
        EXPECT_TRUE(ringShown(qml, "signInButton"));
        EXPECT_FALSE(qml.find("signInButton")->isEnabled());
        shoot(qml, QStringLiteral("sign_in_busy_%1.png").arg(sizeName(AuthNarrow)));
        // The second press. The pause ends right after it, and the first check goes on to its
        // refusal.
        qml.click("signInButton");
        co_return;
    });
    ASSERT_TRUE(qml.setText("emailField", QStringLiteral("admin@korvalinde.local")));
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("not-the-password")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor([&] { return !state->busy(); }));
    EXPECT_EQ(pauses, 1);
    // The plain refusal for the administrator's address; another address gets a text about local
    // mode instead, as a later test shows.
    EXPECT_EQ(textOf(qml, "signInError"), QStringLiteral("Invalid email or password."));
}

TEST_F(AuthPagesSmokeTest, CloudSetupPageInBothLayouts)
{
    for (const QSize& size : {AuthWide, AuthNarrow}) {
        // A new window for each size, so that the page is laid out for that size from the start.
        QmlHarness qml(size);
        ASSERT_NE(qml.load(QStringLiteral("CloudSetupPage"), filling(size)), nullptr);
        qml.settle();
        shoot(qml, QStringLiteral("cloud_setup_%1.png").arg(sizeName(size)));
        // Side by side, the two halves share the top; stacked, the form sits below the introduction.
        auto* url = qml.find("urlField");
        ASSERT_NE(url, nullptr);
        // The field's top left corner in window coordinates, whatever items it is nested in.
        const QPointF at = url->mapToScene(QPointF(0, 0));
        // In the wide window the field must start beyond 1280 / 2 - 20 = 620, in the right half;
        // in the narrow one before 700 / 4 = 175, near the left edge.
        if (size == AuthWide)
            EXPECT_GT(at.x(), size.width() / 2 - 20);
        else
            EXPECT_LT(at.x(), size.width() / 4);
    }
}

TEST_F(AuthPagesSmokeTest, SignInPageSignsInLocallyAndOpensTheOtherPagesOnTop)
{
    QmlHarness qml(AuthWide);
    QObject* page = qml.load(QStringLiteral("SignInPage"), filling(AuthWide));
    ASSERT_NE(page, nullptr);
    auto* state = qobject_cast<SignInPageState*>(page->property("signIn").value<QObject*>());
    ASSERT_NE(state, nullptr);

    // No account on this device has this address, so local mode answers by pointing to the cloud
    // set-up instead of calling the password wrong.
    ASSERT_TRUE(qml.setText("emailField", QStringLiteral("guest@elsewhere.test")));
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("whatever")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "signInErrorBox"); }));
    EXPECT_EQ(
        textOf(qml, "signInError"),
        QStringLiteral("This device is in local mode. Open Cloud Workspace Setup to connect to your company "
                       "account."));
    shoot(qml, QStringLiteral("sign_in_error_%1.png").arg(sizeName(AuthWide)));

    ASSERT_TRUE(qml.click("forgotPasswordButton"));
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "noticeBar"); }));
    EXPECT_EQ(textOf(qml, "noticeText"), QStringLiteral("Password recovery is available in cloud mode."));

    // Pages slide in and out; a click lands once the stack has come to rest.
    QObject* stack = page->property("stack").value<QObject*>();
    ASSERT_NE(stack, nullptr);
    const auto atRest = [&](const char* name) {
        return shown(qml, name) && !stack->property("busy").toBool();
    };
    ASSERT_TRUE(qml.click("createAccountButton"));
    ASSERT_TRUE(qml.waitFor([&] { return atRest("registrationPage"); }));
    ASSERT_TRUE(qml.click("backToSignInButton"));
    // Waits until the page is gone and not merely hidden, so that the next click cannot meet it on
    // its way out.
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("registrationPage") == nullptr; }));
    // The sign-in page stayed alive under the registration, so its typed address is still there.
    EXPECT_EQ(qml.find("emailField")->property("text").toString(), QStringLiteral("guest@elsewhere.test"));

    ASSERT_TRUE(qml.click("cloudSetupButton"));
    ASSERT_TRUE(qml.waitFor([&] { return atRest("cloudSetupPage"); }));
    // Choosing local mode on a set-up page opened from here stores the mode and closes that page,
    // leading back to the sign-in page.
    ASSERT_TRUE(qml.click("localModeButton"));
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("cloudSetupPage") == nullptr; }));
    EXPECT_EQ(prefs().stringOr(SaasRuntime::ModeKey), QStringLiteral("local"));
    EXPECT_EQ(state->email(), QStringLiteral("guest@elsewhere.test"));
}

// The cloud set-up opened from the sign-in page leads back to it without choosing a mode: by its
// back button and by Escape from a field, in both layouts. Opened first, it has no way back.
TEST_F(AuthPagesSmokeTest, CloudSetupFromTheSignInPageGoesBackBothWays)
{
    for (const QSize size : {AuthWide, AuthNarrow}) {
        QmlHarness qml(size);
        QObject* page = qml.load(QStringLiteral("SignInPage"), filling(size));
        ASSERT_NE(page, nullptr);
        QObject* stack = page->property("stack").value<QObject*>();
        ASSERT_NE(stack, nullptr);
        const auto atRest = [&](const char* name) {
            return shown(qml, name) && !stack->property("busy").toBool();
        };
        // Back means three things at once: the set-up page is gone, the stack has stopped moving
        // and the e-mail field can be seen.
        const auto backOnSignIn = [&] {
            return qml.find("cloudSetupPage") == nullptr && !stack->property("busy").toBool() &&
                   shown(qml, "emailField");
        };
        // Typed before leaving, so that its return at the end shows it is the same sign-in page
        // and not a new one.
        ASSERT_TRUE(qml.setText("emailField", QStringLiteral("kept@elsewhere.test")));

        ASSERT_TRUE(qml.click("cloudSetupButton"));
        ASSERT_TRUE(qml.waitFor([&] { return atRest("cloudSetupPage"); }));
        // The button is waited for separately, since the set-up page has a back button only when
        // it was opened from another page.
        ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "setupBackButton"); }));
        shoot(qml, QStringLiteral("cloud_setup_from_sign_in_%1.png").arg(sizeName(size)));
        ASSERT_TRUE(qml.click("setupBackButton"));
        ASSERT_TRUE(qml.waitFor(backOnSignIn)) << size.width();

        ASSERT_TRUE(qml.click("cloudSetupButton"));
        ASSERT_TRUE(qml.waitFor([&] { return atRest("cloudSetupPage"); }));
        // A key press goes to the item with the focus, so Escape is sent only once the field has
        // it.
        ASSERT_TRUE(
            qml.waitFor([&] { return qml.find("urlField") && qml.find("urlField")->hasActiveFocus(); }));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, which allows the event to live
        // on the stack.
        QCoreApplication::sendEvent(qml.window(), &escape);
        ASSERT_TRUE(qml.waitFor(backOnSignIn)) << size.width();
        EXPECT_EQ(qml.find("emailField")->property("text").toString(), QStringLiteral("kept@elsewhere.test"));
        // Unlike the local mode button, neither way back stores a mode.
        EXPECT_FALSE(prefs().contains(SaasRuntime::ModeKey));
    }
    // Loaded as the first page, with nothing beneath it to return to.
    QmlHarness first(AuthWide);
    ASSERT_NE(first.load(QStringLiteral("CloudSetupPage"), filling(AuthWide)), nullptr);
    EXPECT_FALSE(shown(first, "setupBackButton"));
}

// The registration opened from the sign-in page hands its notice to the sign-in page, which
// shows it once the registration has closed.
TEST_F(AuthPagesSmokeTest, SignInPageShowsTheLocalRegistrationNotice)
{
    QmlHarness qml(AuthWide);
    QObject* page = qml.load(QStringLiteral("SignInPage"), filling(AuthWide));
    ASSERT_NE(page, nullptr);
    QObject* stack = page->property("stack").value<QObject*>();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(qml.click("createAccountButton"));
    // A page already counts as visible while it slides in, so the stack must be idle as well
    // before its fields are used.
    ASSERT_TRUE(
        qml.waitFor([&] { return shown(qml, "registrationPage") && !stack->property("busy").toBool(); }));

    ASSERT_TRUE(qml.setText("fullNameField", QStringLiteral("Ada Moreno")));
    ASSERT_TRUE(qml.setText("companyNameField", QStringLiteral("Harbor Lofts")));
    ASSERT_TRUE(qml.setText("workEmailField", QStringLiteral("ada@harbor.test")));
    ASSERT_TRUE(qml.setText("newPasswordField", QStringLiteral("Harbor-2024")));
    ASSERT_TRUE(qml.setText("confirmPasswordField", QStringLiteral("Harbor-2024")));
    ASSERT_TRUE(qml.click("createAccountSubmit"));
    // The order matters: first the registration page has to leave, and only then is the notice
    // looked for on the page below.
    ASSERT_TRUE(qml.waitFor([&] { return qml.find("registrationPage") == nullptr; }));
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "noticeBar"); }));
    EXPECT_EQ(textOf(qml, "noticeText"), NoAccountCreatedNotice);
    // The sign-in form itself must be visible again, not just the bar with the notice.
    EXPECT_TRUE(shown(qml, "emailField"));
    shoot(qml, QStringLiteral("registration_notice_local_%1.png").arg(sizeName(AuthWide)));
}

// In cloud mode with the e-mail link port taken, the sign-in page opens with the notice.
TEST_F(AuthPagesSmokeTest, SignInPageSaysWhenEmailLinksCannotComeBack)
{
    QTcpServer other;
    // Holds a free port chosen by the system, so the callback server's start below finds its port
    // taken.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    LocalAuthCallbackServer::setPort(other.serverPort());
    runTask(LocalAuthCallbackServer::start());
    LocalHttpsServer server;
    // The one answer the cloud set-up needs here: settings that say e-mail sign-in is on.
    server.setReply(QStringLiteral("/auth/v1/settings"), {200, R"({"external":{"email":true}})"});
    // Stored before initialize(), which reads the set-up and makes the runtime ready without going
    // through the set-up page.
    storeCloudSetup(server.origin(), QStringLiteral("sb_publishable_test_key"));
    runTask(SaasRuntime::initialize());
    ASSERT_TRUE(SaasRuntime::cloudReady());

    QmlHarness qml(AuthWide);
    // Loaded only now that the port is known to be taken and cloud mode is on, because the page
    // shows the notice as it opens.
    ASSERT_NE(qml.load(QStringLiteral("SignInPage"), filling(AuthWide)), nullptr);
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "noticeBar"); }));
    EXPECT_EQ(
        textOf(qml, "noticeText"),
        QStringLiteral("Port ") + QString::number(other.serverPort()) +
            QStringLiteral(" on this computer is in use by another program or another copy of Korvalinde: "
                           "links in account e-mails (confirmation, password reset) will not reach this "
                           "window. Close the other one and restart Korvalinde to use them."));
    shoot(qml, QStringLiteral("sign_in_link_port_taken.png"));
}

TEST_F(AuthPagesSmokeTest, SignInPageInBothLayouts)
{
    for (const QSize& size : {AuthWide, AuthNarrow}) {
        QmlHarness qml(size);
        ASSERT_NE(qml.load(QStringLiteral("SignInPage"), filling(size)), nullptr);
        // The page opens ready for the e-mail.
        EXPECT_TRUE(qml.waitFor([&] { return qml.find("emailField")->hasActiveFocus(); }, 1000));
        qml.settle();
        shoot(qml, QStringLiteral("sign_in_%1.png").arg(sizeName(size)));
        const QPointF at = qml.find("emailField")->mapToScene(QPointF(0, 0));
        if (size == AuthWide)
            EXPECT_GT(at.x(), size.width() / 2 - 20);
        else
            EXPECT_LT(at.x(), size.width() / 4);
    }
}

TEST_F(AuthPagesSmokeTest, RegistrationPageChecksThePasswordsAndClosesInLocalMode)
{
    for (const QSize& size : {AuthWide, AuthNarrow}) {
        QmlHarness qml(size);
        QObject* page = qml.load(QStringLiteral("RegistrationPage"), filling(size));
        ASSERT_NE(page, nullptr);
        auto* state = qobject_cast<RegistrationPageState*>(page->property("registration").value<QObject*>());
        ASSERT_NE(state, nullptr);
        // Both recorders listen on the state, since a page loaded on its own has no sign-in page
        // beneath it to show the notice.
        SignalRecorder notice(state, &RegistrationPageState::notice);
        SignalRecorder finished(state, &RegistrationPageState::finished);

        ASSERT_TRUE(qml.setText("fullNameField", QStringLiteral("Ada Moreno")));
        ASSERT_TRUE(qml.setText("companyNameField", QStringLiteral("Harbor Lofts")));
        ASSERT_TRUE(qml.setText("workEmailField", QStringLiteral("ada@harbor.test")));
        ASSERT_TRUE(qml.setText("newPasswordField", QStringLiteral("Harbor-2024")));
        // One trailing space makes the passwords differ: they are compared exactly as typed,
        // without trimming.
        ASSERT_TRUE(qml.setText("confirmPasswordField", QStringLiteral("Harbor-2024 ")));
        ASSERT_TRUE(qml.click("createAccountSubmit"));
        ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "registrationError"); }));
        EXPECT_EQ(textOf(qml, "registrationError"), QStringLiteral("Passwords do not match."));
        shoot(qml, QStringLiteral("registration_%1.png").arg(sizeName(size)));

        ASSERT_TRUE(qml.setText("confirmPasswordField", QStringLiteral("Harbor-2024")));
        ASSERT_TRUE(qml.click("createAccountSubmit"));
        ASSERT_TRUE(qml.waitFor([&] { return finished.size() == 1; }));
        // Exactly one notice over both attempts: the refused one must not have sent any.
        ASSERT_EQ(notice.size(), 1);
        EXPECT_EQ(notice.at(0).at(0).toString(), NoAccountCreatedNotice);
        // The message of the first attempt has to disappear once the second is accepted.
        EXPECT_FALSE(shown(qml, "registrationError"));
    }
}

// What was typed on the registration page is asked for before the back arrow drops it, in English
// and in Spanish: "keep" stays with the text, "discard" goes back; untouched, it goes back at once.
TEST_F(AuthPagesSmokeTest, TheRegistrationBackArrowAsksBeforeDroppingWhatWasTyped)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        // Set before the page is loaded, so its texts appear in this language from the start.
        runTask(AppContext::current().locale().setLanguage(language));
        QmlHarness qml(AuthWide);
        // The page closing is its own signal, which the sign-in page hears: counted here.
        QObject* page = qml.loadQml(R"(import QtQuick
import Korvalinde.Auth
RegistrationPage {
    property int closings: 0
    onFinished: closings++
})",
                                    filling(AuthWide));
        ASSERT_NE(page, nullptr);
        auto* state = qobject_cast<RegistrationPageState*>(page->property("registration").value<QObject*>());
        // Reads the counter of the wrapped page each time it is called, so it can be used inside a
        // waiting condition.
        const auto closings = [page] { return page->property("closings").toInt(); };

        ASSERT_TRUE(qml.setText("companyNameField", QStringLiteral("Harbor Lofts")));
        // A single filled field is enough to count as unsaved input.
        ASSERT_TRUE(state->hasUnsavedInput());
        ASSERT_TRUE(qml.click("registrationBackButton"));
        ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "discardQuestion"); }));
        EXPECT_EQ(textOf(qml, "discardQuestion"),
                  language == QLatin1String("en") ? QStringLiteral("Discard the unsaved changes?")
                                                  : QStringLiteral("¿Descartar los cambios sin guardar?"));
        shoot(qml, QStringLiteral("registration_back_asks_%1.png").arg(language));
        ASSERT_TRUE(qml.click("keepInputButton"));
        // Waits for the question to go before checking the text, and so before the back arrow is
        // pressed a second time.
        ASSERT_TRUE(qml.waitFor([&] { return !shown(qml, "discardQuestion"); }));
        // Neither the first press of the arrow nor "keep" may close the page.
        EXPECT_EQ(closings(), 0);
        EXPECT_EQ(qml.find("companyNameField")->property("text").toString(), QStringLiteral("Harbor Lofts"));

        ASSERT_TRUE(qml.click("registrationBackButton"));
        ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "discardQuestion"); }));
        ASSERT_TRUE(qml.click("discardInputButton"));
        // One closing in all, which comes from "discard" alone.
        ASSERT_TRUE(qml.waitFor([&] { return closings() == 1; }));
    }
    // The language belongs to the application context and not to the page, so it is set back for
    // whatever compares English texts next.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// The pages before any shell (sign-in, registration, cloud set-up) and their dialogs speak the language
// chosen, their failures and notices included.
TEST_F(AuthPagesSmokeTest, ThePagesBeforeTheShellSpeakTheLanguageChosen)
{
    // One row per language. The texts cover page titles, a button, an error, a notice and two
    // dialog titles, which come from different places and so could each miss a translation.
    const struct {
        QString language;
        QString signInButton, registrationTitle, mismatch, notice, checkEmailTitle, setupTitle,
            connectedTitle;
    } cases[] = {
        {"en", "SIGN IN", "Create Company Account", "Passwords do not match.", NoAccountCreatedNotice,
         "Check your email", "Cloud configuration", "Cloud connected"},
        {"es", "INICIAR SESIÓN", "Crear cuenta de empresa", "Las contraseñas no coinciden.",
         "Datos completos, pero no se creó ninguna cuenta: las cuentas de empresa requieren el modo en la "
         "nube.",
         "Revise su correo electrónico", "Configuración de la nube", "Nube conectada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        runTask(AppContext::current().locale().setLanguage(c.language));
        // Names typed by a user are not translated, so the screen check is given them as text to
        // expect.
        const QStringList typed{QStringLiteral("Ada Moreno"), QStringLiteral("Harbor Lofts"),
                                QStringLiteral("ada@harbor.test")};
        // Looks for faults only in the Spanish round. The English round gets an empty string, so
        // the same comparison serves both.
        const auto faults = [&](QmlHarness& qml) {
            return c.language == QLatin1String("es") ? spanishScreenFaults(qml.window(), typed)
                                                     : std::string();
        };
        {
            // The block closes this window before the next ones are opened.
            QmlHarness qml(AuthWide);
            QObject* page = qml.load(QStringLiteral("SignInPage"), filling(AuthWide));
            ASSERT_NE(page, nullptr);
            qml.settle();
            EXPECT_EQ(textOf(qml, "signInButton"), c.signInButton);
            EXPECT_EQ(faults(qml), "");
            shoot(qml, QStringLiteral("sign_in_%1_%2.png").arg(c.language, sizeName(AuthWide)));

            QObject* stack = page->property("stack").value<QObject*>();
            ASSERT_TRUE(qml.click("createAccountButton"));
            ASSERT_TRUE(qml.waitFor(
                [&] { return shown(qml, "registrationPage") && !stack->property("busy").toBool(); }));
            // Settled before the check, so the whole page is judged as it finally looks.
            qml.settle();
            EXPECT_EQ(faults(qml), "");
            ASSERT_TRUE(qml.setText("fullNameField", typed[0]));
            ASSERT_TRUE(qml.setText("companyNameField", typed[1]));
            ASSERT_TRUE(qml.setText("workEmailField", typed[2]));
            ASSERT_TRUE(qml.setText("newPasswordField", QStringLiteral("Harbor-2024")));
            // Differs from the password in its last digit, which brings up the mismatch text in
            // the chosen language.
            ASSERT_TRUE(qml.setText("confirmPasswordField", QStringLiteral("Harbor-2025")));
            ASSERT_TRUE(qml.click("createAccountSubmit"));
            ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "registrationError"); }));
            EXPECT_EQ(textOf(qml, "registrationError"), c.mismatch);
            EXPECT_EQ(faults(qml), "");
            shoot(qml, QStringLiteral("registration_%1_%2.png").arg(c.language, sizeName(AuthWide)));

            // Only this field is corrected; the others keep what was typed, and the form now goes
            // through to the local mode notice.
            ASSERT_TRUE(qml.setText("confirmPasswordField", QStringLiteral("Harbor-2024")));
            ASSERT_TRUE(qml.click("createAccountSubmit"));
            ASSERT_TRUE(qml.waitFor([&] { return qml.find("registrationPage") == nullptr; }));
            ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "noticeBar"); }));
            EXPECT_EQ(textOf(qml, "noticeText"), c.notice);
        }
        // Both tuples must have the same types, four C strings and two QStrings, for the braces to
        // form one list. A row names the page, the property with its state, the signal, the dialog
        // and the two expected titles.
        for (const auto& [name, state, signal, dialog, title, dialogTitle] :
             {std::tuple{"RegistrationPage", "registration", "accountCreated", "checkEmailDialog",
                         c.registrationTitle, c.checkEmailTitle},
              std::tuple{"CloudSetupPage", "setup", "cloudConnected", "connectedDialog", c.setupTitle,
                         c.connectedTitle}}) {
            SCOPED_TRACE(name);
            QmlHarness qml(AuthWide);
            QObject* page = qml.load(QString::fromLatin1(name), filling(AuthWide));
            ASSERT_NE(page, nullptr);
            qml.settle();
            EXPECT_EQ(faults(qml), "") << name;
            // The two pages name their title items differently, so the item is chosen by page.
            EXPECT_EQ(textOf(qml, QString::fromLatin1(name) == QLatin1String("RegistrationPage")
                                      ? "registrationTitle"
                                      : "setupFormTitle"),
                      title);
            shoot(qml, QStringLiteral("%1_%2.png").arg(QLatin1String(name), c.language));
            // Sends the state's signal directly, which opens the dialog without a cloud connection
            // or a new account.
            QMetaObject::invokeMethod(page->property(state).value<QObject*>(), signal);
            QObject* shownDialog = qml.findObject(QString::fromLatin1(dialog));
            ASSERT_NE(shownDialog, nullptr);
            // "opened" turns true only when the opening animation is over, so the texts are
            // checked and pictured at rest.
            ASSERT_TRUE(qml.waitFor([&] { return shownDialog->property("opened").toBool(); }));
            qml.settle();
            EXPECT_EQ(textOf(qml, "dialogTitle"), dialogTitle);
            EXPECT_EQ(faults(qml), "") << dialog;
            shoot(qml, QStringLiteral("%1_%2.png").arg(QLatin1String(dialog), c.language));
        }
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

TEST_F(AuthPagesSmokeTest, DialogsOfThePages)
{
    // The state is looked up by property name and its signal called by name, so a renamed property
    // or signal shows up here as a dialog that does not open.
    const struct {
        const char* page;
        const char* state;
        const char* signal; // the state's, which opens the dialog
        const char* dialog;
        const char* title;
    } cases[] = {
        {"CloudSetupPage", "setup", "cloudConnected", "connectedDialog", "Cloud connected"},
        {"RegistrationPage", "registration", "accountCreated", "checkEmailDialog", "Check your email"},
    };
    for (const auto& c : cases) {
        QmlHarness qml(AuthWide);
        QObject* page = qml.load(QString::fromLatin1(c.page), filling(AuthWide));
        ASSERT_NE(page, nullptr);
        // Plays the part of a successful connection or registration, neither of which can happen
        // in local mode.
        QMetaObject::invokeMethod(page->property(c.state).value<QObject*>(), c.signal);
        QObject* dialog = qml.findObject(QString::fromLatin1(c.dialog));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(qml.waitFor([&] { return dialog->property("opened").toBool(); }));
        EXPECT_EQ(textOf(qml, "dialogTitle"), QString::fromLatin1(c.title));
        shoot(qml, QStringLiteral("%1_%2.png").arg(QLatin1String(c.dialog), sizeName(AuthWide)));
        ASSERT_TRUE(qml.click("dialogButton"));
        // Waits for "visible" to turn false, which happens only once the closing animation has
        // finished.
        ASSERT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
    }
}

TEST_F(AuthPagesSmokeTest, StatusControlsShowLocalMode)
{
    QmlHarness chip;
    ASSERT_NE(chip.load(QStringLiteral("SaasStatusChip")), nullptr);
    EXPECT_EQ(textOf(chip, "saasStatusText"), QStringLiteral("LOCAL MODE"));
    // The chip sits in the shell, so it follows the language of the shell.
    auto& language = AppContext::current().locale();
    // Changed while the chip is already loaded: its text has to follow without the chip being made
    // again.
    runTask(language.setLanguage(QStringLiteral("es")));
    EXPECT_EQ(textOf(chip, "saasStatusText"), QStringLiteral("MODO LOCAL"));
    runTask(language.setLanguage(QStringLiteral("en")));

    QmlHarness card;
    // Loaded after the language is English again, as the expected text is English.
    ASSERT_NE(card.load(QStringLiteral("SaasBootstrapCard")), nullptr);
    EXPECT_EQ(textOf(card, "saasBootstrapText"),
              QStringLiteral(
                  "Local mode is active. Configure SUPABASE_URL and SUPABASE_PUBLISHABLE_KEY to enable the "
                  "multi-company cloud workspace."));
}

TEST_F(AuthPagesSmokeTest, MainWindowLeadsFromTheSetUpPageToTheSignInPageAndOnToTheShell)
{
    // The account must exist before the sign-in below; without these credentials there would be
    // nothing for local mode to accept.
    ASSERT_TRUE(LocalAdministrator::setCredentials(QStringLiteral("admin@korvalinde.local"),
                                                   QStringLiteral("Right-pass-1")));
    QmlHarness qml;
    // Loads the whole main window rather than a single page, so the move from screen to screen is
    // the application's own.
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    RootApp* root = RootApp::current();
    root->showSetup();
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "cloudSetupPage"); }));
    ASSERT_TRUE(qml.click("localModeButton"));
    // The screen value and the page are awaited together, since the root can change its screen
    // before the page is visible.
    ASSERT_TRUE(
        qml.waitFor([&] { return root->screen() == RootApp::SignInScreen && shown(qml, "signInPage"); }));

    // Padded and with a capital letter. It stays in the field for the second attempt, so that
    // sign-in also shows the address is matched in spite of both.
    ASSERT_TRUE(qml.setText("emailField", QStringLiteral(" Admin@Korvalinde.local ")));
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("wrong")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "signInErrorBox"); }));
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);
    // The check had the shell's files prepared; a refused check leaves no shell.
    QObject* shellLoader = qml.findObject(QStringLiteral("shellLoader"));
    ASSERT_NE(shellLoader, nullptr);
    EXPECT_EQ(shellLoader->property("prepared").toList().size(), 2);
    // Waited for, because the shell is not necessarily gone at the moment the error appears.
    EXPECT_TRUE(qml.waitFor([&] { return shellLoader->property("item").value<QObject*>() == nullptr; }));

    // Only the password is replaced, as after a real typing mistake.
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("Right-pass-1")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor([&] { return root->screen() == RootApp::ShellScreen; }));
    // A new shell starts at module 0.
    EXPECT_EQ(root->shellModule(), 0);
}

// A local check's pause is spent building the shell under the sign-in page: a refusal drops it,
// an acceptance shows that same shell. Until then it takes no click.
TEST_F(AuthPagesSmokeTest, ALocalCheckBuildsTheShellUnderThePageAndShowsItOnlyWhenAccepted)
{
    ASSERT_TRUE(LocalAdministrator::setCredentials(QStringLiteral("admin@korvalinde.local"),
                                                   QStringLiteral("Right-pass-1")));
    // The pause lasts until the test opens the gate. It is awaited through QCoro's timer, not its
    // signal wrapper, which takes QTimer's private-signal argument as a null reference.
    QTimer gate;
    // Single shot, so that starting the timer with 0 ends the pause once and leaves the timer
    // idle.
    gate.setSingleShot(true);
    // An hour is far longer than the test waits, so the check stays pending until the timer is
    // started again with 0.
    const auto closeGate = [&gate] { gate.start(std::chrono::hours(1)); };
    closeGate();
    // Ignores the length it is asked to wait: the timer alone decides when the check goes on.
    AuthWait::setWait(
        [&gate](std::chrono::milliseconds) -> QCoro::Task<void> { co_await qCoro(gate).waitForTimeout(); });
    QmlHarness qml;
    ASSERT_NE(qml.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Main.qml"))), nullptr);
    RootApp* root = RootApp::current();
    // Goes straight to the sign-in screen; the set-up page is not part of this test.
    root->showSignIn();
    ASSERT_TRUE(
        qml.waitFor([&] { return root->screen() == RootApp::SignInScreen && shown(qml, "signInPage"); }));
    QObject* shellLoader = qml.findObject(QStringLiteral("shellLoader"));
    ASSERT_NE(shellLoader, nullptr);
    // Read anew on each call, because the loader's item is dropped after a refusal and made again
    // for the next check.
    const auto shell = [&] { return shellLoader->property("item").value<QObject*>(); };
    // Follows the shell without a null check, so it may be called only while a shell exists.
    const auto shellState = [&] { return shell()->property("shellState").value<QObject*>(); };
    // Built and drawn, with its first page's reads done, while the check is still running.
    const auto builtAhead = [&] {
        QObject* made = shell();
        auto* pages = qml.find("shellPageHost");
        // The order of the conditions matters: the state and the page host are reached only once
        // the shell and the host are known to exist.
        return made && made->property("shellState").value<QObject*>()->property("ready").toBool() && pages &&
               pages->property("currentItem").value<QQuickItem*>() != nullptr;
    };

    ASSERT_TRUE(qml.setText("emailField", QStringLiteral("admin@korvalinde.local")));
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("wrong")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor(builtAhead));
    // The shell is complete by now, yet the sign-in page must still be the one on view.
    EXPECT_TRUE(shown(qml, "signInPage"));
    // The sign-in page and the shell under it draw every fill with the rounded frames' pipeline.
    const QStringList fills = plainOpaqueFills(qml.window()->contentItem());
    EXPECT_TRUE(fills.isEmpty()) << fills.join(u'\n').toStdString();
    shoot(qml, QStringLiteral("sign_in_checking_over_shell_%1.png").arg(sizeName(AuthWide)));
    // The lower z keeps the finished shell beneath the sign-in page.
    EXPECT_LT(qobject_cast<QQuickItem*>(shellLoader)->z(), qml.find("screenLoader")->z());
    // A click where the shell has a module tile reaches neither the tile nor the shell.
    const QList<QObject*> tiles = qml.findAll(QStringLiteral("sidebarTile"));
    // At least two tiles are needed, as the second is clicked. The first would prove nothing,
    // because its module is already the current one.
    ASSERT_GT(tiles.size(), 1);
    ASSERT_TRUE(qml.click(qobject_cast<QQuickItem*>(tiles.at(1))));
    // A click that reached the second tile would have moved the index away from 0.
    EXPECT_EQ(shellState()->property("index").toInt(), 0);
    gate.start(0); // the check refuses
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "signInErrorBox"); }));
    // The refused shell must be destroyed and not just hidden.
    ASSERT_TRUE(qml.waitFor([&] { return shell() == nullptr; }));
    EXPECT_EQ(root->screen(), RootApp::SignInScreen);

    // The timer has fired and is idle. Without starting it again the second check would run
    // through, leaving no pause in which to look at the shell.
    closeGate();
    ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("Right-pass-1")));
    ASSERT_TRUE(qml.click("signInButton"));
    ASSERT_TRUE(qml.waitFor(builtAhead));
    // A QPointer turns null when its object is destroyed, so the comparison after the sign-in also
    // fails if the shell was dropped and another built in its place.
    const QPointer<QObject> ahead = shell();
    gate.start(0); // the check accepts
    ASSERT_TRUE(qml.waitFor([&] { return root->screen() == RootApp::ShellScreen; }));
    qml.settle();
    EXPECT_EQ(shell(), ahead.data());
    // The shell is no longer pushed below the other screens, and the item that kept clicks away
    // from it is hidden.
    EXPECT_EQ(qobject_cast<QQuickItem*>(shellLoader)->z(), 0);
    EXPECT_FALSE(qml.find("shellAheadBlocker")->isVisible());
    EXPECT_EQ(shellState()->property("index").toInt(), 0);
    shoot(qml, QStringLiteral("shell_after_local_sign_in_%1.png").arg(sizeName(AuthWide)));
    // The narrow frame too.
    qml.window()->resize(AuthNarrow);
    ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "narrowTopBar"); }));
    qml.settle();
    // Searched again, because the narrow frame brings in items, such as its top bar, that the wide
    // one did not show.
    const QStringList narrowFills = plainOpaqueFills(qml.window()->contentItem());
    EXPECT_TRUE(narrowFills.isEmpty()) << narrowFills.join(u'\n').toStdString();
    shoot(qml, QStringLiteral("shell_after_local_sign_in_%1.png").arg(sizeName(AuthNarrow)));
}

} // namespace

// An error under the fields grows the card downwards: the fields being typed stay where they were,
// on a laptop screen and in the narrow layout.
TEST_F(AuthPagesSmokeTest, TheSignInCardStaysPutWhenAnErrorShows)
{
    for (const char* language : {"en", "es"})
        for (const QSize& size : {AuthWide, AuthNarrow}) {
            SCOPED_TRACE(sizeName(size).toStdString() + " " + language);
            // Set before the page is loaded. Both languages are tried, as the message is of a
            // different length in each and may wrap differently.
            runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(language)));
            QmlHarness qml(size);
            ASSERT_NE(qml.load(QStringLiteral("SignInPage"), filling(size)), nullptr);
            // The page has to be ready and at rest before the position is taken, or its own
            // opening movement would be read as a shift caused by the error.
            ASSERT_TRUE(qml.waitFor([&] { return qml.find("emailField")->hasActiveFocus(); }, 1000));
            qml.settle();
            const QPointF before = qml.find("emailField")->mapToScene(QPointF(0, 0));
            ASSERT_TRUE(qml.setText("emailField", QStringLiteral("guest@elsewhere.test")));
            // Any password will do: it is the unknown address that local mode answers, with a
            // message of some length.
            ASSERT_TRUE(qml.setText("passwordField", QStringLiteral("whatever")));
            ASSERT_TRUE(qml.click("signInButton"));
            ASSERT_TRUE(qml.waitFor([&] { return shown(qml, "signInErrorBox"); }));
            qml.settle();
            // Compared without tolerance: the field may not move by even one pixel, in either
            // direction.
            EXPECT_EQ(qml.find("emailField")->mapToScene(QPointF(0, 0)), before);
            shoot(qml, QStringLiteral("sign_in_error_steady_%1_%2.png")
                           .arg(QString::fromLatin1(language), sizeName(size)));
        }
    // Back to English once both loops are done, since the language outlives the windows made here.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
