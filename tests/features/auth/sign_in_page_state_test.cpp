/*
 * Tests signing in on a device in local mode, where a stored administrator is the one account that
 * can get in. The real pause before the answer is replaced by one that the fixture records and can
 * hold, so a test can press again or delete the page in the middle of a sign-in. Most tests set
 * email and password, run the login and read the error, the signals and the pauses. The last test
 * checks the wording of failures directly, with no page.
 */
#include "core/saas/saas_test_support.h"

#include "core/saas/auth/auth_wait.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/auth/local_administrator.h"
#include "features/auth/sign_in_page_state.h"
#include "platform/backend/backend_error.h"

#include "features/auth/signal_recorder.h"
#include <QCoreApplication>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString AdminEmail = QStringLiteral("boss@building.test");
// Contains capitals, so its lower-case form serves as a wrong password that differs in nothing
// else.
const QString AdminPassword = QStringLiteral("Front-Desk-2024");

// Local mode (no ready cloud) with a known administrator; the sign-in's pauses are recorded
// and pass at once unless held.
struct SignInPageStateTest : SaasFixture {
    std::vector<std::chrono::milliseconds> waits;
    // With holdWaits set, a pause lasts until released is set too. waitsEnded counts finished
    // pauses, whereas waits grows as soon as one begins.
    bool holdWaits = false;
    bool released = false;
    int waitsEnded = 0;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Without stored credentials no test here would mean anything, so a failure ends the
        // set-up and the test body is skipped.
        ASSERT_TRUE(LocalAdministrator::setCredentials(AdminEmail, AdminPassword));
        // Captures the fixture and not the page, so a held pause can still finish after its page
        // is deleted.
        AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            waits.push_back(d);
            // Looks again every 5 ms, so a release takes effect once the event loop runs and not
            // at the moment the flag is set.
            while (holdWaits && !released)
                co_await QCoro::sleepFor(5ms);
            ++waitsEnded;
        });
    }
};

TEST_F(SignInPageStateTest, LocalModeRefusesAnotherEmailAtOnceWithoutLookingFurther)
{
    SignInPageState page;
    page.setEmail(QStringLiteral("someone@else.test"));
    // The right password for the wrong email: the refusal must rest on the email alone.
    page.setPassword(AdminPassword);
    SignalRecorder signedIn(&page, &SignInPageState::signedIn);
    runTask(page.runLogin());
    EXPECT_EQ(page.error(),
              "This device is in local mode. Open Cloud Workspace Setup to connect to your company account.");
    EXPECT_FALSE(page.busy());
    // This refusal comes at once, before any pause.
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(signedIn.isEmpty());
}

TEST_F(SignInPageStateTest, AdministratorWithAWrongPasswordIsRefusedAfterThePause)
{
    SignInPageState page;
    page.setEmail(AdminEmail);
    page.setPassword(AdminPassword.toLower());
    runTask(page.runLogin());
    EXPECT_EQ(page.error(), "Invalid email or password.");
    // One pause of 250 ms was asked for; the replaced wait records it without spending it.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{250ms});
    EXPECT_FALSE(page.busy());
    // Both fields stay as typed after a refusal.
    EXPECT_EQ(page.email(), AdminEmail);
    EXPECT_EQ(page.password(), AdminPassword.toLower());
}

TEST_F(SignInPageStateTest, AdministratorEmailWithCapitalsAndBlanksSignsIn)
{
    SignInPageState page;
    // Differs from the stored email by capitals and outer blanks, which must not matter.
    page.setEmail(QStringLiteral("  BOSS@Building.test "));
    page.setPassword(AdminPassword);
    SignalRecorder signedIn(&page, &SignInPageState::signedIn);
    runTask(page.runLogin());
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_FALSE(page.busy());
}

TEST_F(SignInPageStateTest, SecondPressWhileSigningInDoesNothing)
{
    // Keeps the first sign-in inside its pause while the button is pressed again.
    holdWaits = true;
    SignInPageState page;
    page.setEmail(AdminEmail);
    page.setPassword(AdminPassword);
    SignalRecorder signedIn(&page, &SignInPageState::signedIn);
    page.login();
    ASSERT_TRUE(page.busy());
    page.login();
    page.login();
    released = true;
    // wait counts emissions from its own start. It can't miss this one, because the held pause
    // resumes in the event loop and not on the line above.
    ASSERT_TRUE(signedIn.wait(5000));
    // One more round of events, so that a second sign-in, had one been started, could still show
    // up in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_FALSE(page.busy());
}

