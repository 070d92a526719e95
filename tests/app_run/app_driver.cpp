/*
 * Drives the application from inside its own process: it looks objects up by name, sets their
 * properties, sends mouse events and waits until the outcome has been drawn. Signing in and
 * opening a module both act on an object of the page and then hand settledPage() to drawnWith(),
 * which polls through until() and watches the window's frames. The waits are coroutines on the
 * window's thread, so the application goes on working meanwhile. A wait that runs out of time, or
 * an object that is not there, gives false or null.
 */
#include "app_driver.h"

#include "app/root_app.h"
#include "core/page_state.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace AppDriver {

using namespace std::chrono_literals;

QQuickWindow* mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->objectName() == "mainWindow")
            return quick;
    return nullptr;
}

// Follows both the object children and the visual child items, since an item's visual parent need
// not be its owner. An item reached both ways is pushed twice and listed once, thanks to the set.
// The last child pushed is visited first, so the list is not in document order. A null root gives
// an empty list.
QList<QObject*> everyObjectUnder(QObject* root)
{
    // Polled on the window's thread, so it stays linear in the number of objects.
    QList<QObject*> out;
    QSet<QObject*> seen;
    QList<QObject*> pending{root};
    while (!pending.isEmpty()) {
        QObject* o = pending.takeLast();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        out << o;
        pending << o->children();
        if (auto* item = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : item->childItems())
                pending << child;
    }
    return out;
}

// Without a root the search starts at the main window's content item. Where several objects share
// the name, the first one in the walk's order wins, hidden or not.
QObject* findNamed(const QString& name, QObject* root)
{
    if (!root) {
        QQuickWindow* window = mainWindow();
        root = window ? window->contentItem() : nullptr;
    }
    if (!root)
        return nullptr;
    const QList<QObject*> all = everyObjectUnder(root);
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&name](QObject* o) { return o->objectName() == name; });
    return found == all.cend() ? nullptr : *found;
}

bool anyBusy(QObject* root)
{
    const QList<QObject*> all = everyObjectUnder(root);
    return std::any_of(all.cbegin(), all.cend(), [](QObject* o) {
        auto* state = qobject_cast<PageState*>(o);
        return state && state->busy();
    });
}

// The condition is tested before the deadline, so it is read at least once even with a timeout of
// 0. The parameters are taken by value because the coroutine still needs them after its caller has
// moved on.
QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(5ms);
    }
    co_return true;
}

QCoro::Task<bool> drawnWith(std::function<bool()> condition, std::function<void()> shown)
{
    QQuickWindow* window = mainWindow();
    if (!window)
        co_return false;
    // The condition is read on the window's thread as a frame is prepared, handed to the render
    // thread at the sync (the window's thread waits there) and seen swapped on the render thread.
    // The watch goes before the state below, so no handler outlives it.
    struct State {
        // Written on the window's thread and read at the sync, while that thread is blocked, so a
        // plain bool will do; the flag for the swap is atomic because the window's thread polls it
        // freely. Once set it stays set, even if the condition stops holding.
        bool prepared = false;
        bool inFrame = false;
        std::atomic_bool shown = false;
    } state;
    QObject watch;
    QObject::connect(window, &QQuickWindow::afterAnimating, &watch,
                     [&state, condition] { state.prepared = state.prepared || condition(); });
    // Direct, so that the copy is made during the sync itself. If the condition first holds while
    // frame 5 is prepared, a late swap of frame 4 still finds inFrame false, and the swap of frame
    // 5 is the one that counts.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &watch, [&state] { state.inFrame = state.prepared; },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &watch,
        [&state, shown] {
            // The exchange lets the callback run for the first matching frame alone, though more
            // may be swapped before the handlers are disconnected. With a threaded render loop the
            // callback runs on the render thread.
            if (state.inFrame && !state.shown.exchange(true) && shown)
                shown();
        },
        Qt::DirectConnection);
    // Between frames the condition is polled, so a frame is asked for once it holds.
    const bool drawn = co_await until([&] {
        // An idle scene draws no frames, so without this request the wait could run to its timeout
        // although the condition holds.
        if (!state.prepared && condition())
            window->update();
        return state.shown.load();
    });
    // No frame may still be on its way to the handlers above.
    QObject::disconnect(window, nullptr, &watch, nullptr);
    co_return drawn;
}

QCoro::Task<bool> nextFrameShown()
{
    return drawnWith([] { return true; });
}

namespace {

// Scrolls each view holding the item so that the item is in it.
void scrollIntoView(QQuickItem* item)
{
    // Goes on past the first view found, because views can be nested.
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal contentY = view->property("contentY").toReal();
        if (top >= contentY && top + item->height() <= contentY + view->height())
            continue;
        // The item is centred as far as the content allows. In a view 400 high with content 1000
        // high the limit is 600: an item 40 high at 500 gives 320, one at 900 would give 720 and
        // is held at 600.
        const qreal most = std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
        view->setProperty("contentY",
                          std::clamp<qreal>(top - (view->height() - item->height()) / 2, 0, most));
    }
}

} // namespace

