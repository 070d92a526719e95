/*
 * Registers the document typeface with Qt once per process and builds fonts from it by size and
 * weight. sans() does not load anything itself, so ensureLoaded() has to run before the first text
 * is measured or drawn.
 */
#include "core/pdf/pdf_fonts.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcPdfFonts, "korvalinde.pdf")

namespace {

const char* const FaceFiles[] = {":/assets/fonts/LiberationSans-Regular.ttf",
                                 ":/assets/fonts/LiberationSans-Bold.ttf"};

} // namespace

bool PdfFonts::ensureLoaded()
{
    static QMutex mutex;
    static int state = 0; // 0 not tried, 1 loaded, -1 failed
    // Held while loading, so a second thread waits for the result. A failure is remembered too and
    // not tried again.
    QMutexLocker lock(&mutex);
    if (state != 0)
        return state > 0;
    bool ok = true;
    for (const char* file : FaceFiles) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            qCWarning(lcPdfFonts) << "The document face could not be loaded from" << file;
            ok = false;
        }
    }
    state = ok ? 1 : -1;
    return ok;
}

QFont PdfFonts::sans(double points, bool bold)
{
    QFont font(SansFamily);
    font.setStyleHint(QFont::Helvetica, QFont::PreferOutline);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setKerning(true);
    // Outlines as designed: hinting would round the advances to the device's pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
