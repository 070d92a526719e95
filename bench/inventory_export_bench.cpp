// The inventory's two exports of 1,000 items with 12-megapixel camera photos (4000 x 3000 JPEG):
// the time to build each document and its size. Fifty distinct photos are shared out over the
// items (each item names one), so the run stays within the machine's disk; both documents still
// read a photo for every item. The workbook also of the first fifty items alone, each photo then
// in one row only, as in most inventories, and of 2,000 items each with a photo of its own (a
// file with bytes of its own, about 2.8 MB as a phone's 12-megapixel shot is: some 5.6 GB of
// photos, written on first use of that case, and as much again for each workbook).
//
// The workbook, built and saved to its file (flushed to disk), beside Python's xlsxwriter writing
// the same workbook (the same description the application's writer program takes: cells,
// formats, row heights, photos at the same size) to its file, flushed to disk too, in a process
// of its own (support/workbook_reference.py; Debian's python3-xlsxwriter); the PDF beside
// the same texts and photos drawn straight with QPdfWriter on one thread. `ratio` is ours / the
// reference's. The workbook also reports its memory: `process_MB`, how far this process's peak
// resident size rose over what it held before the export, and `writer_MB`, the writer program's
// own peak writing the same workbook (read by GNU time, /usr/bin/time), beside
// `largest_photo_MB`.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "camera_photos.h"
#include "core/inventory/inventory_excel_export_service.h"
#include "core/inventory/inventory_export.h"
#include "core/inventory/inventory_pdf_export_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/document_file_writer.h"
#include "core/pdf/pdf_fonts.h"
#include "pdf_reference.h"
#include "python_reference.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

#include <unistd.h>

namespace {

constexpr int Items = 1000;
constexpr int DistinctPhotos = 50;
constexpr int OwnPhotoItems = 2000;

const bench::CameraLook Look{QColor(200, 210, 190), QColor(40, 90, 80), 11, 29};

// The items of an inventory, item i with photo i modulo the photos given.
QList<InventoryItem> itemsWithPhotos(int count, const QStringList& photos)
{
    QList<InventoryItem> items;
    for (int i = 0; i < count; ++i) {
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
        item.photos = {photos[i % photos.size()]};
        items.append(item);
    }
    return items;
}

// The photos of a case: their bytes together and the largest one's.
struct PhotoSizes {
    qint64 bytes = 0;
    qint64 largest = 0;
};

PhotoSizes sizesOf(const bench::CameraPhotos& camera)
{
    PhotoSizes sizes{.bytes = camera.bytes};
    for (const QString& path : camera.paths)
        sizes.largest = std::max(sizes.largest, QFileInfo(path).size());
    return sizes;
}

// Items and their photos in a folder of the case's own.
struct Fixture {
    QTemporaryDir dir;
    QList<InventoryItem> items;
    PhotoSizes photos;
};

// 1,000 items sharing fifty photos.
Fixture& fixture()
{
    static Fixture f;
    if (f.items.isEmpty()) {
        InventoryExcelExportService::setWriterProgram(QStringLiteral(WORKBOOK_PROGRAM));
        const bench::CameraPhotos camera = bench::writeCameraPhotos(f.dir.path(), DistinctPhotos, Look);
        f.photos = sizesOf(camera);
        f.items = itemsWithPhotos(Items, camera.paths);
    }
    return f;
}

// 2,000 items each with a photo of its own, made on first use: thousands of camera files.
Fixture& ownPhotosFixture()
{
    static Fixture f;
    if (f.items.isEmpty()) {
        InventoryExcelExportService::setWriterProgram(QStringLiteral(WORKBOOK_PROGRAM));
        const bench::CameraPhotos camera =
            bench::writeOwnCameraPhotos(f.dir.path(), OwnPhotoItems, DistinctPhotos, Look);
        f.photos = sizesOf(camera);
        f.items = itemsWithPhotos(OwnPhotoItems, camera.paths);
        // On disk before any timing: their writing back must not fall into either side's time.
        ::sync();
    }
    return f;
}

// One Python process for the run: it writes the workbook of a description each time it is asked
// and answers the milliseconds that took.
class XlsxwriterWorkbook {
public:
    XlsxwriterWorkbook() : m_python({QStringLiteral(WORKBOOK_REFERENCE_SCRIPT)}) {}

