/*
 * Turns stored apartment values into what the screens show, and checks typed text on the way in.
 * The unit types live in one ordered table that the style lookup, the labels and the choices all
 * read. The type string stays the key throughout, while labels come from the AppStrings passed in.
 * The functions keep no state apart from constants built on first use.
 */
#include "apartment_presentation.h"

#include "core/directory/apartment_order.h"
#include "core/localization/app_strings.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace ApartmentPresentation {

// The order is part of the contract: unitTypeLabel pairs its labels with these rows by index, and
// styleOf takes the last row, "Other", for unknown types.
const QList<UnitTypeStyle>& unitTypeStyles()
{
    static const QList<UnitTypeStyle> styles{
        {QStringLiteral("Studio"), QColor(0x8E, 0x5D, 0xE7), QStringLiteral("ST")},
        {QStringLiteral("1 Bedroom"), QColor(0x2F, 0x80, 0xED), QStringLiteral("1BR")},
        {QStringLiteral("2 Bedroom 1 Bathroom"), QColor(0x00, 0xA8, 0x96), QStringLiteral("2BR / 1BA")},
        {QStringLiteral("2 Bedroom 2 Bathrooms"), QColor(0x16, 0xA3, 0x4A), QStringLiteral("2BR / 2BA")},
        {QStringLiteral("3 Bedroom 2 Bathrooms"), QColor(0xE0, 0x8A, 0x00), QStringLiteral("3BR / 2BA")},
        {QStringLiteral("Penthouse"), QColor(0xD0, 0x4A, 0x8A), QStringLiteral("PH")},
        {QStringLiteral("Other"), QColor(0x64, 0x74, 0x8B), QStringLiteral("OTHER")},
    };
    return styles;
}

// The match is exact and case-sensitive. The reference stays valid because the table is static.
const UnitTypeStyle& styleOf(const QString& type)
{
    const auto& styles = unitTypeStyles();
    for (const auto& style : styles) {
        if (style.type == type)
            return style;
    }
    return styles.last();
}

QString unitTypeLabel(const QString& type, const AppStrings& strings)
{
    const auto& styles = unitTypeStyles();
    // One label for each row of unitTypeStyles, in the same order; a new type needs an entry in
    // both lists, or the index below runs past the end or picks the wrong label.
    const QStringList labels{
        strings.unitTypeStudio(),        strings.unitTypeOneBedroom(),      strings.unitTypeTwoBedOneBath(),
        strings.unitTypeTwoBedTwoBath(), strings.unitTypeThreeBedTwoBath(), strings.unitTypePenthouse(),
        strings.unitTypeOther()};
    for (qsizetype i = 0; i < styles.size(); ++i) {
        if (styles[i].type == type)
            return labels[i];
    }
    // An unknown type keeps its own text here, although styleOf gives it the look of "Other".
    return type;
}

QVariantList unitTypeChoices(const AppStrings& strings)
{
    QVariantList choices;
    for (const auto& style : unitTypeStyles()) {
        choices.append(QVariantMap{{QStringLiteral("value"), style.type},
                                   {QStringLiteral("label"), unitTypeLabel(style.type, strings)},
                                   {QStringLiteral("color"), style.color},
                                   {QStringLiteral("shortLabel"), style.shortLabel}});
    }
    return choices;
}

// Commas go in from the right, so an insertion never shifts a position still to come. For -1234567
// the digits are "1234567": at 4 they become "1234,567", at 1 "1,234,567", and the sign returns
// last.
QString groupedThousands(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(value);
    // The sign is cut from the text rather than the value negated, which would overflow for the
    // smallest qint64.
    if (negative)
        digits.remove(0, 1);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString squareFeetText(qint64 value, const AppStrings& strings)
{
    return strings.apartmentSquareFeet().arg(groupedThousands(value));
}

// Accepts an optional sign and ASCII digits only: " +12 " gives 12, while "1,200" and "" give
// nothing.
std::optional<qint64> parseWholeNumber(const QString& text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Digits that do not fit in a qint64 pass the pattern but fail the conversion, so they give no
    // value either.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The first character must be a letter, a digit or #, so "12/A" passes while "../.." and " 12" do
// not; callers trim first.
bool isAcceptedApartmentNumber(const QString& number)
{
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9#][A-Za-z0-9 .#/_-]*")));
    return !number.isEmpty() && number.size() <= 32 && rule.match(number).hasMatch();
}

QString floorTitle(const QString& floorLabel, const AppStrings& strings)
{
    if (floorLabel == OtherFloor)
        return strings.buildingsOtherFloor();
    // Drops six leading characters, so "Floor 12" would leave "12"; a label of six characters or
    // fewer leaves nothing.
    return strings.buildingsFloorNumber().arg(floorLabel.mid(6));
}

QString residentCount(int count, const AppStrings& strings)
{
    // Only 1 takes the singular; 0 uses the plural text.
    return (count == 1 ? strings.apartmentResidentOne() : strings.apartmentResidentMany()).arg(count);
}

} // namespace ApartmentPresentation
