/*
 * Reduces text to a plain form that a simple substring search can compare. Matching folds nothing
 * itself, so the text and the query must both have been folded beforehand.
 */
#include "core/text/search_text.h"

namespace SearchText {
namespace {

// Letters a canonical decomposition leaves whole, with how a keyboard without them writes them.
QStringView plainSpelling(char16_t letter)
{
    switch (letter) {
    case u'ß':
        return u"ss";
    case u'æ':
        return u"ae";
    case u'œ':
        return u"oe";
    case u'ø':
        return u"o";
    case u'đ':
    case u'ð':
        return u"d";
    case u'ł':
        return u"l";
    case u'þ':
        return u"th";
    case u'ı':
        return u"i";
    default:
        return {};
    }
}

} // namespace

QString folded(const QString& text)
{
    // Case folding comes first because the table above lists only lowercase letters: "Ø" turns
    // into "ø" here and "o" below. Decomposition splits "é" into "e" and a combining mark, which
    // the loop drops.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        const QStringView spelling = plainSpelling(c.unicode());
        // An empty spelling means the table has no entry, so the character stays.
        if (spelling.isEmpty())
            plain.append(c);
        else
            plain.append(spelling);
    }
    return plain;
}

bool matches(const QString& foldedText, const QString& foldedQuery)
{
    return foldedQuery.isEmpty() || foldedText.contains(foldedQuery);
}

} // namespace SearchText
