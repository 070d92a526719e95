// The workspace server under load, each figure beside the same work done directly against its
// PostgreSQL in the same run: one-row reads, one-row inserts and password sign-ins over 1, 10 and
// 50 connections, and realtime fan-out of 100 inserts to 200 subscribers. Each server read and
// insert run is followed by the same statements sent straight to PostgreSQL as the server sends
// them (in a transaction with the caller's role and the token's claims, under the row rules; a
// request's statements in one round trip, each text prepared once per connection) over as many
// connections: `ratio` is the server's time over theirs, `throughput` its inverse (the server's
// share of what PostgreSQL alone serves). The other loads straight against PostgreSQL (plain reads
// and inserts, sign-ins, notify fan-out) print the server's time of the same load, measured before
// them, and `ratio`: the server's over theirs. Both sides drive each connection from a thread of
// its own (a lean blocking TLS client here, libpq there), and load figures are timed from the
// moment every connection (TLS, or PostgreSQL's) is open and warm.
//
// Also: 16 uploads of the largest size allowed at once, each on a connection of its own, beside the
// same bytes sent over as many TLS connections to a bare receiver that writes each body to a file,
// with the server's peak resident memory meanwhile.
//
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/workspace_server_bench

#include "against_reference.h"
#include "bench_workspace.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

struct BenchUser {
    QString id;
    QString email;
    QString password;
    QString token;
};

struct Env {
    QUrl origin;
    QString publishableKey;
    QString serviceKey;
    QByteArray pgConnInfo;
    QString organizationId;
    QString buildingId;
    QList<BenchUser> users; // members of the organization, signed in
};

