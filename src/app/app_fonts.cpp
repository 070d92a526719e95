#include "app/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <QMutex>

void AppFonts::registerFaces()
{
    // The faces belong to the application object: registered once for its life.
    static QMutex mutex;
    static const QCoreApplication* registeredFor = nullptr;
    const QMutexLocker lock(&mutex);
    if (registeredFor == QCoreApplication::instance())
        return;
    // The screens' faces only: the documents' face shares the folder and registers itself when a
    // document is first drawn.
    const QDir fonts(QStringLiteral(":/assets/fonts"));
    for (const auto& f :
         fonts.entryList({QStringLiteral("Roboto-*.ttf"), QStringLiteral("MaterialIcons-*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(f));
    registeredFor = QCoreApplication::instance();
}

void AppFonts::load()
{
    registerFaces();
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
}
