// The apartment inspection report of a full inspection (61 checklist items) with 100 camera
// photos of 12 megapixels (4000 x 3000 JPEG): the time to build the PDF from the record and the
// size of the file, which an inspector mails. Photos are read, turned upright and reduced to
// the size they print at on worker threads, then the document is drawn and written.
//
// Runs with its own main: the document face needs a GUI application.

#include "core/models/inspection_record.h"
#include "core/models/property_settings.h"
#include "core/pdf/pdf_fonts.h"
#include "core/services/inspection_pdf_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int Items = 61;
constexpr int Sections = 8;
constexpr int Photos = 100;

// A camera-like picture: smooth gradients with fine grain, so the JPEG is as heavy to decode as
// a real photo (a flat colour would decode far faster). The grain is made once; each picture
// tints it differently.
QImage cameraPicture(int n)
{
    static const QImage grain = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(210, 190, 160));
        gradient.setColorAt(1, QColor(60, 80, 110));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        QRandomGenerator random(7);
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
    painter.fillRect(image.rect(), QColor::fromHsv((n * 37) % 360, 160, 200, 60));
    return image;
}

struct Fixture {
    QTemporaryDir dir;
    InspectionRecord record;
    qint64 photoBytes = 0;

    Fixture()
    {
        QStringList photos;
        for (int n = 0; n < Photos; ++n) {
            const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(n));
            cameraPicture(n).save(path, "JPG", 90);
            photoBytes += QFileInfo(path).size();
            photos.append(path);
        }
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
    for (auto _ : state) {
        InspectionReport report = InspectionPdfService::content(fixture.record, settings);
        report.loadPhotos();
        const QByteArray pdf = InspectionPdfService::writePdf(report);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["photos_MB"] = double(fixture.photoBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReportWith100TwelveMegapixelPhotos)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
