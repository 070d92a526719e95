/*
 * Lets a holder of the service key set up and inspect server state over HTTP. `handle` checks the
 * key first, then chooses a handler by sub-path and method. The handlers read a JSON body or a
 * query value, check it, and pass the work to the user store, the database, the fault rules, the
 * realtime service or the schema cache. The class keeps no state of its own beyond references to
 * those objects. Refused input is answered with 400, and a path or method that matches nothing
 * with 404.
 */
#include "admin_service.h"

#include "auth_service.h"
#include "caller.h"
#include "database.h"
#include "fault_rules.h"
#include "realtime_service.h"
#include "rest_service.h"
#include "schema_cache.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>

namespace {

// The shared 400 reply, used for input a handler refuses and for SQL errors in `authRules` and
// `emails`.
HttpResponse bad(const QString& message)
{
    return HttpResponse::json(400, QJsonObject{{QStringLiteral("message"), message}});
}

// Turns an optional JSON field into text that SQL can cast: true gives "true", 900 gives "900". A
// missing key or another type, a quoted "900" included, gives SQL NULL, which `authRules` takes as
// "leave this setting alone".
QVariant optionalText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toInt());
    return sqlNull();
}

} // namespace

// Only references are stored, so the objects passed in must outlive this service.
AdminService::AdminService(Database& db, AuthService& auth, RealtimeService& realtime, SchemaCache& schema,
                           FaultRules& faults, const KeyRing& keys)
    : m_db(db), m_auth(auth), m_realtime(realtime), m_schema(schema), m_faults(faults), m_keys(keys)
{
}

