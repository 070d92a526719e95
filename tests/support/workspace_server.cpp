/*
 * Lets tests talk to a workspace server: a shared one, whose address and keys come from a state
 * file, and private ones that a test can stop and start again on the same port. Requests to both
 * end in WorkspaceServer::requestAt(), which blocks in a local event loop until the reply has
 * finished. The first call of shared() reads the state file and adds the CA certificate to the
 * process's defaults; PrivateWorkspaceServer relies on it for the program, the configuration and
 * the keys. Rules added through the shared server's addFault() and addMissingTable() are noted
 * until rulesNeverTaken() collects them.
 */
#include "support/workspace_server.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <stdexcept>

namespace {

// Throws, so a helper that cannot do its work ends the test instead of handing back a half-filled
// result.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(("workspace server: " + message).toStdString());
}

// The environment variable wins over the build folder's default, so a server started by hand can
// be used.
QString stateFilePath()
{
    const QByteArray fromEnv = qgetenv("KORVALINDE_WORKSPACE_STATE");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return buildPath(QStringLiteral("/workspace-tmp/state.json"));
}

// Content that is not a JSON object gives an empty object here, not an exception; the
// WorkspaceServer constructor then finds its fields missing.
QJsonObject readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no state file at %1 (run the tests through ctest, or start "
                            "tools/workspace-server/dev-start.sh and set KORVALINDE_WORKSPACE_STATE)")
                 .arg(path));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The manager is a child of the application object and is destroyed with it. The QPointer turns
// null at that moment, so a later call makes a new manager instead of using a dead one.
QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// The Id128 form is 32 hex digits without dashes, so a longer length gives no more than 32. The
// first 12 digits are all random; the 13th is the UUID's version.
QString randomPart(int length)
{
    return QUuid::createUuid().toString(QUuid::Id128).left(length);
}

// shared() calls this every time, so the last path is remembered to keep the same certificates
// from being added again. It is noted only after success, which lets a failed call be repeated.
void trustCertificate(const QString& caPath)
{
    static QString trusted;
    if (trusted == caPath)
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!config.addCaCertificates(caPath, QSsl::Pem))
        fail(QStringLiteral("cannot read the test CA certificate %1").arg(caPath));
    // The configuration above is a copy; without this call the added certificates would be lost.
    QSslConfiguration::setDefaultConfiguration(config);
    trusted = caPath;
}

// Takes arrays and objects only: any other value, such as a bare number, would come out as {}.
QString jsonText(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

// The body is parsed as it stands first, then once more inside brackets: 42 becomes [42], whose
// first element is the number 42. An empty body becomes [], which has no first element, so it
// gives Undefined, as does text that is no JSON.
QJsonValue WorkspaceReply::json() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // Bare scalars (a procedure's return value).
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    return error.error == QJsonParseError::NoError ? wrapped.array().first()
                                                   : QJsonValue(QJsonValue::Undefined);
}

// HTTP header names ignore case, so "Location" also finds "location". The first match is returned,
// and an absent header gives the same empty value as one sent empty.
QByteArray WorkspaceReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {
// Set only by shared(), so rulesNeverTaken() can tell whether the shared server was used without
// creating it. Creating it would need a state file, which a run that never touches the server may
// not have.
WorkspaceServer* madeShared = nullptr;
} // namespace

WorkspaceServer& WorkspaceServer::shared()
{
    // Constructed on the first call; if the state file cannot be read, the exception leaves it
    // unmade and the next call tries again.
    static WorkspaceServer server(stateFilePath());
    trustCertificate(server.m_caCertPath);
    madeShared = &server;
    return server;
}

