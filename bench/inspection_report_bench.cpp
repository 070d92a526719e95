// The apartment inspection report of a full inspection (61 checklist items) with 100 camera
// photos of 12 megapixels (4000 x 3000 JPEG): the time to build the PDF from the record and the
// size of the file, which an inspector mails. Photos are read, turned upright and reduced to
// the size they print at on worker threads, then the document is drawn and written.
//
// Beside the same pages drawn straight with QPdfWriter on one thread (the findings' texts, each
// photo read at the size it prints at); `ratio` is ours / the writer's.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "camera_photos.h"
#include "core/directory/property_settings.h"
#include "core/inspections/inspection_pdf_service.h"
#include "core/inspections/inspection_record.h"
#include "core/pdf/pdf_fonts.h"
#include "pdf_reference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Items = 61;
constexpr int Sections = 8;
constexpr int Photos = 100;

const bench::CameraLook Look{QColor(210, 190, 160), QColor(60, 80, 110), 7, 37};

struct Fixture {
    QTemporaryDir dir;
    InspectionRecord record;
    qint64 photoBytes = 0;

    Fixture()
    {
        const bench::CameraPhotos camera = bench::writeCameraPhotos(dir.path(), Photos, Look);
        const QStringList& photos = camera.paths;
        photoBytes = camera.bytes;
        QString items;
        for (int i = 0; i < Items; ++i) {
            const QString section = QStringLiteral("SECTION %1").arg(i % Sections);
            const bool defect = i % 3 == 0;
            QJsonArray itemPhotos;
            // 100 photos spread over the items, in checklist order.
            for (int n = i; n < Photos; n += Items)
                itemPhotos.append(photos[n]);
            const QJsonObject item{{"section", section},
                                   {"item", QStringLiteral("Item %1").arg(i)},
                                   {"status", defect ? "Defect" : "Satisfactory"},
                                   {"description", defect ? "Cracked and loose; needs attention" : ""},
                                   {"actionRequired", defect ? "Replace" : ""},
                                   {"photos", itemPhotos}};
            items += (i ? QStringLiteral(",") : QString()) +
                     QStringLiteral("\"%1::Item %2\":").arg(section).arg(i) +
                     QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
        }
        const QString payload =
            QStringLiteral(R"({"version":2,"inspectionType":"Move Out Inspection","items":{%1}})").arg(items);
        record = InspectionRecord::fromMap({{"id", "1741356300000000_12B"},
                                            {"apartment_number", "12B"},
                                            {"resident_name", "Ana Ruiz"},
                                            {"inspector", "Sam Ortiz"},
                                            {"inspected_at", "2025-03-07T14:05:00.000Z"},
                                            {"total", Items},
                                            {"satisfactory", Items - 21},
                                            {"defects", 21},
                                            {"na", 0},
                                            {"payload", payload}});
    }
};

void BM_ReportWith100TwelveMegapixelPhotos(benchmark::State& state)
{
    static Fixture fixture;
    PdfFonts::ensureLoaded();
    PropertySettings settings;
    settings.companyName = QStringLiteral("Acme Residential");
    settings.buildingName = QStringLiteral("North Tower");
    qint64 bytes = 0;
    bench::PdfPages pages;
    bench::againstReference(
        state, "pdf_writer",
        [&] {
            return bench::elapsedMs([&] {
                InspectionReport report = InspectionPdfService::content(fixture.record, settings);
                report.loadPhotos();
                const QByteArray pdf = InspectionPdfService::writePdf(report);
                bytes = pdf.size();
                if (pages.lines.isEmpty()) {
                    pages.pages = bench::pdfPageCount(pdf);
                    pages.photoPoints = QSizeF(240, 96);
                    for (const InspectionReport::Finding& f : report.findings)
                        pages.lines << f.section << f.item << f.status << f.description << f.actionRequired;
                    for (const InspectionReport::Photo& p : report.photos)
                        pages.photos << p.path;
                }
                benchmark::DoNotOptimize(pdf.constData());
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(bench::drawPagesStraight(pages)); }); });
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(fixture.photoBytes) / (1024.0 * 1024.0);
    state.counters["pages"] = pages.pages;
}
BENCHMARK(BM_ReportWith100TwelveMegapixelPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace
