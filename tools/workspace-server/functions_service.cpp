#include "functions_service.h"

#include "database.h"
#include "jwt.h"
#include "parcel_handover.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A test function: answers with what it received and who called; {"fail_status": N} makes it
// fail with that status, so clients can test their error paths.
HttpResponse echo(FunctionCall& call)
{
    const QJsonObject body = call.body.toObject();
    const int failStatus = body.value(QStringLiteral("fail_status")).toInt();
    if (failStatus >= 400 && failStatus <= 599)
        return HttpResponse::json(
            failStatus,
            QJsonObject{
                {QStringLiteral("error"),
                 body.value(QStringLiteral("fail_message")).toString(QStringLiteral("Requested failure"))}});
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("body"), call.body},
                         {QStringLiteral("method"), QString::fromLatin1(call.request.method)},
                         {QStringLiteral("role"), QString::fromLatin1(roleName(call.caller.role))},
                         {QStringLiteral("user_id"), call.caller.userId}});
}

// Runs one of the schema's internal functions for the caller with the server's rights and
// answers its JSON result, or its error with the status the error's code stands for.
HttpResponse runInternal(FunctionCall& call, const QString& sql, const QVariantList& params)
{
    Transaction tx(call.db, DbRole::Owner, QJsonObject{});
    const SqlResult r = tx.exec(sql, params);
    PgError error = r.error;
    if (r.ok)
        tx.commit(&error);
    if (error.isSet()) {
        const int status = error.isUnavailable()                        ? 503
                           : error.code == QLatin1String("42501")       ? 403
                           : error.code == QLatin1String("23505")       ? 409
                           : error.code.startsWith(QLatin1String("22")) ? 400
                                                                        : 500;
        return HttpResponse::json(status, QJsonObject{{QStringLiteral("error"), error.message}});
    }
    return HttpResponse::json(200, QJsonDocument::fromJson(r.text().toUtf8()).object());
}

// Service requests: the resident's confirmation e-mail of one request, sent at most once. The
// caller must be a signed-in member of the organization; a request not in the cloud yet (or one
// the caller cannot see) answers "Pending", one already confirmed "Sent" without a second e-mail.
HttpResponse notifyServiceRequest(FunctionCall& call)
{
    if (call.caller.userId.isEmpty())
        return HttpResponse::json(401,
                                  QJsonObject{{QStringLiteral("error"), QStringLiteral("Sign in first.")}});
    const QJsonObject body = call.body.toObject();
    const QJsonValue recordId = body.value(QStringLiteral("work_order_id"));
    const QString organization = body.value(QStringLiteral("organization_id")).toString();
    const QString record =
        recordId.isDouble() ? QString::number(recordId.toDouble(), 'f', 0) : recordId.toString();
    if (organization.isEmpty() || record.isEmpty())
        return HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"),
                              QStringLiteral("work_order_id and organization_id are required.")}});
    return runInternal(call,
                       QStringLiteral("SELECT internal.notify_service_request(?::uuid, ?::uuid, ?)::text"),
                       {call.caller.userId, organization, record});
}

// Front desk: the resident's arrival notification of one parcel (see internal.notify_package_arrival
// in schema.sql). The caller must be staff of the organization; the messages are recorded in the
// outbox and the resident's accounts get an in-app notice.
HttpResponse notifyPackageArrival(FunctionCall& call)
{
    if (call.caller.userId.isEmpty())
        return HttpResponse::json(401,
                                  QJsonObject{{QStringLiteral("error"), QStringLiteral("Sign in first.")}});
    const QJsonObject body = call.body.toObject();
    const QString parcel = body.value(QStringLiteral("package_id")).toString();
    const QString organization = body.value(QStringLiteral("organization_id")).toString();
    const QJsonValue channel = body.value(QStringLiteral("channel"));
    if (organization.isEmpty() || parcel.isEmpty())
        return HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"),
                              QStringLiteral("package_id and organization_id are required.")}});
    if (!channel.isUndefined() && !channel.isNull() && !channel.isString())
        return HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"), QStringLiteral("channel must be text.")}});
    return runInternal(
        call, QStringLiteral("SELECT internal.notify_package_arrival(?::uuid, ?::uuid, ?, ?)::text"),
        {call.caller.userId, organization, parcel,
         channel.isString() ? QVariant(channel.toString()) : QVariant(QStringLiteral("auto"))});
}

