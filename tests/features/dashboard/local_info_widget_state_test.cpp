/*
 * Tests the dashboard card that shows clock, calendar and weather, together with the address
 * parsing, place choice and rounding behind it. Plain tests check the static helpers through
 * tables of cases. The fixture tests run a real card against a local HTTPS server: the card
 * searches for a place, asks for the forecast at its coordinates, and publishes texts that the
 * tests read once a load has ended. Clock and timers are moved by hand, while network limits and
 * waits run in real time. Replies must be prepared before the card is opened or refreshed.
 */
#include "features/dashboard/local_info_widget_state.h"

#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"
#include "core/weather/open_meteo_service.h"
#include "platform/prefs/preferences_store.h"
#include "support/event_wait.h"
#include "support/local_https_server.h"
#include "support/manual_timers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace {

using namespace std::chrono_literals;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The defaults describe a place in Brooklyn, so a test passes coordinates or a country only where
// they matter to its result.
QJsonObject place(const QString& name, const QString& admin1, double latitude = 40.6782,
                  double longitude = -73.9442, const QString& country = QStringLiteral("US"))
{
    return {{"name", name},
            {"admin1", admin1},
            {"country_code", country},
            {"latitude", latitude},
            {"longitude", longitude}};
}

QByteArray forecast(const QJsonObject& current)
{
    return json({{"current", current}, {"current_units", QJsonObject{{"temperature_2m", "°F"}}}});
}

// Four figures end in .5 so that rounding shows in the card: 71.5 reads as 72, 64.5 as 65, 55.5 as
// 56 and 8.5 as 9.
const QJsonObject MildDay{{"temperature_2m", 71.5},
                          {"apparent_temperature", 64.5},
                          {"relative_humidity_2m", 55.5},
                          {"weather_code", 2},
                          {"wind_speed_10m", 8.5}};

// The two Open-Meteo services as one local HTTPS peer: the geocoding answers by the searched
// name (unknown names find nothing), the forecast answers what it is given.
struct WeatherFixture : SaasFixture {
    LocalHttpsServer server;
    QHash<QString, QJsonArray> places;
    LocalHttpsServer::Reply forecastReply{200, forecast(MildDay)};
    ManualTimerFactory timers;
    // Declared last and so destroyed first: the card holds a pointer to timers, which must outlive
    // it.
    std::unique_ptr<LocalInfoWidgetState> card;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(13, 7, 3)));
        prefs().setString(OpenMeteoService::GeocodingUrlKey, server.origin());
        // The trailing slash is deliberate: one base address has it and the other does not, and
        // both must lead to the right path. A doubled slash would miss ForecastPath in the
        // responder.
        prefs().setString(OpenMeteoService::ForecastUrlKey, server.origin() + QStringLiteral("/"));
        // The responder reads places and forecastReply when a request arrives, so a test can
        // change them between two loads of the same card.
        server.setResponder(
            [this](const LocalHttpsServer::Request& r) -> std::optional<LocalHttpsServer::Reply> {
                if (r.path == OpenMeteoService::ForecastPath)
                    return forecastReply;
                if (r.path != OpenMeteoService::SearchPath)
                    return std::nullopt;
                const QString name = QUrlQuery(r.query).queryItemValue("name", QUrl::FullyDecoded);
                const auto found = places.constFind(name);
                // An unknown name gets a successful reply without a "results" key, so finding
                // nothing is distinct from an HTTP failure.
                if (found == places.constEnd())
                    return LocalHttpsServer::Reply{200, json({{"generationtime_ms", 0.5}})};
                return LocalHttpsServer::Reply{200, json({{"results", *found}})};
            });
    }

    // Replaces the card of an earlier call, so a reference returned before is dead after the next
    // call. Timers, limits and address are set before open(), which starts the first load and the
    // timers with them.
    LocalInfoWidgetState& open(const QString& address)
    {
        card = std::make_unique<LocalInfoWidgetState>();
        card->setTimers(&timers);
        card->setLimits({std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)});
        card->setAddress(address);
        card->open();
        return *card;
    }
    // The count runs over the life of one card and includes failed loads: pass 2 for the first
    // refresh, and 1 again after a new open(). The 15 seconds leave ample room for several
    // requests of 1.5 seconds each.
    bool settled(int loads = 1)
    {
        return waitUntil([&] { return card->loadsEnded() >= loads; }, 15000);
    }
    // Decoded names in the order the server received them, which lets a test check that the city
    // was asked before the whole address. Requests of earlier cards in the same test are included.
    QStringList searchedNames() const
    {
        QStringList names;
        for (const auto& r : server.requests())
            if (r.path == OpenMeteoService::SearchPath)
                names.append(QUrlQuery(r.query).queryItemValue("name", QUrl::FullyDecoded));
        return names;
    }
    int forecastRequests() const
    {
        return int(std::count_if(server.requests().cbegin(), server.requests().cend(),
                                 [](const auto& r) { return r.path == OpenMeteoService::ForecastPath; }));
    }
};

} // namespace

