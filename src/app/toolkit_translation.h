#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

// The toolkit's own texts in the chosen language: Qt's catalogue for its standard controls (dialog
// buttons and the like), and the texts of Qt Quick's file dialog, which no installed catalogue
// holds, from the application's table. One per process; apply() again after a change of language,
// then retranslate the engines.
class ToolkitTranslation {
public:
    ToolkitTranslation();
    ~ToolkitTranslation();
    ToolkitTranslation(const ToolkitTranslation&) = delete;
    ToolkitTranslation& operator=(const ToolkitTranslation&) = delete;

    void apply(const QLocale& locale);

private:
    std::unique_ptr<QTranslator> m_catalogue;
    std::unique_ptr<QTranslator> m_quickDialogs;
};
