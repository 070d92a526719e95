#include "core/app_context.h"
#include "core/inventory/inventory_excel_export_service.h"
#include "platform/system_time_zone.h"
#include "support/test_paths.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SystemTimeZone::cache();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_QUICK_CONTROLS_STYLE").isEmpty())
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("KorvalindeTests"));
    app.setApplicationName(QStringLiteral("KorvalindeTests"));
    // The workbook writer is built beside the application, not beside the tests.
    InventoryExcelExportService::setWriterProgram(
        buildPath(QStringLiteral("/src/korvalinde-workbook-writer")));
    const int result = RUN_ALL_TESTS();
    AppContext::uninstall();
    return result;
}
