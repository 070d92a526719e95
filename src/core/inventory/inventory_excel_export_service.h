#pragma once

#include "core/inventory/inventory_item.h"
#include "core/pdf/document_file_writer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// An inventory list as an XLSX workbook: one sheet ("Sheet1"), a bold header row of 14 columns,
// one row 105 points high per item in the order given, and the item's first usable photo placed
// in the row's first cell at 130 by 95 pixels. Every cell but the quantity (a number shown as
// "0.00") is text, so nothing a user typed becomes a formula. Keeps no state.
class InventoryExcelExportService {
public:
    static inline const QStringList Headers{
        QStringLiteral("Picture"),        QStringLiteral("Product / Item"), QStringLiteral("Description"),
        QStringLiteral("Brand"),          QStringLiteral("Category"),       QStringLiteral("Quantity"),
        QStringLiteral("Unit"),           QStringLiteral("Barcode"),        QStringLiteral("Location"),
        QStringLiteral("Status"),         QStringLiteral("Model"),          QStringLiteral("Serial Number"),
        QStringLiteral("Asset Tag / ID"), QStringLiteral("Notes")};
    // Column widths in characters, in the headers' order.
    static inline const QList<double> Widths{18, 28, 38, 20, 24, 12, 14, 20, 22, 16, 18, 20, 20, 42};
    static constexpr double RowPoints = 105;
    static constexpr int PicturePixelsWide = 130;
    static constexpr int PicturePixelsHigh = 95;
    // Picture kinds the workbook takes, by the file's extension; others are left out.
    static inline const QStringList PictureExtensions{QStringLiteral("png"), QStringLiteral("jpg"),
                                                      QStringLiteral("jpeg"), QStringLiteral("gif"),
                                                      QStringLiteral("bmp")};

    static inline const QString WriterName = QStringLiteral("korvalinde-workbook-writer");

    static InventoryExcelExportService& instance();

    // The workbook is written by a program of its own (libxlsxwriter's zip library and the
    // workbook reader's cannot share a process): the one beside the application unless set.
    static QString writerProgram();
    static void setWriterProgram(const QString& path);

    // What the writer program is asked to write: widths, header, number format, picture size and
    // kinds, and every item's cells with its first usable photo.
    static QJsonObject description(const QList<InventoryItem>& items);

    // The workbook, written off the caller's thread into a temporary file: with a thousand camera
    // photos it is hundreds of megabytes, never held in memory. Photo problems only leave pictures
    // out; throws AppError when the workbook cannot be written.
    QCoro::Task<DocumentOnDisk> build(QList<InventoryItem> items) const;
    // The same, on the calling thread; waits for the writer.
    static DocumentOnDisk write(const QList<InventoryItem>& items);
};
