/*
 * Tests AuthService while no cloud is ready: one built-in administrator can sign in, registration
 * only validates its input, password recovery is refused and sign-out changes nothing. Most tests
 * replace the pause with a recorder, so they can check that it was asked for without waiting. The
 * last fixture keeps the real timer and measures it.
 */
#include "core/saas/saas_test_support.h"

#include "core/saas/auth/auth_service.h"
#include "core/saas/auth/auth_wait.h"
#include "core/saas/tenant/tenant_session.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Local mode: the cloud is not ready. The sign-in pauses are recorded and pass at once.
struct AuthServiceLocalTest : SaasFixture {
    // Holds one entry for each pause asked for; loops clear it before each case so that a
    // comparison covers that case alone.
    std::vector<std::chrono::milliseconds> waits;
    AuthService auth;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Stands in for the real pause: it notes the length and finishes at once. It captures the
        // fixture, so it must not be called after the fixture is gone.
        AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            waits.push_back(d);
            co_return;
        });
    }
};

// `signsIn` is the expected answer of login(), which reports a refusal as false and not as an
// error.
struct LoginCase {
    const char* email;
    const char* password;
    bool signsIn;
};

// The e-mail is trimmed and compared without regard to case, while the password must match
// exactly, including a leading space. Refused attempts pause for the same 250 ms as the accepted
// one, so the time taken does not tell them apart.
TEST_F(AuthServiceLocalTest, OnlyTheLocalAdministratorSignsInAfterThePause)
{
    const LoginCase cases[] = {
        {"admin@korvalinde.local", "Korvalinde2026!", true},
        {"  ADMIN@Korvalinde.Local\t", "Korvalinde2026!", true},
        {"admin@korvalinde.local", "korvalinde2026!", false},
        {"admin@korvalinde.local", " Korvalinde2026!", false},
        {"someone@korvalinde.local", "Korvalinde2026!", false},
    };
    for (const auto& c : cases) {
        waits.clear();
        EXPECT_EQ(runTask(auth.login(QString::fromUtf8(c.email), QString::fromUtf8(c.password))), c.signsIn)
            << c.email << " / " << c.password;
        EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{250ms}) << c.email;
    }
}

// The local administrator is a stand-in for a cloud that is not ready, not for one that is
// unreachable: a valid stored set-up whose server is down keeps the cloud sign-in.
TEST_F(AuthServiceLocalTest, TheLocalAdministratorSignsInOnlyWhileTheCloudIsNotReady)
{
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves an
    // address that is valid but where nothing answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString down = QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* what;
        QString url;
        bool cloudReady;
    } cases[] = {
        {"stored set-up with an invalid address", QStringLiteral("not a project"), false},
        {"stored set-up whose server is down", down, true},
    };
    for (const auto& c : cases) {
        // The runtime is restarted and the set-up stored before initialize(), so each case is
        // judged on its own stored address and not on the state left by the one before.
        restart();
        storeCloudSetup(c.url, QStringLiteral("sb_publishable_test_key"));
        runTask(SaasRuntime::initialize());
        // Being ready means that the stored set-up is valid, not that the server can be reached:
        // the address of the closed server still counts as ready.
        ASSERT_EQ(SaasRuntime::cloudReady(), c.cloudReady) << c.what;
        bool signedIn = false;
        // With the server down the cloud sign-in may fail with an exception. That is as good as
        // false here, since the test asks only whether the local administrator got in.
        try {
            signedIn = runTask(
                auth.login(QStringLiteral("admin@korvalinde.local"), QStringLiteral("Korvalinde2026!")));
        } catch (const std::exception&) {
        }
        EXPECT_EQ(signedIn, !c.cloudReady) << c.what;
    }
}

struct RegistrationCase {
    const char* company;
    const char* email;
    const char* name;
    const char* password;
    bool valid;
};

// Eight characters pass and seven do not. Company, e-mail and name count as missing when they hold
// only spaces, whereas a password of eight spaces is accepted.
TEST_F(AuthServiceLocalTest, RegistrationNeedsEveryFieldAndEightCharacters)
{
    const RegistrationCase cases[] = {
        {"Harbour View", "a@b.test", "Ana Ruiz", "12345678", true},
        {"Harbour View", "a@b.test", "Ana Ruiz", "1234567", false},
        {"Harbour View", "a@b.test", "Ana Ruiz", "        ", true}, // the password is not trimmed
        {"   ", "a@b.test", "Ana Ruiz", "12345678", false},
        {"Harbour View", " ", "Ana Ruiz", "12345678", false},
        {"Harbour View", "a@b.test", "", "12345678", false},
    };
    for (const auto& c : cases) {
        waits.clear();
        // Compared after the call, to show that neither an accepted nor a refused registration
        // adds or removes a preference.
        const QStringList before = prefs().keys();
        const auto task = [&] {
            return auth.registerAccount(QString::fromUtf8(c.company), QString::fromUtf8(c.email),
                                        QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        };
        if (c.valid) {
            EXPECT_NO_THROW(runTask(task())) << c.password;
            EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{250ms});
        } else {
            const auto error = errorOf(task());
            ASSERT_TRUE(error) << c.company << "|" << c.email << "|" << c.name << "|" << c.password;
            EXPECT_EQ(error->message(),
                      QStringLiteral("Complete all fields. Password must contain at least 8 characters."));
            // The input is checked before the pause, so a refused form is answered at once.
            EXPECT_TRUE(waits.empty());
        }
        EXPECT_EQ(prefs().keys(), before); // nothing is created locally
    }
}

TEST_F(AuthServiceLocalTest, PasswordRecoveryIsRefused)
{
    const auto error = errorOf(auth.resetPassword(QStringLiteral("admin@korvalinde.local")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              QStringLiteral("Password recovery is available when cloud authentication is configured."));
}

// The counterpart of the cloud sign-out: in local mode logout() must neither call the closer nor
// drop the remembered organization.
TEST_F(AuthServiceLocalTest, SignOutLeavesTheInspectionDatabaseAndTheRememberedOrganization)
{
    int closed = 0;
    AuthService::setInspectionDatabaseCloser([&closed]() -> QCoro::Task<void> {
        ++closed;
        co_return;
    });
    prefs().setString(TenantSession::ActiveOrganizationKey, QStringLiteral("org-7"));
    runTask(auth.logout());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(prefs().getString(TenantSession::ActiveOrganizationKey), QStringLiteral("org-7"));
}

// The real timer. A local answer never comes sooner than the pause, whenever the pause starts: a
// timer that may be rounded to a nearby wake-up (up to 5% early) would answer sooner.
struct LocalSignInPauseTest : SaasFixture {};

// Uses the plain SaasFixture, because the recorder of AuthServiceLocalTest would return at once
// and leave nothing to measure.
TEST_F(LocalSignInPauseTest, ThePauseNeverEndsEarly)
{
    // The lead-in waits ask for 1, 4, 7, 10 and 13 ms, which shifts the start of each measured
    // pause.
    for (int start = 0; start < 5; ++start) {
        // Each pause starts at another point of the clock's milliseconds.
        runTask(AuthWait::wait(std::chrono::milliseconds(3 * start + 1)));
        QElapsedTimer clock;
        clock.start();
        runTask(AuthWait::wait(AuthWait::LocalSignInPause));
        // Compared in nanoseconds, so that an end even a fraction of a millisecond early is
        // noticed.
        EXPECT_GE(clock.nsecsElapsed(), std::chrono::nanoseconds(AuthWait::LocalSignInPause).count())
            << "pause " << start;
    }
}

} // namespace