WorkspaceServer::WorkspaceServer(const QString& stateFile) : m_stateFile(stateFile)
{
    const QJsonObject state = readJsonFile(stateFile);
    m_origin = QUrl(state.value(QStringLiteral("origin")).toString());
    m_publishableKey = state.value(QStringLiteral("publishableKey")).toString();
    m_anonKey = state.value(QStringLiteral("anonKey")).toString();
    m_serviceKey = state.value(QStringLiteral("serviceKey")).toString();
    m_caCertPath = state.value(QStringLiteral("caCert")).toString();
    m_configPath = state.value(QStringLiteral("configFile")).toString();
    m_binaryPath = state.value(QStringLiteral("binary")).toString();
    // Only the origin and the service key are checked. The other fields stay empty when the file
    // lacks them and show up later, where they are used.
    if (!m_origin.isValid() || m_serviceKey.isEmpty())
        fail(QStringLiteral("state file %1 is incomplete").arg(stateFile));
}

// The two strings are simply joined, so the path needs its leading slash. Tolerant mode encodes
// characters such as spaces.
QUrl WorkspaceServer::url(const QString& pathAndQuery) const
{
    return QUrl(m_origin.toString() + pathAndQuery, QUrl::TolerantMode);
}

// The random part keeps the data of tests that use the same server apart.
QString WorkspaceServer::uniqueDomain()
{
    return QStringLiteral("t") + randomPart(12) + QStringLiteral(".test");
}

QString WorkspaceServer::uniqueEmail(const QString& domain, const QString& localPart)
{
    return localPart + QLatin1Char('-') + randomPart(6) + QLatin1Char('@') + domain;
}

// Lies from 1'700'000'000'000'000 up to, but not including, 1'701'000'000'000'000. It is drawn at
// random and not counted, so a repeat is very unlikely but not ruled out.
qint64 WorkspaceServer::uniqueRecordNumber()
{
    return 1'700'000'000'000'000LL + QRandomGenerator::global()->bounded(1'000'000'000'000LL);
}

// Sends one request and waits for its answer. Any HTTP status, 404 or 500 included, is returned
// for the caller to judge; an exception means that no status arrived.
WorkspaceReply WorkspaceServer::requestAt(const QUrl& origin, const QByteArray& method,
                                          const QString& pathAndQuery, const QByteArray& body,
                                          const QString& bearer,
                                          const QList<QPair<QByteArray, QByteArray>>& headers) const
{
    QNetworkRequest request(QUrl(origin.toString() + pathAndQuery, QUrl::TolerantMode));
    // A redirect is handed back as it came, so a test can look at its status and Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(30000);
    bool hasKey = false;
    bool hasType = false;
    // The caller's headers go in first and the defaults below only fill gaps. That is how admin()
    // gets its service key through in place of the publishable key.
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
        hasKey |= name.compare("apikey", Qt::CaseInsensitive) == 0;
        hasType |= name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    if (!hasKey)
        request.setRawHeader("apikey", m_publishableKey.toUtf8());
    if (!hasType && !body.isEmpty())
        request.setRawHeader("Content-Type", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QNetworkReply* reply = network().sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events of the application are handled while this waits, so timers and queued calls can
    // run in the middle of a request.
    loop.exec();
    // The reply is deleted only when control is back in an event loop, so reading it below is
    // still fine.
    reply->deleteLater();
    WorkspaceReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    // Status 0 means no HTTP answer at all, as with a refused connection or a transfer that timed
    // out.
    if (out.status == 0)
        fail(
            QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(method), pathAndQuery, reply->errorString()));
    return out;
}

WorkspaceReply WorkspaceServer::request(const QByteArray& method, const QString& pathAndQuery,
                                        const QByteArray& body, const QString& bearer,
                                        const QList<QPair<QByteArray, QByteArray>>& headers) const
{
    return requestAt(m_origin, method, pathAndQuery, body, bearer, headers);
}

