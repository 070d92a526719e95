#pragma once

#include <QObject>

class QColor;
class QWindow;

// What the window system shows in a window before the application draws its first frame. On X11
// a native window has no background of its own, so from its map until the first frame (long with
// software rendering) the screen shows black; given a background pixel, the server fills the
// window with it at once. Other platforms keep their own behaviour.
namespace NativeWindowBackground {

// Gives the window's native window the colour as its background; set it before the window is
// first shown. False where there is nothing to set: another platform than X11, or no native
// window yet (this never creates one).
bool set(QWindow& window, const QColor& color);

} // namespace NativeWindowBackground

// While it lives, each window whose native window is created gets its own `color` property (the
// clear colour of a Qt Quick window) as native background, between creation and the first map:
// a window declared visible in QML is created and shown within its loading, with no moment for
// the caller to step in.
class NativeWindowBackgroundWatch : public QObject {
public:
    NativeWindowBackgroundWatch();
    ~NativeWindowBackgroundWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
