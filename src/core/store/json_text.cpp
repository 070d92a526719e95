/*
 * Turns JSON values into text, and reads or splices JSON text directly, leaving to QJsonDocument
 * only what needs full decoding. Two readers do this: StrictJsonReader checks a whole array
 * against the grammar and hands over each object element as JsonMembers, while JsonScanner only
 * finds where values begin and end. Both give out views into the text they read, so that text must
 * outlive whatever they yield. Both signal text they cannot read by their return value rather than
 * by throwing. The functions after the scanner use it to cut out elements and string members, and
 * to put an object together again from the raw text of its members.
 */
#include "core/store/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

// Gives text for any kind of value: 5.0 becomes "5", true becomes "true", an object or array its
// compact JSON. Null and undefined both give an empty string, so `present` is what tells them from
// a member that holds "".
QString jsonText(const QJsonValue& value, bool* present)
{
    if (present)
        *present = !(value.isNull() || value.isUndefined());
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // 2^63 is not representable as qint64; whole numbers below it print without a fraction.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
        // The shortest digits that read back as the same double, so 0.1 stays "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// The fallback stands in for null and undefined only: an empty string counts as present and is
// returned as it is.
QString jsonTextOr(const QJsonValue& value, const QString& fallback)
{
    bool present = false;
    const QString text = jsonText(value, &present);
    return present ? text : fallback;
}

QString jsonTextOr(const QJsonObject& object, QLatin1String key, const QString& fallback)
{
    return jsonTextOr(object.value(key), fallback);
}

// ---- the strict reader -----------------------------------------------------------------------

// A JSON text read by the letter of RFC 8259, with no leniency: whatever QJsonDocument would
// read otherwise, or refuse, is left to it (see readJsonArrayStrictly()).
class StrictJsonReader {
public:
    // Only a view is kept, so the text must stay alive as long as the reader and the members it
    // hands out.
    explicit StrictJsonReader(QStringView text) : m_text(text) {}

    // Objects are handed over as they are read, so a false result may come after `onObject` has
    // already run for earlier elements: the caller has to discard those. Elements that are not
    // objects are checked and passed over without a call, and an empty array succeeds with no
    // call.
    bool array(const std::function<void(const JsonMembers&)>& onObject)
    {
        skipSpace();
        if (!take(u'['))
            return false;
        skipSpace();
        if (!take(u']')) {
            // One JsonMembers serves every element and is cleared before the next, so the callback
            // must not keep a reference to it.
            JsonMembers object;
            for (;;) {
                skipSpace();
                if (peek() == u'{') {
                    object.m_members.clear();
                    if (!members(&object))
                        return false;
                    onObject(object);
                } else if (!value(nullptr, 1)) {
                    return false;
                }
                skipSpace();
                if (take(u']'))
                    break;
                if (!take(u','))
                    return false;
            }
        }
        // Anything but white space after the closing bracket makes the whole text fail.
        skipSpace();
        return m_at == m_text.size();
    }

private:
    // value() and nested() call each other, so this bounds the recursion. A member's value starts
    // at depth 1 and a bracket met at depth 64 is refused, which lets 63 levels open inside one
    // member.
    static constexpr int MaxDepth = 64;

    // Past the end this gives a null character, which no rule of the grammar accepts, so the
    // callers need no end test of their own.
    char16_t peek() const { return m_at < m_text.size() ? m_text[m_at].unicode() : u'\0'; }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at].unicode();
            if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t')
                return;
            ++m_at;
        }
    }
    static int hexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }
    // A string literal (the reader at its opening quote): its text between the quotes.
    bool string(QStringView* inner, bool* escaped)
    {
        if (!take(u'"'))
            return false;
        const qsizetype start = m_at;
        *escaped = false;
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at].unicode();
            if (c == u'"') {
                *inner = m_text.mid(start, m_at - start);
                ++m_at;
                return true;
            }
            // Control characters must be escaped inside a JSON string, so a raw line break or tab
            // here refuses the text.
            if (c < 0x20)
                return false;
            ++m_at;
            if (c != u'\\')
                continue;
            *escaped = true;
            // When the text ends right after the backslash, `e` is the null character and the test
            // of the letters below refuses it.
            const char16_t e = peek();
            ++m_at;
            if (e == u'u') {
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(peek());
                    if (digit < 0)
                        return false;
                    code = code * 16 + digit;
                    ++m_at;
                }
                if (code >= 0xD800 && code <= 0xDFFF)
                    return false;
            } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' &&
                       e != u'r' && e != u't') {
                return false;
            }
        }
        return false;
    }
    bool digits()
    {
        const qsizetype start = m_at;
        while (peek() >= u'0' && peek() <= u'9')
            ++m_at;
        return m_at > start;
    }
    bool number()
    {
        // Nothing after the number is looked at here: "01" ends after the 0, and the caller then
        // fails on the 1, where it expects a comma or a closing bracket.
        const qsizetype start = m_at;
        take(u'-');
        if (take(u'0')) {
            // The test comes before the fraction is read, so "-0.5" is refused along with "-0".
            if (m_at - start == 2)
                return false; // "-0": QJsonDocument reads it as 0
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (take(u'.')) {
            whole = false;
            if (!digits())
                return false;
        }
        if (take(u'e') || take(u'E')) {
            whole = false;
            if (!take(u'+'))
                take(u'-');
            if (!digits())
                return false;
        }
        if (whole)
            return m_at - start <= 18; // longer ones may read as a whole number or a double
        bool ok = false;
        const double d = QLocale::c().toDouble(m_text.mid(start, m_at - start), &ok);
        // A number too large for a double, such as 1e999, is refused rather than read as infinity.
        return ok && std::isfinite(d);
    }
    bool literal(QLatin1String word)
    {
        // Reached only when peek() has just matched the word's first letter, so `m_at` lies within
        // the text, as sliced() requires.
        if (!m_text.sliced(m_at).startsWith(word))
            return false;
        m_at += word.size();
        return true;
    }
    // One value; its member's kind and text when `member` is given.
    bool value(JsonMembers::Member* member, int depth)
    {
        const qsizetype start = m_at;
        JsonMembers::Kind kind = JsonMembers::Kind::Null;
        bool escaped = false;
        QStringView raw;
        switch (peek()) {
        case u'"':
            if (!string(&raw, &escaped))
                return false;
            kind = JsonMembers::Kind::String;
            break;
        case u'{':
        case u'[':
            if (depth >= MaxDepth || !nested(depth + 1))
                return false;
            kind = JsonMembers::Kind::Nested;
            break;
        case u't':
            if (!literal(QLatin1String("true")))
                return false;
            kind = JsonMembers::Kind::True;
            break;
        case u'f':
            if (!literal(QLatin1String("false")))
                return false;
            kind = JsonMembers::Kind::False;
            break;
        case u'n':
            if (!literal(QLatin1String("null")))
                return false;
            break;
        default:
            if (!number())
                return false;
            kind = JsonMembers::Kind::Number;
        }
        // A string's raw text lies between its quotes, still escaped; that of any other kind is
        // the full source text, brackets included. A null `member` means the value is only
        // checked.
        if (member) {
            member->kind = kind;
            member->escaped = escaped;
            member->raw = kind == JsonMembers::Kind::String ? raw : m_text.mid(start, m_at - start);
        }
        return true;
    }
    // An object or array inside a member, checked only.
    bool nested(int depth)
    {
        const bool object = take(u'{');
        if (!object)
            take(u'[');
        const char16_t close = object ? u'}' : u']';
        skipSpace();
        if (take(close))
            return true;
        // A comma must be followed by another entry: with "[1,]" the loop comes back to value() at
        // the bracket, which is no value, and fails.
        for (;;) {
            skipSpace();
            if (object) {
                QStringView key;
                bool escaped = false;
                // Escaped keys are accepted at this level because JsonMembers::value() gives the
                // nested text to QJsonDocument, which decodes them.
                if (!string(&key, &escaped))
                    return false;
                skipSpace();
                if (!take(u':'))
                    return false;
                skipSpace();
            }
            if (!value(nullptr, depth))
                return false;
            skipSpace();
            if (take(close))
                return true;
            if (!take(u','))
                return false;
        }
    }
    // The members of an object element (the reader at its brace).
    bool members(JsonMembers* object)
    {
        take(u'{');
        skipSpace();
        if (take(u'}'))
            return true;
        for (;;) {
            JsonMembers::Member member{};
            bool escaped = false;
            if (!string(&member.key, &escaped) || escaped)
                return false;
            skipSpace();
            if (!take(u':'))
                return false;
            skipSpace();
            if (!value(&member, 1))
                return false;
            // Repeated keys are all kept here; find() decides which of them counts.
            object->m_members.append(member);
            skipSpace();
            if (take(u'}'))
                return true;
            if (!take(u','))
                return false;
            skipSpace();
        }
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// The pointer leads into `m_members`, so it holds only until the reader clears them for the next
// object.
const JsonMembers::Member* JsonMembers::find(QLatin1String key) const
{
    // From the end: of repeated keys QJsonDocument keeps the last.
    for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
        if (m_members[i].key == key)
            return &m_members[i];
    }
    return nullptr;
}

QString JsonMembers::stringOf(const Member& member)
{
    if (!member.escaped)
        return member.raw.toString();
    QString out;
    out.reserve(member.raw.size());
    const QStringView raw = member.raw;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        const char16_t e = raw[++i].unicode();
        if (e == u'u') {
            out.append(QChar(char16_t(raw.mid(i + 1, 4).toUShort(nullptr, 16))));
            i += 4;
            continue;
        }
        // The letters of the control characters' escapes; the others (" \\ /) stand for themselves.
        static constexpr char16_t Letters[] = u"bfnrt";
        static constexpr char16_t Controls[] = u"\b\f\n\r\t";
        // The arrays end in a null character, which the "- 1" leaves out of the search. Both are
        // in the same order: n is at index 2 in Letters, and Controls[2] is the line feed.
        const char16_t* letter = std::find(std::begin(Letters), std::end(Letters) - 1, e);
        out.append(QChar(letter != std::end(Letters) - 1 ? Controls[letter - std::begin(Letters)] : e));
    }
    return out;
}