// Calls the server with the service key. A null or undefined body sends no payload and hence no
// default Content-Type. Redirects are not followed, so a 3xx status counts as a failure like 4xx
// and 5xx.
QJsonValue WorkspaceServer::admin(const QByteArray& method, const QString& path, const QJsonValue& body) const
{
    const QByteArray payload = body.isUndefined() || body.isNull() ? QByteArray() : jsonText(body).toUtf8();
    const WorkspaceReply reply = request(method, path, payload, {}, {{"apikey", m_serviceKey.toUtf8()}});
    if (reply.status >= 300)
        fail(QStringLiteral("%1 %2 -> %3 %4")
                 .arg(QString::fromLatin1(method), path)
                 .arg(reply.status)
                 .arg(QString::fromUtf8(reply.body)));
    return reply.json();
}

WorkspaceUser WorkspaceServer::createUser(const QString& email, const QString& password,
                                          const QString& fullName, const QJsonObject& metadata,
                                          bool confirmed)
{
    const QJsonObject created = admin("POST", QStringLiteral("/__test/users"),
                                      QJsonObject{{QStringLiteral("email"), email},
                                                  {QStringLiteral("password"), password},
                                                  {QStringLiteral("full_name"), fullName},
                                                  {QStringLiteral("user_metadata"), metadata},
                                                  {QStringLiteral("confirmed"), confirmed}})
                                    .toObject();
    // The two tokens stay empty until signIn() is called with this user.
    return WorkspaceUser{created.value(QStringLiteral("id")).toString(), email, password, fullName, {}, {}};
}

// Works on its own copy of the user: the caller must keep the returned one, which has the tokens
// and the id the server reported.
WorkspaceUser WorkspaceServer::signIn(WorkspaceUser user)
{
    const QJsonObject body{{QStringLiteral("email"), user.email},
                           {QStringLiteral("password"), user.password}};
    const WorkspaceReply reply =
        request("POST", QStringLiteral("/auth/v1/token?grant_type=password"), jsonText(body).toUtf8());
    if (reply.status != 200)
        fail(QStringLiteral("sign-in of %1 failed: %2").arg(user.email, QString::fromUtf8(reply.body)));
    const QJsonObject session = reply.json().toObject();
    user.accessToken = session.value(QStringLiteral("access_token")).toString();
    user.refreshToken = session.value(QStringLiteral("refresh_token")).toString();
    user.id = session.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    return user;
}

// Creates the organization together with its manager, then signs the manager in. The manager
// starts without an id; signIn() fills it from the session.
TestWorkspace WorkspaceServer::createWorkspace(const QString& organizationName)
{
    TestWorkspace w;
    w.domain = uniqueDomain();
    w.organizationName =
        organizationName.isEmpty() ? QStringLiteral("Company ") + randomPart(8) : organizationName;
    WorkspaceUser manager{{},
                          uniqueEmail(w.domain, QStringLiteral("manager")),
                          QStringLiteral("Secret-pass-1"),
                          QStringLiteral("Morgan Manager"),
                          {},
                          {}};
    const QJsonObject created = admin("POST", QStringLiteral("/__test/workspace"),
                                      QJsonObject{{QStringLiteral("name"), w.organizationName},
                                                  {QStringLiteral("email"), manager.email},
                                                  {QStringLiteral("password"), manager.password},
                                                  {QStringLiteral("full_name"), manager.fullName}})
                                    .toObject();
    w.organizationId = created.value(QStringLiteral("organization_id")).toString();
    w.manager = signIn(manager);
    return w;
}

WorkspaceUser WorkspaceServer::addMember(const TestWorkspace& workspace, const QString& role,
                                         const QString& status, const QString& fullName)
{
    // The role doubles as the start of the address, so a member can be recognised by it in
    // recorded emails.
    WorkspaceUser user =
        createUser(uniqueEmail(workspace.domain, role), QStringLiteral("Secret-pass-1"), fullName);
    // The membership is inserted before signing in, so the session belongs to someone who is
    // already a member.
    serviceInsert(QStringLiteral("organization_members"),
                  QJsonObject{{QStringLiteral("organization_id"), workspace.organizationId},
                              {QStringLiteral("user_id"), user.id},
                              {QStringLiteral("role"), role},
                              {QStringLiteral("status"), status}});
    return signIn(user);
}

