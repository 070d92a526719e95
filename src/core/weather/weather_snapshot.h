#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One reading of the current weather at the property, in degrees Fahrenheit and miles per hour.
struct WeatherSnapshot {
    QString locationLabel;
    double temperature = 0;
    double feelsLike = 0;
    int humidity = 0;     // percent
    double windSpeed = 0; // miles per hour
    int weatherCode = 0;  // WMO weather interpretation code
    QDateTime updatedAt;  // local time the reading was built

    // From the forecast's `current` object: none when its `temperature_2m` is missing or not a
    // number. Absent figures read as the temperature (feels like) or 0.
    static std::optional<WeatherSnapshot> fromCurrent(const QJsonObject& current, QString locationLabel,
                                                      QDateTime updatedAt);

    // The words (in the language in use) and the icon (a Material icon name) of a weather code.
    static QString description(int code);
    static QString iconName(int code);
};

// To the nearest integer, halves away from zero (71.5 gives 72, -0.5 gives -1).
int roundHalfAway(double value);
