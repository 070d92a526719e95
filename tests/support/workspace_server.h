#pragma once

// ---------------------------------------------------------------------------------------------
// Workspace server for end-to-end tests
//
// ctest starts PostgreSQL 15 and one shared `workspace-server` once per run (fixture
// `workspace`, tests/fixtures.cmake; every *_e2e_test.cpp requires it). The server speaks the
// hosted backend's protocols on one loopback HTTPS origin: /auth/v1, /rest/v1 (+ /rpc),
// /functions/v1, /storage/v1 and wss /realtime/v1/websocket, with tools/workspace-server/
// schema.sql loaded and row-level rules enforced for real.
//
// Use from a test:
//     auto& ws = WorkspaceServer::shared();      // reads the state file, trusts the test CA
//     TestWorkspace w = ws.createWorkspace();    // fresh organization + signed-in manager
//     client: ws.origin(), ws.publishableKey(); sign in as w.manager.email / w.manager.password
//
// Tests run IN PARALLEL against the one shared server: never change global state. Everything
// here is keyed to what one test owns: its organization id, and its own e-mail domain
// (createWorkspace() picks a fresh domain; auth rules apply per domain; fault rules match a
// substring that only this test's requests carry, e.g. its organization id or e-mail).
//
// A test that must stop and restart the server (queue-and-retry) starts its own
// PrivateWorkspaceServer: a second server process on the same PostgreSQL, same keys.
//
// Failures of these helpers throw std::runtime_error (GoogleTest reports it as a failure).
// All calls block on a nested event loop; call them from the test body, not from a coroutine
// that is being awaited elsewhere.
//
// Outside ctest: start tools/workspace-server/dev-start.sh and point the tests at its state
// file with KORVALINDE_WORKSPACE_STATE=<folder>/state.json.
// ---------------------------------------------------------------------------------------------

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QProcess;

struct WorkspaceUser {
    QString id; // auth user id (uuid)
    QString email;
    QString password;
    QString fullName;
    QString accessToken; // from a password sign-in made by the helper (empty if not confirmed)
    QString refreshToken;
};

struct TestWorkspace {
    QString organizationId;
    QString organizationName;
    QString domain;        // the e-mail domain reserved for this workspace's users
    WorkspaceUser manager; // role "owner", status "active", confirmed and signed in
};

// One e-mail the server "sent" (recorded instead of delivered).
struct RecordedEmail {
    QString to;
    QString kind; // "signup", "recovery", "invite", or what a server function recorded
    QString subject;
    QString body;
    QString link; // the verify link inside it (follow it without an apikey)
    QDateTime createdAt;
};

// Auth behaviour for every address of one e-mail domain; unset fields keep their value.
struct AuthRules {
    std::optional<bool> confirmEmail;              // default true: sign-up needs the e-mail link
    std::optional<int> emailMinIntervalSeconds;    // default 0: e-mails to one address this far
                                                   // apart, else 429 over_email_send_rate_limit
    std::optional<int> flowStateLifetimeSeconds;   // default 300 (PKCE code exchange)
    std::optional<int> accessTokenLifetimeSeconds; // default 3600
};

// Fails (or hangs, or delays) the next `count` requests that match method, path prefix and substring.
// Every member has a default (`{}` too), so a rule names only what it sets.
struct FaultRule {
    QString method{};     // "GET", "POST", ...; empty: any
    QString pathPrefix{}; // e.g. "/rest/v1/packages"; empty: any
    QString match{};      // substring of the decoded query or the body; empty: any (avoid in
                          // parallel tests, it catches other tests' requests)
    int status = 503;
    QByteArray body = R"({"message":"Service unavailable"})";
    int count = 1;           // how many requests the rule takes; -1: until removed
    bool hang = false;       // never answer (the client times out); status and body unused
    int delayMs = 0;         // above 0: answer as usual, this much later; status and body unused
    bool answerLost = false; // carried out as usual, then answered with status and body
    QString alsoMatch{};     // a second text the request must hold too (the test's organization,
                             // beside a date or a record id other tests' fixed clocks also make)
    // A guard: it stands ready for a request the client may not make, or must not. Any other rule
    // that takes no request fails its test (the test never provoked what the rule was for).
    bool guard = false;
};

// What the realtime socket does to a socket that has joined a topic containing `match`.
enum class RealtimeFault {
    DropHeartbeats, // heartbeats go unanswered until cleared
    Disconnect,     // the socket is closed now
    ChannelError,   // each matching channel gets phx_error now
    Clear,          // removes the DropHeartbeats rule of this match
};

// Plain HTTP result for direct calls.
struct WorkspaceReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QJsonValue json() const; // parsed body (undefined when it is not JSON)
    QByteArray header(const QByteArray& name) const;
};

class WorkspaceServer {
public:
    // The fixture's server. Reads the state file, adds the test CA to this process's default
    // TLS configuration. Throws when no server is running.
    static WorkspaceServer& shared();

