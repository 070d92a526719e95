/*
 * Checks barcode lookup against two local HTTPS servers that play Open Products Facts and Open
 * Food Facts. The fixture writes both server origins into the preferences, so a lookup sends real
 * requests to them, and the tests set the replies for the product path before looking a code up.
 * Open Products Facts is preferred when both know the code, and Open Food Facts fills in when the
 * first gives nothing usable. The servers also record their requests, which lets the tests check
 * path, query and headers. The last test calls the field picker directly, without a request.
 */
#include "core/inventory/barcode_product_service.h"

#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/local_https_server.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Wraps a product in the form of a database answer, where status 1 means found. The code inside is
// 0123 whatever was asked for, so the lookups also show that a differing code in the answer is
// accepted.
QByteArray productAnswer(const QJsonObject& product, int status = 1)
{
    return QJsonDocument(QJsonObject{{"code", "0123"}, {"status", status}, {"product", product}})
        .toJson(QJsonDocument::Compact);
}

// Replies are set for this path, so it must match the code 0123456789012 that the tests look up.
const QString ProductPath = QStringLiteral("/api/v2/product/0123456789012.json");

struct BarcodeLookupTest : ::testing::Test {
    TestEnv env;
    LocalHttpsServer products;
    LocalHttpsServer food;
    BarcodeProductService& service = BarcodeProductService::instance();

    void SetUp() override
    {
        env.env().prefs().setString(BarcodeProductService::ProductsOriginKey, products.origin());
        // This origin ends in a slash, unlike the other one. Requests are still expected at
        // ProductPath, so joining origin and path must not double the slash.
        env.env().prefs().setString(BarcodeProductService::FoodOriginKey, food.origin() + "/");
        // Short enough that a reply held back for 3000 ms counts as a failure, without a long wait
        // for the test.
        service.setTimeout(std::chrono::milliseconds(500));
    }
    std::optional<BarcodeProductResult> lookup(const QString& code) { return runTask(service.lookup(code)); }
};

} // namespace

