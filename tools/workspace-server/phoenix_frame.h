#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One Phoenix channel message, and its text frames in the two serializer versions a client may
// ask for with the socket URL's `vsn`: 1.0.0 sends a JSON object, 2.0.0 a JSON array
// [join_ref, ref, topic, event, payload].
struct PhoenixMessage {
    QJsonValue joinRef = QJsonValue::Null;
    QJsonValue ref = QJsonValue::Null;
    QString topic;
    QString event;
    QJsonObject payload;

    // The 1.0.0 object form, the shape the channel code reads.
    QJsonObject toObject() const;
    static PhoenixMessage fromObject(const QJsonObject& object);
};

enum class PhoenixVsn { V1, V2 };

// The serializer a `vsn` query value asks for (none: 1.0.0); nothing for an unknown version.
std::optional<PhoenixVsn> phoenixVsn(const QString& vsn);
QString encodePhoenix(PhoenixVsn vsn, const PhoenixMessage& message);
// Nothing when the text is not a frame of that version.
std::optional<PhoenixMessage> decodePhoenix(PhoenixVsn vsn, const QString& text);
