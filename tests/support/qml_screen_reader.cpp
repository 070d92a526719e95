/*
 * Sends key events to a window and plays a screen reader for the life of a ScreenReaderOn. Its
 * constructor installs readEvent as the accessibility update handler and then turns the platform's
 * accessibility on; from there each event is counted and the objects around it are queried. The
 * destructor undoes both steps in reverse order. The count and the displaced handler are
 * file-wide, so two overlapping instances would overwrite each other's.
 */
#include "support/qml_screen_reader.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QWindow>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

namespace {

int readCount = 0;
QAccessible::UpdateHandler previous = nullptr;

// The answers are thrown away because asking is the point. Depth limits the walk: 2 reads the
// object, its children and its grandchildren, 0 the object alone. A null object ends it, so
// callers pass parent(), child() and focusChild() unchecked.
void read(QAccessibleInterface* object, int depth)
{
    if (!object || !object->isValid())
        return;
    (void)object->role();
    (void)object->state();
    (void)object->rect();
    (void)object->text(QAccessible::Name);
    (void)object->text(QAccessible::Description);
    (void)object->text(QAccessible::Value);
    if (QAccessibleTextInterface* text = object->textInterface()) {
        (void)text->text(0, text->characterCount());
        (void)text->cursorPosition();
    }
    if (depth <= 0)
        return;
    for (int i = 0; i < object->childCount(); ++i)
        read(object->child(i), depth - 1);
}

void readEvent(QAccessibleEvent* event)
{
    // Counted before the checks below, so events for destroyed objects are included.
    ++readCount;
    // A gone object is only named by its id; a reader asks it nothing more.
    if (event->type() == QAccessible::ObjectDestroyed)
        return;
    QAccessibleInterface* object = event->accessibleInterface();
    if (!object)
        return;
    read(object, 2);
    read(object->parent(), 1);
    if (QWindow* window = object->window()) {
        if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window))
            read(shown->focusChild(), 0);
    }
}

// The platform's accessibility, which a reader's arrival turns on; QAccessible::setActive() alone only
// tells the controls, and Qt then raises no event at all.
QPlatformAccessibility* platformAccessibility()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

void typeKeys(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text) {
        // The key code is an offset, so 'c' gives Key_A + 2, which is Key_C. Other characters
        // travel only as the event's text.
        const int key = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                      : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(window, &release);
    }
}

ScreenReaderOn::ScreenReaderOn()
{
    readCount = 0;
    previous = QAccessible::installUpdateHandler(&readEvent);
    if (QPlatformAccessibility* platform = platformAccessibility())
        platform->setActive(true);
    EXPECT_TRUE(QAccessible::isActive()) << "this platform raises no accessibility events";
}

ScreenReaderOn::~ScreenReaderOn()
{
    if (QPlatformAccessibility* platform = platformAccessibility())
        platform->setActive(false);
    QAccessible::installUpdateHandler(previous);
}

int ScreenReaderOn::eventsRead()
{
    return readCount;
}