// The key check comes before the routing, so a caller without the service key cannot learn which
// paths exist. A known path with the wrong method falls through to the last 404.
HttpResponse AdminService::handle(const HttpRequest& request, const QString& subPath)
{
    if (!m_keys.isServiceKey(QString::fromUtf8(request.header("apikey"))))
        return KeyRing::gatewayError(CallerError::BadApiKey);
    const QByteArray& m = request.method;
    if (subPath == QLatin1String("users") && m == "POST")
        return createUser(request);
    if (subPath == QLatin1String("workspace") && m == "POST")
        return createWorkspace(request);
    if (subPath == QLatin1String("auth-rules") && m == "POST")
        return authRules(request);
    if (subPath == QLatin1String("emails") && m == "GET")
        return emails(request);
    if (subPath == QLatin1String("faults") && m == "POST")
        return addFault(request);
    // "faults/" is 7 characters long, so mid(7) leaves the rule id: "faults/ab12" gives "ab12". An
    // empty optional means an unknown id, while a known rule that took nothing still answers 200
    // with 0.
    if (subPath.startsWith(QLatin1String("faults/")) && m == "GET") {
        const std::optional<int> taken = m_faults.taken(subPath.mid(7));
        return taken ? HttpResponse::json(200, QJsonObject{{QStringLiteral("taken"), *taken}})
                     : HttpResponse::json(
                           404, QJsonObject{{QStringLiteral("message"), QStringLiteral("No such rule")}});
    }
    if (subPath.startsWith(QLatin1String("faults/")) && m == "DELETE")
        return m_faults.remove(subPath.mid(7))
                   ? HttpResponse::empty(204)
                   : HttpResponse::json(
                         404, QJsonObject{{QStringLiteral("message"), QStringLiteral("No such rule")}});
    if (subPath == QLatin1String("realtime") && m == "POST")
        return realtime(request);
    // Reads the schema again on request, for tests that change the database while the server runs.
    // A failed load answers 500 with the error text.
    if (subPath == QLatin1String("reload-schema") && m == "POST") {
        QString error;
        return m_schema.load(m_db, &error)
                   ? HttpResponse::empty(204)
                   : HttpResponse::json(500, QJsonObject{{QStringLiteral("message"), error}});
    }
    return HttpResponse::json(
        404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Unknown test endpoint")}});
}

HttpResponse AdminService::createUser(const HttpRequest& request)
{
    // A body that is not a JSON object becomes an empty object and is then refused by the check on
    // the email below.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    // The minimum of 6 matches the one in AuthService::signup. A password of 5 characters gets 400
    // before the store is touched.
    if (email.isEmpty() || password.size() < 6)
        return bad(QStringLiteral("email and a password of 6 characters or more are required"));
    QJsonObject metadata = body.value(QStringLiteral("user_metadata")).toObject();
    // A top-level `full_name` replaces one given inside `user_metadata`.
    if (body.contains(QStringLiteral("full_name")))
        metadata.insert(QStringLiteral("full_name"), body.value(QStringLiteral("full_name")));
    PgError error;
    // Users are confirmed unless the body says false, so a test can sign them in with no e-mail
    // step.
    const auto id = m_auth.store().createUser(email, password, metadata,
                                              body.value(QStringLiteral("confirmed")).toBool(true), &error);
    // 23505 is PostgreSQL's unique violation, here answered as a 409 conflict. Other failures come
    // back as 400 with the database message.
    if (!id)
        return HttpResponse::json(error.code == QLatin1String("23505") ? 409 : 400,
                                  QJsonObject{{QStringLiteral("message"), error.message}});
    return HttpResponse::json(201, QJsonObject{{QStringLiteral("id"), *id}});
}

// Makes a user whose metadata names a company, then reads back the organization that the database
// made for it. The caller gets the ids in one reply.
HttpResponse AdminService::createWorkspace(const HttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (name.isEmpty() || email.isEmpty() || password.size() < 6)
        return bad(QStringLiteral("name, email and a password of 6 characters or more are required"));
    // A confirmed self-registration: the new-user trigger makes the organization and the owner.
    const QJsonObject metadata{{QStringLiteral("full_name"),
                                body.value(QStringLiteral("full_name")).toString(QStringLiteral("Manager"))},
                               {QStringLiteral("company_name"), name}};
    PgError error;
    // The `true` marks the user as confirmed, so no link has to be opened first.
    const auto id = m_auth.store().createUser(email, password, metadata, true, &error);
    if (!id)
        return HttpResponse::json(error.code == QLatin1String("23505") ? 409 : 400,
                                  QJsonObject{{QStringLiteral("message"), error.message}});
    // createUser returns just the user's id, so the organization is looked up through the
    // membership row. The id is cast to text for the JSON reply.
    const SqlResult r = m_db.exec(
        QStringLiteral("SELECT m.organization_id::text, o.name FROM public.organization_members m "
                       "JOIN public.organizations o ON o.id = m.organization_id WHERE m.user_id = ?::uuid"),
        {*id});
    // A user without a membership row means that the trigger did not do its part, so the reply is
    // 500 and not a half-filled 201.
    if (!r.ok || r.isEmpty())
        return HttpResponse::json(
            500, QJsonObject{{QStringLiteral("message"), QStringLiteral("organization was not created")}});
    return HttpResponse::json(201, QJsonObject{{QStringLiteral("organization_id"), r.text(0, 0)},
                                               {QStringLiteral("organization_name"), r.text(0, 1)},
                                               {QStringLiteral("user_id"), *id}});
}

// Stores the sign-up and session settings for one e-mail domain. Calls add up, since fields left
// out keep their stored values.
HttpResponse AdminService::authRules(const HttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Domains are stored trimmed and in lower case, so " Mixed.Test" and "mixed.test" update the
    // same row.
    const QString domain = body.value(QStringLiteral("domain")).toString().trimmed().toLower();
    if (domain.isEmpty())
        return bad(QStringLiteral("domain is required"));
    // The insert becomes an update when the domain already has a row. `EXCLUDED` is the new row
    // and `r` the stored one, and coalesce takes the new value unless it is NULL. After
    // {sign_in_limit: 3} and then {sign_in_window_seconds: 60} the row holds both. A stored value
    // can therefore be replaced but not set back to NULL. The bound values must stay in the order
    // of the column list.
    const SqlResult r = m_db.exec(
        QStringLiteral(
            "INSERT INTO auth.email_rules AS r (domain, confirm_email, email_min_interval_seconds, "
            "flow_state_lifetime_seconds, access_token_lifetime_seconds, sign_in_limit, "
            "sign_in_window_seconds, "
            "refresh_reuse_interval_seconds) VALUES (?, ?::boolean, ?::int, ?::int, ?::int, ?::int, ?::int, "
            "?::int) "
            "ON CONFLICT (domain) DO UPDATE SET "
            "sign_in_limit = coalesce(EXCLUDED.sign_in_limit, r.sign_in_limit), "
            "sign_in_window_seconds = coalesce(EXCLUDED.sign_in_window_seconds, r.sign_in_window_seconds), "
            "refresh_reuse_interval_seconds = coalesce(EXCLUDED.refresh_reuse_interval_seconds, "
            "r.refresh_reuse_interval_seconds), "
            "confirm_email = coalesce(EXCLUDED.confirm_email, r.confirm_email), "
            "email_min_interval_seconds = coalesce(EXCLUDED.email_min_interval_seconds, "
            "r.email_min_interval_seconds), "
            "flow_state_lifetime_seconds = coalesce(EXCLUDED.flow_state_lifetime_seconds, "
            "r.flow_state_lifetime_seconds), "
            "access_token_lifetime_seconds = coalesce(EXCLUDED.access_token_lifetime_seconds, "
            "r.access_token_lifetime_seconds)"),
        {domain, optionalText(body, "confirm_email"), optionalText(body, "email_min_interval_seconds"),
         optionalText(body, "flow_state_lifetime_seconds"),
         optionalText(body, "access_token_lifetime_seconds"), optionalText(body, "sign_in_limit"),
         optionalText(body, "sign_in_window_seconds"), optionalText(body, "refresh_reuse_interval_seconds")});
    // A value that PostgreSQL cannot cast also ends here: confirm_email given as 5 arrives as "5",
    // which is no boolean, and answers 400.
    return r.ok ? HttpResponse::empty(204) : bad(r.error.message);
}

// Lists the messages recorded for one recipient, oldest first, without regard to case. A recipient
// with no mail gets 200 and an empty array.
HttpResponse AdminService::emails(const HttpRequest& request)
{
    // The time is written in UTC with six fractional digits, as in 2023-01-02T14:30:00.123456Z. A
    // missing link becomes an empty string.
    const SqlResult r = m_db.exec(
        QStringLiteral("SELECT recipient, channel, kind, subject, body, coalesce(link, ''), "
                       "to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"') "
                       "FROM internal.outbox WHERE lower(recipient) = lower(?) ORDER BY id"),
        {request.queryValue(QStringLiteral("to"))});
    if (!r.ok)
        return bad(r.error.message);
    QJsonArray out;
    for (const QVariantList& row : r.rows) {
        // The indexes follow the column order of the SELECT, so the two must change together.
        out.append(QJsonObject{{QStringLiteral("to"), row[0].toString()},
                               {QStringLiteral("channel"), row[1].toString()},
                               {QStringLiteral("kind"), row[2].toString()},
                               {QStringLiteral("subject"), row[3].toString()},
                               {QStringLiteral("body"), row[4].toString()},
                               {QStringLiteral("link"), row[5].toString()},
                               {QStringLiteral("created_at"), row[6].toString()}});
    }
    return HttpResponse::json(200, out);
}

// Builds a fault rule from the body and registers it. With an empty body the rule answers 503 to
// one request, without hanging or delay.
HttpResponse AdminService::addFault(const HttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    FaultRule rule;
    rule.method = body.value(QStringLiteral("method")).toString().toUpper().toLatin1();
    rule.pathPrefix = body.value(QStringLiteral("path_prefix")).toString();
    rule.match = body.value(QStringLiteral("match")).toString();
    rule.alsoMatch = body.value(QStringLiteral("also_match")).toString();
    rule.status = body.value(QStringLiteral("status")).toInt(503);
    rule.body = body.value(QStringLiteral("body"))
                    .toString(QStringLiteral("{\"message\":\"Service unavailable\"}"))
                    .toUtf8();
    rule.remaining = body.value(QStringLiteral("count")).toInt(1);
    rule.hang = body.value(QStringLiteral("hang")).toBool(false);
    rule.delayMs = body.value(QStringLiteral("delay_ms")).toInt(0);
    rule.answerLost = body.value(QStringLiteral("answer_lost")).toBool(false);
    // A table the hosted service would not know: its requests get that service's answer.
    const QString missing = body.value(QStringLiteral("missing_table")).toString();
    // `missing_table` wins over `path_prefix`, `status` and `body` from the request. For "orders"
    // the prefix becomes "/rest/v1/orders", and status and body are those RestService itself gives
    // for a missing table.
    if (!missing.isEmpty()) {
        const HttpResponse answer = RestService::missingTable(missing);
        rule.pathPrefix = QStringLiteral("/rest/v1/") + missing;
        rule.status = answer.status;
        rule.body = answer.body;
    }
    // valueToKey gives null for a number outside Qt's status enum, so 799 is refused and 404
    // passes. The check runs after the override above and so covers both sources of the status.
    const auto statuses = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
    if (!statuses.valueToKey(rule.status) || rule.remaining == 0)
        return bad(QStringLiteral("status must be a known HTTP status and count not 0"));
    // The id returned is the one that the GET and DELETE routes under faults/ take.
    return HttpResponse::json(201, QJsonObject{{QStringLiteral("id"), m_faults.add(rule)}});
}

// Applies one of four named actions to the realtime side and reports the number of hits that
// applyFault returns.
HttpResponse AdminService::realtime(const HttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString match = body.value(QStringLiteral("match")).toString();
    const QString action = body.value(QStringLiteral("action")).toString();
    static const QStringList actions{QStringLiteral("drop_heartbeats"), QStringLiteral("clear"),
                                     QStringLiteral("disconnect"), QStringLiteral("channel_error")};
    // An unknown action gets 400, so a misspelt name in a test does not pass as a fault with no
    // hits. An empty match is refused too.
    if (match.isEmpty() || !actions.contains(action))
        return bad(QStringLiteral("match and a known action are required"));
    return HttpResponse::json(200,
                              QJsonObject{{QStringLiteral("hits"), m_realtime.applyFault(match, action)}});
}
