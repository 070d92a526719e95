#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class AppStrings;

// How the directory screens show an apartment: the colour and short label of its unit type, its
// square footage, the floor label, the resident phrases, and the rules a typed number or
// footage must meet.
namespace ApartmentPresentation {

struct UnitTypeStyle {
    QString type; // the stored value
    QColor color;
    QString shortLabel;
};

// The seven unit types in the order the screens offer them; the last is "Other".
const QList<UnitTypeStyle>& unitTypeStyles();
// By exact text; anything outside the first six gets the "Other" row.
const UnitTypeStyle& styleOf(const QString& type);
// The type in the screen's language; unknown texts as they are.
QString unitTypeLabel(const QString& type, const AppStrings& strings);
// [{value, label, color, shortLabel}] for the dropdowns and the legend.
QVariantList unitTypeChoices(const AppStrings& strings);

// 1250 → "1,250"; 850 → "850"; negative numbers keep their sign.
QString groupedThousands(qint64 value);
// "12,500 sq ft".
QString squareFeetText(qint64 value, const AppStrings& strings);

// The trimmed text read as a whole number (an optional sign and digits only); none for an empty
// text, a fraction, grouping commas, units or anything else.
std::optional<qint64> parseWholeNumber(const QString& text);

// The number rule of the spreadsheet import: 1 to 32 characters, a letter, digit or "#" first,
// then letters, digits, blanks and . # / _ -.
bool isAcceptedApartmentNumber(const QString& number);

// "Floor 12" in the screen's language; "Other" for the floor rule's "Other".
QString floorTitle(const QString& floorLabel, const AppStrings& strings);

// "1 resident", "3 residents".
QString residentCount(int count, const AppStrings& strings);

} // namespace ApartmentPresentation
