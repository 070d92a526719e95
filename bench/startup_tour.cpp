// The application as it starts for a user (the same start-up steps as its main), with a driver that
// takes the road the start-up benchmark measures. Each step waits for a line on standard input, so
// the benchmark reads the process's memory between steps:
//   "sign-in"  signs in as the local administrator; prints "shell shown" with the first frame
//              that shows the shell with its first page;
//   "tour"     opens every module the administrator sees (and the parking garage manager),
//              each until drawn with its reads done, then the dashboard again; prints
//              "dashboard again" once the pages left are gone and the dashboard is drawn.
// On the way it prints "module <key> <resident MB>" after each page.

#include "app/app_startup.h"
#include "app/root_app.h"
#include "core/page_state.h"
#include "korvalinde_qml_plugins.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stderr);
    std::fflush(stderr);
}

double ownResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    return 0;
}

QQuickWindow* mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->objectName() == "mainWindow")
            return quick;
    return nullptr;
}

// Every object under the root, through both the object tree and the item tree. The driver polls
// with it on the window's thread, so it stays linear in the number of objects.
void collect(QObject* root, QList<QObject*>& out)
{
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
}

QObject* findNamed(const QString& name)
{
    QQuickWindow* window = mainWindow();
    if (!window)
        return nullptr;
    QList<QObject*> all;
    collect(window->contentItem(), all);
    for (QObject* o : all)
        if (o->objectName() == name)
            return o;
    return nullptr;
}

bool anyBusy(QObject* page)
{
    QList<QObject*> all;
    collect(page, all);
    for (QObject* o : all)
        if (auto* state = qobject_cast<PageState*>(o); state && state->busy())
            return true;
    return false;
}

QCoro::Task<bool> until(std::function<bool()> condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(5ms);
    }
    co_return true;
}

// Until a frame drawn with the condition true has been swapped to the screen; `line`, when given,
// is written from the render thread as that frame is swapped. The first such frame counts, as for
// the start-up's own lines: the condition is read as each frame is prepared, not first polled and
// then waited for in a later frame.
QCoro::Task<bool> drawnWith(std::function<bool()> condition, QByteArray line = {})
{
    QQuickWindow* window = mainWindow();
    if (!window)
        co_return false;
    // The condition is read on the window's thread as a frame is prepared, handed to the render
    // thread at the sync (the window's thread waits there) and seen swapped on the render thread.
    // The watch goes before the state below, so no handler outlives it.
    struct State {
        bool prepared = false;
        bool inFrame = false;
        std::atomic_bool shown = false;
    } state;
    QObject watch;
    QObject::connect(window, &QQuickWindow::afterAnimating, &watch,
                     [&state, condition] { state.prepared = state.prepared || condition(); });
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &watch, [&state] { state.inFrame = state.prepared; },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &watch,
        [&state, line] {
            if (state.inFrame && !state.shown.exchange(true) && !line.isEmpty())
                say(line);
        },
        Qt::DirectConnection);
    // Between frames the condition is polled, so a frame is asked for once it holds.
    const bool shown = co_await until([&] {
        if (!state.prepared && condition())
            window->update();
        return state.shown.load();
    });
    // No frame may still be on its way to the handlers above.
    QObject::disconnect(window, nullptr, &watch, nullptr);
    co_return shown;
}

class Tour : public QObject {
public:
    Tour() : m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Tour::readCommand);
    }

private:
    void readCommand()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        while (m_pending.contains('\n')) {
            const int end = int(m_pending.indexOf('\n'));
            const QByteArray command = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (command == "sign-in")
                signIn();
            else if (command == "tour")
                visitEveryModule();
        }
    }

    static QObject* shellState()
    {
        QObject* shell = findNamed(QStringLiteral("homeShell"));
        return shell ? shell->property("shellState").value<QObject*>() : nullptr;
    }

    static QQuickItem* pageHost()
    {
        return qobject_cast<QQuickItem*>(findNamed(QStringLiteral("shellPageHost")));
    }

    // The shell's page for its current module, on the screen and done with its reads.
    static QQuickItem* settledPage()
    {
        QObject* state = shellState();
        QQuickItem* host = pageHost();
        if (!state || !state->property("ready").toBool() || !host || host->property("busy").toBool())
            return nullptr;
        if (host->property("key").toString() != state->property("pageKey").toString())
            return nullptr;
        auto* page = host->property("currentItem").value<QQuickItem*>();
        return page && !anyBusy(page) ? page : nullptr;
    }

    QCoro::Task<void> signIn()
    {
        QObject* page = findNamed(QStringLiteral("signInPage"));
        QObject* form = page ? page->property("signIn").value<QObject*>() : nullptr;
        if (!form) {
            say("no sign-in page");
            co_return;
        }
        form->setProperty("email", QStringLiteral("admin@korvalinde.local"));
        form->setProperty("password", QStringLiteral("Korvalinde2026!"));
        QMetaObject::invokeMethod(form, "login");
        const bool shown = co_await drawnWith(
            [] { return RootApp::current()->screen() == RootApp::ShellScreen && settledPage() != nullptr; },
            "shell shown");
        if (!shown)
            say("the shell did not show");
    }

    QCoro::Task<bool> open(const std::function<void(QObject*)>& choose, QList<QPointer<QQuickItem>>& left)
    {
        QObject* state = shellState();
        if (QQuickItem* before =
                pageHost() ? pageHost()->property("currentItem").value<QQuickItem*>() : nullptr)
            left << before;
        choose(state);
        const QString key = state->property("pageKey").toString();
        const bool drawn = co_await drawnWith([] { return settledPage() != nullptr; });
        say(QStringLiteral("module %1 %2").arg(key).arg(ownResidentMb(), 0, 'f', 1).toUtf8());
        co_return drawn;
    }

    QCoro::Task<void> visitEveryModule()
    {
        QObject* state = shellState();
        if (!state) {
            say("no shell");
            co_return;
        }
        QList<QPointer<QQuickItem>> left;
        const QVariantList modules = state->property("allowedIndices").toList();
        for (const QVariant& module : modules) {
            const int index = module.toInt();
            if (index == 0)
                continue;
            co_await open([index](QObject* s) { QMetaObject::invokeMethod(s, "select", Q_ARG(int, index)); },
                          left);
            if (index == 7 && state->property("isManager").toBool())
                co_await open([](QObject* s) { QMetaObject::invokeMethod(s, "openParking"); }, left);
        }
        co_await open([](QObject* s) { QMetaObject::invokeMethod(s, "select", Q_ARG(int, 0)); }, left);
        // The pages left go once their exit has run; what stays is what the shell keeps.
        const bool released = co_await until(
            [&left] {
                return std::all_of(left.cbegin(), left.cend(), [](const auto& p) { return p.isNull(); });
            },
            5000);
        if (!released) {
            const auto alive =
                std::count_if(left.cbegin(), left.cend(), [](const auto& p) { return !p.isNull(); });
            say(QByteArray::number(qint64(alive)) + " pages left are still alive");
        }
        co_await drawnWith([] { return settledPage() != nullptr; });
        say("dashboard again");
    }

    QSocketNotifier m_input;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char* argv[])
{
    return AppStartup::exec(argc, argv, [] { return std::make_unique<Tour>(); });
}
