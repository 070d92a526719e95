#include "app/app_text.h"

#include "core/localization/app_locale_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

AppText::AppText()
{
    connect(&AppLocaleController::instance(), &AppLocaleController::changed, this, &AppText::changed);
}

AppText* AppText::instance()
{
    static auto* text = new AppText();
    return text;
}

AppText* AppText::create(QQmlEngine*, QJSEngine*)
{
    auto* text = instance();
    // One object for the process; QML must not take ownership.
    QJSEngine::setObjectOwnership(text, QJSEngine::CppOwnership);
    return text;
}

QString AppText::languageCode() const
{
    return AppLocaleController::instance().languageCode();
}