QJsonValue JsonMembers::value(QLatin1String key) const
{
    const Member* member = find(key);
    if (!member)
        return QJsonValue(QJsonValue::Undefined);
    switch (member->kind) {
    case Kind::String:
        return stringOf(*member);
    case Kind::Number: {
        bool whole = false;
        // The limit of 18 characters matches the one in StrictJsonReader::number(), so a whole
        // number always fits a qint64 here. "1.5" and "1e3" fail toLongLong() and are read as
        // doubles.
        const qint64 n = member->raw.size() <= 18 ? member->raw.toLongLong(&whole) : 0;
        return whole ? QJsonValue(n) : QJsonValue(QLocale::c().toDouble(member->raw));
    }
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Nested:
        break;
    }
    // The array put around it lets an object and an array be taken out the same way, with at(0).
    const QByteArray text = '[' + member->raw.toUtf8() + ']';
    return QJsonDocument::fromJson(text).array().at(0);
}

// Answers as jsonTextOr() does for a QJsonObject: a missing or null member gives the fallback.
// Strings, the common short way out, skip the detour through a QJsonValue.
QString JsonMembers::textOr(QLatin1String key, const QString& fallback) const
{
    const Member* member = find(key);
    if (!member || member->kind == Kind::Null)
        return fallback;
    if (member->kind == Kind::String)
        return stringOf(*member);
    return jsonText(value(key));
}

