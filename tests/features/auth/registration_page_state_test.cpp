/*
 * Checks the registration form in local mode, where a complete form leads to a notice and no
 * account. SetUp fills in a valid form, and each test spoils or changes part of it before running
 * runRegister to its end. The order of the checks matters: differing passwords come first, then
 * missing fields and length, and a pause follows just for a form that passes. The recorded pauses
 * therefore show how far a run got.
 */
#include "core/saas/saas_test_support.h"

#include "core/saas/auth/auth_wait.h"
#include "features/auth/registration_page_state.h"

#include "features/auth/signal_recorder.h"

#include <chrono>
#include <vector>

namespace {

const QString LocalModeNotice =
    QStringLiteral("Details complete, but no account was created: company accounts need cloud mode.");
// One sentence for a blank field and for a short password, with its "Exception: " prefix as part
// of the expected text.
const QString Incomplete =
    QStringLiteral("Exception: Complete all fields. Password must contain at least 8 characters.");

// Local mode: the form is checked and nothing is created.
struct RegistrationPageStateTest : SaasFixture {
    std::vector<std::chrono::milliseconds> waits;
    RegistrationPageState page;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Replaces the real pause: it notes the length asked for and ends at once, so the tests
        // lose no time and can count pauses.
        AuthWait::setWait([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            waits.push_back(d);
            co_return;
        });
        page.setFullName(QStringLiteral("Ada Moreno"));
        page.setCompanyName(QStringLiteral("Harbor Lofts"));
        page.setEmail(QStringLiteral("ada@harbor.test"));
        setPasswords(QStringLiteral("long-enough"), QStringLiteral("long-enough"));
    }

    // Sets both fields, so a test that wants the later checks can pass the same text twice and get
    // past the comparison.
    void setPasswords(const QString& password, const QString& confirm)
    {
        page.setPassword(password);
        page.setConfirmPassword(confirm);
    }
};

TEST_F(RegistrationPageStateTest, MismatchIsCheckedBeforeAnythingElse)
{
    const struct {
        QString password;
        QString confirm;
    } cases[] = {
        {QStringLiteral("short"), QStringLiteral("shorT")},              // short, but first they differ
        {QStringLiteral("long-enough"), QStringLiteral("long-enough ")}, // a trailing blank counts
    };
    for (const auto& c : cases) {
        setPasswords(c.password, c.confirm);
        // Must stay empty: the comparison fails before the page turns busy.
        SignalRecorder busy(&page, &RegistrationPageState::busyChanged);
        runTask(page.runRegister());
        EXPECT_EQ(page.error(), "Passwords do not match.");
        EXPECT_TRUE(busy.isEmpty());
    }
    EXPECT_TRUE(waits.empty());
}

TEST_F(RegistrationPageStateTest, IncompleteFormOrShortPasswordIsRefused)
{
    // Each row breaks one rule and leaves the rest valid. Seven characters is one short of the
    // minimum of 8, and a name of three blanks counts as missing.
    const struct {
        const char* field;
        QString fullName;
        QString password;
    } cases[] = {
        {"7 characters", QStringLiteral("Ada Moreno"), QStringLiteral("1234567")},
        {"blank name", QStringLiteral("   "), QStringLiteral("long-enough")},
    };
    for (const auto& c : cases) {
        page.setFullName(c.fullName);
        setPasswords(c.password, c.password);
        SignalRecorder finished(&page, &RegistrationPageState::finished);
        runTask(page.runRegister());
        EXPECT_EQ(page.error(), Incomplete) << c.field;
        EXPECT_FALSE(page.busy()) << c.field;
        EXPECT_TRUE(finished.isEmpty()) << c.field;
    }
    // Neither refused form got as far as the pause.
    EXPECT_TRUE(waits.empty());
}

TEST_F(RegistrationPageStateTest, LocalModeChecksTheFormSaysNothingWasCreatedAndCloses)
{
    setPasswords(QStringLiteral("        "), QStringLiteral("        ")); // 8 blanks pass the length check
    SignalRecorder notice(&page, &RegistrationPageState::notice);
    SignalRecorder finished(&page, &RegistrationPageState::finished);
    SignalRecorder created(&page, &RegistrationPageState::accountCreated);
    // Taken before the run and compared at the end, to show that registering in local mode adds or
    // removes no stored setting.
    const QStringList keysBefore = prefs().keys();
    runTask(page.runRegister());
    EXPECT_TRUE(page.error().isEmpty());
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(notice.at(0).at(0).toString(), LocalModeNotice);
    EXPECT_TRUE(notice.at(0).at(0).toString().contains(QLatin1String("no account was created")));
    EXPECT_EQ(notice.at(0).at(1).toInt(), 4000);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(page.busy());
    // The accepted form goes through exactly one pause, unlike the refused ones.
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(prefs().keys(), keysBefore);
}

} // namespace
