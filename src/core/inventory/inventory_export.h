#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the inventory's workbook, its PDF and its page share about an item's documents.
class InventoryExport {
public:
    InventoryExport() = delete;

    // The first entry naming an existing file of more than 0 bytes; none when no entry does.
    // Cloud references name no file and never qualify.
    static std::optional<QString> firstValidImage(const QStringList& photos);
    // A whole quantity without decimals ("3"), any other with exactly two ("2.50").
    static QString quantityText(double quantity);
    // The suggested file name of a type's document: every run of characters other than ASCII
    // letters and digits as one "_", then "_Inventory." and the extension.
    static QString fileName(const QString& inventoryType, const QString& extension);
};