QString jsonTextOr(const JsonMembers& object, QLatin1String key, const QString& fallback)
{
    return object.textOr(key, fallback);
}

// False means that the text must be read another way, not that it is broken JSON. The views in
// each JsonMembers point into the local `text`, so the callback has to copy out what it wants to
// keep.
bool readJsonArrayStrictly(const QByteArray& utf8, const std::function<void(const JsonMembers&)>& onObject)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is turned into the QString, so hasError() tells
    // something only after this line. Bad UTF-8 is thus found before any object is handed over.
    const QString text = decoder(utf8);
    if (decoder.hasError())
        return false;
    return StrictJsonReader(text).array(onObject);
}

// Copies runs of plain characters whole and stops only at those that need an escape: for a"b it
// appends a, then \", then b at the end.
void appendJsonString(QString& out, QStringView text)
{
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    out.append(u'"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out.append(text.mid(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        default: {
            const char16_t escaped[] = {u'\\', u'u', u'0', u'0', Hex[c >> 4], Hex[c & 0xF]};
            out.append(QStringView(escaped, 6));
        }
        }
    }
    out.append(text.mid(plainFrom));
    out.append(u'"');
}

namespace {

// A forward reader over JSON text that only finds where values begin and end.
struct JsonScanner {
    QStringView text;
    qsizetype at = 0;

