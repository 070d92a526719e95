#include "request_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray requestMethod(QNetworkAccessManager::Operation op, const QNetworkRequest& request)
{
    switch (op) {
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

RecordedRequest RecordedRequest::of(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                                    QByteArray body)
{
    RecordedRequest rec;
    rec.method = requestMethod(op, request);
    rec.url = request.url();
    rec.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    rec.query = request.url().query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& name : request.rawHeaderList())
        rec.headers.insert(name.toLower(), request.rawHeader(name));
    rec.body = std::move(body);
    return rec;
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}