QList<RecordedEmail> WorkspaceServer::emailsTo(const QString& address)
{
    // Encoding matters for addresses with a plus sign, which a server may otherwise read as a
    // space in a query.
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(address));
    QList<RecordedEmail> out;
    for (const QJsonValue& v : admin("GET", QStringLiteral("/__test/emails?to=") + query).toArray()) {
        const QJsonObject o = v.toObject();
        out.append(RecordedEmail{
            o.value(QStringLiteral("to")).toString(), o.value(QStringLiteral("kind")).toString(),
            o.value(QStringLiteral("subject")).toString(), o.value(QStringLiteral("body")).toString(),
            o.value(QStringLiteral("link")).toString(),
            QDateTime::fromString(o.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs)});
    }
    return out;
}

// Sends only the rules that hold a value. The checks ask whether one is present, not what it is,
// so false and 0 are sent too.
void WorkspaceServer::setAuthRules(const QString& domain, const AuthRules& rules)
{
    QJsonObject body{{QStringLiteral("domain"), domain}};
    if (rules.confirmEmail)
        body.insert(QStringLiteral("confirm_email"), *rules.confirmEmail);
    if (rules.emailMinIntervalSeconds)
        body.insert(QStringLiteral("email_min_interval_seconds"), *rules.emailMinIntervalSeconds);
    if (rules.flowStateLifetimeSeconds)
        body.insert(QStringLiteral("flow_state_lifetime_seconds"), *rules.flowStateLifetimeSeconds);
    if (rules.accessTokenLifetimeSeconds)
        body.insert(QStringLiteral("access_token_lifetime_seconds"), *rules.accessTokenLifetimeSeconds);
    admin("POST", QStringLiteral("/__test/auth-rules"), body);
}

namespace {

// A fault rule as the server's test switch takes it.
QJsonObject faultBody(const FaultRule& rule)
{
    return QJsonObject{
        {QStringLiteral("method"), rule.method},    {QStringLiteral("path_prefix"), rule.pathPrefix},
        {QStringLiteral("match"), rule.match},      {QStringLiteral("also_match"), rule.alsoMatch},
        {QStringLiteral("status"), rule.status},    {QStringLiteral("body"), QString::fromUtf8(rule.body)},
        {QStringLiteral("count"), rule.count},      {QStringLiteral("hang"), rule.hang},
        {QStringLiteral("delay_ms"), rule.delayMs}, {QStringLiteral("answer_lost"), rule.answerLost}};
}

} // namespace

QString WorkspaceServer::addFault(const FaultRule& rule)
{
    const QString id = admin("POST", QStringLiteral("/__test/faults"), faultBody(rule))
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString();
    // Guard rules are not noted, so rulesNeverTaken() does not report one that took no request.
    if (!rule.guard)
        m_addedRules.append(
            {id, QStringLiteral("%1 %2 \"%3\"").arg(rule.method, rule.pathPrefix, rule.match)});
    return id;
}

QString WorkspaceServer::addMissingTable(const QString& table, const QString& match)
{
    const QJsonObject body{{QStringLiteral("missing_table"), table},
                           {QStringLiteral("match"), match},
                           {QStringLiteral("count"), -1}};
    const QString id = admin("POST", QStringLiteral("/__test/faults"), body)
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString();
    // Always noted, so a test that adds such a rule is expected to make a request that meets it.
    m_addedRules.append({id, QStringLiteral("missing table %1 \"%2\"").arg(table, match)});
    return id;
}

// Names the noted rules that the server says took no request. The list is emptied before the
// server is asked, so a rule is reported once and the next test starts without it, even if a query
// throws.
QStringList WorkspaceServer::rulesNeverTaken()
{
    if (!madeShared)
        return {};
    QStringList never;
    for (const auto& [id, matched] : std::exchange(madeShared->m_addedRules, {})) {
        if (madeShared->faultTaken(id) == 0)
            never.append(matched);
    }
    return never;
}

