#pragma once

// QmlHarness: loads one QML component of the Korvalinde modules offscreen, with the application's
// fonts and style, and fails the current test on any QML warning it did not expect.
//
//   QmlHarness qml;
//   QObject* card = qml.load("MetricCard", {{"label", "APARTMENTS"}, {"value", "12"}});
//   auto* value = qml.find<QQuickItem>("metricValue");      // by objectName, anywhere in the window
//   qml.click("metricTouch");                               // a real mouse click at the item's centre
//   qml.setText("emailField", "a@example.com");             // a TextField's text, as if typed
//   EXPECT_TRUE(qml.waitFor([&] { return state.busy() == false; }));
//   qml.screenshot("metric_card.png");                      // for review; see screenshot()
//
// load() takes a component name, bare ("SignInPage": the one component of that name in any
// Korvalinde module) or module-qualified ("Korvalinde.Auth.SignInPage"); loadUrl() any URL;
// loadQml() inline QML text (with "import Korvalinde.Ui" and so on to use modules). An Item
// root is placed in a window of the given size; a Window root (Main.qml) is used as it is. Load
// one root per harness. Warnings collected: QQmlEngine::warnings and logged messages of the
// qml/js categories. expectWarning() allows one the test provokes on purpose; every other warning
// adds a test failure when the harness is destroyed (or at checkNoWarnings()). Screenshots are
// best taken under xvfb-run with QT_QPA_PLATFORM=xcb: offscreen, Material leaves out some fills.
// Harnesses may nest; logged warnings go to the newest one alive.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;

class QmlHarness {
public:
    explicit QmlHarness(QSize windowSize = QSize(900, 700));
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    // The created root object (nullptr and a test failure when loading failed).
    QObject* load(const QString& componentName, const QVariantMap& properties = {});
    QObject* loadUrl(const QUrl& url, const QVariantMap& properties = {});
    QObject* loadQml(const QByteArray& qml, const QVariantMap& properties = {});
    // The qrc URL of a component named as load() takes it; empty (and a test failure) when the
    // bare name is in no module or in several.
    static QUrl componentUrl(const QString& componentName);

    QQmlEngine& engine() { return *m_engine; }
    QQuickWindow* window() const { return m_window; }
    QObject* root() const { return m_root; }
    QQuickItem* rootItem() const;

    // The first object with that objectName under the root and the window's content (visual and
    // object children, popups included); nullptr when none.
    QObject* findObject(const QString& objectName) const;
    template <typename T = QQuickItem> T* find(const QString& objectName) const
    {
        return qobject_cast<T*>(findObject(objectName));
    }
    QList<QObject*> findAll(const QString& objectName) const;

    // A press and release of the left button at the item's centre, delivered to the window; false
    // when the item is missing or not visible.
    bool click(QQuickItem* item);
    bool click(const QString& objectName);
    // The mouse moved over the item's centre with no button held, as a user points at it; false
    // when the item is missing or not visible.
    bool hover(QQuickItem* item);
    // Sets a text input's text and emits textEdited(), as typing would.
    bool setText(const QString& objectName, const QString& text);

    // Runs the event loop until the condition holds or the timeout passes; returns the condition.
    // The default is long because a loaded machine can take seconds to build a page; a condition
    // that holds returns at once.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
    // Lets pending events, bindings and one frame run.
    void settle();

    // Saves the window as a PNG. A relative name lands in $KORVALINDE_SCREENSHOT_DIR, else in
    // <build>/screenshots. Returns the path written, or "" on failure.
    QString screenshot(const QString& fileName);

    // Allows warnings matching the pattern (the test provokes them on purpose).
    void expectWarning(const QRegularExpression& pattern);
    QStringList warnings() const { return m_warnings; }
    QStringList unexpectedWarnings() const;
    // Adds a test failure for each unexpected warning so far and forgets them.
    void checkNoWarnings();

private:
    static void messageHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    QObject* place(QObject* created);
    // Every object under the root and the window's content, popups included.
    QList<QObject*> everyObject() const;
    void record(const QString& warning);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_root;
    QSize m_windowSize;
    QStringList m_warnings;
    QList<QRegularExpression> m_allowed;
};

// A window size as "1280x800", for test names and screenshot files.
inline QString sizeName(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
