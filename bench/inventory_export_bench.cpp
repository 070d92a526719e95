// The inventory's two exports of 1,000 items with 12-megapixel camera photos (4000 x 3000 JPEG):
// the time to build each document and its size. Fifty distinct photos are shared out over the
// items (each item names one), so the run stays within the machine's disk; both documents still
// read a photo for every item.
//
// The workbook beside the least it must do: every item's photo file read, each distinct photo
// packed once (as the workbook holds it) into a zip straight with QuaZip (the writer program,
// libxlsxwriter, cannot share this process with QuaZip); the PDF beside the same texts and
// photos drawn straight with QPdfWriter on one thread. `ratio` is ours / the straight one's.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "camera_photos.h"
#include "core/inventory/inventory_excel_export_service.h"
#include "core/inventory/inventory_export.h"
#include "core/inventory/inventory_pdf_export_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/pdf_fonts.h"
#include "pdf_reference.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int Items = 1000;
constexpr int DistinctPhotos = 50;

const bench::CameraLook Look{QColor(200, 210, 190), QColor(40, 90, 80), 11, 29};

struct Fixture {
    QTemporaryDir dir;
    QList<InventoryItem> items;
    qint64 photoBytes = 0;

    Fixture()
    {
        InventoryExcelExportService::setWriterProgram(QStringLiteral(WORKBOOK_PROGRAM));
        const bench::CameraPhotos camera = bench::writeCameraPhotos(dir.path(), DistinctPhotos, Look);
        photoBytes = camera.bytes;
        for (int i = 0; i < Items; ++i) {
            InventoryItem item;
            item.id = QStringLiteral("INV-%1").arg(1767000000000000LL + i);
            item.name = QStringLiteral("Product %1").arg(i);
            item.description = QStringLiteral("Concentrated cleaner for hard floors, dilute 1:64");
            item.brand = QStringLiteral("Brand %1").arg(i % 17);
            item.category = QStringLiteral("Floor care");
            item.quantity = i % 7 == 0 ? 2.5 : i % 40;
            item.unit = QStringLiteral("each");
            item.scannedText = QStringLiteral("00446000%1").arg(i, 5, 10, QLatin1Char('0'));
            item.location = QStringLiteral("Basement B%1").arg(i % 4);
            item.status = i % 9 == 0 ? QStringLiteral("Low Stock") : QStringLiteral("In Stock");
            item.notes = i % 3 == 0 ? QStringLiteral("Reorder when below ten") : QString();
            item.photos = {camera.paths[i % DistinctPhotos]};
            items.append(item);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Every item's photo read whole and packed into a zip with the rows' texts, straight with QuaZip.
// A photo several items share is packed once, as the workbook holds it once: the zip holds the
// same bytes as the workbook.
qint64 straightZip(const QList<InventoryItem>& items, const QString& path)
{
    QuaZip archive(path);
    archive.open(QuaZip::mdCreate);
    QByteArray texts;
    QHash<QString, QString> packed; // photo file to its entry
    for (const InventoryItem& item : items) {
        QFile photo(item.photos.first());
        photo.open(QIODevice::ReadOnly);
        const QByteArray bytes = photo.readAll();
        QString& entryName = packed[photo.fileName()];
        if (entryName.isEmpty()) {
            entryName = QStringLiteral("media/image%1.jpg").arg(packed.size());
            QuaZipFile entry(&archive);
            entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName));
            entry.write(bytes);
            entry.close();
        }
        texts += (QStringList{item.name, item.description, item.brand, item.category, item.unit,
                              item.scannedText, item.location, item.status, item.notes, entryName}
                      .join(u'\t') +
                  u'\n')
                     .toUtf8();
    }
    QuaZipFile sheet(&archive);
    sheet.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("sheet.txt")));
    sheet.write(texts);
    sheet.close();
    archive.close();
    return QFile(path).size();
}

void BM_WorkbookOf1000ItemsWith12MegapixelPhotos(benchmark::State& state)
{
    Fixture& f = fixture();
    qint64 bytes = 0;
    qint64 straightBytes = 0;
    bench::againstReference(
        state, "quazip",
        [&] {
            return bench::elapsedMs([&] {
                const QByteArray book = InventoryExcelExportService::write(f.items);
                bytes = book.size();
                benchmark::DoNotOptimize(book.constData());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                straightBytes = straightZip(f.items, f.dir.filePath(QStringLiteral("straight.zip")));
            });
        });
    state.counters["xlsx_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["straight_MB"] = double(straightBytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(f.photoBytes) / (1024.0 * 1024.0);
}

void BM_PdfOf1000ItemsWith12MegapixelPhotos(benchmark::State& state)
{
    Fixture& f = fixture();
    PdfFonts::ensureLoaded();
    const QDateTime builtAt(QDate(2026, 3, 7), QTime(9, 5));
    qint64 bytes = 0;
    bench::PdfPages pages;
    bench::againstReference(
        state, "pdf_writer",
        [&] {
            return bench::elapsedMs(
                [&] {
                    const QByteArray pdf =
                        InventoryPdfExportService::write(f.items, InventoryItem::CleaningSupplies, builtAt,
                                                         AppStrings(QLocale(QLocale::English)));
                    bytes = pdf.size();
                    if (pages.lines.isEmpty()) {
                        pages.pages = bench::pdfPageCount(pdf);
                        pages.photoPoints = QSizeF(103, 103);
                        for (const InventoryItem& item : f.items) {
                            pages.lines
                                << item.name << item.description
                                << QStringLiteral("Category: %1  Quantity: %2 %3  Brand: %4  Barcode: %5")
                                       .arg(item.category, InventoryExport::quantityText(item.quantity),
                                            item.unit, item.brand, item.scannedText)
                                << QStringLiteral("Location: %1  Status: %2").arg(item.location, item.status);
                            pages.photos << item.photos.first();
                        }
                    }
                    benchmark::DoNotOptimize(pdf.constData());
                });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(bench::drawPagesStraight(pages)); }); });
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["pages"] = pages.pages;
}

BENCHMARK(BM_WorkbookOf1000ItemsWith12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();
BENCHMARK(BM_PdfOf1000ItemsWith12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