// The rule stays in the noted list, so rulesNeverTaken() still asks the server about it
// afterwards.
void WorkspaceServer::removeFault(const QString& id)
{
    admin("DELETE", QStringLiteral("/__test/faults/") + id);
}

// An answer without a count gives -1, which keeps it apart from 0, a rule that is known but took
// nothing.
int WorkspaceServer::faultTaken(const QString& id)
{
    return admin("GET", QStringLiteral("/__test/faults/") + id)
        .toObject()
        .value(QStringLiteral("taken"))
        .toInt(-1);
}

void WorkspaceServer::realtimeFault(const QString& topicMatch, RealtimeFault action)
{
    // Indexed by the enumerator's value, so the names must stay in the order of RealtimeFault, and
    // a new action needs its name here.
    static const char* names[] = {"drop_heartbeats", "disconnect", "channel_error", "clear"};
    admin("POST", QStringLiteral("/__test/realtime"),
          QJsonObject{{QStringLiteral("match"), topicMatch},
                      {QStringLiteral("action"), QLatin1String(names[static_cast<int>(action)])}});
}

QJsonArray WorkspaceServer::serviceSelect(const QString& table, const QString& query)
{
    const WorkspaceReply reply =
        request("GET", QStringLiteral("/rest/v1/") + table + QLatin1Char('?') + query, {}, {},
                {{"apikey", m_serviceKey.toUtf8()}});
    // Only 200 passes; any other status throws, even another one below 300.
    if (reply.status != 200)
        fail(QStringLiteral("select from %1 failed: %2").arg(table, QString::fromUtf8(reply.body)));
    return reply.json().toArray();
}

// Takes one row as an object or several as an array. The Prefer header asks for the stored rows in
// the answer, so values filled in by the server can be read from the result.
QJsonArray WorkspaceServer::serviceInsert(const QString& table, const QJsonValue& rows)
{
    const WorkspaceReply reply =
        request("POST", QStringLiteral("/rest/v1/") + table, jsonText(rows).toUtf8(), {},
                {{"apikey", m_serviceKey.toUtf8()}, {"Prefer", "return=representation"}});
    if (reply.status != 201)
        fail(QStringLiteral("insert into %1 failed: %2").arg(table, QString::fromUtf8(reply.body)));
    return reply.json().toArray();
}

void WorkspaceServer::serviceUpdate(const QString& table, const QString& filters, const QJsonObject& values)
{
    const WorkspaceReply reply =
        request("PATCH", QStringLiteral("/rest/v1/") + table + QLatin1Char('?') + filters,
                jsonText(values).toUtf8(), {}, {{"apikey", m_serviceKey.toUtf8()}});
    if (reply.status >= 300)
        fail(QStringLiteral("update of %1 failed: %2").arg(table, QString::fromUtf8(reply.body)));
}

// ---------------------------------------------------------------------------------------------

PrivateWorkspaceServer::PrivateWorkspaceServer()
{
    // Port 0 leaves the choice of a free port to the system; launch() learns the actual one from
    // the state file.
    launch(0);
}

PrivateWorkspaceServer::~PrivateWorkspaceServer()
{
    // The process must be gone before its folder is removed, or it could still be using files
    // there.
    stop();
    if (!m_stateDir.isEmpty())
        QDir(m_stateDir).removeRecursively();
}

bool PrivateWorkspaceServer::isRunning() const
{
    // The pointer is null after stop(), and a process that ended by itself still has its object,
    // so both are checked.
    return m_process && m_process->state() == QProcess::Running;
}

