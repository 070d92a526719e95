// The common-area inspection report of a full inspection (all 151 catalogue items over the 19
// areas, one in five with an issue and a note) with 40 camera photos of 12 megapixels (4000 x
// 3000 JPEG): the time to build the PDF from the record and the size of the file. Photos are
// read, turned upright and reduced to the size they print at on worker threads, then the pages
// are planned and drawn.
//
// Runs with its own main: the document face needs a GUI application.

#include "core/models/property_inspection_catalogue.h"
#include "core/models/property_inspection_record.h"
#include "core/models/property_settings.h"
#include "core/pdf/pdf_fonts.h"
#include "core/services/property_inspection_pdf_service.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int Photos = 40;

// A camera-like picture: smooth gradients with fine grain, so the JPEG is as heavy to decode as
// a real photo. The grain is made once; each picture tints it differently.
QImage cameraPicture(int n)
{
    static const QImage grain = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(200, 185, 150));
        gradient.setColorAt(1, QColor(50, 90, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        QRandomGenerator random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int g = int(random.bounded(24)) - 12;
                const QRgb p = line[x];
                line[x] = qRgb(std::clamp(qRed(p) + g, 0, 255), std::clamp(qGreen(p) + g, 0, 255),
                               std::clamp(qBlue(p) + g, 0, 255));
            }
        }
        return image;
    }();
    QImage image = grain.copy();
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv((n * 41) % 360, 160, 200, 60));
    return image;
}

struct Fixture {
    QTemporaryDir dir;
    PropertyInspectionRecord record;
    qint64 photoBytes = 0;
    int items = 0;

    Fixture()
    {
        QStringList photos;
        for (int n = 0; n < Photos; ++n) {
            const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(n));
            cameraPicture(n).save(path, "JPG", 90);
            photoBytes += QFileInfo(path).size();
            photos.append(path);
        }
        record.id = QStringLiteral("PI-1741356300000");
        record.inspectedAt =
            *PropertyInspectionRecord::parseInstant(QStringLiteral("2025-03-07T14:05:00.000Z"));
        record.inspector = QStringLiteral("Dana Reyes");
        record.propertyName = QStringLiteral("Main St. Tower");
        int n = 0;
        for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas()) {
            QJsonArray list;
            for (const QString& name : area.items) {
                const bool issue = n % 5 == 0;
                QJsonArray itemPhotos;
                // 40 photos spread evenly over the 151 items, in checklist order.
                for (int p = 0; p < Photos; ++p)
                    if (p * 151 / Photos == n)
                        itemPhotos.append(photos[p]);
                list.append(QJsonObject{
                    {"name", name},
                    {"status", issue ? "Issue" : "Satisfactory"},
                    {"notes", issue ? "Worn and loose at the edges; schedule a repair with the vendor" : ""},
                    {"photos", itemPhotos}});
                ++n;
            }
            record.areas.insert(area.name, list);
        }
        items = n;
    }
};

void BM_CommonAreaReportWith151ItemsAnd40Photos(benchmark::State& state)
{
    static Fixture fixture;
    PdfFonts::ensureLoaded();
    PropertySettings settings;
    settings.companyName = QStringLiteral("Acme Residential");
    settings.buildingName = QStringLiteral("North Tower");
    settings.address = QStringLiteral("12 Harbor Road, Springfield");
    qint64 bytes = 0;
    qsizetype photos = 0;
    for (auto _ : state) {
        PropertyInspectionReport report = PropertyInspectionPdfService::content(fixture.record, settings);
        report.loadPhotos();
        const QByteArray pdf = PropertyInspectionPdfService::writePdf(report);
        bytes = pdf.size();
        photos = report.photos.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["items"] = fixture.items;
    state.counters["photos"] = double(photos);
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(fixture.photoBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CommonAreaReportWith151ItemsAnd40Photos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