    // Milliseconds of one workbook; negative when xlsxwriter failed.
    double writeMs(const QString& description, const QString& path, qint64& bytes)
    {
        const QByteArrayList answer = m_python.ask((description + u' ' + path).toUtf8(), 2, 10 * 60'000);
        if (answer.isEmpty())
            return -1;
        bytes = answer[1].toLongLong();
        return answer[0].toDouble();
    }

private:
    PythonReference m_python;
};

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts this process's peak resident size again from what it holds now.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The writer program's peak resident size writing the workbook of that description once, in
// megabytes, as GNU time reads it (the export's own start leaves no way to read it; a child
// started straight from this process would count this process's pages until it runs the program).
double writerPeakMB(const QString& description)
{
    QTemporaryDir folder;
    const QString report = folder.filePath(QStringLiteral("peak.txt"));
    QProcess time;
    time.setStandardInputFile(description);
    time.start(QStringLiteral("/usr/bin/time"),
               {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), report,
                QStringLiteral(WORKBOOK_PROGRAM), folder.filePath(QStringLiteral("peak.xlsx"))});
    if (!time.waitForFinished(10 * 60'000) || time.exitCode() != 0)
        return -1;
    QFile kilobytes(report);
    if (!kilobytes.open(QIODevice::ReadOnly))
        return -1;
    return kilobytes.readAll().trimmed().toDouble() / 1024.0;
}

// The workbook of those items, built and saved, beside xlsxwriter writing the same one. Both
// workbooks are removed once measured: the large case's are gigabytes each.
void workbookAgainstXlsxwriter(benchmark::State& state, const Fixture& f, const QList<InventoryItem>& items,
                               const QString& name)
{
    static XlsxwriterWorkbook xlsxwriter;
    const QString description = f.dir.filePath(name + QStringLiteral(".json"));
    {
        QFile file(description);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(InventoryExcelExportService::description(items)).toJson());
    }
    qint64 bytes = 0;
    qint64 referenceBytes = 0;
    double processMB = 0;
    bench::againstReference(
        state, "xlsxwriter",
        [&] {
            const double before = statusMB("VmRSS");
            resetPeakMemory();
            // Built, then saved where the user chose, as the page does.
            const QString saved = f.dir.filePath(QStringLiteral("ours.xlsx"));
            const double ms = bench::elapsedMs(
                [&] { DocumentFileWriter::write(saved, InventoryExcelExportService::write(items)); });
            bytes = QFileInfo(saved).size();
            processMB = std::max(processMB, statusMB("VmHWM") - before);
            QFile::remove(saved);
            return ms;
        },
        [&] {
            const QString reference = f.dir.filePath(QStringLiteral("reference.xlsx"));
            const double ms = xlsxwriter.writeMs(description, reference, referenceBytes);
            QFile::remove(reference);
            if (ms < 0)
                state.SkipWithError(
                    "xlsxwriter could not write the workbook (is python3-xlsxwriter installed?)");
            return ms;
        });
    state.counters["xlsx_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["xlsxwriter_MB"] = double(referenceBytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(f.photos.bytes) / (1024.0 * 1024.0);
    state.counters["process_MB"] = processMB;
    state.counters["writer_MB"] = writerPeakMB(description);
    state.counters["largest_photo_MB"] = double(f.photos.largest) / (1024.0 * 1024.0);
}

void BM_WorkbookOf1000ItemsWith12MegapixelPhotos(benchmark::State& state)
{
    workbookAgainstXlsxwriter(state, fixture(), fixture().items, QStringLiteral("shared"));
}

// Fifty items each with a photo of its own, as most inventories are: no photo is read for two rows.
void BM_WorkbookOf50ItemsWithTheirOwn12MegapixelPhotos(benchmark::State& state)
{
    workbookAgainstXlsxwriter(state, fixture(), fixture().items.mid(0, DistinctPhotos),
                              QStringLiteral("own"));
}

// The size: 2,000 items, each photo in its own row and its own file.
void BM_WorkbookOf2000ItemsWithTheirOwn12MegapixelPhotos(benchmark::State& state)
{
    Fixture& f = ownPhotosFixture();
    workbookAgainstXlsxwriter(state, f, f.items, QStringLiteral("own2000"));
}

void pdfAgainstWriter(benchmark::State& state, const QList<InventoryItem>& items)
{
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
                        InventoryPdfExportService::write(items, InventoryItem::CleaningSupplies, builtAt,
                                                         AppStrings(QLocale(QLocale::English)));
                    bytes = pdf.size();
                    if (pages.lines.isEmpty()) {
                        pages.pages = bench::pdfPageCount(pdf);
                        pages.photoPoints = QSizeF(103, 103);
                        for (const InventoryItem& item : items) {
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

void BM_PdfOf1000ItemsWith12MegapixelPhotos(benchmark::State& state)
{
    pdfAgainstWriter(state, fixture().items);
}

// A store room's ordinary inventory, fifty items each with its photo: a report of 13 pages.
void BM_PdfOf50ItemsWith12MegapixelPhotos(benchmark::State& state)
{
    pdfAgainstWriter(state, fixture().items.mid(0, 50));
}

BENCHMARK(BM_WorkbookOf1000ItemsWith12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();
BENCHMARK(BM_WorkbookOf50ItemsWithTheirOwn12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
// One iteration: each workbook takes minutes.
BENCHMARK(BM_WorkbookOf2000ItemsWithTheirOwn12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PdfOf1000ItemsWith12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PdfOf50ItemsWith12MegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

} // namespace
