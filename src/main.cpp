#include "app/app_startup.h"
#include "core/app_context.h"
#include "korvalinde_qml_plugins.h"
#include "platform/system_time_zone.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    SystemTimeZone::cache();
    // A widget application: the print dialog is a widget; every screen is Qt Quick.
    QApplication app(argc, argv);
    int exitCode = 0;
    {
        AppStartup startup;
        if (!startup.prepare(app))
            return 1;
        startup.run();
        exitCode = app.exec();
    }
    // The preferences database must close while Qt SQL is still alive, not at static destruction.
    AppContext::uninstall();
    return exitCode;
}