// Staff access: invites an e-mail address to the organization with a role (see
// internal.invite_staff in schema.sql). The caller must be allowed to give that role; the
// invitation e-mail is recorded in the outbox, its link leading back to this server.
HttpResponse inviteStaff(FunctionCall& call, const QString& origin)
{
    if (call.caller.userId.isEmpty())
        return HttpResponse::json(401,
                                  QJsonObject{{QStringLiteral("error"), QStringLiteral("Sign in first.")}});
    const QJsonObject body = call.body.toObject();
    const QJsonValue email = body.value(QStringLiteral("email"));
    const QJsonValue organization = body.value(QStringLiteral("organization_id"));
    const QJsonValue role = body.value(QStringLiteral("role"));
    if (!email.isString() || !organization.isString() || organization.toString().isEmpty() ||
        !role.isString())
        return HttpResponse::json(
            400, QJsonObject{{QStringLiteral("error"),
                              QStringLiteral("email, organization_id and role are required.")}});
    return runInternal(
        call, QStringLiteral("SELECT internal.invite_staff(?::uuid, ?::uuid, ?, ?, ?)::text"),
        {call.caller.userId, organization.toString(), email.toString(), role.toString(), origin});
}

HttpResponse relayError(int status, const QString& message)
{
    return HttpResponse::json(
        status, QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}});
}

} // namespace

FunctionsService::FunctionsService(Database& db, const KeyRing& keys) : m_db(db), m_keys(keys)
{
    add(QStringLiteral("echo"), echo);
    add(QStringLiteral("notify_service_request"), notifyServiceRequest);
    add(QStringLiteral("notify_package_arrival"), notifyPackageArrival);
    add(QStringLiteral("invite_staff"), [this](FunctionCall& call) { return inviteStaff(call, m_origin); });
    add(QStringLiteral("parcel_handover"), [this](FunctionCall& call) {
        return parcel_handover::function(call, m_origin + QStringLiteral("/handover/"));
    });
}

HttpResponse FunctionsService::handleSigningPage(const HttpRequest& request, const QString& token)
{
    return parcel_handover::page(request, m_db, token);
}

void FunctionsService::add(const QString& name, Handler handler)
{
    m_functions.insert(name, std::move(handler));
}

HttpResponse FunctionsService::handle(const HttpRequest& request, const QString& name)
{
    const CallerResult key = m_keys.resolve(QString::fromUtf8(request.header("apikey")), QString());
    if (!key.ok())
        return KeyRing::gatewayError(key.error);
    const QString bearer = request.bearerToken();
    if (bearer.isEmpty())
        return relayError(401, QStringLiteral("Missing authorization header"));
    // verify_jwt: the bearer must be a JWT of this project (a user token or the legacy anon key).
    const CallerResult who = m_keys.resolveToken(bearer);
    if (!who.ok() || !jwt::looksLikeJwt(bearer))
        return relayError(401, QStringLiteral("Invalid JWT"));
    auto it = m_functions.constFind(name);
    if (it == m_functions.constEnd())
        return HttpResponse::json(404, QJsonObject{{QStringLiteral("code"), QStringLiteral("NOT_FOUND")},
                                                   {QStringLiteral("message"),
                                                    QStringLiteral("Requested function was not found")}});
    QJsonValue body;
    if (!request.body.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        body = doc.isObject()  ? QJsonValue(doc.object())
               : doc.isArray() ? QJsonValue(doc.array())
                               : QJsonValue(QString::fromUtf8(request.body));
    }
    FunctionCall call{request, who.caller, body, m_db};
    return it.value()(call);
}