// A city comes back only where New York state is recognised, so the Illinois address gives none.
// In "Flat 2, 10 Main St Brooklyn NY" the state shares its part with the street, and the word
// before it is taken; in "9 Main St Rye, NY" the state stands alone and the whole part before it
// is returned.
TEST(ExtractCity, CasesOfTheAddress)
{
    const struct {
        QString address;
        std::optional<QString> city;
    } cases[] = {
        {"123 Main St, Brooklyn, NY 11201", "Brooklyn"},
        {"500 Park Ave, New York, NY 10022", "New York"},
        {"1 Main St, Albany, New York", "Albany"},
        {"1 Main St, Albany, new york 12207-1234", "Albany"},
        {"12 Elm St, Springfield, IL 62701", std::nullopt},
        {"10 Main St Brooklyn NY", std::nullopt},        // no comma: one part
        {"10 Main St Brooklyn NY, 11201", std::nullopt}, // one part once the ZIP code is cut
        {"Flat 2, 10 Main St Brooklyn NY", "Brooklyn"},  // the word rule
        {"Flat 2,\n10 Main St Queens ny", "Queens"},
        {"Flat 2, 10 Main St, Yonkers, New", "Yonkers"}, // "New" as a word
        {"Flat 2, 9 Main St Rye, NY", "9 Main St Rye"},  // the part before NY, whole
        {"Unit 4, NY 10001", "Unit 4"},
        {"NY, Brooklyn", std::nullopt},                    // NY as the first part decides nothing
        {"11201 Main St, Brooklyn, NY", std::nullopt},     // a house number taken as the ZIP code
        {"Apt 3, 123456 Main St Brooklyn NY", "Brooklyn"}, // six digits are no ZIP code
        {"", std::nullopt},
    };
    // EXPECT lets the loop go on after a failing row, and the streamed address tells which row it
    // was.
    for (const auto& c : cases)
        EXPECT_EQ(OpenMeteoService::extractCity(c.address), c.city) << c.address.toStdString();
}

// The -1 row shows that a code outside the ordinary range still gets words and an icon, the same
// as code 2.
TEST(WeatherCodes, DescriptionAndIcon)
{
    const struct {
        int code;
        const char* description;
        const char* icon;
    } cases[] = {
        {0, "Clear sky", "wb_sunny"},
        {2, "Partly cloudy", "cloud"},
        {-1, "Partly cloudy", "cloud"},
        {45, "Foggy", "foggy"},
        {51, "Drizzle", "water_drop"},
        {61, "Rain", "water_drop"},
        {71, "Snow", "ac_unit"},
        {80, "Rain showers", "umbrella"},
        {85, "Snow showers", "cloudy_snowing"},
        {95, "Thunderstorms", "thunderstorm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeatherSnapshot::description(c.code), QString::fromUtf8(c.description)) << c.code;
        EXPECT_EQ(WeatherSnapshot::iconName(c.code), QString::fromLatin1(c.icon)) << c.code;
    }
}

// The values tell this rule from its neighbours: rounding halves to even would turn 64.5 into 64,
// and adding a half and taking the floor would turn -2.5 into -2.
TEST(WeatherRounding, HalvesGoAwayFromZero)
{
    EXPECT_EQ(roundHalfAway(71.5), 72);
    EXPECT_EQ(roundHalfAway(64.5), 65);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(71.49), 71);
}