QByteArray toJson(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

QJsonValue call(const Env& env, const QByteArray& method, const QString& path, const QJsonValue& body,
                const QString& key, const QString& bearer = {})
{
    return bench::call(env.origin, method, path, body, key, bearer);
}

Env startEnv()
{
    Env env;
    const bench::WorkspaceServer& server = bench::workspaceServer(QStringLiteral("workspace-bench"));
    const QJsonObject config = bench::readJson(server.state.value(QStringLiteral("configFile")).toString());
    env.origin = server.origin;
    env.publishableKey = server.publishableKey;
    env.serviceKey = server.serviceKey;
    env.pgConnInfo =
        QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
            .arg(config.value(QStringLiteral("pgHost")).toString())
            .arg(config.value(QStringLiteral("pgPort")).toInt(5432))
            .arg(config.value(QStringLiteral("pgDatabase")).toString(QStringLiteral("workspace")),
                 config.value(QStringLiteral("pgUser")).toString(QStringLiteral("postgres")))
            .toUtf8();
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QJsonObject created =
        call(env, "POST", QStringLiteral("/__test/workspace"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Bench ") + tag},
                         {QStringLiteral("email"), QStringLiteral("owner-%1@bench%1.test").arg(tag)},
                         {QStringLiteral("password"), QStringLiteral("Bench-pass-1")}},
             env.serviceKey)
            .toObject();
    env.organizationId = created.value(QStringLiteral("organization_id")).toString();
    // Hundreds of sign-ins of the same users from one address: a limit of their own (none).
    call(env, "POST", QStringLiteral("/__test/auth-rules"),
         QJsonObject{{QStringLiteral("domain"), QStringLiteral("bench%1.test").arg(tag)},
                     {QStringLiteral("sign_in_limit"), 0}},
         env.serviceKey);
    for (int i = 0; i < 50; ++i) {
        BenchUser u{{},
                    QStringLiteral("user%1-%2@bench%2.test").arg(i).arg(tag),
                    QStringLiteral("Bench-pass-%1").arg(i),
                    {}};
        u.id = call(env, "POST", QStringLiteral("/__test/users"),
                    QJsonObject{{QStringLiteral("email"), u.email},
                                {QStringLiteral("password"), u.password},
                                {QStringLiteral("confirmed"), true}},
                    env.serviceKey)
                   .toObject()
                   .value(QStringLiteral("id"))
                   .toString();
        call(env, "POST", QStringLiteral("/rest/v1/organization_members"),
             QJsonObject{{QStringLiteral("organization_id"), env.organizationId},
                         {QStringLiteral("user_id"), u.id},
                         {QStringLiteral("role"), QStringLiteral("manager")},
                         {QStringLiteral("status"), QStringLiteral("active")}},
             env.serviceKey);
        u.token =
            call(env, "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                 QJsonObject{{QStringLiteral("email"), u.email}, {QStringLiteral("password"), u.password}},
                 env.publishableKey)
                .toObject()
                .value(QStringLiteral("access_token"))
                .toString();
        env.users.append(u);
    }
    // Rows of another organization that no subscriber may read.
    {
        PGconn* c = PQconnectdb(env.pgConnInfo.constData());
        PGresult* r = PQexec(
            c, "WITH o AS (INSERT INTO public.organizations (name) VALUES ('Bench neighbour') RETURNING id) "
               "INSERT INTO public.buildings (organization_id, name) SELECT o.id, 'Other ' || n FROM o, "
               "generate_series(1, 20000) AS n");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(c);
        if (!ok)
            throw std::runtime_error("cannot add the other organization's rows");
    }
    env.buildingId = call(env, "POST", QStringLiteral("/rest/v1/buildings"),
                          QJsonObject{{QStringLiteral("organization_id"), env.organizationId},
                                      {QStringLiteral("name"), QStringLiteral("Bench house")}},
                          env.publishableKey, env.users.first().token)
                         .toArray()
                         .first()
                         .toObject()
                         .value(QStringLiteral("id"))
                         .toString();
    return env;
}

Env* g_env = nullptr;

Env& env()
{
    if (!g_env)
        g_env = new Env(startEnv());
    return *g_env;
}

// --- Through the server ---------------------------------------------------------------------

struct Request {
    QByteArray method;
    QString path;
    QByteArray body;
    QString bearer;
};

// One kept-alive HTTPS connection to the server, blocking, for one thread: the lean client beside
// libpq on the reference side, so that a load's figure is the server's cost and not its client's.
// The server's certificate is checked against the fixture's CA and the origin's host.
class HttpsConnection {
public:
    HttpsConnection(const QUrl& origin, const QString& caFile, const QByteArray& publishableKey)
        : m_host(origin.host().toUtf8()), m_key(publishableKey)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx || SSL_CTX_load_verify_locations(m_ctx, caFile.toLocal8Bit().constData(), nullptr) != 1)
            throw std::runtime_error("cannot load the server's CA certificate");
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(m_host.constData(), QByteArray::number(origin.port()).constData(), &hints, &found) !=
            0)
            throw std::runtime_error("cannot resolve the server's host");
        m_fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
        const bool connected = m_fd >= 0 && ::connect(m_fd, found->ai_addr, found->ai_addrlen) == 0;
        freeaddrinfo(found);
        if (!connected)
            throw std::runtime_error("cannot connect to the server");
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        X509_VERIFY_PARAM* verify = SSL_get0_param(m_ssl);
        if (X509_VERIFY_PARAM_set1_ip_asc(verify, m_host.constData()) != 1) {
            SSL_set_tlsext_host_name(m_ssl, m_host.constData());
            SSL_set1_host(m_ssl, m_host.constData());
        }
        if (SSL_connect(m_ssl) != 1)
            throw std::runtime_error("the TLS handshake with the server failed");
    }
    ~HttpsConnection()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        if (m_fd >= 0)
            ::close(m_fd);
        SSL_CTX_free(m_ctx);
    }
    HttpsConnection(const HttpsConnection&) = delete;
    HttpsConnection& operator=(const HttpsConnection&) = delete;

    // Sends one request and reads its whole response; returns its status (0 when the
    // connection failed).
    int send(const QByteArray& method, const QByteArray& target, const QByteArray& body,
             const QByteArray& bearer)
    {
        m_out.clear();
        m_out += method + ' ' + target + " HTTP/1.1\r\nHost: " + m_host + "\r\napikey: " + m_key +
                 "\r\nContent-Type: application/json\r\n";
        if (!bearer.isEmpty())
            m_out += "Authorization: Bearer " + bearer + "\r\n";
        if (!body.isEmpty() || method != "GET")
            m_out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        m_out += "\r\n" + body;
        if (SSL_write(m_ssl, m_out.constData(), int(m_out.size())) != int(m_out.size()))
            return 0;
        // The head, then a body of Content-Length bytes or in chunks.
        qsizetype headEnd = -1;
        while ((headEnd = m_in.indexOf("\r\n\r\n")) < 0)
            if (!fill())
                return 0;
        const QByteArray head = m_in.left(headEnd).toLower();
        const int status = m_in.mid(9, 3).toInt();
        m_in.remove(0, headEnd + 4);
        if (head.contains("\r\ntransfer-encoding: chunked")) {
            for (;;) {
                qsizetype line = -1;
                while ((line = m_in.indexOf("\r\n")) < 0)
                    if (!fill())
                        return 0;
                const qsizetype size = m_in.left(line).toLongLong(nullptr, 16);
                while (m_in.size() < line + 2 + size + 2)
                    if (!fill())
                        return 0;
                m_in.remove(0, line + 2 + size + 2);
                if (size == 0)
                    return status;
            }
        }
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 17, head.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
        while (m_in.size() < length)
            if (!fill())
                return 0;
        m_in.remove(0, length);
        return status;
    }

