/*
 * Holds the display language as a QLocale and converts it from and to the short codes kept in the
 * preferences. Both conversions know just two outcomes, so an unknown code ends up as English.
 */
#include "core/localization/app_locale_controller.h"

#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

namespace {
const QString Spanish = QStringLiteral("es");
const QString English = QStringLiteral("en");
} // namespace

AppLocaleController::AppLocaleController(QObject* parent) : QObject(parent), m_locale(localeFor(English)) {}

QLocale AppLocaleController::localeFor(const QString& code)
{
    return code == Spanish ? QLocale(QLocale::Spanish) : QLocale(QLocale::English);
}

QString AppLocaleController::languageCode() const
{
    return m_locale.language() == QLocale::Spanish ? Spanish : English;
}

QCoro::Task<void> AppLocaleController::initialize()
{
    const auto stored = Environment::current().prefs().getString(LanguageKey);
    m_locale = localeFor(stored.value_or(English));
    co_return;
}

QCoro::Task<void> AppLocaleController::setLanguage(QString code)
{
    const QLocale wanted = localeFor(code);
    if (wanted.language() == m_locale.language())
        co_return;
    // The locale is set before storing because languageCode() reads it: with Spanish in use, "fr"
    // is stored as "en". Listeners of changed() also find the new locale in place.
    m_locale = wanted;
    if (Environment::current().prefs().setString(LanguageKey, languageCode()))
        emit changed();
}
