// The scanner's frame path (view of the camera's buffer, centred square, one read with the costly
// searches off) against zxing-cpp's ReadBarcode with its default hints on the whole frame, on the
// same pixels: 1280 x 720 and 1920 x 1080 frames, NV12 and BGRA, with a QR code in the centre
// and without any code (most frames the scanner sees hold none). FramePath runs zxing-cpp's default
// read of the same frame in each iteration (a JPEG frame decoded by QImage first): `ratio` is the
// frame path / the default read.
#define ZX_USE_UTF8 1

#include "against_reference.h"
#include "platform/barcode/barcode_frame_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <benchmark/benchmark.h>

namespace {

QImage picture(QSize size, bool withCode)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // A grey gradient stands for the scene around the code.
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(90, 90, 90));
    gradient.setColorAt(1, QColor(230, 230, 230));
    painter.fillRect(image.rect(), gradient);
    if (withCode) {
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setMargin(4)
                                          .encode("PKG-1765761600000000", 0, 0);
        const int module = size.height() / 120;
        QImage symbol(bits.width() * module, bits.height() * module, QImage::Format_ARGB32);
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                symbol.setPixel(x, y, bits.get(x / module, y / module) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        painter.drawImage((size.width() - symbol.width()) / 2, (size.height() - symbol.height()) / 2, symbol);
    }
    return image;
}

struct Frames {
    CameraFrame nv12;
    CameraFrame bgra;
    CameraFrame jpeg;
};

Frames framesOf(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QByteArray luma(qsizetype(w) * h, Qt::Uninitialized);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            luma[qsizetype(y) * w + x] = char(qGray(image.pixel(x, y)));
    QByteArray chroma(qsizetype(w) * h / 2, char(128));
    // QImage's ARGB32 is B, G, R, A in memory on this little-endian machine: BGRA8888.
    QByteArray bgra(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {
        CameraFrame::fromBytes(image.size(), CameraPixelFormat::NV12, QStringLiteral("NV12"), {luma, chroma},
                               {w, w}),
        CameraFrame::fromBytes(image.size(), CameraPixelFormat::BGRA8888, QStringLiteral("BGRA8888"), {bgra},
                               {int(image.bytesPerLine())}),
        CameraFrame::fromBytes(image.size(), CameraPixelFormat::Jpeg, QStringLiteral("Jpeg"), {jpeg}, {0})};
}

const Frames& frames(int height, bool withCode)
{
    static std::map<std::pair<int, bool>, Frames> cache;
    const auto key = std::make_pair(height, withCode);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, framesOf(picture(QSize(height * 16 / 9, height), withCode))).first;
    return it->second;
}

enum Layout { Nv12, Bgra, Jpeg };

const CameraFrame& frameOf(const Frames& f, int layout)
{
    return layout == Nv12 ? f.nv12 : layout == Bgra ? f.bgra : f.jpeg;
}

// zxing-cpp's read with its default hints of the whole frame: a JPEG frame decoded first.
bool defaultRead(const CameraFrame& frame, int layout)
{
    const CameraFrame::Plane plane = frame.planes().constFirst();
    if (layout == Jpeg) {
        const QImage image = QImage::fromData(QByteArrayView(plane.bits, plane.size), "JPEG")
                                 .convertToFormat(QImage::Format_Grayscale8);
        return ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                                   ZXing::ImageFormat::Lum, int(image.bytesPerLine())))
            .isValid();
    }
    return ZXing::ReadBarcode(
               ZXing::ImageView(plane.bits, frame.size().width(), frame.size().height(),
                                layout == Nv12 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::BGRX,
                                plane.bytesPerLine))
        .isValid();
}

// Args: frame height, layout, whether a code is in the picture.
void FramePath(benchmark::State& state)
{
    const bool withCode = state.range(2) != 0;
    const int layout = int(state.range(1));
    const CameraFrame& frame = frameOf(frames(int(state.range(0)), withCode), layout);
    bench::againstReference(
        state, "zxing_default",
        [&] {
            return bench::elapsedMs([&] {
                const BarcodeRead read = readBarcode(frame, centredBarcodeCrop(frame.size()));
                if (read.valid != withCode)
                    state.SkipWithError("unexpected read");
                benchmark::DoNotOptimize(read);
            });
        },
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(defaultRead(frame, layout)); }); });
}

// zxing-cpp as it comes: the whole frame, every search on. NV12 as its luminance plane, BGRA as
// it is (JPEG has no pixels of its own to hand over).
void ReadBarcodeDefault(benchmark::State& state)
{
    const bool withCode = state.range(2) != 0;
    const CameraFrame& frame = frameOf(frames(int(state.range(0)), withCode), int(state.range(1)));
    const CameraFrame::Plane plane = frame.planes().constFirst();
    const bool nv12 = state.range(1) == Nv12;
    const ZXing::ImageView view(plane.bits, frame.size().width(), frame.size().height(),
                                nv12 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::BGRX,
                                plane.bytesPerLine);
    for (auto _ : state) {
        const ZXing::Result result = ZXing::ReadBarcode(view);
        if (result.isValid() != withCode)
            state.SkipWithError("unexpected read");
        benchmark::DoNotOptimize(result);
    }
}

void frameArgs(benchmark::internal::Benchmark* b, bool jpeg)
{
    for (int height : {720, 1080})
        for (int layout : {Nv12, Bgra, Jpeg})
            for (int withCode : {1, 0})
                if (layout != Jpeg || jpeg)
                    b->Args({height, layout, withCode});
    b->ArgNames({"height", "layout", "code"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(FramePath)
    ->Apply([](benchmark::internal::Benchmark* b) { frameArgs(b, true); })
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(ReadBarcodeDefault)->Apply([](benchmark::internal::Benchmark* b) { frameArgs(b, false); });

} // namespace

// Image plugins (JPEG) are found through the application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
