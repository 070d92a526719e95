/*
 * Checks the administrator account kept in local preferences: its default sign-in, the replacement
 * of that sign-in, and stored hashes that cannot be read. Tests that use the stored credentials
 * create a TestEnv first.
 */
#include "core/saas/auth/local_administrator.h"

#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

const QString DefaultPassword = QStringLiteral("Korvalinde2026!");

TEST(LocalAdministrator, DefaultCredentialsAreTheDocumentedOnes)
{
    TestEnv env;
    EXPECT_EQ(LocalAdministrator::email(), QStringLiteral("admin@korvalinde.local"));
    // The address is compared trimmed and without regard to case, while the password must match in
    // case too.
    EXPECT_TRUE(LocalAdministrator::matchesEmail(QStringLiteral("  Admin@KORVALINDE.local ")));
    EXPECT_TRUE(runTask(LocalAdministrator::matchesPassword(DefaultPassword)));
    EXPECT_FALSE(runTask(LocalAdministrator::matchesPassword(DefaultPassword.toLower())));
}

TEST(LocalAdministrator, NewCredentialsAreStoredAsASaltedHashOnly)
{
    TestEnv env;
    ASSERT_TRUE(LocalAdministrator::setCredentials(QStringLiteral(" Chief@Tower.test "),
                                                   QStringLiteral("Tower-pass-9")));
    EXPECT_EQ(LocalAdministrator::email(), QStringLiteral("chief@tower.test"));
    const QString stored = env.env().prefs().stringOr(LocalAdministrator::PasswordHashKey);
    // Only the algorithm and the round count are compared, because the salt and hash follow them.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$120000$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Tower-pass-9")));
    EXPECT_TRUE(runTask(LocalAdministrator::matchesPassword(QStringLiteral("Tower-pass-9"))));
    // Stored credentials replace the defaults; the old pair is no longer a second way in.
    EXPECT_FALSE(runTask(LocalAdministrator::matchesPassword(DefaultPassword)));
    EXPECT_FALSE(LocalAdministrator::matchesEmail(QStringLiteral("admin@korvalinde.local")));
}

TEST(LocalAdministrator, AMalformedStoredHashMatchesNothing)
{
    // The entries break one part after another: nothing at all, no separators, a zero or
    // non-numeric count, another algorithm, no salt, and a hash of five characters, which is not
    // whole Base64. Each must give false.
    for (const char* bad :
         {"", "plain-text", "pbkdf2-sha256$0$c2FsdA==$AAAA", "pbkdf2-sha256$x$c2FsdA==$AAAA",
          "md5$1000$c2FsdA==$AAAA", "pbkdf2-sha256$1000$$AAAA", "pbkdf2-sha256$1000$c2FsdA==$short"})
        EXPECT_FALSE(LocalAdministrator::verifyPassword(QString::fromLatin1(bad), QStringLiteral("anything")))
            << bad;
}

} // namespace
