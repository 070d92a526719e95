#pragma once

#include "caller.h"
#include "http_types.h"

#include <QHash>
#include <QJsonValue>

#include <functional>

class Database;
class KeyRing;

// What a server function gets: the verified caller, the request and the database (functions
// run with the server's own rights, like the hosted ones with their service key).
struct FunctionCall {
    const HttpRequest& request;
    const Caller& caller;
    QJsonValue body;
    Database& db;
};

// /functions/v1/<name>: a registry of functions written here. The JWT is checked first, as the
// hosted relay does with verify_jwt on.
class FunctionsService {
public:
    using Handler = std::function<HttpResponse(FunctionCall&)>;

    FunctionsService(Database& db, const KeyRing& keys);
    void add(const QString& name, Handler handler);
    HttpResponse handle(const HttpRequest& request, const QString& name);
    // The parcel handover's signing page: /handover/<token>, reached without a sign-in.
    HttpResponse handleSigningPage(const HttpRequest& request, const QString& token);
    // The server's own address, from which signing links are made.
    void setOrigin(const QString& origin) { m_origin = origin; }

private:
    Database& m_db;
    const KeyRing& m_keys;
    QHash<QString, Handler> m_functions;
    QString m_origin;
};
