#pragma once

#include <QString>

class QQuickWindow;

// Keystrokes as a keyboard (or a keyboard-wedge scanner) sends them to the window: press and release
// per character.
void typeKeys(QQuickWindow* window, const QString& text);

// A screen reader's part, inside the test's process: accessibility is on, and every event Qt raises
// for a reader is read as a reader reads it (the object's name, role, state and text, the objects
// around it and their children), so what a reader's questions make the items do happens in the test.
class ScreenReaderOn {
public:
    ScreenReaderOn();
    ~ScreenReaderOn();
    ScreenReaderOn(const ScreenReaderOn&) = delete;
    ScreenReaderOn& operator=(const ScreenReaderOn&) = delete;

    // The events read since it was turned on.
    static int eventsRead();
};