private:
    bool fill()
    {
        char buffer[16384];
        const int n = SSL_read(m_ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_in.append(buffer, n);
        return true;
    }

    QByteArray m_host;
    QByteArray m_key;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    QByteArray m_out;
    QByteArray m_in;
};

// `total` requests over `connections` clients (to the server, or to `at`), one thread each with
// one request in flight at a time, as the reference drives PostgreSQL. Returns the seconds they took, counted
// once every client's connection is open and has carried one request (its TLS session set up, warm as
// libpq's). This thread keeps its events turning meanwhile (realtime subscribers).
double serverLoad(int connections, int total, const std::function<Request(int client, int n)>& make,
                  const QUrl& at = {})
{
    Env& e = env();
    const QString caFile = bench::workspaceServer(QStringLiteral("workspace-bench"))
                               .state.value(QStringLiteral("caCert"))
                               .toString();
    const QByteArray key = e.publishableKey.toUtf8();
    std::vector<std::unique_ptr<HttpsConnection>> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<HttpsConnection>(at.isEmpty() ? e.origin : at, caFile, key));
        if (clients.back()->send("GET", "/auth/v1/settings", {}, {}) != 200)
            throw std::runtime_error("a connection's first request failed");
    }
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::atomic<int> running{connections};
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            for (int n = next++; n < total; n = next++) {
                const Request r = make(t, n);
                const int status =
                    clients[size_t(t)]->send(r.method, r.path.toUtf8(), r.body, r.bearer.toUtf8());
                failed += status < 200 || status >= 300;
            }
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    loop.exec();
    for (auto& t : threads)
        t.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (failed)
        throw std::runtime_error(std::to_string(failed.load()) + " requests failed");
    return seconds;
}

// --- Directly against PostgreSQL -------------------------------------------------------------

PGconn* connectPg()
{
    PGconn* c = PQconnectdb(env().pgConnInfo.constData());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    return c;
}

using Statements = std::vector<std::pair<QByteArray, std::vector<QByteArray>>>;

