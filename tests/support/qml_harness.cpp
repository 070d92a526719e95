/*
 * Builds QML components in a window, drives them with synthetic input and turns unexpected
 * warnings into test failures. The load methods create the root and hand it to place(), which
 * shows it; lookups by objectName walk the object tree from there, and mouse events go to that
 * window. waitFor() and settle() run the event loop by hand, so handlers, deletions and frames may
 * run inside them. Warnings come from the engine's signal and from a process-wide message handler
 * shared by the live harnesses.
 */
#include "support/qml_harness.h"

#include "app/app_fonts.h"
#include "app/app_startup.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Harnesses alive now, innermost last: it receives the logged warnings.
QList<QmlHarness*> s_active;
// The handler installed before the first live harness; messages are passed on to it, and the last
// harness to go puts it back.
QtMessageHandler s_chained = nullptr;

// For reviewing screenshots in another language: KORVALINDE_SCREENSHOT_LANGUAGE=es shows every
// page loaded by a test in that language (the tests' own checks of English texts then fail).
void applyReviewLanguage()
{
    const QString code = qEnvironmentVariable("KORVALINDE_SCREENSHOT_LANGUAGE");
    if (!code.isEmpty())
        runTask(AppContext::current().locale().setLanguage(code));
}

bool isQmlCategory(const char* category)
{
    const QByteArray c(category ? category : "");
    return c == "qml" || c == "js" || c.startsWith("qt.qml") || c.startsWith("qt.quick");
}
} // namespace

QmlHarness::QmlHarness(QSize windowSize) : m_windowSize(windowSize)
{
    AppFonts::load();
    // The style can be chosen once per process, before the first engine imports the controls.
    static const bool styled = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
            QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    m_engine = std::make_unique<QQmlEngine>();
    AppStartup::prepareEngine(*m_engine);
    // record() prints each warning itself; with the engine's own output on, it would show twice.
    m_engine->setOutputWarningsToStandardError(false);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(),
                     [this](const QList<QQmlError>& list) {
                         for (const auto& e : list)
                             record(e.toString());
                     });
    // Only the first live harness installs the handler: a nested one would save messageHandler
    // itself as s_chained, and the chaining would recurse without end.
    if (s_active.isEmpty())
        s_chained = qInstallMessageHandler(&QmlHarness::messageHandler);
    s_active << this;
}

QmlHarness::~QmlHarness()
{
    // The root goes first, while its engine and window still live; deferred deletions are
    // delivered before the engine goes. The harness leaves s_active only after that, so warnings
    // logged during teardown can still reach it and count in the check at the end.
    delete m_root.data();
    m_ownWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_engine.reset();
    s_active.removeOne(this);
    if (s_active.isEmpty())
        qInstallMessageHandler(s_chained);
    checkNoWarnings();
}

void QmlHarness::messageHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // Debug and info messages, such as those of console.log(), are not counted; those of
    // console.warn() are.
    if (!s_active.isEmpty() && type != QtDebugMsg && type != QtInfoMsg && isQmlCategory(ctx.category))
        s_active.last()->m_warnings << msg;
    if (s_chained)
        s_chained(type, ctx, msg);
    else
        fprintf(stderr, "%s\n", qPrintable(msg));
}

void QmlHarness::record(const QString& warning)
{
    m_warnings << warning;
    fprintf(stderr, "QML: %s\n", qPrintable(warning));
}

