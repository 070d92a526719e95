#include "core/app_context.h"
#include "core/inventory/inventory_excel_export_service.h"
#include "platform/lifecycle/orderly_exit.h"
#include "platform/system_time_zone.h"
#include "support/test_paths.h"
#include "support/workspace_server.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A fault rule a test added that never took a request: what it was there to provoke never
// happened, so the test passed without testing it.
class FaultRulesTaken : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& rule : WorkspaceServer::rulesNeverTaken())
            ADD_FAILURE() << "a fault rule took no request: " << rule.toStdString();
    }
};

} // namespace

int main(int argc, char** argv)
{
    SystemTimeZone::cache();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_QUICK_CONTROLS_STYLE").isEmpty())
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FaultRulesTaken);
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        app.setOrganizationName(QStringLiteral("KorvalindeTests"));
        app.setApplicationName(QStringLiteral("KorvalindeTests"));
        // The workbook writer is built beside the application, not beside the tests.
        InventoryExcelExportService::setWriterProgram(
            buildPath(QStringLiteral("/src/korvalinde-workbook-writer")));
        result = RUN_ALL_TESTS();
        OrderlyExit::finishPoolWork();
        AppContext::uninstall();
    }
    // A thread a test left running would meet the exit handlers. Some threads of the media
    // stack outlive every object of ours; they are named here rather than failing the run.
    const QStringList left = OrderlyExit::awaitOtherThreads(std::chrono::seconds(3));
    if (!left.isEmpty())
        std::fprintf(stderr, "Threads still running at the end of the tests: %s\n",
                     qPrintable(left.join(QStringLiteral(", "))));
    return result;
}
