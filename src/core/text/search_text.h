#pragma once

#include <QString>
#include <QStringList>

// How every search of the application compares names: without case and without accents, so
// that "angstrom" finds "Ångström" and "PENA" finds "Peña".
namespace SearchText {

// The text as searches compare it: case-folded, accents and other marks removed, and the
// letters that carry no separable mark written plainly ("ø" as "o", "ß" as "ss").
QString folded(const QString& text);

// The folded query is empty or occurs in the folded text.
bool matches(const QString& foldedText, const QString& foldedQuery);

} // namespace SearchText

// The folded search texts of a list's entries, made for the whole list at its first search
// rather than with every read: a long list is drawn without them, and most visits never search.
class SearchTexts {
public:
    // The list changed: its texts are made again at the next search.
    void clear()
    {
        m_texts.clear();
        m_made = false;
    }
    bool made() const { return m_made; }
    // The text of entry `i` of `count`, the texts all made at the first call by `textOf(j)`.
    template <typename TextOf> const QString& at(qsizetype i, qsizetype count, const TextOf& textOf) const
    {
        if (!m_made) {
            m_texts.reserve(count);
            for (qsizetype j = 0; j < count; ++j)
                m_texts.append(textOf(j));
            m_made = true;
        }
        return m_texts[i];
    }
    // An entry put at the list's head: its text joins the texts already made.
    void prepend(QString text)
    {
        if (m_made)
            m_texts.prepend(std::move(text));
    }

private:
    mutable QStringList m_texts;
    mutable bool m_made = false;
};
