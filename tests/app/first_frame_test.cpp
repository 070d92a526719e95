// The application's window as the X server shows it the moment it is mapped, before Qt Quick has
// drawn anything: the boot screen's colours, never black. The application runs under an X server
// of the test's own, with a fresh home; the test reads the window's pixels from the server.
// Also under that server: the first frame drawn after the window's vertex arrays are primed is the
// frame drawn without.

#include "x_server_test.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef KORVALINDE_HAVE_XCB
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;

// The first top-level window mapped on the screen; XCB_NONE after the timeout.
xcb_window_t waitForMap(xcb_connection_t* connection, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection), &free}) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect)
                return map->window;
        }
        if (xcb_connection_has_error(connection))
            return XCB_NONE;
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return XCB_NONE;
}

// The window's contents as the server holds them now (24-bit depth, 32 bits a pixel).
QImage grab(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &free};
    if (!geometry || geometry->depth != 24)
        return {};
    const Reply<xcb_get_image_reply_t> image{
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr),
        &free};
    if (!image || xcb_get_image_data_length(image.get()) < geometry->width * geometry->height * 4)
        return {};
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
                  QImage::Format_RGB32)
        .copy();
}

// Each test has an X server of its own.
using FirstFrame = XServerTest<>;

TEST_F(FirstFrame, TheWindowShowsTheBootScreensColoursFromItsMap)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection{
        xcb_connect(display.constData(), nullptr), &xcb_disconnect};
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the server watches for the map before the application starts.
    const Reply<xcb_generic_error_t> refused{
        xcb_request_check(connection.get(), xcb_change_window_attributes_checked(connection.get(), root,
                                                                                 XCB_CW_EVENT_MASK, &mask)),
        &free};
    ASSERT_EQ(refused, nullptr);

    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(freshXEnvironment(home.path(), display));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(KORVALINDE_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const xcb_window_t window = waitForMap(connection.get(), 30000);
    const QImage frame = window == XCB_NONE ? QImage() : grab(connection.get(), window);
    app.kill();
    app.waitForFinished(5000);
    ASSERT_NE(window, xcb_window_t(XCB_NONE)) << "the application mapped no window";
    ASSERT_FALSE(frame.isNull()) << "the window's pixels could not be read";
    EXPECT_EQ(frame.size(), QSize(1280, 800));

    const QByteArray screenshots = qgetenv("KORVALINDE_SCREENSHOT_DIR");
    if (!screenshots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(screenshots));
        frame.save(QString::fromLocal8Bit(screenshots) + QStringLiteral("/first_frame.png"));
    }

    // Before the first frame the whole window has the window's colour; should Qt Quick have drawn
    // already, the boot screen's pale gradient fills nearly all of it. A black or unpainted
    // window has neither.
    qint64 pale = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (qRed(line[x]) >= 0xE0 && qGreen(line[x]) >= 0xE0 && qBlue(line[x]) >= 0xE0)
                ++pale;
        }
    }
    EXPECT_GE(double(pale) / (qint64(frame.width()) * frame.height()), 0.9)
        << "pixel at the centre: "
        << QColor(frame.pixel(frame.width() / 2, frame.height() / 2)).name().toStdString();
}

struct ProbeFrame {
    QImage image; // null when the probe failed
    QByteArray glVersion;
    bool primed = false;
};

// One frame of the probe's scene, as drawn.
ProbeFrame probeFrame(const QByteArray& display, bool prime)
{
    QTemporaryDir home;
    QProcess probe;
    probe.setProcessEnvironment(freshXEnvironment(home.path(), display));
    const QString out = home.filePath(QStringLiteral("frame.png"));
    QStringList args{out};
    if (prime)
        args.prepend(QStringLiteral("--prime"));
    probe.start(QStringLiteral(KORVALINDE_FIRST_FRAME_PROBE_PATH), args);
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    ProbeFrame frame;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("gl: "))
            frame.glVersion = line.mid(4);
        frame.primed = frame.primed || line == "primed";
    }
    frame.image = QImage(out).convertToFormat(QImage::Format_RGB32);
    return frame;
}

TEST_F(FirstFrame, PrimedVertexArraysLeaveTheFirstFrameAsDrawnWithout)
{
    const ProbeFrame first = probeFrame(display, false);
    const ProbeFrame primedFirst = probeFrame(display, true);
    // Without OpenGL under the X server the probe draws nothing either way.
    if (first.image.isNull())
        GTEST_SKIP() << "the probe drew no frame: no OpenGL under the X server";
    ASSERT_FALSE(primedFirst.image.isNull()) << "the probe drew no frame with priming";
    EXPECT_FALSE(first.primed);
    if (!primedFirst.glVersion.contains("Mesa"))
        GTEST_SKIP() << "the X server's OpenGL is not Mesa's: " << primedFirst.glVersion.toStdString();
    EXPECT_TRUE(primedFirst.primed);
    const QImage& plain = first.image;
    const QImage& withPriming = primedFirst.image;

    // The scene is there: its dark blue cards.
    int blue = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            blue += plain.pixel(x, y) == qRgb(0x1e, 0x5a, 0xa8) ? 1 : 0;
    EXPECT_GT(blue, 20000);
    // The software renderer blends antialiased edges on several threads: the same frame drawn twice
    // can differ by a step or two in a channel here and there, never by more.
    ASSERT_EQ(withPriming.size(), plain.size());
    const auto apart = [](QRgb a, QRgb b) {
        return std::max(
            {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += apart(plain.pixel(x, y), withPriming.pixel(x, y)) > 8 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

} // namespace

#else

TEST(FirstFrame, TheWindowShowsTheBootScreensColoursFromItsMap)
{
    GTEST_SKIP() << "built without the X C binding";
}

TEST(FirstFrame, PrimedVertexArraysLeaveTheFirstFrameAsDrawnWithout)
{
    GTEST_SKIP() << "built without the X C binding";
}

#endif