QUrl QmlHarness::componentUrl(const QString& componentName)
{
    const QString root = QStringLiteral(":/qt/qml/Korvalinde");
    const qsizetype dot = componentName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // Korvalinde.Auth.SignInPage splits at its last dot into the folder Korvalinde/Auth and
        // the file SignInPage.qml. Whether that file exists shows only when it is loaded.
        QString module = componentName.left(dot);
        module.replace(QLatin1Char('.'), QLatin1Char('/'));
        return QUrl(QStringLiteral("qrc:/qt/qml/%1/%2.qml").arg(module, componentName.mid(dot + 1)));
    }
    QStringList found;
    QDirIterator it(root, {componentName + QStringLiteral(".qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    if (found.size() != 1) {
        ADD_FAILURE() << componentName.toStdString() << " is in " << found.size()
                      << " QML modules; name it with its module, as in Korvalinde.Auth.SignInPage";
        return {};
    }
    return QUrl(QStringLiteral("qrc") + found.first());
}

QObject* QmlHarness::load(const QString& componentName, const QVariantMap& properties)
{
    const QUrl url = componentUrl(componentName);
    return url.isEmpty() ? nullptr : loadUrl(url, properties);
}

QObject* QmlHarness::loadUrl(const QUrl& url, const QVariantMap& properties)
{
    applyReviewLanguage();
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    // Initial properties are set before the component completes, so required properties can be
    // passed this way. A component that is not ready at this point counts as failed.
    QObject* created = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    if (!created) {
        ADD_FAILURE() << "Cannot create " << url.toString().toStdString() << ": "
                      << component.errorString().toStdString();
        return nullptr;
    }
    return place(created);
}

QObject* QmlHarness::loadQml(const QByteArray& qml, const QVariantMap& properties)
{
    applyReviewLanguage();
    QQmlComponent component(m_engine.get());
    // Inline text has no address of its own; this URL gives errors a place to name and relative
    // imports a base.
    component.setData(qml, QUrl(QStringLiteral("qrc:/qmlharness/Inline.qml")));
    QObject* created = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    if (!created) {
        ADD_FAILURE() << "Cannot create inline QML: " << component.errorString().toStdString();
        return nullptr;
    }
    return place(created);
}

QObject* QmlHarness::place(QObject* created)
{
    // Keeps the JavaScript engine from collecting the root, which the destructor deletes.
    QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
    m_root = created;
    if (auto* window = qobject_cast<QQuickWindow*>(created)) {
        m_window = window;
        window->show();
    } else if (auto* item = qobject_cast<QQuickItem*>(created)) {
        // setParentItem() sets only the visual parent, so the window does not own the item and the
        // two are deleted separately. A root that is neither window nor item gets no window, and
        // click(), hover() and screenshot() then refuse.
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_window = m_ownWindow.get();
        m_window->setColor(QColor(0xF5, 0xF8, 0xFC));
        m_window->resize(m_windowSize);
        item->setParentItem(m_window->contentItem());
        m_window->show();
    }
    // Made the active window, as the application's window is when its user presses a key: window
    // shortcuts (a dialog's Escape) reach only the active window. The offscreen platform activates
    // a window as it shows; an X server without a window manager only when asked.
    if (m_window) {
        m_window->requestActivate();
        // The result is ignored: a window that never becomes active delays the load by five
        // seconds but does not fail it.
        waitFor([this] { return m_window->isActive(); }, 5000);
    }
    settle();
    return created;
}

QQuickItem* QmlHarness::rootItem() const
{
    if (auto* item = qobject_cast<QQuickItem*>(m_root.data()))
        return item;
    return m_window ? m_window->contentItem() : nullptr;
}

QList<QObject*> QmlHarness::everyObject() const
{
    QList<QObject*> found;
    QList<QObject*> queue;
    QSet<QObject*> seen;
    if (m_root)
        queue << m_root.data();
    if (m_window && m_window->contentItem()) {
        QQuickItem* top = m_window->contentItem();
        queue << (top->parentItem() ? top->parentItem() : top);
    }
    // Walks breadth first over object children and visual children, as an item's visual parent can
    // differ from its owner and a popup is no item at all. The seen set keeps an object reached
    // both ways from being listed twice.
    while (!queue.isEmpty()) {
        QObject* o = queue.takeFirst();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        found << o;
        queue << o->children();
        if (auto* item = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : item->childItems())
                queue << child;
    }
    return found;
}

QList<QObject*> QmlHarness::findAll(const QString& objectName) const
{
    QList<QObject*> found;
    for (QObject* o : everyObject())
        if (o->objectName() == objectName)
            found << o;
    return found;
}

QObject* QmlHarness::findObject(const QString& objectName) const
{
    const auto all = findAll(objectName);
    return all.isEmpty() ? nullptr : all.first();
}

bool QmlHarness::click(QQuickItem* item)
{
    if (!item || !item->isVisible() || !m_window)
        return false;
    settle();
    // A page still sliding onto a stack has its buttons elsewhere: wait until every stack it is
    // on stands still, as a user would.
    // Likewise a popup still fading in or out (a modal one takes every click meanwhile).
    const QPointer<QQuickItem> target(item);
    // A popup in transition has visible and opened unequal. When the default timeout passes, the
    // click goes ahead all the same.
    waitFor([this, &target] {
        for (QQuickItem* p = target ? target->parentItem() : nullptr; p; p = p->parentItem())
            if (p->inherits("QQuickStackView") && p->property("busy").toBool())
                return false;
        for (QObject* o : everyObject())
            if (o->inherits("QQuickPopup") &&
                o->property("visible").toBool() != o->property("opened").toBool())
                return false;
        return true;
    });
    // The wait runs events that can destroy the item, so this must be checked before the item is
    // used again.
    if (!target)
        return false;
    // The centre in window coordinates: an unscaled item of 100 by 40 with its corner at 20,30 is
    // clicked at 70,50. What lies on top there may take the click; returning true means only that
    // it was sent.
    const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), QSizeF(m_window->size())).contains(pos)) {
        ADD_FAILURE() << "Clicked outside the window: " << item->objectName().toStdString() << " at "
                      << pos.x() << "," << pos.y();
        return false;
    }
    const QPointF global = m_window->mapToGlobal(pos);
    const auto* mouse = QPointingDevice::primaryPointingDevice();
    QMouseEvent press(QEvent::MouseButtonPress, pos, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, mouse);
    QGuiApplication::sendEvent(m_window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, pos, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier, mouse);
    QGuiApplication::sendEvent(m_window, &release);
    settle();
    return true;
}

