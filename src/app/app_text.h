#pragma once

#include "app_text_table.h"
#include "core/localization/app_strings.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppContext;
class QQmlEngine;
class QJSEngine;

// The translated texts for QML, one property per text (those of the table come from
// AppTextTable). Every property notifies when the language changes, so bindings re-evaluate and
// screens show the other language. One per home (AppContext), which QML's singleton is.
class AppText : public AppTextTable {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool es READ es NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(QString enterValidWebsite READ enterValidWebsite NOTIFY changed)
public:
    // Follows the language of that home; made by the home (current()).
    explicit AppText(AppContext& context);
    static AppText* current();
    static AppText* create(QQmlEngine*, QJSEngine*);

    bool es() const { return strings().es(); }
    QString languageCode() const;

    QString enterValidWebsite() const { return strings().enterValidWebsite(); }

private:
    static AppStrings strings() { return stringsOf(); }
    AppStrings texts() const override { return strings(); }
};
