#include "app/app_startup.h"
#include "core/app_context.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KorvalindePlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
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
