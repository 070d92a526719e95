/*
 * Turns a postal address into a current weather reading in two HTTP stages. geocodeProperty asks
 * for the city pulled from the address, then for the address itself, and picks one place from the
 * results; currentWeather sends that place's coordinates to the forecast service and hands the
 * `current` object to WeatherSnapshot. Failed geocoding requests are logged and the next candidate
 * is tried, whereas forecast failures reach the caller as exceptions. Both stages go through
 * fetchJson, which leaves judging the HTTP status to them.
 */
#include "core/weather/open_meteo_service.h"

#include "core/app_error.h"
#include "core/localization/app_strings.h"
#include "core/network/timed_get.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

#include <cmath>

Q_LOGGING_CATEGORY(lcWeather, "korvalinde.weather")

namespace {

// The setting is looked up on each call, and one of white space alone counts as unset.
QUrl configuredBase(const QString& key, const QString& fallback)
{
    const QString stored = Environment::current().prefs().getString(key).value_or(QString()).trimmed();
    return QUrl(stored.isEmpty() ? fallback : stored);
}

// One GET with Accept JSON, the whole exchange within the limit. Throws on a refused address, a
// network failure, a time-out or an oversized reply; any status is answered.
QCoro::Task<TimedGetReply> fetchJson(QUrl base, QString path, QUrlQuery query,
                                     std::chrono::milliseconds limit, qint64 maxBytes)
{
    // Checked before a request is built. QUrl stores the scheme in lower case, so "HTTPS" passes;
    // a bare host name without a scheme parses as a path and is refused.
    if (base.scheme() != QLatin1String("https") || base.host().isEmpty())
        throw AppError::state(QStringLiteral("The weather service address must be an https address."));
    QUrl url = base;
    QString basePath = url.path();
    // The request paths begin with a slash, so trailing ones are dropped from the base: "/proxy/"
    // and "/v1/search" join to "/proxy/v1/search", and a base path of "/" leaves just
    // "/v1/search".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // Qt 6 allows HTTP/2 unless told otherwise; this keeps the request on HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const TimedGetReply reply = co_await timedGet(request, limit, maxBytes);
    switch (reply.end) {
    case TimedGetReply::End::Dropped:
        throw AppError::network(QStringLiteral("The weather request was dropped."));
    case TimedGetReply::End::TimedOut:
        throw AppError::network(QStringLiteral("The weather service did not answer in time."));
    case TimedGetReply::End::TooLarge:
        throw AppError::network(QStringLiteral("The weather reply is too large."));
    case TimedGetReply::End::Finished:
        break;
    }
    // A status of 0 is taken as no HTTP answer at all. Qt also reports 4xx and 5xx answers as
    // errors, so an error counts as a network failure only below 400, such as a 200 whose body
    // broke off; a 404 is returned for the caller to judge.
    if (reply.status == 0 || (reply.error != QNetworkReply::NoError && reply.status < 400))
        throw AppError::network(reply.errorText);
    co_return reply;
}

// The body as text in the character set its content type names (UTF-8 without one).
QString decodedText(const TimedGetReply& answer)
{
    // Takes bare and quoted values: charset=utf-8 and Charset = "utf-8" both capture utf-8,
    // because the group stops at a quote, a semicolon or white space.
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charsetPattern.match(answer.contentType.value_or(QString()));
    const QByteArray charset = m.hasMatch() ? m.captured(1).toLatin1() : QByteArray("UTF-8");
    QStringDecoder decoder(charset.constData());
    // A character set name unknown to Qt gives an invalid decoder; the text is then read as UTF-8
    // instead of failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(answer.body);
}

// Accepts JSON numbers only: a latitude sent as the string "40.7" gives none, and so does a
// missing key, whose value is undefined.
std::optional<double> coordinate(const QJsonObject& place, const QString& key)
{
    const QJsonValue v = place.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

// wordRule picks the second accepted spelling. A whole part between commas can be "new york", but
// once the text is split at spaces only "new" is left to look for. The match ignores case and is
// otherwise exact, so "NY 10001" does not pass.
bool isNewYorkName(const QString& text, bool wordRule)
{
    const QString lower = text.toLower();
    return lower == QLatin1String("ny") ||
           lower == (wordRule ? QLatin1String("new") : QLatin1String("new york"));
}

} // namespace

QUrl OpenMeteoService::geocodingBase()
{
    return configuredBase(GeocodingUrlKey, DefaultGeocodingUrl);
}

QUrl OpenMeteoService::forecastBase()
{
    return configuredBase(ForecastUrlKey, DefaultForecastUrl);
}

std::optional<QString> OpenMeteoService::extractCity(const QString& address)
{
    // Everything from the first five-digit group on is dropped, so that a state followed by its
    // ZIP code stands alone: "12 Main St, Albany, NY 12207" becomes "12 Main St, Albany, NY".
    static const QRegularExpression zip(QStringLiteral("\\b\\d{5}(?:-\\d{4})?\\b"));
    QString text = address;
    const QRegularExpressionMatch m = zip.match(text);
    if (m.hasMatch())
        text = text.left(m.capturedStart()).trimmed();

    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]+"));
    QStringList parts;
    for (const QString& part : text.split(separators)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    // Text without a comma or line break gives none here, before the word search below;
    // geocodeProperty then asks for the whole address.
    if (parts.size() < 2)
        return std::nullopt;
    // Searched from the end so that the state wins over a city of the same name: "5 Broad St, New
    // York, NY" matches its last part and gives "New York". Index 0 is left out because no part
    // stands before it.
    for (qsizetype i = parts.size() - 1; i >= 1; --i) {
        if (isNewYorkName(parts.at(i), false))
            return parts.at(i - 1);
    }

    // Reached when no part after the first is the state alone. "5 Broad St, Albany New York" has
    // the words "Albany", "New", "York" at its end; "New" matches and "Albany" is the answer.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        if (!isNewYorkName(words.at(i), true))
            continue;
        if (i == 0)
            return std::nullopt;
        QString city = words.at(i - 1);
        // These words come from the unsplit text and may still carry a comma, as "Albany," does in
        // "5 Broad St Albany, NY USA".
        while (city.endsWith(QLatin1Char(',')))
            city.chop(1);
        return city;
    }
    return std::nullopt;
}

