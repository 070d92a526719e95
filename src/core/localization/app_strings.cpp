#include "core/localization/app_strings.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"

#include "app_strings_table.h"

// QLocale maps deprecated language subtags to their current codes when it parses a name,
// so comparing the language enum is enough.
AppStrings::AppStrings(const QLocale& locale) : m_locale(locale), m_es(locale.language() == QLocale::Spanish)
{
}

QString AppStrings::pick(const char16_t* english, const char16_t* spanish) const
{
    return QString::fromUtf16(m_es ? spanish : english);
}

#define KORVALINDE_TEXT_DEFINITION(name, english, spanish)                                                   \
    QString AppStrings::name() const                                                                         \
    {                                                                                                        \
        return pick(english, spanish);                                                                       \
    }
KORVALINDE_APP_STRINGS(KORVALINDE_TEXT_DEFINITION)
#undef KORVALINDE_TEXT_DEFINITION

AppStrings stringsOf()
{
    return stringsOf(AppContext::current().locale());
}

AppStrings stringsOf(const AppLocaleController& controller)
{
    return AppStrings(controller.locale());
}

QString AppStrings::enterValidWebsite() const
{
    return (m_es ? QStringLiteral("Ingrese un sitio web válido, por ejemplo ")
                 : QStringLiteral("Enter a valid website, for example ")) +
           ExampleWebsite;
}

QString AppStrings::timeOfDay(const QTime& time) const
{
    return m_locale.toString(time, QLocale::ShortFormat);
}

bool AppStrings::uses24HourClock() const
{
    return !m_locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
}