    void skipSpace()
    {
        while (at < text.size() &&
               (text[at] == u' ' || text[at] == u'\n' || text[at] == u'\r' || text[at] == u'\t'))
            ++at;
    }
    // Moves past white space even when the answer is false, and never consumes `c`. After a true
    // answer `at` is on that very character, which the callers use as the start of a token.
    bool peek(char16_t c)
    {
        skipSpace();
        return at < text.size() && text[at] == c;
    }
    // Steps over a string literal (the reader at its opening quote); false when it never ends.
    // `escaped` tells whether it holds an escape.
    bool skipString(bool* escaped = nullptr)
    {
        bool any = false;
        for (++at; at < text.size(); ++at) {
            const char16_t c = text[at].unicode();
            if (c == u'\\') {
                any = true;
                ++at;
            } else if (c == u'"') {
                ++at;
                if (escaped)
                    *escaped = any;
                return true;
            }
        }
        return false;
    }
    // A string literal, decoded; none when the text has none here.
    std::optional<QString> string()
    {
        if (!peek(u'"'))
            return std::nullopt;
        const qsizetype start = at;
        bool escaped = false;
        if (!skipString(&escaped))
            return std::nullopt;
        // `at` is already past the closing quote: for "ab" starting at 5 it is 9, and the two
        // characters from 6 are the text.
        if (!escaped)
            return text.mid(start + 1, at - start - 2).toString();
        // Wrapped in an array because a JSON document is read here from an array or object, not
        // from a bare string.
        const QJsonDocument decoded =
            QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text.mid(start, at - start)).toUtf8());
        if (!decoded.isArray() || !decoded.array().at(0).isString())
            return std::nullopt;
        return decoded.array().at(0).toString();
    }
    // Skips one value of any kind; false at malformed text (brackets that do not pair up).
    bool skipValue()
    {
        skipSpace();
        if (at >= text.size())
            return false;
        if (text[at] == u'"')
            return skipString();
        if (text[at] == u'{' || text[at] == u'[') {
            // The closing brackets still awaited, the innermost last. Keeping them in a list
            // rather than recursing means that deep nesting does not use up the call stack.
            QVarLengthArray<char16_t, 32> open;
            while (at < text.size()) {
                const char16_t c = text[at].unicode();
                // Strings are stepped over whole, so a bracket inside one does not count.
                // skipString() has moved `at` already, hence the `continue`.
                if (c == u'"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++at;
                if (c == u'{' || c == u'[') {
                    open.append(c == u'{' ? u'}' : u']');
                } else if (c == u'}' || c == u']') {
                    if (open.isEmpty() || open.back() != c)
                        return false;
                    open.removeLast();
                    if (open.isEmpty())
                        return true;
                }
            }
            return false;
        }
        // A number or word is not checked, only measured up to the next delimiter: nul would pass.
        // An empty run, as before the comma in [,1], is refused.
        const qsizetype start = at;
        while (at < text.size() && text[at] != u',' && text[at] != u'}' && text[at] != u']' &&
               text[at] != u' ' && text[at] != u'\n' && text[at] != u'\r' && text[at] != u'\t')
            ++at;
        return at > start;
    }
    // Reads an object's members, handing each key to `onKey` with the reader at its value;
    // onKey returns whether it consumed the value.
    // A key without an escape is handed as a view of the text, not copied.
    template <typename OnKey> bool members(OnKey onKey)
    {
        // On success the reader stays at the closing brace, and what follows it is not looked at;
        // a caller that cares has to check it.
        if (!peek(u'{'))
            return false;
        ++at;
        if (peek(u'}'))
            return true;
        while (true) {
            if (!peek(u'"'))
                return false;
            const qsizetype start = at;
            bool escaped = false;
            if (!skipString(&escaped))
                return false;
            std::optional<QString> decoded;
            if (escaped) {
                at = start;
                decoded = string();
                if (!decoded)
                    return false;
            }
            // The name may point into `decoded`, which ends with this turn of the loop, so `onKey`
            // must copy it to keep it.
            const QStringView name = decoded ? QStringView(*decoded) : text.mid(start + 1, at - start - 2);
            if (!peek(u':'))
                return false;
            ++at;
            // An `onKey` that answers true must have moved the reader past the value; one that
            // answers false leaves skipping to this line.
            if (!onKey(name) && !skipValue())
                return false;
            if (peek(u',')) {
                ++at;
                continue;
            }
            return peek(u'}');
        }
    }
};

} // namespace

