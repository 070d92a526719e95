/*
 * Builds a weather reading from the forecast's JSON and turns its weather code into words and an
 * icon name. fromCurrent insists on the temperature alone and fills the other figures with
 * defaults, rounding the whole-number ones with roundHalfAway. description and iconName test
 * ascending upper bounds, so the order of their tests matters.
 */
#include "core/weather/weather_snapshot.h"

#include "core/localization/app_strings.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

int roundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value); // std::round takes halves away from zero
    // Clamped before the cast, because converting a double outside the range of int is undefined
    // behaviour: 3e9 gives 2147483647.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

namespace {

std::optional<double> numberAt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

std::optional<WeatherSnapshot> WeatherSnapshot::fromCurrent(const QJsonObject& current, QString locationLabel,
                                                            QDateTime updatedAt)
{
    const std::optional<double> temperature = numberAt(current, QStringLiteral("temperature_2m"));
    if (!temperature)
        return std::nullopt;
    WeatherSnapshot s;
    s.locationLabel = std::move(locationLabel);
    s.temperature = *temperature;
    s.feelsLike = numberAt(current, QStringLiteral("apparent_temperature")).value_or(*temperature);
    // A humidity of 64.5 is stored as 65. The weather code below is read the same way, and an
    // absent one becomes 0, which is shown as a clear sky.
    s.humidity = roundHalfAway(numberAt(current, QStringLiteral("relative_humidity_2m")).value_or(0));
    s.windSpeed = numberAt(current, QStringLiteral("wind_speed_10m")).value_or(0);
    s.weatherCode = roundHalfAway(numberAt(current, QStringLiteral("weather_code")).value_or(0));
    s.updatedAt = std::move(updatedAt);
    return s;
}

QString WeatherSnapshot::description(int code)
{
    const AppStrings s = stringsOf();
    if (code == 0)
        return s.weatherClearSky();
    // Negative codes share this branch with 1 to 3. The tests have no lower bounds, so a code
    // between two groups joins the next one up: 10 reads as foggy, and everything above 86 as
    // thunderstorms.
    if (code < 0 || code <= 3)
        return s.weatherPartlyCloudy();
    if (code <= 48)
        return s.weatherFoggy();
    if (code <= 57)
        return s.weatherDrizzle();
    if (code <= 67)
        return s.weatherRain();
    if (code <= 77)
        return s.weatherSnow();
    if (code <= 82)
        return s.weatherRainShowers();
    if (code <= 86)
        return s.weatherSnowShowers();
    return s.weatherThunderstorms();
}

QString WeatherSnapshot::iconName(int code)
{
    if (code == 0)
        return QStringLiteral("wb_sunny");
    if (code < 0 || code <= 3)
        return QStringLiteral("cloud");
    if (code <= 48)
        return QStringLiteral("foggy");
    // Drizzle and rain share this icon, so there is no step at 57 as in description. The other
    // bounds are the same in both and must stay so, or words and icon would disagree.
    if (code <= 67)
        return QStringLiteral("water_drop");
    if (code <= 77)
        return QStringLiteral("ac_unit");
    if (code <= 82)
        return QStringLiteral("umbrella");
    if (code <= 86)
        return QStringLiteral("cloudy_snowing");
    return QStringLiteral("thunderstorm");
}
