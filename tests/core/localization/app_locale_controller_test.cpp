/*
 * Checks how the app's language is chosen, stored and announced, by driving a controller against
 * the preferences store of a test environment. The fixture subscribes to the change signal, so the
 * number of signals can be held against what reached the store. Tests seed the store before
 * initialize() or call setLanguage(), and run the returned coroutine to its end with runTask
 * before they look at anything.
 */
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/prefs_write_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Written out as a literal, so a key renamed in the controller makes the storage checks here fail.
const QString LanguageKey = QStringLiteral("korvalinde.app.language");

struct LocaleFixture : ::testing::Test {
    TestEnv env;
    // Declared after env, so it is built later and destroyed first, and the environment is there
    // for its whole life.
    AppLocaleController controller;
    int notified = 0;

    void SetUp() override
    {
        QObject::connect(&controller, &AppLocaleController::changed, [this] { ++notified; });
    }
    PreferencesStore& prefs() { return env.env().prefs(); }
};

struct StoredCase {
    const char* name;
    // nullopt leaves the key unwritten, while a present value is written even when it is empty.
    std::optional<QString> stored;
    QString expected;
};

void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredLanguageTest : public LocaleFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredLanguageTest, OnlyExactlyEsStartsInSpanish)
{
    if (GetParam().stored)
        prefs().setString(LanguageKey, *GetParam().stored);
    runTask(controller.initialize());
    EXPECT_EQ(controller.languageCode(), GetParam().expected);
    EXPECT_EQ(stringsOf(controller).es(), GetParam().expected == QLatin1String("es"));
    // Loading a stored choice is not a change: even the row that ends in Spanish sends no signal.
    EXPECT_EQ(notified, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredLanguageTest,
                         ::testing::Values(StoredCase{"es", QStringLiteral("es"), QStringLiteral("es")},
                                           StoredCase{"en", QStringLiteral("en"), QStringLiteral("en")},
                                           StoredCase{"fr", QStringLiteral("fr"), QStringLiteral("en")},
                                           StoredCase{"capitals", QStringLiteral("ES"), QStringLiteral("en")},
                                           StoredCase{"padded", QStringLiteral(" es"), QStringLiteral("en")},
                                           StoredCase{"regional", QStringLiteral("es_MX"),
                                                      QStringLiteral("en")},
                                           StoredCase{"empty", QString(), QStringLiteral("en")},
                                           StoredCase{"absent", std::nullopt, QStringLiteral("en")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocaleFixture, ANewControllerSpeaksEnglish)
{
    EXPECT_EQ(controller.languageCode(), QStringLiteral("en"));
    EXPECT_EQ(controller.locale().language(), QLocale::English);
}

TEST_F(LocaleFixture, ChoosingTheLanguageInForceWritesNothingAndDoesNotNotify)
{
    PrefsWriteLog log(prefs().filePath());
    runTask(controller.setLanguage(QStringLiteral("en")));
    runTask(controller.setLanguage(QStringLiteral("fr"))); // anything but "es" means English
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_FALSE(prefs().contains(LanguageKey));
    EXPECT_EQ(notified, 0);

    runTask(controller.setLanguage(QStringLiteral("es")));
    // Forgets the write made by the real change to Spanish, so the log shows the repeated choice
    // alone.
    log.clear();
    runTask(controller.setLanguage(QStringLiteral("es")));
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_EQ(notified, 1);
}

TEST_F(LocaleFixture, AChangeIsStoredBeforeListenersHearOfIt)
{
    std::optional<QString> storedWhenNotified;
    // Reads the store inside the signal. Were the signal sent before the write, the first change
    // would capture nullopt and the second "es".
    QObject::connect(&controller, &AppLocaleController::changed,
                     [&] { storedWhenNotified = prefs().getString(LanguageKey); });
    runTask(controller.setLanguage(QStringLiteral("es")));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(storedWhenNotified, QStringLiteral("es"));
    EXPECT_EQ(stringsOf(controller).preparingWorkspace(),
              QStringLiteral("Preparando su espacio de trabajo…"));

    // The code in force is what gets stored, not the one asked for: "de" goes in as "en".
    runTask(controller.setLanguage(QStringLiteral("de")));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(storedWhenNotified, QStringLiteral("en"));
    EXPECT_EQ(controller.languageCode(), QStringLiteral("en"));
}

TEST_F(LocaleFixture, TheChoiceSurvivesARestart)
{
    runTask(controller.setLanguage(QStringLiteral("es")));
    env.restart();
    // A second controller is needed, as the fixture's own still holds Spanish in memory and would
    // pass without reading the store.
    AppLocaleController next;
    runTask(next.initialize());
    EXPECT_EQ(next.languageCode(), QStringLiteral("es"));
}

TEST_F(LocaleFixture, AFailedWriteChangesTheLocaleButTellsNoOne)
{
    env.installUnwritable();

    runTask(controller.setLanguage(QStringLiteral("es")));
    EXPECT_EQ(controller.languageCode(), QStringLiteral("es"));
    EXPECT_EQ(notified, 0);
}

} // namespace
