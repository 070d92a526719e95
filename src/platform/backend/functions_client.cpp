/*
 * Sends a named call as one POST through BackendHttp::send and picks the return shape from the
 * reply's content type first, then from whether its body is empty.
 */
#include "platform/backend/functions_client.h"

#include "platform/backend/backend_http.h"

#include <QUrl>

QCoro::Task<QJsonValue> FunctionsClient::invoke(QString name, QJsonObject body)
{
    const BackendRequest req = BackendRequest::postJson(
        QStringLiteral("functions"), "/functions/v1/" + QUrl::toPercentEncoding(name), body);
    const BackendResponse r = co_await m_http.send(req);
    // A prefix test, so "application/json; charset=utf-8" counts as JSON too.
    if (r.header("content-type").startsWith("application/json"))
        co_return r.json();
    if (r.body.isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    co_return QJsonValue(QString::fromUtf8(r.body));
}
