/*
 * Checks the rules that merge cloud and local company settings, the cache that keeps a merged
 * result, and the storage used without an organization. The rules and the cache are called
 * directly with plain values and times, so they need neither a server nor a clock. The fixture
 * tests save through the service and read back through the preferences, a second service or the
 * shell's source.
 */
#include "core/directory/property_settings_service.h"

#include "core/directory/directory_state.h"
#include "core/directory/property_settings_source.h"
#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using Service = PropertySettingsService;

namespace {

const QString LocalPrefix = QStringLiteral("vantorel.settings..local");

struct PropertySettingsTest : ::testing::Test {
    TestEnv env;
    DirectoryState state;
    // Declared after the state, since members are built in this order and the service is given the
    // state.
    Service service{state};

    PreferencesStore& prefs() { return env.env().prefs(); }
};

// A null pointer stands for a value the cloud does not have and must become a JSON null. Passing
// it on to fromUtf8 would give an empty text, which is a different case.
QJsonValue cloud(const char* text)
{
    return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue();
}

} // namespace

// The cloud's name is trimmed and wins unless it is blank or the placeholder "Vantorel"; then a
// real local name is taken. With the placeholder on one side and nothing better on the other, the
// placeholder stays.
TEST(PropertySettingsRulesTest, CompanyNameKeepsARealNameOverThePlaceholder)
{
    const struct {
        const char* cloud; // nullptr: no value
        const char* local;
        const char* merged;
    } cases[] = {
        {"Vantorel", "Acme Residential", "Acme Residential"},
        {"Harbor Homes", "Acme Residential", "Harbor Homes"},
        {" Harbor Homes ", "", "Harbor Homes"},
        {"Vantorel", "", "Vantorel"},
        {"Vantorel", " Vantorel ", "Vantorel"},
        {nullptr, " Acme ", "Acme"},
        {"  ", "Vantorel", "Vantorel"},
        {nullptr, "  ", "  "}, // nothing anywhere: the local value untrimmed
    };
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, so the missing value gets a label
        // of its own.
        SCOPED_TRACE(std::string(c.cloud ? c.cloud : "<none>") + " / " + c.local);
        EXPECT_EQ(Service::companyName(cloud(c.cloud), QString::fromUtf8(c.local)),
                  QString::fromUtf8(c.merged));
    }
}

// Here the placeholder is "Main Property". It gives way to any local name, and remains when the
// local one is empty; a real cloud name such as "South Tower" beats the local one.
TEST(PropertySettingsRulesTest, BuildingNameTakesAnyLocalNameOverThePlaceholder)
{
    const struct {
        const char* cloud;
        const char* local;
        const char* merged;
    } cases[] = {
        {"Main Property", "", "Main Property"},
        {"Main Property", "North Tower", "North Tower"},
        {"Main Property", "Main Property", "Main Property"},
        {"South Tower", "North Tower", "South Tower"},
        {nullptr, "North Tower", "North Tower"},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cloud ? c.cloud : "<none>") + " / " + c.local);
        EXPECT_EQ(Service::buildingName(cloud(c.cloud), QString::fromUtf8(c.local)),
                  QString::fromUtf8(c.merged));
    }
}

TEST(PropertySettingsRulesTest, ContactsComeFromTheBuildingThenTheOrganizationThenThisComputer)
{
    PropertySettings local;
    local.address = QStringLiteral(" 1 Local St ");
    local.phone = QStringLiteral("local phone");
    local.email = QStringLiteral("local@example.com");
    local.website = QStringLiteral("local.example");
    local.logoPath = QStringLiteral("org/old.png");
    // A null and a blank text both count as no value. The email, absent from the building and
    // blank here, therefore falls through to this computer's.
    const QJsonObject organization{{"name", "Acme"},
                                   {"address", "2 Org Ave"},
                                   {"phone", QJsonValue::Null},
                                   {"email", "  "},
                                   {"website", " https://acme.example "}};
    const QJsonObject building{
        {"name", "North"}, {"address", ""}, {"phone", "555"}, {"logo_path", QJsonValue::Null}};
    // The address is empty in the building, so the organization's is used; the phone is found in
    // the building and the search ends there. The organization's website loses its outer blanks.
    const PropertySettings merged = Service::merge(local, organization, building, QStringLiteral("LOGO"));
    EXPECT_EQ(merged.address, QStringLiteral("2 Org Ave"));
    EXPECT_EQ(merged.phone, QStringLiteral("555"));
    EXPECT_EQ(merged.email, QStringLiteral("local@example.com"));
    EXPECT_EQ(merged.website, QStringLiteral("https://acme.example"));
    EXPECT_EQ(merged.logoBase64, QStringLiteral("LOGO"));
    EXPECT_EQ(merged.logoPath, QString()); // the cloud's, even when it has none

    // Neither row has an address here, so the local one is handed through as it is.
    const PropertySettings bare = Service::merge(local, {{"name", "Acme"}}, {{"name", "North"}}, {});
    EXPECT_EQ(bare.address, QStringLiteral(" 1 Local St ")); // untrimmed
}

