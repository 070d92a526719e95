#include "core/localization/app_strings.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"

#include "platform/app_error.h"

#include "app_strings_table.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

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

std::mutex systemLocaleMutex;
std::optional<QLocale> systemLocaleInPlace;

} // namespace

QLocale AppStrings::systemLocale()
{
    const std::lock_guard lock(systemLocaleMutex);
    return systemLocaleInPlace.value_or(QLocale::system());
}

void AppStrings::setSystemLocale(std::optional<QLocale> locale)
{
    const std::lock_guard lock(systemLocaleMutex);
    systemLocaleInPlace = std::move(locale);
}

bool AppStrings::systemAsks24Hour()
{
    const QLocale system = systemLocale();
    if (system.language() == QLocale::C)
        return false;
    return !system.timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
}

QString AppStrings::systemTimeOfDay(const QTime& time) const
{
    if (uses24HourClock() || !systemAsks24Hour())
        return timeOfDay(time);
    return m_locale.toString(time, QStringLiteral("HH:mm"));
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

// Spanish to English over the whole table; where two rows share their Spanish the first one's English.
const QHash<QString, QString>& englishBySpanish()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
#define KORVALINDE_TEXT_FORWARD(name, english, spanish)                                                      \
    if (!t.contains(QString::fromUtf16(spanish)))                                                            \
        t.insert(QString::fromUtf16(spanish), QString::fromUtf16(english));
        KORVALINDE_APP_STRINGS(KORVALINDE_TEXT_FORWARD)
#undef KORVALINDE_TEXT_FORWARD
        return t;
    }();
    return table;
}

// A row with values inside ("Could not read %1."): its English taken apart at each "%n" into fixed
// pieces, and a pattern that captures each value. Only rows whose ends hold the value in place are
// patterns: one that begins with a value ("%1 residents") or ends with one after a mere word
// ("Version %1") would take any sentence ending or beginning alike and translate half of it. A
// value that ends the row after ": " or ". " is a detail, as in "Unable to save PDF: %1".
struct ValueRow {
    QStringList pieces; // fixed text around the values: one more than the values
    QList<int> numbers; // the "%n" of each value, in the English order
    QRegularExpression pattern;
    QString spanish;
    qsizetype fixedLength = 0;
};

QList<ValueRow> valueRowsOf(const QString& english, const QString& spanish)
{
    ValueRow row;
    row.spanish = spanish;
    QString piece;
    for (qsizetype i = 0; i < english.size(); ++i) {
        if (english.at(i) == u'%' && i + 1 < english.size() && english.at(i + 1) >= u'1' &&
            english.at(i + 1) <= u'9') {
            row.pieces.append(piece);
            row.numbers.append(english.at(i + 1).unicode() - u'0');
            piece.clear();
            ++i;
        } else {
            piece.append(english.at(i));
        }
    }
    row.pieces.append(piece);
    if (row.numbers.isEmpty())
        return {};
    const QString& head = row.pieces.first();
    const QString& beforeLast = row.pieces.at(row.pieces.size() - 2);
    if (std::none_of(head.cbegin(), head.cend(), [](QChar c) { return c.isLetter(); }) ||
        (row.pieces.last().isEmpty() && !beforeLast.endsWith(QLatin1String(": ")) &&
         !beforeLast.endsWith(QLatin1String(". "))))
        return {};
    row.fixedLength = row.pieces.join(QString()).size();
    // A value repeated in the English must be the same text each time.
    QString expression = u'^' + QRegularExpression::escape(row.pieces.first());
    QList<int> firstGroup(10, 0);
    int groups = 0;
    for (qsizetype v = 0; v < row.numbers.size(); ++v) {
        int& group = firstGroup[row.numbers.at(v)];
        if (group == 0) {
            group = ++groups;
            expression += QStringLiteral("(.*?)");
        } else {
            expression += QStringLiteral("\\%1").arg(group);
        }
        expression += QRegularExpression::escape(row.pieces.at(v + 1));
    }
    expression += u'$';
    row.pattern = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
    row.pattern.optimize();
    // Keep each value's group: the numbers list is rewritten to group order below.
    QList<int> numbers;
    for (const int n : row.numbers)
        if (!numbers.contains(n))
            numbers.append(n);
    row.numbers = numbers;
    return {row};
}

