#pragma once

#include "core/weather/weather_snapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Time limits of one whole request to the weather services, and the most a reply may hold.
struct OpenMeteoLimits {
    std::chrono::milliseconds geocoding{8000};
    std::chrono::milliseconds forecast{12000};
    qint64 maxReplyBytes = 2 * 1024 * 1024;
};

// The current weather at an address from the Open-Meteo services: the geocoding service turns
// the address into coordinates, the forecast service gives the current conditions there. Both
// over TLS with the environment's network access manager; their hosts are settings (the
// services' own hosts by default) and an address that is not https is refused. Nothing is kept.
//
// The operations take what they need by value and touch no object after an await: a caller may
// go away while a request runs.
class OpenMeteoService {
public:
    static inline const QString GeocodingUrlKey = QStringLiteral("korvalinde.dashboard.geocoding_url.v1");
    static inline const QString ForecastUrlKey = QStringLiteral("korvalinde.dashboard.forecast_url.v1");
    static inline const QString DefaultGeocodingUrl = QStringLiteral("https://geocoding-api.open-meteo.com");
    static inline const QString DefaultForecastUrl = QStringLiteral("https://api.open-meteo.com");
    static inline const QString SearchPath = QStringLiteral("/v1/search");
    static inline const QString ForecastPath = QStringLiteral("/v1/forecast");

    using Limits = OpenMeteoLimits;

    // The hosts of the settings; the defaults when unset or blank.
    static QUrl geocodingBase();
    static QUrl forecastBase();

    // The reading at the trimmed address, labelled after the place found. Throws when no place
    // is found, its coordinates are missing, or the forecast request fails, times out, answers
    // other than 200 or lacks `current` or its temperature.
    static QCoro::Task<WeatherSnapshot> currentWeather(QString address, Limits limits = {});

    // The place of the trimmed address: the city (extractCity) is asked first, the whole address
    // only when the city finds nothing; none when neither does. Never throws for the service.
    static QCoro::Task<std::optional<QJsonObject>> geocodeProperty(QString address, Limits limits = {});

    // The city of a trimmed US address: the part before "NY" / "New York", else the word before
    // the last word "NY" / "New"; none without one (see the tests for the cases).
    static std::optional<QString> extractCity(const QString& address);
    // "name, admin1", or the name, or "Property location".
    static QString friendlyLocationLabel(const QJsonObject& result);
    // Of a non-empty search result list: the first place in New York state, else the first.
    static std::optional<QJsonObject> preferredResult(const QJsonArray& results);
};