// The raw text of each element, as views into `json`: [1, {"a":2}] gives 1 and {"a":2}. None when
// the brackets or commas do not fit or when text follows the array; an empty array gives an empty
// list.
std::optional<QList<QStringView>> jsonArrayElements(QStringView json)
{
    JsonScanner scanner{json};
    if (!scanner.peek(u'['))
        return std::nullopt;
    ++scanner.at;
    QList<QStringView> elements;
    if (!scanner.peek(u']')) {
        while (true) {
            scanner.skipSpace();
            const qsizetype start = scanner.at;
            if (!scanner.skipValue())
                return std::nullopt;
            elements.append(json.mid(start, scanner.at - start));
            if (scanner.peek(u',')) {
                ++scanner.at;
                continue;
            }
            if (!scanner.peek(u']'))
                return std::nullopt;
            break;
        }
    }
    // Whether the array was empty or not, the reader is at the closing bracket here.
    ++scanner.at;
    scanner.skipSpace();
    if (scanner.at != json.size())
        return std::nullopt;
    return elements;
}

// Stops at the first member with this key, so later repeats and the rest of the object go unread.
// A missing key, a value that is not a string and malformed text all give none.
std::optional<QString> jsonStringMember(QStringView object, QStringView key)
{
    JsonScanner scanner{object};
    if (!scanner.peek(u'{'))
        return std::nullopt;
    ++scanner.at;
    if (scanner.peek(u'}'))
        return std::nullopt;
    while (true) {
        const std::optional<QString> name = scanner.string();
        if (!name || !scanner.peek(u':'))
            return std::nullopt;
        ++scanner.at;
        if (*name == key)
            return scanner.string();
        if (!scanner.skipValue())
            return std::nullopt;
        if (!scanner.peek(u','))
            return std::nullopt;
        ++scanner.at;
    }
}

// Reads the whole object once for all the keys. A key the object lacks leaves its own entry empty,
// but one holding anything other than a string, even null, makes the entire result none.
std::optional<QList<std::optional<QString>>> jsonStringMembers(QStringView object,
                                                               const QList<QLatin1String>& keys)
{
    JsonScanner scanner{object};
    QList<std::optional<QString>> values(keys.size());
    QList<bool> seen(keys.size(), false);
    bool plain = true;
    const bool read = scanner.members([&](QStringView name) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (seen[i] || name != keys[i])
                continue;
            seen[i] = true;
            if (scanner.peek(u'"')) {
                values[i] = scanner.string();
                // A string that cannot be decoded answers false with the reader already past it;
                // members() then finds no value at the comma or brace and fails, so the result is
                // none.
                return values[i].has_value();
            }
            plain = false;
            return false;
        }
        return false;
    });
    if (!read || !plain)
        return std::nullopt;
    return values;
}

// The keys of the object under `key` as they stand in the text, which a QJsonObject would give
// sorted. A repeated key counts once, at its first place; a missing member or one that is no
// object gives an empty list.
QStringList jsonObjectKeysInOrder(QStringView json, QStringView key)
{
    JsonScanner scanner{json};
    QStringList keys;
    bool found = false;
    scanner.members([&](QStringView name) {
        if (found || name != key)
            return false;
        found = true;
        // A second scanner walks the inner object so that the outer one stays at the start of the
        // value.
        JsonScanner inner{json, scanner.at};
        QSet<QString> seen;
        inner.members([&](QStringView itemKey) {
            const QString key = itemKey.toString();
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
            return false;
        });
        return false; // the outer reader skips the value itself
    });
    return keys;
}