// The clock, date, month and weekday letters follow the language: 12 hours in English, 24 in Spanish.
TEST(LocalInfoFormats, ClockAndDateInEachLanguage)
{
    const AppStrings english(QLocale(QLocale::English));
    const AppStrings spanish(QLocale(QLocale::Spanish));
    const QDate day(2026, 3, 4);
    // The rows cover the edges of the 12-hour clock: the hour after midnight reads 12 AM and noon
    // reads 12 PM. Hours have no leading zero in either language, so five past midnight is
    // "0:05:09" in Spanish.
    const struct {
        QTime time;
        const char* english;
        const char* spanish;
    } clocks[] = {
        {QTime(0, 5, 9), "12:05:09 AM", "0:05:09"},  {QTime(12, 0, 0), "12:00:00 PM", "12:00:00"},
        {QTime(13, 7, 3), "1:07:03 PM", "13:07:03"}, {QTime(11, 59, 59), "11:59:59 AM", "11:59:59"},
        {QTime(21, 0, 0), "9:00:00 PM", "21:00:00"},
    };
    for (const auto& c : clocks) {
        EXPECT_EQ(LocalInfoWidgetState::formatTime(QDateTime(day, c.time), english), c.english);
        EXPECT_EQ(LocalInfoWidgetState::formatTime(QDateTime(day, c.time), spanish), c.spanish);
    }
    // The time of the last update leaves out the seconds but keeps the 12 or 24 hours of its
    // language.
    EXPECT_EQ(LocalInfoWidgetState::formatUpdated(QDateTime(day, QTime(13, 7, 3)), english),
              QStringLiteral("1:07 PM"));
    EXPECT_EQ(LocalInfoWidgetState::formatUpdated(QDateTime(day, QTime(13, 7, 3)), spanish),
              QStringLiteral("13:07"));

    // A Spanish month is lower case within a date but capitalised when it stands alone as the
    // calendar's title, hence the separate month columns.
    const struct {
        QDate date;
        const char* english;
        const char* spanish;
        const char* englishMonth;
        const char* spanishMonth;
    } dates[] = {
        {day, "Wednesday, March 4, 2026", "miércoles, 4 de marzo de 2026", "March", "Marzo"},
        {QDate(2026, 3, 7), "Saturday, March 7, 2026", "sábado, 7 de marzo de 2026", "March", "Marzo"},
        {QDate(2027, 1, 31), "Sunday, January 31, 2027", "domingo, 31 de enero de 2027", "January", "Enero"},
        {QDate(2026, 8, 10), "Monday, August 10, 2026", "lunes, 10 de agosto de 2026", "August", "Agosto"},
    };
    for (const auto& d : dates) {
        const QDateTime at(d.date, QTime(9, 0));
        EXPECT_EQ(LocalInfoWidgetState::formatDate(at, english), QString::fromUtf8(d.english));
        EXPECT_EQ(LocalInfoWidgetState::formatDate(at, spanish), QString::fromUtf8(d.spanish));
        EXPECT_EQ(LocalInfoWidgetState::monthTitle(d.date.month(), english),
                  QString::fromUtf8(d.englishMonth));
        EXPECT_EQ(LocalInfoWidgetState::monthTitle(d.date.month(), spanish),
                  QString::fromUtf8(d.spanishMonth));
    }
    // Weeks start on Sunday in both languages. Spanish uses X for miércoles, which keeps it apart
    // from the M of martes.
    EXPECT_EQ(LocalInfoWidgetState::weekdayLettersOf(english),
              (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
    EXPECT_EQ(LocalInfoWidgetState::weekdayLettersOf(spanish),
              (QStringList{"D", "L", "M", "X", "J", "V", "S"}));
}

// Blanks are counted from Sunday to the first of the month, whichever day of that month is passed:
// 31 August gives 6 because 1 August is a Saturday, and April 2026, starting on a Wednesday, gives
// 3.
TEST(LocalInfoFormats, CalendarMonths)
{
    // March 2026 starts on a Sunday, August 2026 on a Saturday.
    EXPECT_EQ(LocalInfoWidgetState::leadingBlanksOf(QDate(2026, 3, 17)), 0);
    EXPECT_EQ(LocalInfoWidgetState::leadingBlanksOf(QDate(2026, 8, 31)), 6);
    EXPECT_EQ(LocalInfoWidgetState::leadingBlanksOf(QDate(2026, 4, 1)), 3);
    // February follows the full Gregorian rule: 2028 divides by 4 and is a leap year, 2100 divides
    // by 100 and is not, 2000 divides by 400 and is.
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2028, 2), 29);
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2100, 2), 28);
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2000, 2), 29);
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2026, 2), 28);
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2026, 4), 30);
    EXPECT_EQ(LocalInfoWidgetState::monthLength(2026, 12), 31);
}

