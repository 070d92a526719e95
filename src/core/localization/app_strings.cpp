#include "core/localization/app_strings.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"

#include "platform/app_error.h"

#include "app_strings_table.h"

#include <QHash>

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

namespace {

// English to Spanish over the whole table; where two rows share their English the first one's Spanish.
const QHash<QString, QString>& spanishByEnglish()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
#define KORVALINDE_TEXT_REVERSE(name, english, spanish)                                                      \
    if (!t.contains(QString::fromUtf16(english)))                                                            \
        t.insert(QString::fromUtf16(english), QString::fromUtf16(spanish));
        KORVALINDE_APP_STRINGS(KORVALINDE_TEXT_REVERSE)
#undef KORVALINDE_TEXT_REVERSE
        return t;
    }();
    return table;
}

QString spanishFailure(const QString& text, const QString& badState)
{
    const QHash<QString, QString>& table = spanishByEnglish();
    if (const auto whole = table.constFind(text); whole != table.constEnd())
        return *whole;
    for (const AppError::Kind kind : {AppError::Kind::Format, AppError::Kind::Generic}) {
        const QString word = AppError::prefixOf(kind);
        if (text.startsWith(word))
            return spanishFailure(text.mid(word.size()), badState);
    }
    const QString statePrefix = AppError::prefixOf(AppError::Kind::State);
    if (text.startsWith(statePrefix))
        return badState + QStringLiteral(": ") + spanishFailure(text.mid(statePrefix.size()), badState);
    const QString separator = QStringLiteral(": ");
    for (qsizetype at = text.indexOf(separator); at > 0; at = text.indexOf(separator, at + 1)) {
        const QString fixed = text.left(at);
        const QString detail = text.mid(at + separator.size());
        if (const auto alone = table.constFind(fixed); alone != table.constEnd())
            return *alone + separator + spanishFailure(detail, badState);
        if (const auto pattern = table.constFind(fixed + QStringLiteral(": %1")); pattern != table.constEnd())
            return pattern->arg(spanishFailure(detail, badState));
    }
    return text;
}

} // namespace

QString AppStrings::failure(const QString& text) const
{
    return m_es ? spanishFailure(text, this->failBadState()) : text;
}