QString OpenMeteoService::friendlyLocationLabel(const QJsonObject& result)
{
    const QString name = result.value(QStringLiteral("name")).toString().trimmed();
    const QString region = result.value(QStringLiteral("admin1")).toString().trimmed();
    if (!name.isEmpty() && !region.isEmpty())
        return name + QStringLiteral(", ") + region;
    if (!name.isEmpty())
        return name;
    return stringsOf().weatherPropertyLocation();
}

std::optional<QJsonObject> OpenMeteoService::preferredResult(const QJsonArray& results)
{
    std::optional<QJsonObject> first;
    for (const QJsonValue& v : results) {
        if (!v.isObject())
            continue;
        const QJsonObject place = v.toObject();
        // Remembered in case no place in New York state follows. An empty list, or one without
        // objects, leaves it unset and the answer is none.
        if (!first)
            first = place;
        const QString country = place.value(QStringLiteral("country_code")).toString().toUpper();
        const QString region = place.value(QStringLiteral("admin1")).toString().toLower();
        if (country == QLatin1String("US") &&
            (region == QLatin1String("new york") || region == QLatin1String("ny")))
            return place;
    }
    return first;
}

QCoro::Task<std::optional<QJsonObject>> OpenMeteoService::geocodeProperty(QString address, Limits limits)
{
    QStringList candidates;
    const std::optional<QString> city = extractCity(address);
    // The city goes in front because the loop below stops at the first candidate that yields a
    // place.
    if (city && !city->isEmpty())
        candidates.append(*city);
    if (!candidates.contains(address))
        candidates.append(address);
    const QUrl base = geocodingBase();
    for (const QString& name : std::as_const(candidates)) {
        QUrlQuery query;
        query.setQueryItems({{QStringLiteral("name"), name},
                             {QStringLiteral("count"), QStringLiteral("10")},
                             {QStringLiteral("language"), QStringLiteral("en")},
                             {QStringLiteral("format"), QStringLiteral("json")},
                             {QStringLiteral("countryCode"), QStringLiteral("US")}});
        // The try stands inside the loop so that a time-out on the city still lets the whole
        // address be asked. Each candidate has the full limit to itself: with the default 8
        // seconds, two of them can take about 16.
        try {
            const TimedGetReply answer =
                co_await fetchJson(base, SearchPath, query, limits.geocoding, limits.maxReplyBytes);
            if (answer.status != 200)
                continue;
            // fromJson expects UTF-8, so the decoded text is encoded again. A reply without
            // `results` becomes an empty array, gives no place and lets the loop go on.
            const QJsonDocument doc = QJsonDocument::fromJson(decodedText(answer).toUtf8());
            if (!doc.isObject())
                continue;
            const std::optional<QJsonObject> place =
                preferredResult(doc.object().value(QStringLiteral("results")).toArray());
            if (place)
                co_return place;
        } catch (const std::exception& error) {
            qCInfo(lcWeather).noquote() << "Geocoding a candidate failed:" << errorText(error);
        }
    }
    co_return std::nullopt;
}

