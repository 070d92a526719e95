#include "app/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

void AppFonts::load()
{
    // The faces belong to the application object: registered once for its life.
    static constexpr char LoadedProperty[] = "korvalinde.fontsLoaded";
    if (!qApp->property(LoadedProperty).toBool()) {
        const QDir fonts(QStringLiteral(":/assets/fonts"));
        for (const auto& f : fonts.entryList({QStringLiteral("*.ttf")}))
            QFontDatabase::addApplicationFont(fonts.filePath(f));
        qApp->setProperty(LoadedProperty, true);
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
}