TEST(PropertySettingsCacheTest, FreshForThirtySecondsForItsOrganizationOnly)
{
    PropertySettingsCache cache;
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    PropertySettings s;
    s.companyName = QStringLiteral("Acme");
    // An empty cache answers nothing, even for the moment at which the entry is put in below.
    EXPECT_FALSE(cache.fresh(QStringLiteral("org-a"), t0));
    cache.put(QStringLiteral("org-a"), s, t0);
    // An entry is fresh from 0 up to 29999 ms and stale at exactly 30000. A time before the put,
    // as after a clock set back, is not fresh either, and neither is another organization at any
    // age.
    const struct {
        const char* org;
        qint64 afterMs;
        bool fresh;
    } cases[] = {
        {"org-a", 0, true},      {"org-a", 10000, true}, {"org-a", 29999, true},
        {"org-a", 30000, false}, {"org-b", 1000, false}, {"org-a", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.fresh(QString::fromLatin1(c.org), t0.addMSecs(c.afterMs)).has_value(), c.fresh)
            << c.org << " +" << c.afterMs;
    cache.clear();
    // The same organization and time were fresh in the table, so the clearing alone explains the
    // miss.
    EXPECT_FALSE(cache.fresh(QStringLiteral("org-a"), t0));
}

TEST_F(PropertySettingsTest, LocalModeKeepsEightValuesUnderTheLocalPrefix)
{
    // Nothing is stored yet, so the load gives the values of a default-made PropertySettings,
    // whose company name is the placeholder.
    const PropertySettings defaults = runTask(service.load());
    EXPECT_EQ(defaults, PropertySettings{});
    EXPECT_EQ(defaults.companyName, QStringLiteral("Vantorel"));

    PropertySettings s;
    s.companyName = QStringLiteral("Acme Residential");
    s.buildingName = QStringLiteral("North Tower");
    s.address = QStringLiteral("1 Main St");
    s.phone = QStringLiteral("+1 555 0100");
    s.email = QStringLiteral("office@acme.example");
    s.website = QStringLiteral("https://acme.example");
    s.logoBase64 = QStringLiteral("iVBORw0KGgo=");
    s.logoPath = QStringLiteral("org/branding/logo.png");
    runTask(service.save(s));
    // Two keys are checked in the store itself; the comparison of the whole record below covers
    // the other values.
    EXPECT_EQ(prefs().getString(LocalPrefix + QStringLiteral(".company")), s.companyName);
    EXPECT_EQ(prefs().getString(LocalPrefix + QStringLiteral(".logo_path")), s.logoPath);
    EXPECT_EQ(runTask(Service::prefix()), LocalPrefix);
    // A fresh service on a fresh cache reads the same from the store.
    DirectoryState other;
    // The first service's state may still hold the saved record, so a new state is needed to prove
    // that the store has it.
    EXPECT_EQ(runTask(Service(other).load()), s);
    // Changes the building name in the returned copy and carries the rest over.
    EXPECT_EQ(s.copyWith(QStringLiteral("South Tower")).buildingName, QStringLiteral("South Tower"));
    EXPECT_EQ(s.copyWith(QStringLiteral("South Tower")).website, s.website);
}

TEST_F(PropertySettingsTest, TheShellsDefaultSourceShowsTheStoredSettings)
{
    PropertySettings s;
    s.companyName = QStringLiteral("Acme Residential");
    s.website = QStringLiteral("https://acme.example");
    s.logoBase64 = QStringLiteral("AAAA");
    // The source is created without being given a state, so the settings are saved through the
    // shared one instead of the fixture's.
    runTask(Service(DirectoryState::shared()).save(s));
    const PropertySettingsView view = runTask(PropertySettingsSource::create()->load());
    EXPECT_EQ(view.companyName, s.companyName);
    EXPECT_EQ(view.website, s.website);
    EXPECT_EQ(view.logoBase64, s.logoBase64);
}
