#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

class BackendHttp;

// Server functions (client.functions()). A failed call throws BackendError with service
// "functions", the function's status and its own message (its "error" or "message" member,
// else its text).
class FunctionsClient {
public:
    explicit FunctionsClient(BackendHttp& http) : m_http(http) {}

    // POST /functions/v1/<name> with body as JSON. The reply as JSON, or as a string when
    // the function answered with text; null for an empty reply.
    QCoro::Task<QJsonValue> invoke(QString name, QJsonObject body = {});

private:
    BackendHttp& m_http;
};
