#include "app/app_startup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KorvalindePlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    AppStartup startup;
    if (!startup.prepare(app))
        return 1;
    startup.run();
    return app.exec();
}
