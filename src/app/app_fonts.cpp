#include "app/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

void AppFonts::load()
{
    // The faces belong to the application object: registered once for its life.
    static constexpr char LoadedProperty[] = "korvalinde.fontsLoaded";
    if (!qApp->property(LoadedProperty).toBool()) {
        // The screens' faces only: the documents' face shares the folder and registers itself
        // when a document is first drawn.
        const QDir fonts(QStringLiteral(":/assets/fonts"));
        for (const auto& f :
             fonts.entryList({QStringLiteral("Roboto-*.ttf"), QStringLiteral("MaterialIcons-*.ttf")}))
            QFontDatabase::addApplicationFont(fonts.filePath(f));
        qApp->setProperty(LoadedProperty, true);
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
}