// One list of statements in one round trip, as the server sends a request's: in a pipeline, each
// text prepared on the connection the first time it is sent. Returns the statements that failed.
int sendPipelined(PGconn* c, const Statements& statements, std::map<QByteArray, QByteArray>& prepared)
{
    if (!PQenterPipelineMode(c))
        return int(statements.size());
    int expected = 0;
    for (const auto& [sql, params] : statements) {
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        auto name = prepared.find(sql);
        if (name == prepared.end()) {
            name = prepared.emplace(sql, "ref_" + QByteArray::number(qulonglong(prepared.size()))).first;
            PQsendPrepare(c, name->second.constData(), sql.constData(), 0, nullptr);
            ++expected;
        }
        PQsendQueryPrepared(c, name->second.constData(), int(values.size()), values.data(), nullptr, nullptr,
                            0);
        ++expected;
    }
    PQpipelineSync(c);
    int failed = 0;
    for (int i = 0; i < expected; ++i) {
        PGresult* r = PQgetResult(c);
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        failed += s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK;
        PQclear(r);
        while (PGresult* extra = PQgetResult(c))
            PQclear(extra);
    }
    while (PGresult* r = PQgetResult(c)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    PQexitPipelineMode(c);
    return failed;
}

// How a load sends each list of statements: one at a time, or all in one round trip as the server
// sends a request's.
enum class Send { EachAlone, Pipelined };

// `total` statements (a list each) over `connections` connections, one thread each. Returns the
// seconds they took, counted once every connection is open.
double postgresLoad(int connections, int total, const std::function<Statements(int, int)>& make,
                    Send send = Send::EachAlone)
{
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<PGconn*> conns;
    for (int i = 0; i < connections; ++i)
        conns.push_back(connectPg());
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            std::map<QByteArray, QByteArray> prepared;
            for (int n = next++; n < total; n = next++) {
                if (send == Send::Pipelined) {
                    failed += sendPipelined(conns[size_t(t)], make(t, n), prepared);
                    continue;
                }
                for (const auto& [sql, params] : make(t, n)) {
                    std::vector<const char*> values;
                    for (const QByteArray& p : params)
                        values.push_back(p.constData());
                    PGresult* r = PQexecParams(conns[size_t(t)], sql.constData(), int(values.size()), nullptr,
                                               values.data(), nullptr, nullptr, 0);
                    const ExecStatusType s = PQresultStatus(r);
                    failed += s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK;
                    PQclear(r);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (PGconn* c : conns)
        PQfinish(c);
    if (failed)
        throw std::runtime_error(std::to_string(failed.load()) + " statements failed");
    return seconds;
}

// The server's milliseconds of each load (its name, connections or subscribers): the same load
// straight against PostgreSQL, run after it, prints them beside its own with `ratio`, the server's
// time over its own.
enum class Side { Server, Postgres };
std::map<std::pair<std::string, int64_t>, double> g_serverMs;

void noteLoad(benchmark::State& state, Side side, const std::string& load, double ms)
{
    const std::pair<std::string, int64_t> key{load, state.range(0)};
    if (side == Side::Server) {
        g_serverMs[key] = ms;
    } else if (const auto server = g_serverMs.find(key); server != g_serverMs.end() && ms > 0) {
        state.counters["server_ms"] = server->second;
        state.counters["ms"] = ms;
        state.counters["ratio"] = server->second / ms;
    }
}

template <typename Fn>
void measure(benchmark::State& state, Side side, const std::string& load, int total, Fn&& run)
{
    try {
        env();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        try {
            // Load runs time themselves from the moment their connections are open.
            using Result = decltype(run(int(state.range(0)), total));
            if constexpr (std::is_same_v<Result, double>) {
                const double seconds = run(int(state.range(0)), total);
                state.SetIterationTime(seconds);
                ms += 1000 * seconds;
            } else {
                ms += bench::elapsedMs([&] { run(int(state.range(0)), total); });
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
    if (state.iterations() > 0)
        noteLoad(state, side, load, ms / double(state.iterations()));
}

constexpr int kReads = 2000;
constexpr int kInserts = 1000;
constexpr int kSignIns = 300;

// The statements the server sends for one request, straight to PostgreSQL: its transaction, the
// caller's role and claims, the statement under the row rules.
Statements asCaller(const BenchUser& user, Statements body)
{
    // The claims are the token's own, as compact JSON: what the server sets for it.
    const QByteArray claims = toJson(
        QJsonDocument::fromJson(QByteArray::fromBase64(user.token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                                                       QByteArray::Base64UrlEncoding))
            .object());
    Statements out{{"BEGIN", {}},
                   {"SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                    "set_config('statement_timeout', '15000', true)",
                    {"authenticated", claims}}};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back({"COMMIT", {}});
    return out;
}

// A server load beside the same statements sent as the caller straight to PostgreSQL, over as
// many connections, in each iteration.
void againstPostgres(benchmark::State& state, const std::string& load, int total,
                     const std::function<Request(const Env& e, int client)>& request,
                     const std::function<Statements(const Env& e)>& statements)
{
    try {
        env();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const Env& e = env();
    const int connections = int(state.range(0));
    try {
        bench::againstReference(
            state, "as_caller",
            [&] {
                return 1000 *
                       serverLoad(connections, total, [&](int client, int) { return request(e, client); });
            },
            [&] {
                return 1000 *
                       postgresLoad(
                           connections, total,
                           [&](int client, int) { return asCaller(e.users[client % 50], statements(e)); },
                           Send::Pipelined);
            });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (state.counters.count("ratio") && state.counters["ratio"] > 0)
        state.counters["throughput"] = 1 / state.counters["ratio"];
    if (state.counters.count("ms"))
        noteLoad(state, Side::Server, load, state.counters["ms"]);
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_Server_ReadOneRow(benchmark::State& state)
{
    againstPostgres(
        state, "read", kReads,
        [](const Env& e, int client) {
            return Request{"GET",
                           QStringLiteral("/rest/v1/buildings?select=*&id=eq.") + e.buildingId,
                           {},
                           e.users[client % 50].token};
        },
        [](const Env& e) {
            // The server caps a read at its `maxRows` (1000).
            return Statements{{"SELECT coalesce(json_agg(_r), '[]'::json)::text FROM (SELECT t0.* FROM "
                               "public.buildings AS t0 WHERE t0.id = $1 LIMIT $2) AS _r",
                               {e.buildingId.toUtf8(), "1000"}}};
        });
}

// The same number of requests answered without the database (the REST root): what TLS, HTTP and
// this client cost alone, the floor under the read's time.
void BM_Server_NoDatabase(benchmark::State& state)
{
    measure(state, Side::Server, "no-database", kReads, [](int connections, int total) {
        const Env& e = env();
        return serverLoad(connections, total, [&](int client, int) {
            return Request{"GET", QStringLiteral("/rest/v1/"), {}, e.users[client % 50].token};
        });
    });
}

void BM_Postgres_ReadOneRow(benchmark::State& state)
{
    measure(state, Side::Postgres, "read", kReads, [](int connections, int total) {
        const QByteArray id = env().buildingId.toUtf8();
        return postgresLoad(connections, total, [&](int, int) {
            return Statements{{"SELECT * FROM public.buildings WHERE id = $1", {id}}};
        });
    });
}

void BM_Server_InsertOneRow(benchmark::State& state)
{
    againstPostgres(
        state, "insert", kInserts,
        [](const Env& e, int client) {
            return Request{"POST", QStringLiteral("/rest/v1/buildings"),
                           toJson(QJsonObject{{QStringLiteral("organization_id"), e.organizationId},
                                              {QStringLiteral("name"), QStringLiteral("Row")}}),
                           e.users[client % 50].token};
        },
        [](const Env& e) {
            return Statements{{"INSERT INTO public.buildings (organization_id, name) VALUES ($1, $2)",
                               {e.organizationId.toUtf8(), "Row"}}};
        });
}

void BM_Postgres_InsertOneRow(benchmark::State& state)
{
    measure(state, Side::Postgres, "insert", kInserts, [](int connections, int total) {
        const QByteArray org = env().organizationId.toUtf8();
        return postgresLoad(connections, total, [&](int, int) {
            return Statements{{"INSERT INTO public.buildings (organization_id, name) VALUES ($1, $2)",
                               {org, QByteArray("Row")}}};
        });
    });
}

void BM_Server_PasswordSignIn(benchmark::State& state)
{
    measure(state, Side::Server, "sign-in", kSignIns, [](int connections, int total) {
        const Env& e = env();
        return serverLoad(connections, total, [&](int client, int) {
            const BenchUser& u = e.users[client % 50];
            return Request{"POST",
                           QStringLiteral("/auth/v1/token?grant_type=password"),
                           toJson(QJsonObject{{QStringLiteral("email"), u.email},
                                              {QStringLiteral("password"), u.password}}),
                           {}};
        });
    });
}

void BM_Postgres_PasswordSignIn(benchmark::State& state)
{
    measure(state, Side::Postgres, "sign-in", kSignIns, [](int connections, int total) {
        const Env& e = env();
        return postgresLoad(connections, total, [&](int client, int n) {
            const BenchUser& u = e.users[client % 50];
            return std::vector<std::pair<QByteArray, std::vector<QByteArray>>>{
                {"SELECT id FROM auth.users WHERE lower(email) = lower($1) AND encrypted_password = "
                 "extensions.crypt($2, encrypted_password)",
                 {u.email.toUtf8(), u.password.toUtf8()}},
                {"SELECT auth.start_session($1::uuid, $2)",
                 {u.id.toUtf8(), "bench-" + QByteArray::number(n) + QUuid::createUuid().toByteArray()}}};
        });
    });
}

// --- Realtime fan-out ---------------------------------------------------------------------

constexpr int kFanoutInserts = 100;

// Arg: subscribers. Another organization holds 20,000 rows, so a visibility check that does not
// use the key's index shows.
void BM_Server_RealtimeFanout(benchmark::State& state)
{
    const int kSubscribers = int(state.range(0));
    measure(state, Side::Server, "fan-out", kFanoutInserts * kSubscribers, [kSubscribers](int, int) {
        Env& e = env();
        std::vector<std::unique_ptr<QWebSocket>> sockets;
        int joined = 0;
        int delivered = 0;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QString wsUrl = e.origin.toString();
        wsUrl.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        const QString topic = QStringLiteral("realtime:fanout-") + QUuid::createUuid().toString(QUuid::Id128);
        for (int i = 0; i < kSubscribers; ++i) {
            auto socket = std::make_unique<QWebSocket>();
            QWebSocket* s = socket.get();
            const QString token = e.users[i % 50].token;
            QObject::connect(s, &QWebSocket::connected, s, [s, token, topic, &e] {
                const QJsonObject join{
                    {QStringLiteral("topic"), topic},
                    {QStringLiteral("event"), QStringLiteral("phx_join")},
                    {QStringLiteral("ref"), QStringLiteral("1")},
                    {QStringLiteral("join_ref"), QStringLiteral("1")},
                    {QStringLiteral("payload"),
                     QJsonObject{
                         {QStringLiteral("access_token"), token},
                         {QStringLiteral("config"),
                          QJsonObject{{QStringLiteral("postgres_changes"),
                                       QJsonArray{QJsonObject{
                                           {QStringLiteral("event"), QStringLiteral("INSERT")},
                                           {QStringLiteral("schema"), QStringLiteral("public")},
                                           {QStringLiteral("table"), QStringLiteral("buildings")},
                                           {QStringLiteral("filter"),
                                            QStringLiteral("organization_id=eq.") + e.organizationId}}}}}}}}};
                s->sendTextMessage(QString::fromUtf8(toJson(join)));
            });
            QObject::connect(s, &QWebSocket::textMessageReceived, s, [&](const QString& text) {
                if (text.contains(QLatin1String("\"phx_reply\"")) && ++joined == kSubscribers)
                    loop.quit();
                if (text.contains(QLatin1String("\"postgres_changes\"")) &&
                    text.contains(QLatin1String("\"INSERT\"")) &&
                    ++delivered == kSubscribers * kFanoutInserts)
                    loop.quit();
            });
            s->open(
                QUrl(wsUrl + QStringLiteral("/realtime/v1/websocket?vsn=1.0.0&apikey=") + e.publishableKey));
            sockets.push_back(std::move(socket));
        }
        deadline.start(60000);
        loop.exec();
        if (joined < kSubscribers)
            throw std::runtime_error("only " + std::to_string(joined) + " subscribers joined");
        const QByteArray body = toJson(QJsonObject{{QStringLiteral("organization_id"), e.organizationId},
                                                   {QStringLiteral("name"), QStringLiteral("Fan-out")}});
        serverLoad(1, kFanoutInserts, [&](int, int) {
            return Request{"POST", QStringLiteral("/rest/v1/buildings"), body, e.users[0].token};
        });
        deadline.start(120000);
        if (delivered < kSubscribers * kFanoutInserts)
            loop.exec();
        if (delivered < kSubscribers * kFanoutInserts)
            throw std::runtime_error("only " + std::to_string(delivered) + " events delivered");
        for (auto& s : sockets)
            s->abort();
    });
}

void BM_Postgres_NotifyFanout(benchmark::State& state)
{
    const int kSubscribers = int(state.range(0));
    measure(state, Side::Postgres, "fan-out", kFanoutInserts * kSubscribers, [kSubscribers](int, int) {
        std::vector<PGconn*> listeners;
        for (int i = 0; i < kSubscribers; ++i) {
            PGconn* c = connectPg();
            PQclear(PQexec(c, "LISTEN realtime_changes"));
            listeners.push_back(c);
        }
        std::atomic<int> delivered{0};
        std::thread reader([&] {
            std::vector<pollfd> fds;
            for (PGconn* c : listeners)
                fds.push_back(pollfd{PQsocket(c), POLLIN, 0});
            while (delivered < kSubscribers * kFanoutInserts) {
                if (::poll(fds.data(), fds.size(), 1000) <= 0)
                    continue;
                for (size_t i = 0; i < listeners.size(); ++i) {
                    if (!(fds[i].revents & POLLIN))
                        continue;
                    PQconsumeInput(listeners[i]);
                    while (PGnotify* n = PQnotifies(listeners[i])) {
                        ++delivered;
                        PQfreemem(n);
                    }
                }
            }
        });
        const QByteArray org = env().organizationId.toUtf8();
        postgresLoad(1, kFanoutInserts, [&](int, int) {
            return std::vector<std::pair<QByteArray, std::vector<QByteArray>>>{
                {"INSERT INTO public.buildings (organization_id, name) VALUES ($1, 'Fan-out')", {org}}};
        });
        reader.join();
        for (PGconn* c : listeners)
            PQfinish(c);
    });
}

// --- Parallel uploads -------------------------------------------------------------------------

// The reference's receiver of uploads: the same TLS (the fixture's certificate), each connection
// on a thread of its own, each body written to a file of its own as it arrives and answered once
// whole. What receiving the same bytes costs, with nothing of a storage service.
class TlsSink {
public:
    TlsSink(const QString& cert, const QString& key, const QString& folder, int connections)
    {
        m_ctx = SSL_CTX_new(TLS_server_method());
        if (!m_ctx || SSL_CTX_use_certificate_chain_file(m_ctx, cert.toLocal8Bit().constData()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_ctx, key.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("cannot load the fixture's certificate");
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 64) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen for the reference's uploads");
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this, folder, connections] {
            for (int i = 0; i < connections; ++i) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    return;
                m_workers.emplace_back(
                    [this, fd, path = folder + QStringLiteral("/body-%1").arg(i)] { serve(fd, path); });
            }
        });
    }
    ~TlsSink()
    {
        m_acceptor.join();
        for (auto& t : m_workers)
            t.join();
        ::close(m_listen);
        SSL_CTX_free(m_ctx);
    }
    TlsSink(const TlsSink&) = delete;
    TlsSink& operator=(const TlsSink&) = delete;
    quint16 port() const { return m_port; }

private:
    // Requests until the client closes: a head, then a body of its Content-Length into the file.
    void serve(int fd, const QString& path)
    {
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        QFile file(path);
        if (SSL_accept(ssl) == 1 && file.open(QIODevice::WriteOnly)) {
            std::vector<char> buffer(256 * 1024);
            QByteArray in;
            for (;;) {
                qsizetype headEnd = -1;
                int n = 0;
                while ((headEnd = in.indexOf("\r\n\r\n")) < 0 &&
                       (n = SSL_read(ssl, buffer.data(), int(buffer.size()))) > 0)
                    in.append(buffer.data(), n);
                if (headEnd < 0)
                    break;
                const QByteArray head = in.left(headEnd).toLower();
                const qsizetype at = head.indexOf("\r\ncontent-length:");
                qint64 left =
                    at < 0 ? 0
                           : head.mid(at + 17, head.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
                QByteArray first = in.mid(headEnd + 4, left);
                in.remove(0, headEnd + 4 + first.size());
                left -= first.size();
                file.write(first);
                while (left > 0 &&
                       (n = SSL_read(ssl, buffer.data(), int(qMin<qint64>(left, buffer.size())))) > 0) {
                    file.write(buffer.data(), n);
                    left -= n;
                }
                file.flush();
                const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
                if (left > 0 || SSL_write(ssl, answer.constData(), int(answer.size())) <= 0)
                    break;
            }
        }
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(fd);
    }

    SSL_CTX* m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};

// The server's largest peak resident memory since the last call (its high-water mark, reset).
double serverPeakMb()
{
    const QString pid = QString::number(
        bench::workspaceServer(QStringLiteral("workspace-bench")).state.value(QStringLiteral("pid")).toInt());
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    double mb = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                mb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    QFile reset(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return mb;
}

// Uploads of the largest size allowed, each on a connection of its own from a thread of its own,
// beside the same bytes sent to the reference's receiver over as many connections. Arg:
// connections (one upload each). `server_peak_mb`: the server's peak resident memory during them.
void BM_Server_ParallelUploads(benchmark::State& state)
{
    try {
        env();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const Env& e = env();
    const int uploads = int(state.range(0));
    const QJsonObject config = bench::readJson(bench::workspaceServer(QStringLiteral("workspace-bench"))
                                                   .state.value(QStringLiteral("configFile"))
                                                   .toString());
    const QByteArray body(50 * 1024 * 1024, 'u'); // the file size limit
    QTemporaryDir received;
    double peakMb = 0;
    try {
        bench::againstReference(
            state, "tls_sink",
            [&] {
                serverPeakMb();
                const QString run = QUuid::createUuid().toString(QUuid::Id128);
                const double ms =
                    1000 * serverLoad(uploads, uploads, [&](int client, int) {
                        return Request{
                            "POST",
                            QStringLiteral("/storage/v1/object/inspection-media/%1/bench-%2/%3.bin")
                                .arg(e.organizationId, run)
                                .arg(client),
                            body, e.users[client % 50].token};
                    });
                peakMb = qMax(peakMb, serverPeakMb());
                return ms;
            },
            [&] {
                TlsSink sink(config.value(QStringLiteral("tlsCert")).toString(),
                             config.value(QStringLiteral("tlsKey")).toString(), received.path(), uploads);
                QUrl at = e.origin;
                at.setPort(sink.port());
                return 1000 * serverLoad(
                                  uploads, uploads,
                                  [&](int, int) {
                                      return Request{"POST", QStringLiteral("/upload"), body, {}};
                                  },
                                  at);
            });
    } catch (const std::exception& ex) {
        state.SkipWithError(ex.what());
        return;
    }
    state.counters["server_peak_mb"] = peakMb;
    state.SetBytesProcessed(state.iterations() * uploads * body.size());
}

} // namespace

BENCHMARK(BM_Server_ParallelUploads)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ReadOneRow)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_NoDatabase)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Postgres_ReadOneRow)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_InsertOneRow)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Postgres_InsertOneRow)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_PasswordSignIn)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Postgres_PasswordSignIn)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_RealtimeFanout)
    ->Arg(200)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Postgres_NotifyFanout)
    ->Arg(200)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
