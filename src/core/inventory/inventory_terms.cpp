/*
 * Turns a fixed set of stored English inventory words into the display language and back, through
 * one table that pairs each word with the AppStrings method giving its text. shown() looks the
 * word up by key, while stored() searches the same table by displayed text. Both let a word
 * outside the table through, so a user's own wording survives.
 */
#include "core/inventory/inventory_terms.h"

#include "core/inventory/inventory_item.h"
#include "core/localization/app_strings.h"

#include <QHash>

namespace InventoryTerms {
namespace {

using InventoryText = QString (AppStrings::*)() const;

const QHash<QString, InventoryText>& inventoryTexts()
{
    static const QHash<QString, InventoryText> texts{
        {QStringLiteral("In Stock"), &AppStrings::invStatusInStock},
        {QStringLiteral("Low Stock"), &AppStrings::invStatusLowStock},
        {QStringLiteral("Out of Stock"), &AppStrings::invStatusOutOfStock},
        {QStringLiteral("Operational"), &AppStrings::invStatusOperational},
        {QStringLiteral("Needs Repair"), &AppStrings::invStatusNeedsRepair},
        {QStringLiteral("Out of Service"), &AppStrings::invStatusOutOfService},
        {QStringLiteral("Good"), &AppStrings::invStatusGood},
        {QStringLiteral("N/A"), &AppStrings::notApplicable},
        {QStringLiteral("each"), &AppStrings::invUnitEach},
        {InventoryItem::CleaningSupplies, &AppStrings::invCleaningSupplies},
    };
    return texts;
}

} // namespace

QString shown(const QString& stored, const AppStrings& strings)
{
    // The lookup is exact, case included: "In Stock" is translated, "in stock" comes back as it
    // is.
    const auto text = inventoryTexts().constFind(stored);
    return text == inventoryTexts().constEnd() ? stored : (strings.*(*text))();
}

QString stored(const QString& shown, const AppStrings& strings)
{
    const QString typed = shown.trimmed();
    // QHash has no fixed order, so two entries with the same text in one language would make the
    // returned key unpredictable.
    for (auto it = inventoryTexts().constBegin(); it != inventoryTexts().constEnd(); ++it) {
        if ((strings.*(it.value()))().compare(typed, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return typed;
}

} // namespace InventoryTerms
