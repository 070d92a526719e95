/*
 * Checks the desktop's idea of being in the foreground, first as a pure rule over an application
 * state and a list of windows, then live with a real window that is shown, minimised, restored and
 * hidden. The live test waits for each state before causing the next, so that no change is merged
 * with another.
 */
#include "platform/lifecycle/app_lifecycle.h"

#include "support/event_wait.h"

#include <QWindow>

#include <gtest/gtest.h>

using W = DesktopAppLifecycle::WindowState;

struct ForegroundCase {
    const char* name;
    Qt::ApplicationState state;
    QList<W> windows;
    bool foreground;
};

TEST(DesktopAppLifecycle, ForegroundMeansOpenOnTheDesktopFocusedOrNot)
{
    // The first flag is whether the window is visible, the second whether it is minimised.
    const W shown{true, false};
    const W minimised{true, true};
    const W hidden{false, false};
    // A hidden or suspended application is in the background whatever its windows say. Otherwise
    // one visible window that is not minimised is enough, and an empty list counts as foreground.
    const QList<ForegroundCase> cases{
        {"active window", Qt::ApplicationActive, {shown}, true},
        {"open but not focused (front desk)", Qt::ApplicationInactive, {shown}, true},
        {"no window yet", Qt::ApplicationInactive, {}, true},
        {"minimised", Qt::ApplicationInactive, {minimised}, false},
        {"all windows hidden", Qt::ApplicationInactive, {hidden}, false},
        {"one of two minimised", Qt::ApplicationInactive, {minimised, shown}, true},
        {"application hidden", Qt::ApplicationHidden, {shown}, false},
        {"application suspended", Qt::ApplicationSuspended, {shown}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopAppLifecycle::foregroundFor(c.state, c.windows), c.foreground) << c.name;
}

TEST(DesktopAppLifecycle, FollowsTheWindowsOfTheApplication)
{
    DesktopAppLifecycle lifecycle;
    QWindow window;
    window.resize(200, 100);
    window.show();
    EXPECT_TRUE(waitUntil([&] { return lifecycle.isForeground(); }));

    // Connected only after the first wait, so the list starts with the change that minimising
    // causes.
    QList<bool> changes;
    QObject::connect(&lifecycle, &AppLifecycle::foregroundChanged, [&](bool fg) { changes.append(fg); });
    window.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return !lifecycle.isForeground(); }));
    window.showNormal();
    EXPECT_TRUE(waitUntil([&] { return lifecycle.isForeground(); }));
    window.hide();
    EXPECT_TRUE(waitUntil([&] { return !lifecycle.isForeground(); }));
    // The exact list also rules out repeated signals for an unchanged state.
    EXPECT_EQ(changes, (QList<bool>{false, true, false}));
}
