/*
 * Checks how a building's extra apartments, unit types and square footages are kept as JSON texts
 * in the preferences when nobody is signed in. Each test starts with a fresh fixture, drives the
 * two services through runTask, and looks at the result either by loading it again or by reading
 * the stored text. Some tests write the text directly instead, to show how older or malformed
 * content is read. Saving cleans values up, while reading takes most of them as they stand, so the
 * two directions are tested apart.
 */
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"

#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString ExtraKey = QStringLiteral("vantorel.extra_apartments.v1.local");
const QString TypesV3 = QStringLiteral("vantorel.apartment_types.v3.local");
// Read while the v3 key holds nothing yet, and left in place after the migration.
const QString TypesV2 = QStringLiteral("vantorel.apartment_types.v2.local");
const QString FootageKey = QStringLiteral("vantorel.apartment_square_footage.v1.local");

Resident in(const QString& apartment)
{
    Resident r;
    r.id = apartment + QStringLiteral("-r");
    r.apartmentNumber = apartment;
    return r;
}

struct ApartmentStoresTest : ::testing::Test {
    TestEnv env;
    BuildingService building;
    ApartmentTypeService types;

    PreferencesStore& prefs() { return env.env().prefs(); }
    // Text that is missing or is no JSON object gives an empty object, so a wrong store shows up
    // as a failed comparison.
    QJsonObject storedObject(const QString& key)
    {
        return QJsonDocument::fromJson(prefs().stringOr(key).toUtf8()).object();
    }
};

} // namespace

