#include "platform/backend/functions_client.h"

#include "platform/backend/backend_http.h"

#include <QJsonDocument>
#include <QUrl>

QCoro::Task<QJsonValue> FunctionsClient::invoke(QString name, QJsonObject body)
{
    BackendRequest req;
    req.service = QStringLiteral("functions");
    req.method = "POST";
    req.path = "/functions/v1/" + QUrl::toPercentEncoding(name);
    req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    req.hasBody = true;
    const BackendResponse r = co_await m_http.send(req);
    if (r.header("content-type").startsWith("application/json"))
        co_return r.json();
    if (r.body.isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    co_return QJsonValue(QString::fromUtf8(r.body));
}