// The rows with values, the most fixed text first: where two rows match one text, the more
// particular one wins. Built once.
const QList<ValueRow>& valueRows()
{
    static const QList<ValueRow> rows = [] {
        QList<ValueRow> all;
        QSet<QString> seen;
#define KORVALINDE_TEXT_VALUES(name, english, spanish)                                                       \
    if (const QString e = QString::fromUtf16(english); e.contains(u'%') && !seen.contains(e)) {              \
        seen.insert(e);                                                                                      \
        all.append(valueRowsOf(e, QString::fromUtf16(spanish)));                                             \
    }
        KORVALINDE_APP_STRINGS(KORVALINDE_TEXT_VALUES)
#undef KORVALINDE_TEXT_VALUES
        std::stable_sort(all.begin(), all.end(),
                         [](const ValueRow& a, const ValueRow& b) { return a.fixedLength > b.fixedLength; });
        return all;
    }();
    return rows;
}

// Whether the fixed pieces stand in the text in order: cheap, and most rows fail it at once.
bool piecesFit(const ValueRow& row, const QString& text)
{
    if (text.size() < row.fixedLength || !text.startsWith(row.pieces.first()) ||
        !text.endsWith(row.pieces.last()))
        return false;
    qsizetype at = row.pieces.first().size();
    for (qsizetype p = 1; p + 1 < row.pieces.size(); ++p) {
        at = text.indexOf(row.pieces.at(p), at);
        if (at < 0)
            return false;
        at += row.pieces.at(p).size();
    }
    return at + row.pieces.last().size() <= text.size();
}

// The Spanish with each "%n" replaced in one pass, so that a value holding "%2" stays as it is.
QString filled(const QString& spanish, const QList<int>& numbers, const QStringList& values)
{
    QString out;
    out.reserve(spanish.size() + 32);
    for (qsizetype i = 0; i < spanish.size(); ++i) {
        if (spanish.at(i) == u'%' && i + 1 < spanish.size()) {
            const int number = spanish.at(i + 1).unicode() - u'0';
            if (const qsizetype v = numbers.indexOf(number); v >= 0) {
                out += values.at(v);
                ++i;
                continue;
            }
        }
        out += spanish.at(i);
    }
    return out;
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
    for (const ValueRow& row : valueRows()) {
        if (!piecesFit(row, text))
            continue;
        const QRegularExpressionMatch match = row.pattern.match(text);
        if (!match.hasMatch())
            continue;
        QStringList values;
        for (qsizetype v = 0; v < row.numbers.size(); ++v)
            values.append(spanishFailure(match.captured(int(v) + 1), badState));
        return filled(row.spanish, row.numbers, values);
    }
    const QString separator = QStringLiteral(": ");
    for (qsizetype at = text.indexOf(separator); at > 0; at = text.indexOf(separator, at + 1)) {
        if (const auto alone = table.constFind(text.left(at)); alone != table.constEnd())
            return *alone + separator + spanishFailure(text.mid(at + separator.size()), badState);
    }
    // A kind word behind words of no row ("Sync failed: Exception: ..."): the detail is read all
    // the same, so no English kind word is left standing.
    for (qsizetype at = text.indexOf(separator); at > 0; at = text.indexOf(separator, at + 1)) {
        const QString detail = text.mid(at + separator.size());
        for (const AppError::Kind kind :
             {AppError::Kind::Format, AppError::Kind::Generic, AppError::Kind::State}) {
            if (detail.startsWith(AppError::prefixOf(kind)))
                return text.left(at) + separator + spanishFailure(detail, badState);
        }
    }
    return text;
}

} // namespace

QString AppStrings::failure(const QString& text) const
{
    return m_es ? spanishFailure(text, this->failBadState()) : text;
}

QString AppStrings::englishOf(const QString& text)
{
    const QHash<QString, QString>& table = englishBySpanish();
    const auto english = table.constFind(text);
    return english == table.constEnd() ? text : *english;
}