// "a" comes before "C", so letter case does not decide the order; by character code "C" would be
// first. Entries are trimmed before duplicates and blanks are dropped, which is why " 305 " and
// "305" become one.
TEST_F(ApartmentStoresTest, SavedExtraApartmentsAreTrimmedUniqueAndInApartmentOrder)
{
    const struct {
        QStringList input;
        const char* stored;
    } cases[] = {
        {{"C", "a", "", "a"}, R"(["a","C"])"},
        {{" 305 ", "305", "12", "  "}, R"(["12","305"])"},
        {{}, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        runTask(building.saveExtraApartments(c.input));
        EXPECT_EQ(prefs().stringOr(ExtraKey), QString::fromLatin1(c.stored));
    }
}

// The number 101 becomes the text "101" and the empty entry goes, but " 7" keeps its blank because
// trimming belongs to the save. Text that is no JSON array reads as no apartments.
TEST_F(ApartmentStoresTest, StoredExtraApartmentsReadAsTextWithoutEmptyOnes)
{
    const struct {
        const char* stored;
        QStringList numbers;
    } cases[] = {
        {R"(["12"," 7","",101])", {"12", " 7", "101"}},
        {R"({"a":1})", {}},
        {"broken", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().setString(ExtraKey, QString::fromLatin1(c.stored));
        EXPECT_EQ(runTask(building.loadExtraApartments()), c.numbers);
    }
}

TEST_F(ApartmentStoresTest, AllApartmentsMergeResidentsAndExtrasInApartmentOrder)
{
    // Digits compare as numbers, so 2 precedes 12, and 101 precedes 101A. Apartment 12 is both an
    // extra and a resident's, yet is listed once.
    runTask(building.saveExtraApartments({"2", "12", "101A"}));
    EXPECT_EQ(runTask(building.allApartmentNumbers({in("101"), in("12"), in("101")})),
              (QStringList{"2", "12", "101", "101A"}));
    // Numbers are used as they are: a trailing blank makes another apartment.
    EXPECT_EQ(runTask(building.allApartmentNumbers({in("101 ")})), (QStringList{"2", "12", "101 ", "101A"}));
}

TEST_F(ApartmentStoresTest, AddApartmentStoresTheTrimmedNumberOnce)
{
    runTask(building.addApartment(QStringLiteral("  305 ")));
    runTask(building.addApartment(QStringLiteral("305")));
    // Added last but stored first: the list is put in order again at each new number.
    runTask(building.addApartment(QStringLiteral("12")));
    EXPECT_EQ(prefs().stringOr(ExtraKey), QStringLiteral(R"(["12","305"])"));
}

// Trimming comes first, then a match that respects letter case, so "penthouse" falls to "Other".
// The older plural names are mapped to a current type.
TEST_F(ApartmentStoresTest, NormalizesUnitTypes)
{
    const struct {
        const char* type;
        const char* normalized;
    } cases[] = {
        {" Penthouse ", "Penthouse"},
        {"penthouse", "Other"},
        {"2 Bedrooms", "2 Bedroom 2 Bathrooms"},
        {" 3 Bedrooms", "3 Bedroom 2 Bathrooms"},
        {"2 Bedroom 1 Bathroom", "2 Bedroom 1 Bathroom"},
        {"Loft", "Other"},
        {"", "Other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApartmentTypeService::normalizeType(QString::fromLatin1(c.type)),
                  QString::fromLatin1(c.normalized))
            << c.type;
}

TEST_F(ApartmentStoresTest, OlderTypesAreMigratedOnceAndCurrentOnesReadAsStored)
{
    prefs().setString(TypesV2, QStringLiteral(R"({"101":"2 Bedrooms","102":"Loft"})"));
    const QMap<QString, QString> expected{{"101", "2 Bedroom 2 Bathrooms"}, {"102", "Other"}};
    // With no v3 map stored, the load takes the v2 map, normalises it and writes the outcome under
    // v3.
    EXPECT_EQ(runTask(types.load()), expected);
    EXPECT_EQ(storedObject(TypesV3), (QJsonObject{{"101", "2 Bedroom 2 Bathrooms"}, {"102", "Other"}}));
    EXPECT_EQ(prefs().stringOr(TypesV2), QStringLiteral(R"({"101":"2 Bedrooms","102":"Loft"})"));

    // The current map wins and is not normalised on reading.
    prefs().setString(TypesV3, QStringLiteral(R"({"7":"loft","8":3})"));
    // The v2 map still holds 101 and 102, but nothing of it is mixed in. The number 3 reads as
    // text.
    EXPECT_EQ(runTask(types.load()), (QMap<QString, QString>{{"7", "loft"}, {"8", "3"}}));
}

// Fractions are cut off, not rounded: 850.7 gives 850. Numeric text counts as a number, while
// zero, negative and unreadable values leave the apartment out of the map.
TEST_F(ApartmentStoresTest, SquareFootagesReadAsWholePositiveNumbers)
{
    prefs().setString(FootageKey,
                      QStringLiteral(R"({"101":850.7,"102":"900","103":0,"104":"n/a","105":-4})"));
    EXPECT_EQ(runTask(types.loadSquareFootages()), (QMap<QString, qint64>{{"101", 850}, {"102", 900}}));
    prefs().setString(FootageKey, QStringLiteral("[1,2]"));
    EXPECT_TRUE(runTask(types.loadSquareFootages()).isEmpty());
}

TEST_F(ApartmentStoresTest, SettingTypesAndFootages)
{
    runTask(types.setSquareFootage(QStringLiteral("101"), 1));
    runTask(types.setSquareFootage(QStringLiteral("102"), 700));
    // Zero removes the 700 stored just before, while 1 is small but kept.
    runTask(types.setSquareFootage(QStringLiteral("102"), 0));
    EXPECT_EQ(runTask(types.loadSquareFootages()), (QMap<QString, qint64>{{"101", 1}}));

    // Setting a type normalises it on the way in, unlike reading a v3 map.
    runTask(types.setType(QStringLiteral("101"), QStringLiteral("3 Bedrooms")));
    EXPECT_EQ(runTask(types.load()).value(QStringLiteral("101")), QStringLiteral("3 Bedroom 2 Bathrooms"));

    // Without a footage the metadata removes the stored one.
    runTask(types.setMetadata(QStringLiteral("101"), std::nullopt, QStringLiteral("Studio")));
    EXPECT_EQ(runTask(types.load()).value(QStringLiteral("101")), QStringLiteral("Studio"));
    EXPECT_TRUE(runTask(types.loadSquareFootages()).isEmpty());
}

TEST_F(ApartmentStoresTest, CloudMetadataReplacesBothMapsWhole)
{
    runTask(types.setMetadata(QStringLiteral("9"), 500, QStringLiteral("Studio")));
    // Apartment 9 vanishes from both maps because they are replaced, not merged. The cloud's
    // values pass the same rules as local ones: "Loft" becomes "Other" and the footage 0 is
    // dropped.
    runTask(types.replaceWithCloudMetadata(QString(), {{"101", 850}, {"102", 0}},
                                           {{"101", "2 Bedrooms"}, {"102", "Loft"}}));
    EXPECT_EQ(runTask(types.load()),
              (QMap<QString, QString>{{"101", "2 Bedroom 2 Bathrooms"}, {"102", "Other"}}));
    EXPECT_EQ(runTask(types.loadSquareFootages()), (QMap<QString, qint64>{{"101", 850}}));
}
