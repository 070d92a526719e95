/*
 * Looks a barcode up in two product databases and turns the answer into one result. A lookup
 * builds an address for each source, sends both requests, and parses each reply on its own; the
 * products source wins when both know the code. Failures of a request end as an empty result, so a
 * caller cannot tell an unknown code from a network error.
 */
#include "core/inventory/barcode_product_service.h"

#include "core/app_context.h"
#include "core/network/timed_get.h"
#include "core/store/json_text.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>

namespace {

// What a URI component leaves as it is besides the unreserved characters.
const QByteArray UriComponentKept = QByteArrayLiteral("!*'()");

QString productsOrigin(const QString& key, const QString& fallback)
{
    // The preference is read at each lookup, so a changed origin applies from the next one. A
    // blank value counts as unset.
    const QString stored = Environment::current().prefs().stringOr(key).trimmed();
    return stored.isEmpty() ? fallback : stored;
}

} // namespace

BarcodeProductService& BarcodeProductService::instance()
{
    return AppContext::current().attached<BarcodeProductService>();
}

QString BarcodeProductService::first(const QJsonObject& product, const QStringList& keys)
{
    // Keys are tried in order and blank values are passed over: with "product_name" holding only
    // spaces and "product_name_en" holding "Soap", the result is "Soap".
    for (const QString& key : keys) {
        const QJsonValue value = product.value(key);
        if (value.isString()) {
            const QString trimmed = value.toString().trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        } else if (value.isArray()) {
            QStringList parts;
            for (const QJsonValue& element : value.toArray()) {
                const QString text = jsonText(element);
                // Blank elements are dropped before joining, so ["a", " ", "b"] becomes "a, b"
                // with no empty place between the commas.
                if (!text.trimmed().isEmpty())
                    parts.append(text);
            }
            const QString joined = parts.join(QStringLiteral(", "));
            if (!joined.isEmpty())
                return joined;
        }
    }
    return {};
}

std::optional<BarcodeProductResult> BarcodeProductService::resultOf(const QByteArray& body,
                                                                    const QString& source)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue status = answer.value(QLatin1String("status"));
    const QJsonValue product = answer.value(QLatin1String("product"));
    // The status must be the JSON number 1; the text "1" is refused. A product without a name
    // still passes and gives a result whose name is empty.
    if (!status.isDouble() || status.toDouble() != 1 || !product.isObject())
        return std::nullopt;
    const QJsonObject p = product.toObject();
    BarcodeProductResult result;
    result.name = first(p, {QStringLiteral("product_name"), QStringLiteral("product_name_en")});
    result.brand = first(p, {QStringLiteral("brands")});
    result.description = first(p, {QStringLiteral("generic_name"), QStringLiteral("generic_name_en")});
    result.category = first(p, {QStringLiteral("categories"), QStringLiteral("categories_tags_en")});
    if (result.category.isEmpty())
        result.category = DefaultCategory;
    const QString image = first(p, {QStringLiteral("image_front_url"), QStringLiteral("image_url")});
    if (!image.isEmpty())
        result.imageUrl = image;
    result.source = source;
    return result;
}

QUrl BarcodeProductService::endpoint(const QString& origin, const QString& code)
{
    QString base = origin;
    // The path added below starts with a slash, so all trailing slashes of the origin go, however
    // many there are.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The code is encoded to stay within one path segment: "12/3" becomes "12%2F3".
    const QByteArray address = base.toUtf8() + "/api/v2/product/" +
                               QUrl::toPercentEncoding(code, UriComponentKept) +
                               ".json?fields=" + QUrl::toPercentEncoding(Fields);
    // The address is already encoded, so it is parsed as such and not encoded again. Strict mode
    // makes a malformed origin an invalid URL, which lookupEndpoint answers with none.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QCoro::Task<std::optional<BarcodeProductResult>> BarcodeProductService::lookup(QString code)
{
    code = code.trimmed();
    if (code.isEmpty())
        co_return std::nullopt;
    // Both are asked before either answer is awaited.
    QCoro::Task<std::optional<BarcodeProductResult>> products = lookupEndpoint(
        endpoint(productsOrigin(ProductsOriginKey, DefaultProductsOrigin), code), ProductsSource);
    QCoro::Task<std::optional<BarcodeProductResult>> food =
        lookupEndpoint(endpoint(productsOrigin(FoodOriginKey, DefaultFoodOrigin), code), FoodSource);
    // Both tasks are awaited even when the first has found the product, so a lookup lasts as long
    // as the slower source.
    const std::optional<BarcodeProductResult> fromProducts = co_await std::move(products);
    const std::optional<BarcodeProductResult> fromFood = co_await std::move(food);
    co_return fromProducts ? fromProducts : fromFood;
}

QCoro::Task<std::optional<BarcodeProductResult>> BarcodeProductService::lookupEndpoint(QUrl address,
                                                                                       QString source)
{
    if (!address.isValid())
        co_return std::nullopt;
    // Catching here keeps one source's failure from reaching lookup, where it would discard the
    // other source's answer.
    try {
        QNetworkRequest request(address);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("User-Agent", UserAgent);
        const TimedGetReply reply = co_await timedGet(request, m_timeout);
        if (!reply.succeeded() || reply.status != 200)
            co_return std::nullopt;
        co_return resultOf(reply.body, source);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
