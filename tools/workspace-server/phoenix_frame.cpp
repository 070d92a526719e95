/*
 * Turns one Phoenix message into a text frame and back, in either of two layouts. phoenixVsn()
 * chooses the layout, and the caller hands that choice to encodePhoenix() and decodePhoenix().
 * Both work through PhoenixMessage, so the code behind them need not know which layout a client
 * speaks.
 */
#include "phoenix_frame.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Refs travel as strings; a client may also send numbers, kept as they came.
QJsonValue refValue(const QJsonValue& v)
{
    // An absent ref must become null: QJsonObject drops a key whose value is undefined, and
    // toObject() would lose it.
    return v.isString() || v.isDouble() ? v : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject PhoenixMessage::toObject() const
{
    return QJsonObject{{QStringLiteral("topic"), topic},
                       {QStringLiteral("event"), event},
                       {QStringLiteral("payload"), payload},
                       {QStringLiteral("ref"), ref},
                       {QStringLiteral("join_ref"), joinRef}};
}

PhoenixMessage PhoenixMessage::fromObject(const QJsonObject& o)
{
    return PhoenixMessage{
        refValue(o.value(QStringLiteral("join_ref"))), refValue(o.value(QStringLiteral("ref"))),
        o.value(QStringLiteral("topic")).toString(), o.value(QStringLiteral("event")).toString(),
        o.value(QStringLiteral("payload")).toObject()};
}

std::optional<PhoenixVsn> phoenixVsn(const QString& vsn)
{
    if (vsn.isEmpty() || vsn == QLatin1String("1.0.0"))
        return PhoenixVsn::V1;
    if (vsn == QLatin1String("2.0.0"))
        return PhoenixVsn::V2;
    return std::nullopt;
}

QString encodePhoenix(PhoenixVsn vsn, const PhoenixMessage& m)
{
    // The array goes by position, with join_ref before ref, as decodePhoenix() reads it back.
    const QJsonDocument doc = vsn == PhoenixVsn::V1
                                  ? QJsonDocument(m.toObject())
                                  : QJsonDocument(QJsonArray{m.joinRef, m.ref, m.topic, m.event, m.payload});
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

std::optional<PhoenixMessage> decodePhoenix(PhoenixVsn vsn, const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (vsn == PhoenixVsn::V1)
        return doc.isObject() ? std::optional(PhoenixMessage::fromObject(doc.object())) : std::nullopt;
    const QJsonArray a = doc.array();
    // A payload that is no object still passes and becomes {}.
    if (!doc.isArray() || a.size() != 5 || !a[2].isString() || !a[3].isString())
        return std::nullopt;
    return PhoenixMessage{refValue(a[0]), refValue(a[1]), a[2].toString(), a[3].toString(), a[4].toObject()};
}
