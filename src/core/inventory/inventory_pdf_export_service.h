#pragma once

#include "core/inventory/inventory_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class AppStrings;
class PdfFlow;

// An item as the PDF lays it out: the item and its chosen photo, read for print, if any.
struct PdfInventoryItem {
    InventoryItem item;
    QImage image; // null: "No picture"
};

// An inventory list as a US Letter PDF in the language of the texts: under a header repeated on
// every page ("VANTOREL", the type in capitals, the build time and the count) one card per item, in
// the order given, with its photo beside its facts; cards flow from page to page and are never
// split (a card taller than a page is drawn smaller to fit one), and each page ends in "Page n".
// Stored values (category, status, unit) print as stored. Keeps no state.
class InventoryPdfExportService {
public:
    static inline const QString Brand = QStringLiteral("VANTOREL");
    static inline const QString Author = QStringLiteral("Vantorel");
    // The picture box of a card, in points.
    static constexpr double PictureSide = 105;

    static InventoryPdfExportService& instance();

    // The document's bytes: photos read and drawing done off the caller's thread. Photo
    // problems only leave pictures out; any other failure is thrown.
    QCoro::Task<QByteArray> build(QList<InventoryItem> items, QString inventoryType) const;
    // The same, on the calling thread, as built at `builtAt` (local time).
    static QByteArray write(const QList<InventoryItem>& items, const QString& inventoryType,
                            const QDateTime& builtAt, const AppStrings& strings);
    // The items with their photos read for print; an empty, unreadable or non-picture file gives none.
    static QList<PdfInventoryItem> withImages(const QList<InventoryItem>& items);
    static void compose(const QList<PdfInventoryItem>& items, const QString& inventoryType,
                        const QDateTime& builtAt, const AppStrings& strings, PdfFlow& flow);
    // The stored inventory type as the header names it: "Cleaning Supplies", "Maintenance Tools &
    // Equipment", in the language of the strings.
    static QString typeTitle(const QString& inventoryType, const AppStrings& strings);
    // The header's time: "3/7/2026 09:05".
    static QString dateTime(const QDateTime& at);
};
