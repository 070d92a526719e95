#include "app/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

void AppFonts::load()
{
    static bool loaded = false;
    if (!loaded) {
        const QDir fonts(QStringLiteral(":/assets/fonts"));
        for (const auto& f : fonts.entryList({QStringLiteral("*.ttf")}))
            QFontDatabase::addApplicationFont(fonts.filePath(f));
        loaded = true;
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
}
