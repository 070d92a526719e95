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
#include "app_driver.h"
#include "korvalinde_qml_plugins.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSocketNotifier>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using namespace AppDriver;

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

    QCoro::Task<void> signIn()
    {
        if (!co_await signInAsLocalAdministrator([] { say("shell shown"); }))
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