    // Origin "https://127.0.0.1:<port>" and keys.
    QUrl origin() const { return m_origin; }
    QString publishableKey() const { return m_publishableKey; } // "sb_publishable_..."
    QString anonKey() const { return m_anonKey; }               // legacy anon JWT
    QString serviceKey() const { return m_serviceKey; }         // "sb_secret_...": bypasses rules
    QString caCertificatePath() const { return m_caCertPath; }
    QString configPath() const { return m_configPath; }
    // The state file the server was read from (what KORVALINDE_WORKSPACE_STATE names).
    QString stateFile() const { return m_stateFile; }
    QUrl url(const QString& pathAndQuery) const; // origin + "/rest/v1/..." etc.

    // A fresh domain / e-mail address no other test uses ("t<random>.test").
    static QString uniqueDomain();
    static QString uniqueEmail(const QString& domain, const QString& localPart = QStringLiteral("user"));
    // A 16-digit record number no other test uses, so that a fault rule matching it takes only
    // this test's requests.
    static qint64 uniqueRecordNumber();

    // A new organization (name defaults to a unique one) with an owner who is confirmed and
    // signed in, on a fresh domain whose e-mails need confirmation.
    TestWorkspace createWorkspace(const QString& organizationName = {});
    // A confirmed user (no membership). metadata becomes user_metadata.
    WorkspaceUser createUser(const QString& email, const QString& password = QStringLiteral("Secret-pass-1"),
                             const QString& fullName = QStringLiteral("Test User"),
                             const QJsonObject& metadata = {}, bool confirmed = true);
    // A confirmed, signed-in user with a membership of the organization.
    WorkspaceUser addMember(const TestWorkspace& workspace, const QString& role,
                            const QString& status = QStringLiteral("active"),
                            const QString& fullName = QStringLiteral("Staff Member"));
    // Password sign-in; fills accessToken and refreshToken. Throws on failure.
    WorkspaceUser signIn(WorkspaceUser user);

    QList<RecordedEmail> emailsTo(const QString& address);
    void setAuthRules(const QString& domain, const AuthRules& rules);

    QString addFault(const FaultRule& rule); // returns the rule id
    // Answers every request to that table whose query or body holds `match` as the hosted service
    // answers for a table it does not have (PGRST205), until removed; returns the rule id.
    QString addMissingTable(const QString& table, const QString& match);
    void removeFault(const QString& id);
    // How many requests the rule has taken so far, after it was removed too.
    int faultTaken(const QString& id);
    // The rules added since the last call that never took a request, with what they matched; the
    // test that added one never provoked what it was there for. Empty when no test used the server.
    static QStringList rulesNeverTaken();
    void realtimeFault(const QString& topicMatch, RealtimeFault action);

    // REST as service role (bypasses row rules), for test set-up and checks.
    QJsonArray serviceSelect(const QString& table, const QString& query); // query: "a=eq.1&select=*"
    QJsonArray serviceInsert(const QString& table, const QJsonValue& rows);
    void serviceUpdate(const QString& table, const QString& filters, const QJsonObject& values);

    // Any request to this server. Headers "apikey" and "Content-Type: application/json" (with a
    // body) are added unless given; pass bearer to send "Authorization: Bearer <bearer>".
    WorkspaceReply request(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                           const QString& bearer = {},
                           const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;
    // Same against another origin (a PrivateWorkspaceServer) with this server's keys.
    WorkspaceReply requestAt(const QUrl& origin, const QByteArray& method, const QString& pathAndQuery,
                             const QByteArray& body = {}, const QString& bearer = {},
                             const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;

    // Admin endpoint call with the service key (paths under "/__test/").
    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonValue& body = {}) const;

    explicit WorkspaceServer(const QString& stateFile);

private:
    QUrl m_origin;
    QString m_publishableKey;
    QString m_anonKey;
    QList<QPair<QString, QString>> m_addedRules; // id, what it matched
    QString m_serviceKey;
    QString m_caCertPath;
    QString m_configPath;
    QString m_binaryPath;
    QString m_stateFile;
    friend class PrivateWorkspaceServer;
};

// A server process of this test alone, on the shared PostgreSQL and storage, with the shared
// keys: tokens and rows work on both. stop() kills it; start() brings it back on the same port.
class PrivateWorkspaceServer {
public:
    PrivateWorkspaceServer(); // starts at once on a free port
    ~PrivateWorkspaceServer();
    PrivateWorkspaceServer(const PrivateWorkspaceServer&) = delete;
    PrivateWorkspaceServer& operator=(const PrivateWorkspaceServer&) = delete;

    QUrl origin() const { return m_origin; }
    bool isRunning() const;
    void stop();  // the port stops answering (connections refused)
    void start(); // same port as before
    // Fault rules on this server alone, as WorkspaceServer::addFault() and removeFault() on the
    // shared one. A stop() drops them.
    QString addFault(const FaultRule& rule) const;
    void removeFault(const QString& id) const;
    // Runs a request with the shared server's keys against this server.
    WorkspaceReply request(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                           const QString& bearer = {},
                           const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;

private:
    void launch(int port);
    std::unique_ptr<QProcess> m_process;
    QString m_stateDir;
    QUrl m_origin;
    int m_port = 0;
};