bool QmlHarness::click(const QString& objectName)
{
    auto* item = find<QQuickItem>(objectName);
    EXPECT_NE(item, nullptr) << "No item named " << objectName.toStdString();
    return click(item);
}

bool QmlHarness::hover(QQuickItem* item)
{
    if (!item || !item->isVisible() || !m_window)
        return false;
    settle();
    // Unlike click(), this waits for no transition and does not check that the point lies in the
    // window.
    const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = m_window->mapToGlobal(pos);
    QMouseEvent move(QEvent::MouseMove, pos, pos, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                     QPointingDevice::primaryPointingDevice());
    QGuiApplication::sendEvent(m_window, &move);
    settle();
    return true;
}

bool QmlHarness::setText(const QString& objectName, const QString& text)
{
    QObject* input = findObject(objectName);
    EXPECT_NE(input, nullptr) << "No input named " << objectName.toStdString();
    if (!input || !input->setProperty("text", text))
        return false;
    // Setting the property from code does not emit textEdited, so handlers that listen for typing
    // need this call; inputs without the signal get only the text.
    if (input->metaObject()->indexOfSignal("textEdited()") >= 0)
        QMetaObject::invokeMethod(input, "textEdited");
    settle();
    return true;
}

bool QmlHarness::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Run outside an event loop, processEvents() can leave deleteLater() objects waiting, so
        // their deletion is asked for here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void QmlHarness::settle()
{
    QCoreApplication::processEvents();
    if (!m_window || !m_window->isVisible())
        return;
    // Polishing (layouts) happens as part of a frame: wait for one.
    bool swapped = false;
    // With m_window as context the flag is set on the window's thread even when another thread
    // renders. The lambda refers to a local variable, so it must be disconnected before returning.
    auto c =
        QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [&swapped] { swapped = true; });
    m_window->update();
    waitFor([&swapped] { return swapped; }, 1000);
    QObject::disconnect(c);
    QCoreApplication::processEvents();
}

QString QmlHarness::screenshot(const QString& fileName)
{
    if (!m_window)
        return {};
    settle();
    QString path = fileName;
    if (QFileInfo(fileName).isRelative()) {
        QString dir = qEnvironmentVariable("KORVALINDE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = buildPath(QStringLiteral("/screenshots"));
        path = QDir(dir).filePath(fileName);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage image = m_window->grabWindow();
    // save() picks the format from the name's suffix; a null grab or a failed save gives an empty
    // path.
    return !image.isNull() && image.save(path) ? path : QString();
}

void QmlHarness::expectWarning(const QRegularExpression& pattern)
{
    m_allowed << pattern;
}

QStringList QmlHarness::unexpectedWarnings() const
{
    QStringList out;
    // Patterns are applied when the warnings are read, not when they arrive, so expectWarning()
    // also covers earlier ones. A pattern may match any part of the text unless it is anchored.
    for (const auto& w : m_warnings) {
        const bool allowed = std::any_of(m_allowed.begin(), m_allowed.end(),
                                         [&w](const auto& re) { return re.match(w).hasMatch(); });
        if (!allowed)
            out << w;
    }
    return out;
}

void QmlHarness::checkNoWarnings()
{
    for (const auto& w : unexpectedWarnings())
        ADD_FAILURE() << "QML warning: " << w.toStdString();
    // Forgets the allowed warnings as well, so the destructor's check reports only what came
    // later; the patterns stay.
    m_warnings.clear();
}