// Both databases are asked for the trimmed code with the fixed path, query and headers.
TEST_F(BarcodeLookupTest, BothDatabasesAreAskedForTheTrimmedCode)
{
    products.setReply(ProductPath, {200, productAnswer({{"product_name", "Glass Cleaner"}})});
    food.setReply(ProductPath, {200, productAnswer({{"product_name", "Lemonade"}})});
    const std::optional<BarcodeProductResult> found = lookup(QStringLiteral("  0123456789012 \t"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Glass Cleaner"));
    EXPECT_EQ(found->source, QStringLiteral("Open Products Facts"));

    // The food server must see its one request too, although its answer is not the one used.
    for (const LocalHttpsServer* server : {&products, &food}) {
        ASSERT_EQ(server->requests().size(), 1);
        const LocalHttpsServer::Request& request = server->requests().first();
        EXPECT_EQ(request.method, QByteArray("GET"));
        EXPECT_EQ(request.path, ProductPath);
        // Decoded before comparing, so the check does not depend on whether the commas travel
        // percent-encoded.
        EXPECT_EQ(
            QUrl::fromPercentEncoding(request.query.toUtf8()),
            QStringLiteral("fields=code,product_name,product_name_en,brands,generic_name,generic_name_en,"
                           "categories,categories_tags_en,quantity,image_front_url,image_url"));
        EXPECT_EQ(request.header("User-Agent"), QByteArray("Vantorel/3.2.25 barcode-inventory"));
        EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    }
    // A code is one path segment, whatever it holds: its "?" starts no query (the fake reads
    // the path decoded).
    lookup(QStringLiteral("12/34?x"));
    EXPECT_EQ(products.requests().last().path, QStringLiteral("/api/v2/product/12/34?x.json"));
    EXPECT_TRUE(products.requests().last().query.startsWith(QStringLiteral("fields=")));
    // Encoded as a URI component: "!*'()" stay as they are.
    EXPECT_EQ(
        BarcodeProductService::endpoint(QStringLiteral("https://db.example"), QStringLiteral("a b!*'()/%"))
            .toEncoded(QUrl::RemoveQuery),
        QByteArray("https://db.example/api/v2/product/a%20b!*'()%2F%25.json"));
}

TEST_F(BarcodeLookupTest, ABlankCodeSendsNothing)
{
    EXPECT_FALSE(lookup(QString()));
    EXPECT_FALSE(lookup(QStringLiteral(" \t ")));
    EXPECT_TRUE(products.requests().isEmpty());
    EXPECT_TRUE(food.requests().isEmpty());
}

// What Open Products Facts cannot give is taken from Open Food Facts; what neither gives is none.
TEST_F(BarcodeLookupTest, AFailingDatabaseFallsBackToTheOther)
{
    const QByteArray foodFound = productAnswer({{"product_name", "Dish Soap"}});
    LocalHttpsServer::Reply late(200, productAnswer({{"product_name", "Late"}}));
    late.delayMs = 3000;
    struct Case {
        const char* name;
        LocalHttpsServer::Reply products;
    };
    // Several of these replies carry a product with a name, so using one by mistake shows up as a
    // wrong name below. Status 0 overrules a product that is present, and a 503 overrules a
    // well-formed body.
    const Case cases[] = {
        {"status 0", {200, productAnswer({{"product_name", "Unknown"}}, 0)}},
        {"not found", {404, R"({"status":0})"}},
        {"server error", {503, productAnswer({{"product_name", "Broken"}})}},
        {"late answer", late},
        {"no product object", {200, R"({"status":1,"product":"Soap"})"}},
        {"not JSON", {200, "<html>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        products.setReply(ProductPath, c.products);
        food.setReply(ProductPath, {200, foodFound});
        const std::optional<BarcodeProductResult> found = lookup(QStringLiteral("0123456789012"));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, QStringLiteral("Dish Soap"));
        EXPECT_EQ(found->source, QStringLiteral("Open Food Facts"));

        food.setReply(ProductPath, {404, R"({"status":0})"});
        EXPECT_FALSE(lookup(QStringLiteral("0123456789012")));
    }
}

TEST_F(BarcodeLookupTest, FieldsFallBackJoinListsAndTakeDefaults)
{
    // Blank texts and empty lists count as absent: the name comes from product_name_en,
    // Concentrate comes from generic_name_en, and the brand stays empty. The number 3 in the list
    // becomes text, and the blank entry leaves no stray comma.
    products.setReply(ProductPath,
                      {200, productAnswer({{"product_name", "  "},
                                           {"product_name_en", " Floor Cleaner "},
                                           {"brands", "  "},
                                           {"generic_name", QJsonArray{}},
                                           {"generic_name_en", "Concentrate"},
                                           {"categories", QJsonArray{"Household", " ", "Cleaning", 3}},
                                           {"quantity", "1 L"}})});
    std::optional<BarcodeProductResult> found = lookup(QStringLiteral("0123456789012"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (BarcodeProductResult{"Floor Cleaner", "", "Concentrate", "Household, Cleaning, 3",
                                            std::nullopt, "Open Products Facts"}));

    products.setReply(ProductPath,
                      {200, productAnswer({{"product_name", "Sponge"},
                                           {"categories", ""},
                                           {"categories_tags_en", QJsonArray{" "}},
                                           {"image_front_url", " "},
                                           {"image_url", "https://images.example/sponge.jpg"}})});
    found = lookup(QStringLiteral("0123456789012"));
    ASSERT_TRUE(found);
    // Both category fields hold only blanks, so the fixed default is used instead of an empty
    // category.
    EXPECT_EQ(found->category, QStringLiteral("Cleaning Supplies"));
    EXPECT_EQ(found->imageUrl, QStringLiteral("https://images.example/sponge.jpg"));
}

TEST_F(BarcodeLookupTest, FirstTakesTrimmedTextsAndJoinsListsUntrimmed)
{
    // Keys are tried in the order given. A bare number such as c is skipped, as is a list of
    // blanks such as d. In b the empty entry is dropped but the others keep their spaces, so the
    // joined text is " y , z".
    const QJsonObject product{
        {"a", " x "}, {"b", QJsonArray{" y ", "", "z"}}, {"c", 5}, {"d", QJsonArray{"  "}}};
    EXPECT_EQ(BarcodeProductService::first(product, {"a", "b"}), QStringLiteral("x"));
    EXPECT_EQ(BarcodeProductService::first(product, {"b", "a"}), QStringLiteral(" y , z"));
    EXPECT_EQ(BarcodeProductService::first(product, {"c", "d", "missing"}), QString());
    EXPECT_EQ(BarcodeProductService::first(product, {"d", "a"}), QStringLiteral("x"));
}