TEST_F(SignInPageStateTest, ClosingThePageDuringASignInIsHarmless)
{
    holdWaits = true;
    // Allocated with new so that it can be deleted while its sign-in is held in the pause.
    auto* page = new SignInPageState;
    page->setEmail(AdminEmail);
    page->setPassword(AdminPassword);
    page->login();
    ASSERT_TRUE(page->busy());
    delete page;
    released = true;
    // The closed page's sign-in runs on past its pause into nothing.
    ASSERT_TRUE(SignalRecorder::runUntil([&] { return waitsEnded == 1; }));
    QCoreApplication::processEvents();

    // Opened again, the page signs in as if nothing had been left pending.
    SignInPageState again;
    again.setEmail(AdminEmail);
    again.setPassword(AdminPassword);
    SignalRecorder signedIn(&again, &SignInPageState::signedIn);
    // released is still true, so this second pause passes at once although holdWaits is set.
    runTask(again.runLogin());
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_TRUE(again.error().isEmpty());
    EXPECT_FALSE(again.busy());
    // One pause from the deleted page and one from the new page.
    EXPECT_EQ(waitsEnded, 2);
}

TEST_F(SignInPageStateTest, PasswordResetNeedsTheCloud)
{
    SignInPageState page;
    page.setEmail(AdminEmail);
    SignalRecorder notice(&page, &SignInPageState::notice);
    // Even the local administrator's own email gets a notice instead of a reset, and the page
    // shows no error.
    runTask(page.runResetPassword());
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(notice.at(0).at(0).toString(), QStringLiteral("Password recovery is available in cloud mode."));
    EXPECT_EQ(notice.at(0).at(1).toInt(), 4000);
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_FALSE(page.busy());
}

TEST_F(SignInPageStateTest, FailedSignInsAreWordedForTheUser)
{
    const QString unreachable = SignInPageState::UnreachableMessage;
    // Builds an error of the "auth" kind, the kind whose code and words are read as a sign-in
    // failure.
    const auto auth = [](int status, const char* code, const char* message) {
        return BackendError(status, QStringLiteral("auth"), QString::fromLatin1(code),
                            QString::fromLatin1(message));
    };
    // Too many attempts are recognised in two ways: by the words "Too Many Requests" under status
    // 400 with a meaningless code, and by a 429. A code without a sentence of its own, such as
    // user_banned, falls back to the unreachable message.
    const struct {
        BackendError error;
        QString shown;
    } cases[] = {
        {auth(400, "invalid_credentials", "Invalid login credentials"),
         QStringLiteral(
             "Invalid email or password. If you just accepted an invitation, use the password you created "
             "there, or reset your password.")},
        {auth(400, "email_not_confirmed", "Email not confirmed"),
         QStringLiteral("Confirm the invitation email before signing in.")},
        {auth(400, "x", "Too Many Requests"),
         QStringLiteral("Too many sign-in attempts. Wait a few minutes, then try again.")},
        {auth(429, "over_request_rate_limit", "Request rate limit reached"),
         QStringLiteral("Too many sign-in attempts. Wait a few minutes, then try again.")},
        {auth(400, "user_banned", "User is banned"), unreachable},
        // The same words from another service are no sign-in failure.
        {BackendError(400, QStringLiteral("rest"), QStringLiteral("x"),
                      QStringLiteral("Invalid login credentials")),
         unreachable},
        {BackendError(0, QStringLiteral("network"), QStringLiteral("ConnectionRefusedError"),
                      QStringLiteral("Connection refused")),
         unreachable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignInPageState::friendlyLoginError(c.error), c.shown) << c.error.message.toStdString();
    // This exception brings its own text, which is shown unchanged; any other application error
    // gets the fallback below.
    EXPECT_EQ(SignInPageState::friendlyLoginError(InvitationActivationException()),
              InvitationActivationException::text());
    EXPECT_EQ(SignInPageState::friendlyLoginError(AppError::generic(QStringLiteral("anything"))),
              unreachable);
}

} // namespace