// A good reading: the city is asked first; the forecast gets the place's coordinates with six
// decimals and the Part's parameters in order; the card shows the rounded figures.
TEST_F(WeatherFixture, AReadingFromTheCityFirst)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York", 40.6501, -73.94958)});
    // The spaces around the address must not reach the search or hinder finding the city.
    LocalInfoWidgetState& c = open("  123 Main St, Brooklyn, NY 11201 ");
    EXPECT_TRUE(c.loading());
    EXPECT_TRUE(c.refreshing());
    ASSERT_TRUE(settled());
    EXPECT_EQ(searchedNames(), QStringList{"Brooklyn"});
    // The search comes first and the forecast last, since the forecast needs the coordinates the
    // search returns.
    const auto& search = server.requests().first();
    EXPECT_EQ(search.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(search.query, QStringLiteral("name=Brooklyn&count=10&language=en&format=json&countryCode=US"));
    const auto& weather = server.requests().last();
    EXPECT_EQ(weather.path, QStringLiteral("/v1/forecast"));
    EXPECT_EQ(weather.header("accept"), QByteArray("application/json"));
    // Compared in decoded form, so it does not matter whether the commas in the list of fields
    // were sent percent-encoded.
    EXPECT_EQ(
        QUrlQuery(weather.query).toString(QUrl::FullyDecoded),
        QStringLiteral("latitude=40.650100&longitude=-73.949580&current=temperature_2m,apparent_temperature,"
                       "relative_humidity_2m,weather_code,wind_speed_10m&temperature_unit=fahrenheit&"
                       "wind_speed_unit=mph&timezone=auto&forecast_days=1"));

    EXPECT_FALSE(c.loading());
    EXPECT_FALSE(c.refreshing());
    EXPECT_EQ(c.error(), QString());
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Brooklyn, New York"));
    EXPECT_EQ(c.temperatureText(), QStringLiteral("72°"));
    EXPECT_EQ(c.description(), QStringLiteral("Partly cloudy"));
    EXPECT_EQ(c.weatherIcon(), QStringLiteral("cloud"));
    EXPECT_EQ(c.detailsLine(), QStringLiteral("Feels 65° • 56% humidity • 9 mph wind"));
    EXPECT_EQ(c.updatedLine(), QStringLiteral("Updated 1:07 PM"));
}

