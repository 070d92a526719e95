// A save that returned is kept: a process saving service requests (new ones and changes of its
// own earlier ones) into a list first stored in the older layout is killed (SIGKILL) at several
// moments; the next start lists every request whose save returned before the kill.

#include "core/app_context.h"
#include "core/store/record_id.h"
#include "core/work_orders/work_order_service.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const CrashHomeVariable = "KORVALINDE_CRASH_TEST_HOME";

void installCrashHome(const QString& dir)
{
    Environment::Parts parts;
    parts.appDataDir = dir + QStringLiteral("/appdata");
    parts.documentsDir = dir + QStringLiteral("/documents");
    AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
}

WorkOrder crashRequest(const QString& id, int n)
{
    WorkOrder w;
    w.id = id;
    w.title = QStringLiteral("Radiator %1 knocks").arg(n);
    w.apartmentNumber = QString::number(100 + n % 40);
    w.description = QString(300, QLatin1Char('d'));
    w.status = QStringLiteral("Open");
    w.createdAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(qint64(n % 5000) * 37);
    return w;
}

QSet<QString> listedIds(const QString& dir)
{
    installCrashHome(dir);
    QSet<QString> ids;
    for (const WorkOrder& w : runTask(WorkOrderService().all()))
        ids.insert(w.id);
    AppContext::uninstall();
    return ids;
}

} // namespace

// The process that is killed: saves into the home the variable names until it is stopped, and
// prints each id once its save has returned.
TEST(StoreCrashChild, SavesUntilKilled)
{
    const QString dir = qEnvironmentVariable(CrashHomeVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "started by StoreCrashTest";
    installCrashHome(dir);
    WorkOrderService store;
    QStringList mine;
    for (int n = 0;; ++n) {
        // Every third save changes one of this process's earlier requests (it may move in the list).
        const QString id = n % 3 == 2 ? mine[n % mine.size()] : newRecordId();
        if (n % 3 != 2)
            mine.append(id);
        runTask(store.save(crashRequest(id, n * 7919)));
        std::printf("saved %s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

TEST(StoreCrashTest, EverySaveThatReturnedBeforeAKillIsListedAfterIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> acknowledged;
    {
        // A list written by the older layout, which the first save moves into rows.
        installCrashHome(dir.path());
        QList<WorkOrder> older;
        for (int i = 0; i < 3000; ++i) {
            older.append(crashRequest(QStringLiteral("older-%1").arg(i), i));
            acknowledged.insert(older.last().id);
        }
        ASSERT_TRUE(Environment::current().prefs().setString(WorkOrderService::LocalKey,
                                                             WorkOrderService::encode(older)));
        AppContext::uninstall();
    }

    // Killed after the first save (which moved the list into rows), then after more and more.
    for (const int saves : {1, 7, 40, 150, 400}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(CrashHomeVariable), dir.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoreCrashChild.SavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        int seen = 0;
        while (seen < saves && child.state() == QProcess::Running) {
            if (child.waitForReadyRead(30000)) {
                output += child.readAllStandardOutput();
                seen = int(output.count("saved "));
            } else {
                break;
            }
        }
        if (saves == 1) {
            ASSERT_GE(seen, 1) << child.readAllStandardError().toStdString();
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        output += child.readAllStandardOutput();
        // A line written whole was acknowledged: its save had returned.
        QList<QByteArray> lines = output.split('\n');
        lines.removeLast(); // what follows the last line break was cut short
        for (const QByteArray& line : lines) {
            if (line.startsWith("saved "))
                acknowledged.insert(QString::fromUtf8(line.mid(6)));
        }

        const QSet<QString> listed = listedIds(dir.path());
        QStringList lost;
        for (const QString& id : acknowledged) {
            if (!listed.contains(id))
                lost.append(id);
        }
        EXPECT_TRUE(lost.isEmpty()) << "after " << saves << " saves, lost " << lost.size() << ": "
                                    << lost.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    }
}
