#include "app/app_fonts.h"

#include "core/pdf/pdf_fonts.h"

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
    const QDir fonts(QStringLiteral(":/assets/fonts"));
    for (const auto& f :
         fonts.entryList({QStringLiteral("Roboto-*.ttf"), QStringLiteral("MaterialIcons-*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(f));
    // The documents' face too: registered later, with the window up, it would empty the window
    // thread's font cache under the render thread (see app_fonts.h).
    PdfFonts::ensureLoaded();
    registeredFor = QCoreApplication::instance();
}

void AppFonts::load()
{
    registerFaces();
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto")));
}