// True means that the press and release were sent to the window at the item's centre, not that the
// item took them: something lying over it gets them instead. The item must stay alive while the
// frame is awaited.
QCoro::Task<bool> click(QQuickItem* item)
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window || !item->isVisible())
        co_return false;
    scrollIntoView(item);
    // The position is read after a frame, once the scrolling and the layout it causes have taken
    // effect.
    co_await nextFrameShown();
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), window->size()).contains(at))
        co_return false;
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    co_await QCoro::sleepFor(60ms);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    co_return true;
}

namespace {

// The named item as findNamed() finds it, kept from the last search while it is still shown in the
// main window under that name: the tour polls these every few milliseconds, and a walk of the
// whole window each time would cost more on a page of more objects, skewing what is measured.
QQuickItem* shownNamed(QPointer<QQuickItem>& kept, const QString& name)
{
    QQuickWindow* window = mainWindow();
    // The pointer clears itself when the item is deleted. findNamed() also returns hidden items,
    // so a hidden one is handed out but searched for again at the next call.
    if (!kept || kept->window() != window || !kept->isVisible() || kept->objectName() != name)
        kept = qobject_cast<QQuickItem*>(findNamed(name));
    return kept;
}

} // namespace

QObject* shellState()
{
    static QPointer<QQuickItem> kept;
    QQuickItem* shell = shownNamed(kept, QStringLiteral("homeShell"));
    return shell ? shell->property("shellState").value<QObject*>() : nullptr;
}

QQuickItem* pageHost()
{
    static QPointer<QQuickItem> kept;
    return shownNamed(kept, QStringLiteral("shellPageHost"));
}

QQuickItem* settledPage()
{
    QObject* state = shellState();
    QQuickItem* host = pageHost();
    if (!state || !state->property("ready").toBool() || !host || host->property("busy").toBool())
        return nullptr;
    // Just after a module is selected the host may still hold the former page, idle and complete;
    // the differing keys keep it from passing as the new one.
    if (host->property("key").toString() != state->property("pageKey").toString())
        return nullptr;
    auto* page = host->property("currentItem").value<QQuickItem*>();
    return page && !anyBusy(page) ? page : nullptr;
}

void trustTestWorkspace()
{
    const QString stateFile = qEnvironmentVariable("KORVALINDE_WORKSPACE_STATE");
    if (stateFile.isEmpty())
        return;
    QFile file(stateFile);
    const QString authority =
        file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("caCert")).toString()
            : QString();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(authority);
    if (certificates.isEmpty()) {
        // The run's sign-in then fails on the certificate; this says why.
        std::fprintf(stderr, "no certificate authority read from %s\n", qPrintable(stateFile));
        return;
    }
    // Starts from the present default, so the authorities already in it stay. Sockets that exist
    // already keep their old configuration, so this has to run before the first connection.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(tls);
}

QCoro::Task<bool> signIn(QString email, QString password, std::function<void()> shown)
{
    QObject* form = nullptr;
    // The page may not have been made yet, so it is polled for; the form left null tells of a
    // timeout.
    co_await until([&form] {
        QObject* page = findNamed(QStringLiteral("signInPage"));
        form = page ? page->property("signIn").value<QObject*>() : nullptr;
        return form != nullptr;
    });
    if (!form)
        co_return false;
    form->setProperty("email", email);
    form->setProperty("password", password);
    QMetaObject::invokeMethod(form, "login");
    // A refused sign-in is not told apart here: the shell never settles and the wait ends in
    // false.
    co_return co_await drawnWith(
        [] { return RootApp::current()->screen() == RootApp::ShellScreen && settledPage() != nullptr; },
        std::move(shown));
}

QCoro::Task<bool> signInAsLocalAdministrator(std::function<void()> shown)
{
    return signIn(QStringLiteral("admin@korvalinde.local"), QStringLiteral("Korvalinde2026!"),
                  std::move(shown));
}

// The e-mail variable alone decides between the two accounts; the password is passed on as it is
// read.
QCoro::Task<bool> signInAsRunAccount(std::function<void()> shown)
{
    const QString email = qEnvironmentVariable("KORVALINDE_RUN_EMAIL");
    if (email.isEmpty())
        return signInAsLocalAdministrator(std::move(shown));
    return signIn(email, qEnvironmentVariable("KORVALINDE_RUN_PASSWORD"), std::move(shown));
}

QCoro::Task<bool> openModule(int index)
{
    QObject* state = shellState();
    if (!state)
        co_return false;
    QMetaObject::invokeMethod(state, "select", Q_ARG(int, index));
    co_return co_await drawnWith([] { return settledPage() != nullptr; });
}

} // namespace AppDriver
