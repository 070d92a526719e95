#include "support/qml_screen_language.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/coro.h"
#include "support/test_paths.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

struct EnglishRows {
    QSet<QString> whole;
    // Rows the table holds alike in both languages (the about card's lines): English by choice.
    QSet<QString> sameInBoth;
    // A row with placeholders, and its Spanish, both matching a whole text.
    QList<std::pair<QRegularExpression, QRegularExpression>> patterns;
};

QRegularExpression wholePattern(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(%\d)"));
    QStringList parts;
    for (const QString& part : text.split(placeholder))
        parts << QRegularExpression::escape(part);
    return QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral("(.+)")) + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption);
}

const EnglishRows& englishRows()
{
    static const EnglishRows rows = [] {
        EnglishRows out;
        QFile table(sourcePath(QStringLiteral("/src/core/localization/app_strings.tsv")));
        if (!table.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression placeholder(QStringLiteral(R"(%\d)"));
        static const QRegularExpression letters(QStringLiteral(R"([A-Za-z])"));
        for (const QString& line : QString::fromUtf8(table.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList columns = line.split(u'\t');
            if (columns.size() != 3)
                continue;
            if (columns[1] == columns[2]) {
                out.sameInBoth.insert(columns[1]);
                continue;
            }
            const QString& english = columns[1];
            if (!english.contains(placeholder)) {
                out.whole.insert(english);
                continue;
            }
            // A pattern of little more than its placeholders would match anything, and so would one
            // whose fixed words sit between two values ("%1 through %2" in any free text).
            static const QRegularExpression infixOnly(QStringLiteral(R"(^%\d.*%\d$)"),
                                                      QRegularExpression::DotMatchesEverythingOption);
            QString rest = english;
            rest.remove(placeholder);
            if (rest.count(letters) >= 4 && !infixOnly.match(english).hasMatch())
                out.patterns.append({wholePattern(english), wholePattern(columns[2])});
        }
        return out;
    }();
    return rows;
}

// A sentence of English that no row holds (a service's own failure, a kind word a failure kept):
// a kind word anywhere, or two or more words that English has and Spanish does not.
bool readsAsEnglish(const QString& text)
{
    static const QRegularExpression kindWord(
        QStringLiteral(R"((?<![A-Za-z])(?:Bad state|(?:Format)?Exception): )"));
    if (kindWord.match(text).hasMatch())
        return true;
    static const QSet<QString> englishOnly{
        QStringLiteral("the"),  QStringLiteral("to"),   QStringLiteral("and"),    QStringLiteral("of"),
        QStringLiteral("your"), QStringLiteral("with"), QStringLiteral("is"),     QStringLiteral("are"),
        QStringLiteral("was"),  QStringLiteral("for"),  QStringLiteral("this"),   QStringLiteral("could"),
        QStringLiteral("not"),  QStringLiteral("from"), QStringLiteral("please"), QStringLiteral("be")};
    static const QRegularExpression notLetters(QStringLiteral(R"([^\p{L}]+)"));
    const QStringList words = text.toLower().split(notLetters, Qt::SkipEmptyParts);
    const auto hits =
        std::count_if(words.cbegin(), words.cend(), [](const QString& w) { return englishOnly.contains(w); });
    return words.size() >= 3 && hits >= 2;
}

bool isEnglish(const QString& text)
{
    const EnglishRows& rows = englishRows();
    if (rows.whole.contains(text))
        return true;
    if (rows.sameInBoth.contains(text))
        return false;
    if (readsAsEnglish(text))
        return true;
    for (const auto& [english, spanish] : rows.patterns) {
        if (english.match(text).hasMatch() && !spanish.match(text).hasMatch())
            return true;
    }
    return false;
}

QString plain(QString text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag).trimmed();
}

// Every item drawn in the window, the overlay of dialogs and menus included.
void visit(QQuickItem* item, const std::function<void(QQuickItem*)>& each)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    each(item);
    for (QQuickItem* child : item->childItems())
        visit(child, each);
}

} // namespace

QStringList englishTextsShown(QQuickWindow* window, const QStringList& asTyped)
{
    QStringList found;
    visit(window->contentItem(), [&](QQuickItem* item) {
        QStringList texts;
        if (item->inherits("QQuickText"))
            texts << item->property("text").toString();
        if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
            texts << item->property("placeholderText").toString();
        for (const QString& raw : texts) {
            const QString text = plain(raw);
            if (!text.isEmpty() && !asTyped.contains(text) && isEnglish(text) && !found.contains(text))
                found << text;
        }
    });
    return found;
}

namespace {

// Whether a clipping item above the text cuts its top off while showing its content from the start (a
// scrolled flickable leaves the lines above its view on purpose).
bool cutAtTheTop(QQuickItem* text)
{
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    for (QQuickItem* up = text->parentItem(); up; up = up->parentItem()) {
        if (!up->clip())
            continue;
        const qreal top = up->mapToScene(QPointF(0, 0)).y();
        if (box.top() >= top - 0.5 || box.bottom() <= top + 0.5)
            continue;
        // A scroll view scrolls the flickable it holds.
        QQuickItem* scrolled = up;
        if (!up->property("contentY").isValid())
            if (auto* inner = up->property("contentItem").value<QQuickItem*>())
                scrolled = inner;
        const QVariant contentY = scrolled->property("contentY");
        return !contentY.isValid() || contentY.toReal() <= scrolled->property("originY").toReal() + 0.5;
    }
    return false;
}

} // namespace

QStringList textsCutShown(QQuickWindow* window)
{
    QStringList found;
    const qreal right = window->contentItem()->width();
    visit(window->contentItem(), [&](QQuickItem* item) {
        if (!item->inherits("QQuickText"))
            return;
        const QString text = plain(item->property("text").toString());
        if (text.isEmpty())
            return;
        // A single line reports itself truncated when its box is lower than the line, which cuts nothing.
        const bool wraps = item->property("wrapMode").toInt() != 0;
        const bool cut =
            item->property("truncated").toBool() && (wraps || item->implicitWidth() > item->width() + 1);
        if (cut)
            found << text + QStringLiteral(" (cut)");
        else if (cutAtTheTop(item))
            found << text + QStringLiteral(" (cut at the top)");
        else if (item->mapToScene(QPointF(item->width(), 0)).x() > right + 1)
            found << text + QStringLiteral(" (past the edge)");
    });
    return found;
}

std::string spanishScreenFaults(QQuickWindow* window, const QStringList& asTyped)
{
    const QStringList faults = englishTextsShown(window, asTyped) + textsCutShown(window);
    return faults.join(QStringLiteral(" | ")).toStdString();
}

SpanishChosen::SpanishChosen()
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
}

SpanishChosen::~SpanishChosen()
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
