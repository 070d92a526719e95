#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// What a product database knows of a scanned barcode. Every member has a default (`{}`), so a
// result written with designated initialisers names only what it sets.
struct BarcodeProductResult {
    QString name{};
    QString brand{};
    QString description{};
    QString category{};                // "Cleaning Supplies" when the database names none
    std::optional<QString> imageUrl{}; // none when the database has no picture
    QString source{};                  // "Open Products Facts" or "Open Food Facts"

    bool operator==(const BarcodeProductResult&) const = default;
};

// Looks a barcode up in two public product databases at once and answers the first that knows
// it, Open Products Facts before Open Food Facts. Never fails: a database that fails, answers
// late or does not know the code counts as not knowing it. Holds no state between calls.
class BarcodeProductService : public QObject {
    Q_OBJECT
public:
    static inline const QString ProductsSource = QStringLiteral("Open Products Facts");
    static inline const QString FoodSource = QStringLiteral("Open Food Facts");
    // Settings: the origin of each database's public endpoint.
    static inline const QString ProductsOriginKey = QStringLiteral("korvalinde.inventory.products_origin.v1");
    static inline const QString FoodOriginKey = QStringLiteral("korvalinde.inventory.food_origin.v1");
    static inline const QString DefaultProductsOrigin = QStringLiteral("https://world.openproductsfacts.org");
    static inline const QString DefaultFoodOrigin = QStringLiteral("https://world.openfoodfacts.org");
    static inline const QString Fields = QStringLiteral(
        "code,product_name,product_name_en,brands,generic_name,generic_name_en,categories,categories_tags_en,"
        "quantity,image_front_url,image_url");
    static inline const QByteArray UserAgent = "Vantorel/3.2.25 barcode-inventory";
    static inline const QString DefaultCategory = QStringLiteral("Cleaning Supplies");
    static constexpr std::chrono::milliseconds DefaultTimeout{6000};
    // The most a product picture may weigh, wherever it is fetched: a larger one is not taken.
    static constexpr qint64 PictureMaxBytes = 20 * 1024 * 1024;

    BarcodeProductService() = default;

    // The current home's service.
    static BarcodeProductService& instance();
    // How long each database may take to answer.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The product of the code (trimmed); none for a blank code, sending nothing, or when
    // neither database knows it.
    QCoro::Task<std::optional<BarcodeProductResult>> lookup(QString code);

    // The first usable value of the keys: a text not blank (trimmed), or a list's non-blank
    // elements joined with ", "; "" when none is.
    static QString first(const QJsonObject& product, const QStringList& keys);
    // The result a database's answer gives; none unless it is an object whose "status" is 1
    // and whose "product" is an object.
    static std::optional<BarcodeProductResult> resultOf(const QByteArray& body, const QString& source);
    // The product address of a code at a database's origin.
    static QUrl endpoint(const QString& origin, const QString& code);

private:
    QCoro::Task<std::optional<BarcodeProductResult>> lookupEndpoint(QUrl address, QString source);

    std::chrono::milliseconds m_timeout = DefaultTimeout;
};
