/*
 * Reads a JSON value of any type as plain text, and appends text to a buffer as a quoted JSON
 * string; the two functions share no state.
 */
#include "core/models/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

QString jsonText(const QJsonValue& value, bool* present)
{
    // Null and a missing key both count as absent, while an empty string is present; the returned
    // text alone cannot tell these apart.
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
        // The shortest digits that read back to the same double, so 0.1 gives "0.1" without a long
        // tail.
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

void appendJsonString(QString& out, QStringView text)
{
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    out.append(u'"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        // Characters needing no escape are copied in runs: for a"b the quote at index 1 first
        // flushes a, then plainFrom becomes 2.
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
