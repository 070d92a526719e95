/*
 * Gives X11 windows a background pixel, on request or as their native windows appear. The watch
 * filters the application's events for a created surface, reads that window's colour property and
 * hands it to set(). There the colour becomes a pixel value laid out for the window's visual and
 * goes to the X server. Built without XCB support, set() answers false and the watch changes
 * nothing.
 */
#include "platform/window/native_window_background.h"

#include <QColor>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#ifdef KORVALINDE_HAVE_XCB
#include <xcb/xcb.h>

#include <bit>
#include <memory>
#include <optional>
#endif

namespace {

#ifdef KORVALINDE_HAVE_XCB

// A channel of 0..255 scaled into the bits of its mask.
quint32 channelBits(quint32 mask, int value)
{
    // A zero mask would make the shift below 32, which is undefined for a 32-bit value.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const quint64 max = mask >> shift;
    // Adding 127 rounds to the nearest step: mask 0xF800 gives shift 11 and max 31, so 128 becomes
    // (3968 + 127) / 255 = 16, placed as 0x8000.
    return quint32((quint64(value) * max + 127) / 255) << shift;
}

// The pixel value of the colour in the window's visual. On a visual with more bits than its
// colour masks (depth 32) the rest is alpha, which must be opaque.
std::optional<quint32> pixelFor(xcb_connection_t* connection, xcb_window_t window, const QColor& color)
{
    const auto cookie = xcb_get_window_attributes(connection, window);
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &free);
    if (!attributes)
        return std::nullopt;
    // The reply names the visual only by id; its masks and depth are found by searching the setup
    // data.
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t& visual = *visuals.data;
                if (visual.visual_id != attributes->visual)
                    continue;
                // In the other classes a pixel is a colormap index, not channels packed by masks.
                if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                    visual._class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return std::nullopt;
                const quint32 colourMasks = visual.red_mask | visual.green_mask | visual.blue_mask;
                const int depth = depths.data->depth;
                // Depth 32 is apart because shifting 1u by 32 is undefined. With 24 bits of colour
                // masks, depth 32 leaves 0xFF000000 as alpha and depth 24 leaves nothing.
                const quint32 allBits = depth >= 32 ? ~0u : ((1u << depth) - 1);
                return channelBits(visual.red_mask, color.red()) |
                       channelBits(visual.green_mask, color.green()) |
                       channelBits(visual.blue_mask, color.blue()) | (allBits & ~colourMasks);
            }
        }
    }
    return std::nullopt;
}

#endif

} // namespace

bool NativeWindowBackground::set(QWindow& window, const QColor& color)
{
#ifdef KORVALINDE_HAVE_XCB
    // Only the X11 platform's windows are X windows: the offscreen platform answers for the X11
    // interface too, with no X connection behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // handle() is tested before winId() below, which would create the native window.
    if (!x11 || !x11->connection() || !window.handle() || !color.isValid())
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const auto pixel = pixelFor(connection, id, color.toRgb());
    if (!pixel)
        return false;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &*pixel);
    // The request sits in the client's buffer until flushed.
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(color);
    return false;
#endif
}

NativeWindowBackgroundWatch::NativeWindowBackgroundWatch()
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

NativeWindowBackgroundWatch::~NativeWindowBackgroundWatch()
{
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

bool NativeWindowBackgroundWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
        // Offscreen surfaces get this event too and are no QWindow.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            const QVariant color = window->property("color");
            // A window without the property yields an invalid variant, which fails this test.
            if (color.canConvert<QColor>())
                NativeWindowBackground::set(*window, color.value<QColor>());
        }
    }
    return QObject::eventFilter(watched, event);
}
