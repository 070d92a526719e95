// The parking report of a garage of 300 spaces on a 12-megapixel drawing (a 4000 x 3000 JPEG
// photo of the plan): the time to build the PDF from the rows the page holds and the size of
// the file. Two spaces in three are assigned, with a car on the plan and three documents each.
//
// Beside the same pages drawn straight with QPdfWriter on one thread (the tables' texts, the
// drawing read at the size it prints at); `ratio` is ours / the writer's.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "camera_photos.h"
#include "core/localization/app_strings.h"
#include "core/parking/parking_report_pdf.h"
#include "core/pdf/pdf_fonts.h"
#include "pdf_reference.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The grid in Fixture is cut for exactly this many spaces, 20 columns by 15 rows. The last one, i
// = 299, sits at plan_y 14.5 / 15; from i = 300 on, plan_y would pass 1 and leave the drawing.
constexpr int Spaces = 300;

const bench::CameraLook Look{QColor(200, 200, 205), QColor(90, 95, 110), 13, 0};

// Holds one garage as linked rows: an assignment names its space, resident and apartment by id,
// and a document names its assignment, so the id prefixes and the index i must stay in step across
// the lists.
struct Fixture {
    // Owns the folder the plan photo is written to and removes it when destroyed, so it has to
    // outlive each use of planPath.
    QTemporaryDir dir;
    ParkingReportInput input;
    // The report takes the plan as bytes, while the straight drawing opens it by path, so both are
    // kept.
    QString planPath;

    Fixture()
    {
        const bench::CameraPhotos camera = bench::writeCameraPhotos(dir.path(), 1, Look);
        planPath = camera.paths.first();
        QFile plan(planPath);
        plan.open(QIODevice::ReadOnly);
        input.planBytes = plan.readAll();
        // Set by hand rather than read from the image, so it must follow the photo's pixel size.
        input.planAspectRatio = 4000.0 / 3000.0;
        input.buildings = {QJsonObject{{"id", "b1"}, {"name", "North Tower"}}};
        input.selectedBuildingId = QStringLiteral("b1");
        // A fixed moment keeps the input the same on each run; the documents' expiry dates fall on
        // both sides of it.
        input.builtAt = QDateTime(QDate(2027, 3, 1), QTime(12, 0));
        const QStringList colors{"Black", "White", "Silver", "Gray", "Red", "Blue", "Green", "Tan", "Other"};
        const QStringList types{"driver_license", "registration", "insurance"};
        for (int i = 0; i < Spaces; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            // Each space sits at the centre of its grid cell, with i / 20 an integer division
            // giving the row. For i = 45 the label is B-046, the column 5 and the row 2, so plan_x
            // is 5.5 / 20 = 0.275 and plan_y 2.5 / 15, about 0.167.
            input.spaces.append(
                QJsonObject{{"id", id},
                            {"label", QStringLiteral("B-%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                            {"is_accessible", i % 25 == 0},
                            {"near_entrance", i % 10 == 0},
                            {"plan_x", (i % 20 + 0.5) / 20},
                            {"plan_y", (i / 20 + 0.5) / 15}});
            // Leaves i = 2, 5, 8 and so on free: 200 assignments and 600 documents remain.
            if (i % 3 == 2)
                continue;
            const QString assignment = QStringLiteral("a%1").arg(i);
            input.apartments.append(QJsonObject{{"id", "ap" + QString::number(i)},
                                                {"apartment_number", QString::number(100 + i)}});
            input.residents.append(QJsonObject{{"id", "r" + QString::number(i)},
                                               {"name", QStringLiteral("Resident Number %1").arg(i)}});
            // The need for a near space follows 7 while the spaces near the entrance follow 10, so
            // the two agree for i = 0 and differ for i = 7.
            input.assignments.append(
                QJsonObject{{"id", assignment},
                            {"parking_space_id", id},
                            {"resident_id", "r" + QString::number(i)},
                            {"apartment_id", "ap" + QString::number(i)},
                            {"needs_near_entrance", i % 7 == 0},
                            {"vehicle_model", QStringLiteral("Toyota Corolla %1").arg(2010 + i % 15)},
                            {"vehicle_plate", QStringLiteral("KLM %1").arg(1000 + i)},
                            {"vehicle_color", colors[i % colors.size()]}});
            // The day stays within 1 to 28, so the date is valid in any month. For i = 13 and t =
            // 2 the month is 1 + 15 % 12 = 4 and the day 14, giving 2027-04-14.
            for (int t = 0; t < types.size(); ++t)
                input.documents.append(QJsonObject{
                    {"assignment_id", assignment},
                    {"document_type", types[t]},
                    {"expires_on", QDate(2027, 1 + (i + t) % 12, 1 + i % 28).toString(Qt::ISODate)}});
        }
    }
};

void BM_ReportOf300SpacesOnA12MegapixelPlan(benchmark::State& state)
{
    // Static, so the photo and the rows are made once, before any timing starts.
    static Fixture fixture;
    PdfFonts::ensureLoaded();
    const AppStrings strings{QLocale(QLocale::English)};
    qint64 bytes = 0;
    bench::PdfPages pages;
    bench::againstReference(
        state, "pdf_writer",
        [&] {
            return bench::elapsedMs([&] {
                const QByteArray pdf = ParkingReportPdf::write(fixture.input, strings);
                bytes = pdf.size();
                // Filled by the first build only, and the straight drawing reads it, so a build
                // has to come before the first reference run.
                if (pages.lines.isEmpty()) {
                    pages.pages = bench::pdfPageCount(pdf);
                    // Taken from the report's own layout, so both sides draw the plan at the same
                    // size.
                    pages.photoPoints = ParkingReportPdf::planBox(fixture.input.planAspectRatio);
                    pages.photos << fixture.planPath;
                    for (const QJsonValue& v : fixture.input.spaces)
                        pages.lines << v.toObject().value("label").toString();
                    // With the 300 labels above, 600 vehicle texts and 600 expiry dates make 1,500
                    // lines.
                    for (const QJsonValue& v : fixture.input.assignments) {
                        const QJsonObject a = v.toObject();
                        pages.lines << a.value("vehicle_model").toString()
                                    << a.value("vehicle_plate").toString()
                                    << a.value("vehicle_color").toString();
                    }
                    for (const QJsonValue& v : fixture.input.documents)
                        pages.lines << v.toObject().value("expires_on").toString();
                }
                benchmark::DoNotOptimize(pdf.constData());
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(bench::drawPagesStraight(pages)); }); });
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["plan_MB"] = double(fixture.input.planBytes.size()) / (1024.0 * 1024.0);
    state.counters["pages"] = pages.pages;
}
BENCHMARK(BM_ReportOf300SpacesOnA12MegapixelPlan)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace
