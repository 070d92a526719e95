#pragma once

// What a driver inside the application (its own start-up steps, then a driver object) uses to go
// where a user goes: the window and its items found by name, items clicked where they are drawn,
// frames waited for, the local administrator signed in, the shell's modules opened. Everything
// runs on the window's thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace AppDriver {

// The application's main window, or null before it is made.
QQuickWindow* mainWindow();
// Every object under the root, through both the object tree and the item tree.
QList<QObject*> everyObjectUnder(QObject* root);
// The first object of that name under the root (the main window's content when none is given).
QObject* findNamed(const QString& name, QObject* root = nullptr);
// Whether a page state under the object is busy.
bool anyBusy(QObject* root);

// Until the condition holds (polled between events), false after the timeout.
QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs = 30000);
// Until a frame prepared with the condition true has been swapped to the screen; `shown`, when
// given, runs on the render thread as that frame is swapped. The condition is read as each frame
// is prepared, so the first frame drawn with it counts.
QCoro::Task<bool> drawnWith(std::function<bool()> condition, std::function<void()> shown = {});
// Until a frame prepared from now on has been swapped.
QCoro::Task<bool> nextFrameShown();

// Scrolls the item into its views, then presses and releases the left button on its centre, as
// a mouse does. False when the item is not on the screen.
QCoro::Task<bool> click(QQuickItem* item);

// The shell's state, its page host, and the shell's page for its current module once it is on
// the screen and done with its reads (else null).
QObject* shellState();
QQuickItem* pageHost();
QQuickItem* settledPage();

// The test workspace server the launcher named (chooseCloudMode) trusted by this process: its
// certificate authority added to the default TLS configuration, as the test programs do. Nothing
// when none was named. Called before the start-up steps, whose first cloud request it must precede.
void trustTestWorkspace();

// Signs in with that account on the sign-in page; true once the shell's first page is drawn
// settled (`shown` runs on the render thread as that frame is swapped).
QCoro::Task<bool> signIn(QString email, QString password, std::function<void()> shown = {});
// signIn() as the local administrator.
QCoro::Task<bool> signInAsLocalAdministrator(std::function<void()> shown = {});
// signIn() with the account the launcher gave the run (signInWith), else as the local administrator.
QCoro::Task<bool> signInAsRunAccount(std::function<void()> shown = {});
// Opens the shell's module of that index; true once its page is drawn settled.
QCoro::Task<bool> openModule(int index);

} // namespace AppDriver
