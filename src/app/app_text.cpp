/*
 * Forwards the locale controller's change signal to QML bindings, which then read their texts
 * again from the one object C++ shares.
 */
#include "app/app_text.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

AppText::AppText(AppContext& context)
{
    connect(&context.locale(), &AppLocaleController::changed, this, &AppText::changed);
}

AppText* AppText::current()
{
    return &AppContext::current().attached<AppText>();
}

AppText* AppText::create(QQmlEngine*, QJSEngine*)
{
    auto* text = current();
    // The home owns the object; QML must not take ownership.
    QJSEngine::setObjectOwnership(text, QJSEngine::CppOwnership);
    return text;
}

QString AppText::languageCode() const
{
    // Nothing is cached here: each read asks the current home's controller.
    return AppContext::current().locale().languageCode();
}