// With the key "items" and the order y, the object {"items":{"x":1,"y":2},"z":3} becomes
// {"z":3,"items":{"y":2,"x":1}}: the ordered member goes last. Names in `order` that the object
// lacks are passed over, and members that `order` lacks follow in sorted order.
QString compactJsonWithMemberOrder(const QJsonObject& object, QStringView key, const QStringList& order)
{
    const QString name = key.toString();
    const QJsonValue inner = object.value(name);
    if (!inner.isObject())
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));

    // The members written once by QJsonDocument (sorted by key), then each member's text taken
    // from there: a checklist of many items is one write, not one per item.
    const QJsonObject members = inner.toObject();
    const QString sorted = QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact));
    // Owns the names while the values are views into `sorted`. The hash and the set below hold
    // views of both, so neither may change from there on.
    QList<QPair<QString, QStringView>> sortedMembers;
    sortedMembers.reserve(members.size());
    JsonScanner scanner{sorted};
    const bool read = scanner.members([&](QStringView member) {
        scanner.skipSpace();
        const qsizetype start = scanner.at;
        if (!scanner.skipValue())
            return false;
        sortedMembers.append({member.toString(), QStringView(sorted).mid(start, scanner.at - start)});
        return true;
    });
    // QJsonDocument writes what it holds, so this reading finds every member; were it not to,
    // the object is written whole, its members sorted, rather than one lost.
    if (!read || sortedMembers.size() != members.size())
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QHash<QStringView, QStringView> valueOf;
    valueOf.reserve(sortedMembers.size());
    for (const auto& [member, value] : std::as_const(sortedMembers))
        valueOf.insert(member, value);

    QString innerText;
    innerText.reserve(sorted.size() + 2);
    innerText += QLatin1Char('{');
    QSet<QStringView> written;
    written.reserve(sortedMembers.size());
    const auto writeMember = [&](QStringView member, QStringView value) {
        // An empty `written` means that no member is out yet, so the comma has to be decided
        // before this member is added to it.
        if (!written.isEmpty())
            innerText += QLatin1Char(',');
        written.insert(member);
        appendJsonString(innerText, member);
        innerText += QLatin1Char(':');
        innerText += value;
    };
    for (const QString& member : order) {
        const auto value = valueOf.constFind(member);
        if (value != valueOf.constEnd() && !written.contains(value.key()))
            writeMember(value.key(), *value);
    }
    for (const auto& [member, value] : std::as_const(sortedMembers)) {
        if (!written.contains(member))
            writeMember(member, value);
    }
    innerText += QLatin1Char('}');

    QJsonObject rest = object;
    rest.remove(name);
    QString text = QString::fromUtf8(QJsonDocument(rest).toJson(QJsonDocument::Compact));
    text.chop(1); // the closing brace
    // With no other members the text is just the opening brace by now, and a comma would break it.
    if (!rest.isEmpty())
        text += QLatin1Char(',');
    appendJsonString(text, name);
    text += QLatin1Char(':');
    text += innerText;
    text += QLatin1Char('}');
    return text;
}

namespace {

// The keys of an object's members; none when the text is no object.
std::optional<QSet<QString>> memberKeys(QStringView object)
{
    JsonScanner scanner{object};
    QSet<QString> keys;
    if (!scanner.members([&](QStringView name) {
            keys.insert(name.toString());
            return false;
        }))
        return std::nullopt;
    return keys;
}

} // namespace

// Adds to `object` the members of `stored` that neither it nor `known` names; of `known` only the
// keys matter. From {"a":1}, stored {"a":0,"b":2,"c":3} and known {"b":0} comes {"a":1,"c":3}.
QString withMembersKept(QStringView object, QStringView stored, QStringView known)
{
    const std::optional<QSet<QString>> own = memberKeys(object);
    std::optional<QSet<QString>> skipped = memberKeys(known);
    const QStringView body = object.trimmed();
    // memberKeys() does not look past the closing brace, so the end is checked here: the kept
    // members are put in just before that last character.
    if (!own || !skipped || !body.endsWith(u'}'))
        return object.toString();
    skipped->unite(*own);
    QString kept;
    bool whole = true;
    JsonScanner scanner{stored};
    const bool read = scanner.members([&](QStringView name) {
        QString key = name.toString();
        if (skipped->contains(key))
            return false;
        scanner.skipSpace();
        const qsizetype start = scanner.at;
        // Answering true stops members() from skipping the value again, so `whole` carries the
        // failure.
        if (!scanner.skipValue()) {
            whole = false;
            return true;
        }
        kept += QLatin1Char(',');
        appendJsonString(kept, key);
        kept += QLatin1Char(':');
        kept += stored.mid(start, scanner.at - start);
        skipped->insert(std::move(key)); // a repeated key keeps its first value, as a reader takes it
        return true;
    });
    // All or nothing: when `stored` cannot be read to its end, none of its members are taken over
    // and `object` comes back unchanged.
    if (!read || !whole || kept.isEmpty())
        return object.toString();
    QString text = body.chopped(1).toString();
    // Each kept member was written with a comma before it; the first comma is dropped when
    // `object` has no members, so {} becomes {"c":3}.
    text += own->isEmpty() ? QStringView(kept).sliced(1) : QStringView(kept);
    text += QLatin1Char('}');
    return text;
}