// The whole address is asked only when the city finds nothing; an address without a city is
// asked once, whole.
TEST_F(WeatherFixture, TheWholeAddressOnlyWhenTheCityFindsNothing)
{
    const QString address = QStringLiteral("123 Main St, Brooklyn, NY 11201");
    // Only the whole address is known to the server, so the search for "Brooklyn" comes back empty
    // and the second one succeeds. The empty admin1 leaves the label with the name alone, without
    // a comma.
    places.insert(address, QJsonArray{place("Kings County", "")});
    LocalInfoWidgetState& c = open(address);
    ASSERT_TRUE(settled());
    EXPECT_EQ(searchedNames(), (QStringList{"Brooklyn", address}));
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Kings County"));

    // Without a responder the default reply serves the forecast too. It has no "current" part, so
    // this load cannot give a reading, but it still ends, and only its first search matters here.
    server.setResponder({});
    const QString noCity = QStringLiteral("12 Elm St, Springfield, IL 62701");
    server.setDefaultReply({200, json({{"results", QJsonArray{place("Springfield", "Illinois")}}})});
    // The server keeps the requests of the first card, so this size is the index of the first
    // request of the second one.
    const qsizetype before = server.requests().size();
    open(noCity);
    ASSERT_TRUE(settled());
    ASSERT_GT(server.requests().size(), before);
    EXPECT_EQ(QUrlQuery(server.requests().at(before).query).queryItemValue("name", QUrl::FullyDecoded),
              noCity);
}

// Of the results, the first in New York state wins; else the first; the label falls back to the
// name, then to "Property location".
TEST_F(WeatherFixture, ThePlaceInNewYorkStateIsPreferred)
{
    // The number 7 is no object and must be skipped, and Iowa is the first usable place. The third
    // entry wins over it by its state "NY", despite the lower-case country, and also comes before
    // the fourth, which matches as "New York".
    const QJsonArray results{QJsonValue(7), place("Brooklyn", "Iowa", 41.7, -92.4),
                             place("Brooklyn", "NY", 40.65, -73.95, "us"), place("Brooklyn", "New York")};
    const std::optional<QJsonObject> chosen = OpenMeteoService::preferredResult(results);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->value("admin1").toString(), QStringLiteral("NY"));
    EXPECT_EQ(OpenMeteoService::preferredResult({place("Brooklyn", "Iowa"), place("Brooklyn", "Ohio")})
                  ->value("admin1")
                  .toString(),
              QStringLiteral("Iowa"));
    EXPECT_EQ(OpenMeteoService::preferredResult({}), std::nullopt);
    // The name is trimmed, and a state made of spaces counts as absent.
    EXPECT_EQ(OpenMeteoService::friendlyLocationLabel({{"name", " Rye "}, {"admin1", " "}}),
              QStringLiteral("Rye"));
    // A state without a name is not enough for a label.
    EXPECT_EQ(OpenMeteoService::friendlyLocationLabel({{"admin1", "New York"}}),
              QStringLiteral("Property location"));

    places.insert("Brooklyn", results);
    LocalInfoWidgetState& c = open("123 Main St, Brooklyn, NY 11201");
    ASSERT_TRUE(settled());
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Brooklyn, NY"));
    // Latitude 40.65 belongs to the chosen entry; Iowa's would read 41.700000. So the forecast is
    // asked for the same place that the label names.
    EXPECT_TRUE(QUrlQuery(server.requests().last().query).queryItemValue("latitude") == "40.650000");
}

