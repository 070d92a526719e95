/*
 * Reads values out of a request's raw bytes, builds responses, and holds the text helpers both
 * need. A request keeps its path and query as sent; each accessor scans or decodes them again on
 * every call, so nothing is cached and a changed field shows at once. Query text is split first
 * and decoded after, which keeps an encoded separator inside its value.
 */
#include "http_types.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::headerList(const QByteArray& name) const
{
    QByteArray list;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The separator goes in only once the list holds text: lines "a" and "b" give "a, b",
        // while an empty first line adds no leading comma.
        if (!list.isEmpty())
            list += ", ";
        list += value;
    }
    return list;
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::path() const
{
    // Decoded in one piece, so "%2F" becomes a slash like the others; code that must tell them
    // apart has to read rawPath. A "+" stays a plus here.
    return decodeComponent(rawPath, false);
}

QueryItems HttpRequest::query() const
{
    return parseQuery(rawQuery);
}

QString HttpRequest::queryValue(const QString& key) const
{
    // The first match wins for a repeated key. An absent key and one sent without a value both
    // read as empty.
    for (const auto& [k, v] : query()) {
        if (k == key)
            return v;
    }
    return {};
}

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    // "bearer " is 7 characters long, so a header holding just the scheme yields no token.
    if (value.size() > 7 && value.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(value.mid(7).trimmed());
    return {};
}

HttpResponse HttpResponse::json(int status, const QJsonValue& value)
{
    HttpResponse r;
    r.status = status;
    // QJsonDocument holds only an object or an array, so a scalar is wrapped in an array and the
    // brackets cut off: 5 is written as "[5]" and sent as "5".
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

HttpResponse HttpResponse::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

QString decodeComponent(const QByteArray& raw, bool plusAsSpace)
{
    QByteArray bytes = raw;
    // Must come before percent-decoding, or an encoded plus would turn into a space too: "a+b%2Bc"
    // has to give "a b+c".
    if (plusAsSpace)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QueryItems parseQuery(const QByteArray& raw)
{
    QueryItems items;
    for (const QByteArray& part : raw.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first "=" separates: "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y).
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({decodeComponent(key, true), decodeComponent(value, true)});
    }
    return items;
}

QString encodePath(const QString& path)
{
    QStringList out;
    // Split first, since toPercentEncoding would encode the slashes as well: "a b/c" becomes
    // "a%20b/c".
    for (const QString& segment : path.split(QLatin1Char('/')))
        out.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return out.join(QLatin1Char('/'));
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f;
    });
}

QByteArray withoutControlCharacters(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the 0x20
        // test; unsigned, they are kept.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 0x20 || c == '\t') && u != 0x7f)
            out += c;
    }
    return out;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length with no early exit, so the time taken doesn't
    // tell where the first mismatch lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
