/*
 * Sends the backend's HTTP requests and turns the replies into values or BackendError. send()
 * chooses the bearer token, passes the request to sendRaw() for one network round trip, and may
 * refresh the token and repeat the request once. sendRaw() throws only when no HTTP status
 * arrived; it returns error statuses as ordinary responses, so that send() can look at them before
 * deciding to retry or throw.
 */
#include "platform/backend/backend_http.h"

#include "platform/backend/auth_client.h"
#include "platform/backend/backend_error.h"
#include "platform/environment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

// What the client called and how it ended: method, path without its query, status, duration.
// Never a header, a query, a body or a link: they carry keys, tokens, passwords and codes.
Q_LOGGING_CATEGORY(lcBackend, "korvalinde.backend")

BackendRequest BackendRequest::postJson(QString service, QByteArray path, const QJsonObject& body)
{
    BackendRequest req;
    req.service = std::move(service);
    req.method = "POST";
    req.path = std::move(path);
    req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    req.hasBody = true;
    return req;
}

// Null stands for an empty body, for malformed JSON and for a literal null alike, so a caller
// cannot tell these apart from the result.
QJsonValue BackendResponse::json() const
{
    const QByteArray trimmed = body.trimmed(); // shares the body when there is nothing to trim
    if (trimmed.isEmpty())
        return QJsonValue::Null;
    QJsonParseError error{};
    // Rows and objects parse as they are: a page of rows is not copied to be wrapped.
    if (trimmed.front() == '[' || trimmed.front() == '{') {
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &error);
        if (error.error != QJsonParseError::NoError)
            return QJsonValue::Null;
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // Wrapped in an array so that bare scalars (a procedure returning 3 or "text") parse too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    // The size check refuses text that only parses because of the added brackets: 3 becomes [3]
    // and gives 3, while 1,2 becomes [1,2] and gives null.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue::Null;
    return doc.array().at(0);
}

BackendHttp::BackendHttp(QUrl projectUrl, QString key)
    : m_projectUrl(std::move(projectUrl)), m_key(std::move(key))
{
}

// Decides whether the project key may also stand as the bearer token when there is no user token.
// A JWT has three parts, hence two dots; a key starting with "sb_" goes in the apikey header
// alone.
bool BackendHttp::keyIsJwt() const
{
    return !m_key.startsWith(QLatin1String("sb_")) && m_key.count(QLatin1Char('.')) == 2;
}

bool BackendHttp::isExpiredTokenError(const QString& service, const BackendResponse& r)
{
    if (r.status >= 200 && r.status < 300)
        return false;
    // The codes count at whatever error status they come with; the looser match on the message
    // text needs a 401, so that other errors mentioning a JWT do not cause a refresh.
    const BackendError e = BackendError::fromReply(service, r.status, r.body);
    if (e.code == QLatin1String("PGRST301") || e.code == QLatin1String("PGRST303"))
        return true;
    if (e.code == QLatin1String("InvalidJWT"))
        return true;
    return r.status == 401 && e.message.contains(QLatin1String("JWT"), Qt::CaseInsensitive);
}

// The request is taken by value because the coroutine uses it again after suspending, when a
// caller's temporary would be gone.
QCoro::Task<BackendResponse> BackendHttp::send(BackendRequest request)
{
    QString bearer = request.bearer;
    bool usedUserToken = false;
    // A bearer set on the request is used as it is and takes no part in the refresh and retry
    // below. An empty token means nobody is signed in, and the request then goes out without a
    // user.
    if (request.userToken && bearer.isEmpty() && m_auth) {
        bearer = co_await m_auth->validAccessToken();
        usedUserToken = !bearer.isEmpty();
    }
    BackendResponse r = co_await sendRaw(request, bearer);
    if (usedUserToken && isExpiredTokenError(request.service, r)) {
        // The token expired on the way (a sleeping computer, a skewed clock): one refresh,
        // one retry, never a loop.
        bool refreshed = false;
        QString token;
        try {
            token = (co_await m_auth->refreshSession()).accessToken;
            // Repeating the request with an unchanged token would only fail the same way.
            refreshed = !token.isEmpty() && token != bearer;
        } catch (const BackendError&) {
        }
        // Sent outside the try block, so that a network failure of the second attempt reaches the
        // caller.
        if (refreshed)
            r = co_await sendRaw(request, token);
    }
    if (r.status < 200 || r.status >= 300)
        throw BackendError::fromReply(request.service, r.status, r.body, r.header("x-relay-error"));
    co_return r;
}