TEST_F(WeatherFixture, AnEmptyAddressSendsNoRequest)
{
    LocalInfoWidgetState& c = open("   ");
    // No wait is needed: without an address the card has its final state as soon as open()
    // returns.
    EXPECT_FALSE(c.loading());
    EXPECT_FALSE(c.hasReading());
    EXPECT_EQ(c.error(), QStringLiteral("Add the property address in Settings."));
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Property location"));
    EXPECT_EQ(c.weatherIcon(), QStringLiteral("cloud_queue"));
    // Goes through one full weather period, so the periodic load is shown to stay silent as well.
    timers.advance(600s);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Every way a load fails without an earlier reading ends in the one sentence; the reason is
// never shown.
TEST_F(WeatherFixture, FailuresWithoutAReading)
{
    const QString address = QStringLiteral("123 Main St, Brooklyn, NY 11201");
    // Each row breaks one step of the load: the first three fail at the place, the others at the
    // forecast. The row with status 500 carries a good body, so the status alone must fail it, and
    // numbers sent as text are not converted.
    const struct {
        const char* name;
        QJsonArray found;
        LocalHttpsServer::Reply forecast;
    } cases[] = {
        {"no place", {}, {200, forecast(MildDay)}},
        {"no coordinates", {QJsonObject{{"name", "Brooklyn"}}}, {200, forecast(MildDay)}},
        {"coordinates as text",
         {QJsonObject{{"name", "Brooklyn"}, {"latitude", "40.6"}, {"longitude", "-73.9"}}},
         {200, forecast(MildDay)}},
        {"forecast status", {place("Brooklyn", "New York")}, {500, forecast(MildDay)}},
        {"not JSON", {place("Brooklyn", "New York")}, {200, "<html>busy</html>"}},
        {"no current", {place("Brooklyn", "New York")}, {200, json({{"hourly", QJsonObject{}}})}},
        {"no temperature", {place("Brooklyn", "New York")}, {200, forecast({{"weather_code", 3}})}},
        {"temperature as text", {place("Brooklyn", "New York")}, {200, forecast({{"temperature_2m", "70"}})}},
    };
    for (const auto& c : cases) {
        places.clear();
        // With no entry at all, both the city and the whole address find nothing.
        if (!c.found.isEmpty())
            places.insert("Brooklyn", c.found);
        forecastReply = c.forecast;
        // This local name hides the fixture's member, but both refer to the same card, so
        // settled() waits for the right one.
        LocalInfoWidgetState& card = open(address);
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_FALSE(card.loading()) << c.name;
        EXPECT_FALSE(card.refreshing()) << c.name;
        EXPECT_FALSE(card.hasReading()) << c.name;
        EXPECT_EQ(card.error(),
                  QStringLiteral("Weather is temporarily unavailable. Tap refresh to try again."))
            << c.name;
    }
}

// A missing figure reads as the temperature (feels like) or 0.
TEST_F(WeatherFixture, AbsentFiguresHaveDefaults)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York")});
    // Only the temperature is sent. It rounds from -3.5 to -4 and serves as the feels-like figure
    // too, while the absent weather code counts as 0, which is "Clear sky".
    forecastReply = {200, forecast({{"temperature_2m", -3.5}})};
    LocalInfoWidgetState& c = open("123 Main St, Brooklyn, NY 11201");
    ASSERT_TRUE(settled());
    EXPECT_EQ(c.temperatureText(), QStringLiteral("-4°"));
    EXPECT_EQ(c.description(), QStringLiteral("Clear sky"));
    EXPECT_EQ(c.detailsLine(), QStringLiteral("Feels -4° • 0% humidity • 0 mph wind"));
}

// A request that outlasts its limit fails the load.
TEST_F(WeatherFixture, ASilentServiceTimesOut)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York")});
    server.setNeverAnswer(true);
    card = std::make_unique<LocalInfoWidgetState>();
    card->setTimers(&timers);
    // Long enough for a loaded machine to get each request to the server before giving up on it.
    card->setLimits({std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)});
    card->setAddress("123 Main St, Brooklyn, NY 11201");
    card->open();
    // The limits run in real time, not on the manual timers, which are not advanced here. Two
    // unanswered searches take about 3 seconds, well within the 15 that settled() allows.
    ASSERT_TRUE(settled());
    // The city and the whole address, each within its limit.
    EXPECT_EQ(searchedNames().size(), 2);
    EXPECT_EQ(card->error(), QStringLiteral("Weather is temporarily unavailable. Tap refresh to try again."));
}

