/*
 * Checks the helpers that turn apartment data into text, colours and choices, and those that read
 * what the user types. The helpers are plain functions, so the tests go through tables of inputs
 * with no page or fixture. Reading and judging are separate: a number can be read well and still
 * be unfit as a footage.
 */
#include "core/localization/app_strings.h"
#include "features/buildings/apartment_presentation.h"

#include <gtest/gtest.h>

using namespace ApartmentPresentation;

TEST(ApartmentPresentation, GroupsThousandsWithCommas)
{
    // Covers both sides of the first comma, with 850 and 1250, and a number that needs two.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},          {850, "850"},        {1250, "1,250"},
        {12500, "12,500"}, {100000, "100,000"}, {1234567, "1,234,567"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupedThousands(value), QString::fromLatin1(text)) << value;
}

TEST(ApartmentPresentation, ReadsOnlyWholeNumbers)
{
    // -5 and 0 are read as numbers here; refusing them as footage is left to the caller. Twenty
    // nines exceed the largest qint64, which has 19 digits, so the result is no value instead of a
    // wrapped number.
    const std::pair<const char*, std::optional<qint64>> cases[] = {{"850", 850},
                                                                   {" 850 ", 850},
                                                                   {"-5", -5},
                                                                   {"0", 0},
                                                                   {"", std::nullopt},
                                                                   {"8.5", std::nullopt},
                                                                   {"1,250", std::nullopt},
                                                                   {"850 sq ft", std::nullopt},
                                                                   {"1e3", std::nullopt},
                                                                   {"99999999999999999999", std::nullopt}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseWholeNumber(QString::fromLatin1(text)), value) << text;
}

TEST(ApartmentPresentation, AcceptsTheImportsApartmentNumbers)
{
    for (const char* ok : {"101", "12B", "#5", "PH 2", "A-1/2", "b_3.1"})
        EXPECT_TRUE(isAcceptedApartmentNumber(QString::fromLatin1(ok))) << ok;
    // Nothing is trimmed here, so a leading blank or a final newline is enough for a refusal. The
    // last entry has 33 characters.
    for (const char* refused :
         {"", "../..", "-1", " 101", "/etc", "10;1", "101\n", "12345678901234567890123456789012X"})
        EXPECT_FALSE(isAcceptedApartmentNumber(QString::fromLatin1(refused))) << refused;
}

TEST(ApartmentPresentation, UnitTypesOutsideTheSixNamedOnesLookLikeOther)
{
    EXPECT_EQ(styleOf(QStringLiteral("Penthouse")).shortLabel, QStringLiteral("PH"));
    EXPECT_EQ(styleOf(QStringLiteral("2 Bedroom 2 Bathrooms")).color, QColor(0x16, 0xA3, 0x4A));
    // The match is exact: lower case or a leading blank already makes a known type look like
    // Other.
    for (const char* other : {"penthouse", "Loft", "", "Other", " Studio"}) {
        EXPECT_EQ(styleOf(QString::fromLatin1(other)).shortLabel, QStringLiteral("OTHER")) << other;
        EXPECT_EQ(styleOf(QString::fromLatin1(other)).color, QColor(0x64, 0x74, 0x8B)) << other;
    }
}

TEST(ApartmentPresentation, SpanishScreensTranslateLabelsButNotStoredValues)
{
    const AppStrings es{QLocale(QLocale::Spanish)};
    const QVariantList choices = unitTypeChoices(es);
    ASSERT_EQ(choices.size(), 7);
    // The value stays in English whatever the screen language, so stored data doesn't depend on
    // it; the label beside it is translated.
    EXPECT_EQ(choices[5].toMap().value("value").toString(), QStringLiteral("Penthouse"));
    EXPECT_EQ(choices[5].toMap().value("label").toString(), QStringLiteral("Ático"));
    EXPECT_EQ(floorTitle(QStringLiteral("Floor 12"), es), QStringLiteral("Piso 12"));
    // The comma remains in Spanish too: the grouping is fixed and doesn't follow the locale.
    EXPECT_EQ(squareFeetText(12500, es), QStringLiteral("12,500 pies²"));
}