QCoro::Task<WeatherSnapshot> OpenMeteoService::currentWeather(QString address, Limits limits)
{
    const std::optional<QJsonObject> place = co_await geocodeProperty(address, limits);
    if (!place)
        throw AppError::state(QStringLiteral("The property address was not found."));
    // Checked before the forecast request, so a place without usable numbers costs no second call.
    const std::optional<double> latitude = coordinate(*place, QStringLiteral("latitude"));
    const std::optional<double> longitude = coordinate(*place, QStringLiteral("longitude"));
    if (!latitude || !longitude)
        throw AppError::format(QStringLiteral("The place found has no coordinates."));
    const QString label = friendlyLocationLabel(*place);

    QUrlQuery query;
    // Fixed notation with six decimals keeps exponents out of the query: 40.7128 is sent as
    // 40.712800. The units asked for here are those WeatherSnapshot declares for its fields, and
    // the `current` names are the keys fromCurrent reads, so both sides must change together.
    query.setQueryItems(
        {{QStringLiteral("latitude"), QString::number(*latitude, 'f', 6)},
         {QStringLiteral("longitude"), QString::number(*longitude, 'f', 6)},
         {QStringLiteral("current"),
          QStringLiteral(
              "temperature_2m,apparent_temperature,relative_humidity_2m,weather_code,wind_speed_10m")},
         {QStringLiteral("temperature_unit"), QStringLiteral("fahrenheit")},
         {QStringLiteral("wind_speed_unit"), QStringLiteral("mph")},
         {QStringLiteral("timezone"), QStringLiteral("auto")},
         {QStringLiteral("forecast_days"), QStringLiteral("1")}});
    const TimedGetReply answer =
        co_await fetchJson(forecastBase(), ForecastPath, query, limits.forecast, limits.maxReplyBytes);
    if (answer.status != 200)
        throw AppError::network(QStringLiteral("The forecast service answered %1.").arg(answer.status));
    // A body that does not parse gives a null document whose object() is empty, so the check below
    // covers broken JSON as well as a missing `current`.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    const QJsonValue current = doc.object().value(QStringLiteral("current"));
    if (!doc.isObject() || !current.isObject())
        throw AppError::format(QStringLiteral("The forecast reply has no current conditions."));
    // The clock is read after the reply has arrived, so the time spent waiting does not make the
    // reading look older.
    std::optional<WeatherSnapshot> reading =
        WeatherSnapshot::fromCurrent(current.toObject(), label, Environment::current().clock().now());
    if (!reading)
        throw AppError::format(QStringLiteral("The forecast reply has no temperature."));
    co_return *reading;
}