void PrivateWorkspaceServer::launch(int port)
{
    const WorkspaceServer& shared = WorkspaceServer::shared();
    // The folder is made once and kept across restarts. The process id separates test programs
    // running side by side, the counter separates servers within one: "workspace-private-4711-2"
    // is the second server of process 4711.
    if (m_stateDir.isEmpty()) {
        static int counter = 0;
        m_stateDir = QDir::temp().filePath(
            QStringLiteral("workspace-private-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter));
        QDir().mkpath(m_stateDir);
    }
    const QString stateFile = m_stateDir + QStringLiteral("/state.json");
    // A file left by the previous run would end the wait below at once and give its old contents
    // as the new state.
    QFile::remove(stateFile);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels); // shown only when it fails to start
    m_process->start(shared.m_binaryPath,
                     {QStringLiteral("--config"), shared.m_configPath, QStringLiteral("--port"),
                      QString::number(port), QStringLiteral("--state-file"), stateFile,
                      QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid()),
                      QStringLiteral("--test-switches"), QStringLiteral("on")});
    QElapsedTimer timer;
    timer.start();
    // The state file's appearance is the sign that the server is up. The wait ends early when the
    // process has stopped, so a program that cannot run is reported without waiting the full 20
    // seconds.
    while (!QFile::exists(stateFile)) {
        if (timer.elapsed() > 20000 || m_process->state() == QProcess::NotRunning)
            fail(QStringLiteral("private server did not start on port %1: %2")
                     .arg(port)
                     .arg(QString::fromUtf8(m_process->readAllStandardOutput())));
        // Serves as the pause between checks and also lets QProcess notice output and an exit, as
        // no event loop runs here.
        m_process->waitForReadyRead(20);
    }
    const QJsonObject state = readJsonFile(stateFile);
    m_origin = QUrl(state.value(QStringLiteral("origin")).toString());
    // Kept after stop(), so start() can ask for the same port again.
    m_port = state.value(QStringLiteral("port")).toInt();
}

void PrivateWorkspaceServer::stop()
{
    if (!m_process)
        return;
    // Killed outright, without a chance to shut down in order; clients see the server vanish.
    m_process->kill();
    // Waits for the process to end, so that its port is given up before a restart.
    m_process->waitForFinished(5000);
    m_process.reset();
}

// Does nothing while the server runs. Otherwise it launches on the previous port, so addresses
// that tests already hold stay valid.
void PrivateWorkspaceServer::start()
{
    if (isRunning())
        return;
    // The port was just released; a moment may pass before it can be bound again.
    for (int attempt = 0;; ++attempt) {
        try {
            launch(m_port);
            return;
        } catch (const std::runtime_error&) {
            // Attempts 0 to 20 make 21 tries with 20 pauses of 100 ms between them; the last
            // failure goes on to the caller unchanged.
            if (attempt >= 20)
                throw;
            QThread::msleep(100);
        }
    }
}

// Rules added here are not noted, so rulesNeverTaken() does not watch them. The shared server's
// key is used because the private server is launched with the same configuration file.
QString PrivateWorkspaceServer::addFault(const FaultRule& rule) const
{
    const WorkspaceServer& shared = WorkspaceServer::shared();
    const WorkspaceReply reply = request("POST", QStringLiteral("/__test/faults"),
                                         QJsonDocument(faultBody(rule)).toJson(QJsonDocument::Compact), {},
                                         {{"apikey", shared.serviceKey().toUtf8()}});
    if (reply.status >= 300)
        throw std::runtime_error("the test server refused the fault rule: " + reply.body.toStdString());
    return reply.json().toObject().value(QStringLiteral("id")).toString();
}

void PrivateWorkspaceServer::removeFault(const QString& id) const
{
    // The status is not looked at, so a refused removal passes silently; a server that gives no
    // answer still throws.
    request("DELETE", QStringLiteral("/__test/faults/") + id, {}, {},
            {{"apikey", WorkspaceServer::shared().serviceKey().toUtf8()}});
}

WorkspaceReply PrivateWorkspaceServer::request(const QByteArray& method, const QString& pathAndQuery,
                                               const QByteArray& body, const QString& bearer,
                                               const QList<QPair<QByteArray, QByteArray>>& headers) const
{
    // Only the origin differs from a shared request; the default key and headers are the same.
    return WorkspaceServer::shared().requestAt(m_origin, method, pathAndQuery, body, bearer, headers);
}