// After a good reading a failed refresh keeps the reading, its label and its icon, and says so;
// the next good load clears the sentence.
TEST_F(WeatherFixture, AFailedRefreshKeepsTheReading)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York")});
    LocalInfoWidgetState& c = open("123 Main St, Brooklyn, NY 11201");
    ASSERT_TRUE(settled());
    // Changed after the first load has ended, so that load gets the good forecast and the refresh
    // gets the failure.
    forecastReply = {503, "{}"};
    c.refreshWeather();
    EXPECT_FALSE(c.loading()); // the old values stay on screen
    EXPECT_TRUE(c.refreshing());
    c.refreshWeather(); // disabled while it runs
    ASSERT_TRUE(settled(2));
    // One forecast from opening and one from the refresh. If the second call had started a load of
    // its own, there would be more.
    EXPECT_EQ(forecastRequests(), 2);
    EXPECT_TRUE(c.hasReading());
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Brooklyn, New York"));
    EXPECT_EQ(c.weatherIcon(), QStringLiteral("cloud"));
    EXPECT_EQ(c.temperatureText(), QStringLiteral("72°"));
    EXPECT_EQ(c.error(), QStringLiteral("Unable to refresh weather. Showing the last successful update."));

    // The new figures differ from the first reading in temperature and icon, so values left over
    // from it would show.
    forecastReply = {200, forecast(QJsonObject{{"temperature_2m", 50}, {"weather_code", 95}})};
    c.refreshWeather();
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(c.error(), QString());
    EXPECT_EQ(c.temperatureText(), QStringLiteral("50°"));
    EXPECT_EQ(c.weatherIcon(), QStringLiteral("thunderstorm"));
}

// The clock ticks every second, the weather every 600 seconds; an address change loads at once,
// another change of spaces only does not; clearing the address drops the reading.
TEST_F(WeatherFixture, TimersAndAddressChanges)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York")});
    LocalInfoWidgetState& c = open("123 Main St, Brooklyn, NY 11201");
    ASSERT_TRUE(settled());
    EXPECT_EQ(c.clockText(), QStringLiteral("1:07:03 PM"));
    env.clock().set(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    // The text is stored at each tick, not worked out when it is read, so moving the clock alone
    // changes nothing.
    EXPECT_EQ(c.clockText(), QStringLiteral("1:07:03 PM"));
    timers.advance(1s);
    EXPECT_EQ(c.clockText(), QStringLiteral("11:59:59 PM"));
    // Midnight at the end of March: a single tick must move the date, the month's name, its length
    // and its blanks together.
    env.clock().set(QDateTime(QDate(2026, 4, 1), QTime(0, 0, 0)));
    timers.advance(1s);
    EXPECT_EQ(c.dateText(), QStringLiteral("Wednesday, April 1, 2026"));
    EXPECT_EQ(c.monthName(), QStringLiteral("April"));
    EXPECT_EQ(c.today(), 1);
    EXPECT_EQ(c.leadingBlanks(), 3);
    EXPECT_EQ(c.daysInMonth(), 30);

    // Two seconds have already passed above, so this reaches 599, one short of the weather period,
    // and no second load may have ended.
    timers.advance(597s);
    EXPECT_EQ(c.loadsEnded(), 1);
    timers.advance(1s); // 600 seconds after opening
    ASSERT_TRUE(settled(2));
    EXPECT_EQ(forecastRequests(), 2);

    // Equal to the present address once trimmed, so it starts nothing. The next call changes the
    // street but not the city, which the server still knows, and its load is the third.
    c.setAddress(" 123 Main St, Brooklyn, NY 11201  ");
    c.setAddress("500 Park Ave, Brooklyn, NY 11205");
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(forecastRequests(), 3);

    // Takes effect at once, without a load to wait for.
    c.setAddress("");
    EXPECT_FALSE(c.hasReading());
    EXPECT_EQ(c.error(), QStringLiteral("Add the property address in Settings."));
    EXPECT_EQ(c.locationLabel(), QStringLiteral("Property location"));
}

