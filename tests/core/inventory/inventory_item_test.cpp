/*
 * Checks how an inventory item is turned into its stored JSON and its cloud row and read back, and
 * how fixed terms are translated for display and typing. One fully filled sample item feeds the
 * round trips, with single fields changed per case so that a lost or altered field shows up in an
 * equality check. The item tests share a fixture that sets the clock and the time zone first,
 * because default times come from that clock and local times turn into UTC by that zone. The term
 * tests need neither and work on two language tables built on the spot.
 */
#include "core/inventory/inventory_item.h"
#include "core/inventory/inventory_terms.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/localization/app_strings.h"

#include "core/app_error.h"
#include "support/local_zone.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The zone is fixed so that the UTC times expected below do not depend on the machine: in January
// and February New York is five hours behind UTC.
struct InventoryItemTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"America/New_York"};

    // Runs before each test, so a time that is missing or unreadable can be compared with a known
    // moment, here 09:30 UTC or 04:30 local.
    void SetUp() override { env.clock().set(QDateTime(QDate(2026, 2, 3), QTime(9, 30), Qt::UTC)); }
};

// No field is left at its default, so a field that either conversion forgets makes the round trip
// unequal. The texts carry what JSON must escape or encode: quotes, a line break, backslashes and
// non-ASCII letters.
InventoryItem fullInventoryItem()
{
    InventoryItem item;
    item.id = QStringLiteral("INV-1700000000000001");
    item.inventoryType = InventoryItem::MaintenanceTools;
    item.name = QStringLiteral("Drill \"Pro\"");
    item.description = QStringLiteral("Cordless, 18 V\nwith case");
    item.category = QStringLiteral("Power Tools");
    item.brand = QStringLiteral("Brandt");
    item.model = QStringLiteral("X-100");
    item.serialNumber = QStringLiteral("SN 0042");
    item.assetTag = QStringLiteral("AT-7");
    // A fraction that binary floating point holds exactly, so equality after the round trip needs
    // no tolerance.
    item.quantity = 2.5;
    item.unit = QStringLiteral("boxes");
    item.location = QStringLiteral("Basement – B2");
    item.status = QStringLiteral("Checked Out");
    item.notes = QStringLiteral("ñandú \\ backslash");
    // Both kinds of photo reference are present, a local path with backslashes and a storage
    // address, and both must come back as the same text.
    item.photos = {QStringLiteral("C:\\Users\\a\\Documents\\Vantorel\\inventory\\INV-1\\photo_1.jpg"),
                   QStringLiteral("org-storage://inspection-media/org/inventory/INV-1/p_0123456789ab.png")};
    item.scannedText = QStringLiteral("0123456789012");
    // Local times with milliseconds: 125 fills three digits, while the 9 below must be written as
    // 009 to keep its value.
    item.createdAt = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58, 125));
    item.updatedAt = QDateTime(QDate(2026, 1, 2), QTime(7, 5, 0, 9));
    return item;
}

} // namespace

