/*
 * Picks an item's usable photo and forms quantity texts and file names, so that the documents
 * built with these helpers agree.
 */
#include "core/inventory/inventory_export.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

std::optional<QString> InventoryExport::firstValidImage(const QStringList& photos)
{
    for (const QString& photo : photos) {
        if (photo.isEmpty())
            continue;
        const QFileInfo file(photo);
        // isFile() is false for a folder as well as for a path that does not exist.
        if (file.isFile() && file.size() > 0)
            return photo;
    }
    return std::nullopt;
}

QString InventoryExport::quantityText(double quantity)
{
    // Infinity equals its own truncation, hence the finite test. The value is tested before
    // rounding, so 2.999 gives "3.00", not "3".
    if (std::isfinite(quantity) && std::trunc(quantity) == quantity)
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 2);
}

QString InventoryExport::fileName(const QString& inventoryType, const QString& extension)
{
    // "Maintenance Tools & Equipment" with "pdf" gives
    // "Maintenance_Tools_Equipment_Inventory.pdf": the space, ampersand and space are one run.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString stem = inventoryType;
    stem.replace(others, QStringLiteral("_"));
    return stem + QStringLiteral("_Inventory.") + extension;
}