// Closed: both timers stop, and a reply that arrives afterwards applies nothing.
TEST_F(WeatherFixture, AfterClosingTimersStopAndLateRepliesApplyNothing)
{
    places.insert("Brooklyn", QJsonArray{place("Brooklyn", "New York")});
    // Keeps the search reply back so that the card can be closed in the middle of its load.
    server.setHoldReplies(true);
    // The card lives in storage of the test's own, poisoned once the card is gone: a late reply
    // that still reached the card would write into it (or fail on what it finds there).
    alignas(LocalInfoWidgetState) std::array<unsigned char, sizeof(LocalInfoWidgetState)> storage{};
    // Built in place so that the destructor can run while the memory stays valid and readable.
    // Freed memory could not be inspected afterwards.
    auto* held = new (storage.data()) LocalInfoWidgetState();
    held->setTimers(&timers);
    held->setLimits({std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)});
    held->setAddress("123 Main St, Brooklyn, NY 11201");
    held->open();
    // One timer for the clock and one for the weather.
    EXPECT_EQ(timers.activeCount(), 2);
    // Closing before the search reached the server would leave no late reply to test.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    held->~LocalInfoWidgetState();
    // Must follow the destructor, which needs the card's real contents.
    storage.fill(0xA5);
    EXPECT_EQ(timers.activeCount(), 0);
    // Holding ends before the release, or the forecast request that follows would be held as well.
    server.setHoldReplies(false);
    server.releaseHeld();
    // The forecast request still goes out (the work runs on) but nothing is applied anywhere.
    ASSERT_TRUE(waitUntil([&] { return forecastRequests() == 1; }));
    // The condition is never true, so this simply waits half a second to give the forecast reply
    // time to arrive; its result is of no interest.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](unsigned char b) { return b == 0xA5; }))
        << "a late reply wrote into the closed card";
}

// The weather words, the clock and the calendar follow the language in use.
TEST_F(WeatherFixture, SpanishWords)
{
    // The language is set before the card is created, so its first texts are already Spanish. The
    // empty address keeps the weather service out of it.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    LocalInfoWidgetState& c = open("");
    EXPECT_EQ(c.error(), QStringLiteral("Agregue la dirección de la propiedad en Configuración."));
    EXPECT_EQ(WeatherSnapshot::description(61), QStringLiteral("Lluvia"));
    EXPECT_EQ(c.dateText(), QStringLiteral("miércoles, 4 de marzo de 2026"));
    EXPECT_EQ(c.clockText(), QStringLiteral("13:07:03"));
    EXPECT_EQ(c.monthName(), QStringLiteral("Marzo"));
    EXPECT_EQ(c.weekdayLetters(), (QStringList{"D", "L", "M", "X", "J", "V", "S"}));
}

// Only https reaches the services: an address of the settings that is not is refused unasked.
TEST_F(WeatherFixture, APlainHttpHostIsRefused)
{
    // Points at the same server and port but with the http scheme, so a request that was sent
    // after all would have somewhere to go.
    prefs().setString(OpenMeteoService::GeocodingUrlKey,
                      QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    LocalInfoWidgetState& c = open("123 Main St, Brooklyn, NY 11201");
    // A refusal ends the load like any other failure, so it is counted and the card does not stay
    // loading.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(c.error(), QStringLiteral("Weather is temporarily unavailable. Tap refresh to try again."));
    // A blank setting counts as none, and the default address is used.
    prefs().setString(OpenMeteoService::GeocodingUrlKey, QStringLiteral(" "));
    EXPECT_EQ(OpenMeteoService::geocodingBase(), QUrl(OpenMeteoService::DefaultGeocodingUrl));
}
