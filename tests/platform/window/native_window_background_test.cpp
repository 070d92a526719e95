// The native background is an X11 matter: on any other platform (the tests' offscreen one among
// them) setting it does nothing and says so, also where that platform answers for the X11
// interface without an X connection of its own.

#include "platform/window/native_window_background.h"

#include <QColor>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

TEST(NativeWindowBackgroundTest, AnotherPlatformThanX11KeepsItsOwnBackground)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWindow window;
    window.create();
    EXPECT_FALSE(NativeWindowBackground::set(window, QColor(Qt::white)));
}