namespace {

QString networkErrorName(QNetworkReply::NetworkError error)
{
    const QMetaEnum e = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char* name = e.valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// A coroutine can resume from inside the reply's own finished signal, where deleting the reply
// directly is not allowed; deleteLater waits for the event loop. Held in a unique_ptr, the reply
// is also released when sendRaw throws.
struct ReplyDeleter {
    void operator()(QNetworkReply* r) const { r->deleteLater(); }
};

// Cuts the path at "?" for the log, so "/rest/v1/items?id=eq.5" is written as "/rest/v1/items".
QString callOf(const BackendRequest& request)
{
    const qsizetype query = request.path.indexOf('?');
    return QString::fromLatin1(request.method) + QLatin1Char(' ') +
           QString::fromUtf8(query < 0 ? request.path : request.path.left(query));
}

} // namespace

QCoro::Task<BackendResponse> BackendHttp::sendRaw(BackendRequest request, QString bearer)
{
    // The project URL loses its trailing slash because request paths begin with one. Path and
    // query must arrive percent-encoded: they are joined as bytes and parsed strictly, without
    // correction.
    QByteArray address = m_projectUrl.toEncoded(QUrl::StripTrailingSlash) + request.path;
    if (!request.query.isEmpty())
        address += "?" + request.query;
    QNetworkRequest req(QUrl::fromEncoded(address, QUrl::StrictMode));
    req.setRawHeader("apikey", m_key.toUtf8());
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    else if (keyIsJwt())
        req.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
    req.setRawHeader("X-Client-Info", "korvalinde/" KORVALINDE_VERSION);
    if (request.service == QLatin1String("auth"))
        req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    if (request.hasBody)
        req.setRawHeader("Content-Type", "application/json");
    // Set after the defaults, so a request's own header replaces a default of the same name.
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setTransferTimeout(int(m_timeout.count()));

    QNetworkAccessManager& nam = Environment::current().network();
    QElapsedTimer elapsed;
    elapsed.start();
    // GET goes out without a body even when hasBody is set; the other methods are sent under their
    // own name.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.method == "GET" ? nam.get(req)
        : request.hasBody       ? nam.sendCustomRequest(req, request.method, request.body)
                                : nam.sendCustomRequest(req, request.method));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt also reports a 404 or 500 as a network error, so the presence of a status, not
    // reply->error(), tells whether the server answered.
    if (!status.isValid() || status.toInt() == 0) {
        // One pass: a path's escapes ("%2C") are no places to fill.
        qCWarning(lcBackend).noquote() << QStringLiteral("%1 failed: %2 (%3 ms)")
                                              .arg(callOf(request), networkErrorName(reply->error()),
                                                   QString::number(elapsed.elapsed()));
        throw BackendError(0, QStringLiteral("network"), networkErrorName(reply->error()),
                           reply->errorString());
    }
    BackendResponse r;
    r.status = status.toInt();
    r.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        r.headers.insert(name.toLower(), value);
    const QString line =
        QStringLiteral("%1 -> %2 (%3 ms)")
            .arg(callOf(request), QString::number(r.status), QString::number(elapsed.elapsed()));
    if (r.status >= 200 && r.status < 300) {
        qCDebug(lcBackend).noquote() << line;
    } else {
        // The backend's error code only: its message may repeat what was sent.
        const QString code = BackendError::fromReply(request.service, r.status, r.body).code;
        qCWarning(lcBackend).noquote() << (code.isEmpty() ? line : line + QStringLiteral(": ") + code);
    }
    co_return r;
}
