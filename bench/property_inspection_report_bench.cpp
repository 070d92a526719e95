// The common-area inspection report of a full inspection (all 151 catalogue items over the 19
// areas, one in five with an issue and a note) with 40 camera photos of 12 megapixels (4000 x
// 3000 JPEG), and an ordinary round of 13 pages (twelve issues, 4 photos): the time to build the PDF from
// the record and the size of the file. Photos are read, turned upright and reduced to the size they print at
// on worker threads, then the pages are planned and drawn.
//
// Beside the same pages drawn straight with QPdfWriter on one thread (the findings' texts, each
// photo read at the size it prints at); `ratio` is ours / the writer's.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "camera_photos.h"
#include "core/directory/property_settings.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/inspections/property_inspection_pdf_service.h"
#include "core/inspections/property_inspection_record.h"
#include "core/pdf/pdf_fonts.h"
#include "pdf_reference.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const bench::CameraLook Look{QColor(200, 185, 150), QColor(50, 90, 120), 11, 41};

struct Fixture {
    QTemporaryDir dir;
    PropertyInspectionRecord record;
    qint64 photoBytes = 0;
    int items = 0;

    Fixture(int photoCount, int issueEvery, const QString& issueNote)
    {
        const bench::CameraPhotos camera = bench::writeCameraPhotos(dir.path(), photoCount, Look);
        const QStringList& photos = camera.paths;
        photoBytes = camera.bytes;
        record.id = QStringLiteral("PI-1741356300000");
        record.inspectedAt =
            *PropertyInspectionRecord::parseInstant(QStringLiteral("2025-03-07T14:05:00.000Z"));
        record.inspector = QStringLiteral("Dana Reyes");
        record.propertyName = QStringLiteral("Main St. Tower");
        int n = 0;
        for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas()) {
            QJsonArray list;
            for (const QString& name : area.items) {
                const bool issue = n % issueEvery == 0;
                QJsonArray itemPhotos;
                // The photos spread evenly over the 151 items, in checklist order.
                for (int p = 0; p < photoCount; ++p)
                    if (p * 151 / photoCount == n)
                        itemPhotos.append(photos[p]);
                list.append(QJsonObject{{"name", name},
                                        {"status", issue ? "Issue" : "Satisfactory"},
                                        {"notes", issue ? issueNote : QString()},
                                        {"photos", itemPhotos}});
                ++n;
            }
            record.areas.insert(area.name, list);
        }
        items = n;
    }
};

void buildReport(benchmark::State& state, const Fixture& fixture)
{
    PdfFonts::ensureLoaded();
    PropertySettings settings;
    settings.companyName = QStringLiteral("Acme Residential");
    settings.buildingName = QStringLiteral("North Tower");
    settings.address = QStringLiteral("12 Harbor Road, Springfield");
    qint64 bytes = 0;
    qsizetype photos = 0;
    bench::PdfPages pages;
    bench::againstReference(
        state, "pdf_writer",
        [&] {
            return bench::elapsedMs([&] {
                PropertyInspectionReport report =
                    PropertyInspectionPdfService::content(fixture.record, settings);
                report.loadPhotos();
                const QByteArray pdf = PropertyInspectionPdfService::writePdf(report);
                bytes = pdf.size();
                photos = report.photos.size();
                if (pages.lines.isEmpty()) {
                    pages.pages = bench::pdfPageCount(pdf);
                    pages.photoPoints = QSizeF(190, 105);
                    for (const PropertyInspectionReport::Finding& f : report.findings)
                        pages.lines << f.area << f.name << f.status << f.notes;
                    for (const PropertyInspectionReport::Photo& p : report.photos)
                        pages.photos << p.path;
                }
                benchmark::DoNotOptimize(pdf.constData());
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(bench::drawPagesStraight(pages)); }); });
    state.counters["pages"] = pages.pages;
    state.counters["items"] = fixture.items;
    state.counters["photos"] = double(photos);
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(fixture.photoBytes) / (1024.0 * 1024.0);
}
void BM_CommonAreaReportWith151ItemsAnd40Photos(benchmark::State& state)
{
    static const Fixture fixture(
        40, 5, QStringLiteral("Worn and loose at the edges; schedule a repair with the vendor"));
    buildReport(state, fixture);
}
BENCHMARK(BM_CommonAreaReportWith151ItemsAnd40Photos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// An ordinary full round of the common areas: twelve issues (one item in thirteen) without notes and
// four photos: a report of 13 pages (overview, nine pages of findings, the issues, the photos, the
// completion).
void BM_CommonAreaReportOf13PagesWith4Photos(benchmark::State& state)
{
    static const Fixture fixture(4, 13, QString());
    buildReport(state, fixture);
}
BENCHMARK(BM_CommonAreaReportOf13PagesWith4Photos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

} // namespace
