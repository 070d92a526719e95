/*
 * Keeps two translators installed in the application. The catalogue is tied to one locale, so
 * apply() removes it and loads a new one each time, while the file dialog's translator looks up
 * the language at each call and stays.
 */
#include "app/toolkit_translation.h"

#include "core/localization/app_strings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcToolkitTexts, "korvalinde.texts")

namespace {

// Qt Quick's dialogs mark their labels for translation under their file's name; Qt ships no
// catalogue for them.
class QuickDialogTexts : public QTranslator {
public:
    // No catalogue is ever loaded into this translator, so the base class would report it empty,
    // and Qt sends no language change event when an empty translator is installed.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const AppStrings strings = stringsOf();
        // A null string means "not mine": Qt then asks the next translator and at last shows the
        // source text.
        if (!strings.es() || qstrcmp(context, "FileDialog") != 0)
            return {};
        if (qstrcmp(source, "File name") == 0)
            return strings.fileDialogFileName();
        if (qstrcmp(source, "Filter") == 0)
            return strings.fileDialogFilter();
        return {};
    }
};

} // namespace

ToolkitTranslation::ToolkitTranslation() = default;

ToolkitTranslation::~ToolkitTranslation()
{
    if (m_catalogue)
        QCoreApplication::removeTranslator(m_catalogue.get());
    if (m_quickDialogs)
        QCoreApplication::removeTranslator(m_quickDialogs.get());
}

void ToolkitTranslation::apply(const QLocale& locale)
{
    if (m_catalogue)
        QCoreApplication::removeTranslator(m_catalogue.get());
    m_catalogue = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries the most specific name first: for es_MX, qt_es_MX.qm and then shorter names such as
    // qt_es.qm. If none loads, the translator is kept but not installed, and the source texts
    // show.
    if (m_catalogue->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(m_catalogue.get());
    else if (locale.language() != QLocale::English)
        qCInfo(lcToolkitTexts) << "No toolkit catalogue for" << locale.name() << "in" << folder;
    // It reads the language as it translates: installed once.
    if (!m_quickDialogs) {
        m_quickDialogs = std::make_unique<QuickDialogTexts>();
        QCoreApplication::installTranslator(m_quickDialogs.get());
    }
}