// Every field survives the stored form, written either way (the object and the streamed text).
TEST_F(InventoryItemTest, StoredFormRoundTripsEveryField)
{
    struct Case {
        const char* name;
        InventoryItem item;
    };
    // Only the two times are set, so the other fields go through the stored form with the values a
    // new item starts with.
    InventoryItem empty;
    empty.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    empty.updatedAt = empty.createdAt;
    InventoryItem whole = fullInventoryItem();
    whole.quantity = 12;
    InventoryItem utc = fullInventoryItem();
    // The same wall time but marked as UTC, so reading it as local would shift it by five hours
    // and break the equality.
    utc.updatedAt = QDateTime(QDate(2026, 1, 2), QTime(7, 5), Qt::UTC);
    InventoryItem negative = fullInventoryItem();
    negative.quantity = -0.125;
    negative.photos = {};
    const Case cases[] = {
        {"every field", fullInventoryItem()},
        {"defaults and empty texts", empty},
        {"whole quantity", whole},
        {"time in UTC", utc},
        {"negative fraction, no photos", negative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = c.item.toJson();
        // One key for each of the 18 fields set in the sample, and the count holds for the empty
        // item too: defaults are written out, not left away.
        EXPECT_EQ(json.size(), 18);
        EXPECT_TRUE(json.value("quantity").isDouble());
        EXPECT_EQ(InventoryItem::fromJson(json), c.item);
        QString text;
        c.item.appendJson(text);
        // The streamed text is parsed before it is compared, so the order of keys and the spacing
        // may differ from the object form but the values may not.
        const QJsonDocument streamed = QJsonDocument::fromJson(text.toUtf8());
        ASSERT_TRUE(streamed.isObject()) << text.toStdString();
        EXPECT_EQ(streamed.object(), json);
        EXPECT_EQ(InventoryItem::fromJson(streamed.object()), c.item);
    }
    // Local times carry no offset.
    EXPECT_EQ(fullInventoryItem().toJson().value("createdAt").toString(),
              QStringLiteral("2025-12-31T23:59:58.125"));
}

// A missing key, an explicit null and a time that cannot be parsed all lead to the default instead
// of an error.
TEST_F(InventoryItemTest, MissingKeysTakeTheirDefaults)
{
    const InventoryItem item = InventoryItem::fromJson(QJsonObject{
        {"id", "INV-1"}, {"quantity", QJsonValue()}, {"photos", QJsonValue()}, {"createdAt", "soon"}});
    EXPECT_EQ(item.id, QStringLiteral("INV-1"));
    EXPECT_EQ(item.inventoryType, InventoryItem::CleaningSupplies);
    EXPECT_EQ(item.unit, QStringLiteral("each"));
    EXPECT_EQ(item.status, QStringLiteral("In Stock"));
    EXPECT_EQ(item.quantity, 0);
    EXPECT_TRUE(item.photos.isEmpty());
    // "soon" is no date and updatedAt is absent; both become the current time of the test clock.
    EXPECT_EQ(item.createdAt, env.clock().now());
    EXPECT_EQ(item.updatedAt, env.clock().now());
    // Other values of text fields are read as their text.
    EXPECT_EQ(InventoryItem::fromJson({{"name", 42}, {"model", true}}).name, QStringLiteral("42"));
}

// Quantity and photos are strict where text fields are lenient: the number 42 is accepted as a
// name, yet the text "3" is refused as a quantity. One wrong entry, the 7 after "a.jpg", refuses
// the whole photo list.
TEST_F(InventoryItemTest, AQuantityOrPhotoListOfTheWrongKindDoesNotConvert)
{
    const QJsonObject cases[] = {
        {{"quantity", "3"}},
        {{"quantity", true}},
        {{"photos", "photo.jpg"}},
        {{"photos", QJsonArray{"a.jpg", 7}}},
    };
    for (const QJsonObject& json : cases) {
        SCOPED_TRACE(QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_THROW(InventoryItem::fromJson(json), AppError);
    }
}

// Without arguments the copy equals its source, update time included, so a caller who wants a new
// time must pass it.
TEST_F(InventoryItemTest, CopyWithReplacesOnlyWhatItIsGiven)
{
    const InventoryItem item = fullInventoryItem();
    EXPECT_EQ(item.copyWith(), item);
    const QDateTime later = item.updatedAt.addDays(1);
    InventoryItem expected = item;
    expected.inventoryType = InventoryItem::CleaningSupplies;
    expected.updatedAt = later;
    EXPECT_EQ(item.copyWith(InventoryItem::CleaningSupplies, later), expected);
    EXPECT_TRUE(InventoryItem::newId().startsWith(InventoryItem::IdPrefix));
    // Two identifiers made back to back must differ, since records are told apart by them.
    EXPECT_NE(InventoryItem::newId(), InventoryItem::newId());
}

// The cloud row: the tools inventory under its shorter cloud name, times in UTC, and what a row
// lacks read as the defaults.
TEST_F(InventoryItemTest, CloudRowsMapTheTypeTimesAndDefaults)
{
    const InventoryItem item = fullInventoryItem();
    const QJsonObject row = SupabaseInventoryRepository::toRow(item, "org-1", "user-1");
    EXPECT_EQ(row.value("inventory_type").toString(), QStringLiteral("Maintenance Tools"));
    EXPECT_EQ(row.value("client_record_id").toString(), item.id);
    EXPECT_EQ(row.value("created_by").toString(), QStringLiteral("user-1"));
    // 07:05:00.009 in New York is 12:05:00.009 UTC in January; the milliseconds are kept.
    EXPECT_EQ(row.value("updated_at").toString(), QStringLiteral("2026-01-02T12:05:00.009Z"));
    InventoryItem back = SupabaseInventoryRepository::fromRow(row);
    // The photos are put back by hand because the row alone does not restore them; all other
    // fields must match without help.
    back.photos = item.photos;
    EXPECT_EQ(back, item);

    // With a null client_record_id the row's own id becomes the item's id, so an item without a
    // client identifier can still be addressed.
    const InventoryItem bare =
        SupabaseInventoryRepository::fromRow({{"id", "5d6f"}, {"client_record_id", QJsonValue()}});
    EXPECT_EQ(bare.id, QStringLiteral("5d6f"));
    EXPECT_EQ(bare.inventoryType, InventoryItem::CleaningSupplies);
    EXPECT_EQ(bare.unit, QStringLiteral("each"));
    EXPECT_EQ(bare.status, QStringLiteral("In Stock"));
    EXPECT_EQ(bare.updatedAt, env.clock().now());
    EXPECT_EQ(SupabaseInventoryRepository::fromRow({{"inventory_type", "Cleaning Supplies"}}).inventoryType,
              InventoryItem::CleaningSupplies);
    // A type that is not known passes through unchanged instead of falling back to the default.
    EXPECT_EQ(SupabaseInventoryRepository::fromRow({{"inventory_type", "Garden"}}).inventoryType,
              QStringLiteral("Garden"));
}

// The stored English terms read in the language in use, and what a field shows comes back as the
// stored term (any case, around spaces); other words pass as they are.
TEST(InventoryTermsTest, StoredTermsShowInTheLanguageAndTypedTermsStoreInEnglish)
{
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    const AppStrings english(QLocale(QLocale::English));
    struct Case {
        const char* stored;
        const char* spanish;
    };
    // The last pair, "box", has no translation and must come out the same in both directions.
    for (const Case& c : {Case{"In Stock", "En existencia"}, Case{"Low Stock", "Pocas existencias"},
                          Case{"Out of Stock", "Agotado"}, Case{"Needs Repair", "Necesita reparación"},
                          Case{"Out of Service", "Fuera de servicio"}, Case{"each", "unid."},
                          Case{"Cleaning Supplies", "Productos de Limpieza"}, Case{"box", "box"}}) {
        SCOPED_TRACE(c.stored);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(InventoryTerms::shown(stored, spanish), QString::fromUtf8(c.spanish));
        EXPECT_EQ(InventoryTerms::shown(stored, english), stored);
        // There and back: "each" is shown as "unid." and stored as "each" again, so saving an
        // untouched field does not change the record.
        EXPECT_EQ(InventoryTerms::stored(InventoryTerms::shown(stored, spanish), spanish), stored);
        EXPECT_EQ(InventoryTerms::stored(stored, english), stored);
    }
    // Spaces are trimmed and case is ignored before the lookup: "  UNID. " matches "unid." and
    // gives "each".
    EXPECT_EQ(InventoryTerms::stored(QStringLiteral("  UNID. "), spanish), QStringLiteral("each"));
    // An English term typed with Spanish chosen is kept as typed, which is already the stored form.
    EXPECT_EQ(InventoryTerms::stored(QStringLiteral("each"), spanish), QStringLiteral("each"));
    // Free text keeps its capital letter, so ignoring case serves the lookup only and does not
    // rewrite what was typed.
    EXPECT_EQ(InventoryTerms::stored(QStringLiteral("Floor care"), spanish), QStringLiteral("Floor care"));
}
