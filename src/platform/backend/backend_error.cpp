/*
 * Turns a failed reply into one exception type, whichever service sent it. fromReply picks the
 * body fields by service name through small lookup helpers that skip missing, empty and non-string
 * members. A body that is not a JSON object yields no fields, so the message then falls back to
 * the plain text (functions) or to a sentence with the HTTP status.
 */
#include "platform/backend/backend_error.h"

#include <QJsonDocument>
#include <QJsonObject>

BackendError::BackendError(int status, QString service, QString code, QString message, QByteArray body)
    : status(status), service(std::move(service)), code(std::move(code)), message(std::move(message)),
      body(std::move(body))
{
}

const char* BackendError::what() const noexcept
{
    // Built lazily: the members are public and may have changed since construction.
    auto* self = const_cast<BackendError*>(this);
    // The returned pointer stays good until the next what() call on this object or until the
    // object is destroyed.
    self->m_what = message.toUtf8();
    return m_what.constData();
}

namespace {

QString stringMember(const QJsonObject& o, const char* name)
{
    const auto v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : QString();
}

QString firstString(const QJsonObject& o, std::initializer_list<const char*> names)
{
    // The order of names is the order of preference: the first non-empty string wins.
    for (const char* n : names) {
        const QString s = stringMember(o, n);
        if (!s.isEmpty())
            return s;
    }
    return {};
}

QString plainText(const QByteArray& body)
{
    QString text = QString::fromUtf8(body).trimmed();
    // Keeps a long HTML error page from becoming the message; the full bytes remain in the error's
    // body.
    if (text.size() > 300)
        text = text.left(300);
    return text;
}

} // namespace

BackendError BackendError::fromReply(const QString& service, int httpStatus, const QByteArray& body,
                                     const QByteArray& relayErrorHeader)
{
    BackendError e(httpStatus, service, {}, {}, body);
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject o = doc.object();
    if (service == QLatin1String("auth")) {
        // 2024-01-01 shape {"code","message"}, older {"code":400,"error_code","msg"},
        // OAuth shape {"error","error_description"}.
        e.code = firstString(o, {"code", "error_code", "error"});
        e.message = firstString(o, {"message", "msg", "error_description", "error"});
    } else if (service == QLatin1String("storage")) {
        // The status may come as a string or a number. HTTP 400 with "statusCode":"404" becomes
        // status 404; without a usable value the HTTP status stands.
        bool ok = false;
        const int inner = stringMember(o, "statusCode").toInt(&ok);
        if (ok && inner > 0)
            e.status = inner;
        else if (o.value(QLatin1String("statusCode")).isDouble())
            e.status = o.value(QLatin1String("statusCode")).toInt();
        e.code = firstString(o, {"code", "error"});
        e.message = firstString(o, {"message", "error"});
    } else if (service == QLatin1String("functions")) {
        // The error member may be an object with its own message or a plain string; the second
        // lookup handles the string, since firstString ignores objects.
        const QJsonValue err = o.value(QLatin1String("error"));
        if (err.isObject())
            e.message = firstString(err.toObject(), {"message", "error"});
        if (e.message.isEmpty())
            e.message = firstString(o, {"error", "message", "msg"});
        if (e.message.isEmpty() && !doc.isObject())
            e.message = plainText(body);
        e.code = stringMember(o, "code");
        // The relay header outranks a code found in the body.
        if (relayErrorHeader.trimmed().toLower() == "true")
            e.code = QStringLiteral("relay_error");
    } else {
        e.code = stringMember(o, "code");
        e.message = firstString(o, {"message", "msg", "error"});
    }
    if (e.message.isEmpty())
        e.message = QStringLiteral("Request failed with status %1").arg(httpStatus);
    return e;
}
