/*
 * Shared base for backend tests that run without a server: canned replies are queued on a
 * recording network, and a client built on a made-up project address consumes them. A test queues
 * its reply first, then runs the call to its end with runTask, then looks at the result or the
 * recorded requests. Token and session builders supply sign-in replies. Two further helpers
 * collect auth state changes and turn an expected BackendError into a value that can be checked.
 */
#pragma once

#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/coro.h"
#include "support/recording_network.h"
#include "support/test_env.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// Has to be in the global namespace, where QString lives, for GoogleTest to find it. Failures then
// show readable text in quotes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline const QString kProject = QStringLiteral("https://proj.example.test");
inline const QString kPublishableKey = QStringLiteral("sb_publishable_test_key");

// An unsigned token with the claims the client reads.
inline QString fakeJwt(const QString& userId, const QString& email, const QJsonObject& metadata = {})
{
    // JWT parts are base64url without "=" padding, so both options are needed for the result to
    // have the standard form.
    const auto part = [](const QJsonObject& o) {
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = part(QJsonObject{{"alg", "none"}, {"typ", "JWT"}});
    const QByteArray claims = part(QJsonObject{
        {"sub", userId}, {"email", email}, {"role", "authenticated"}, {"user_metadata", metadata}});
    return QString::fromLatin1(header + "." + claims + ".sig");
}

// A token grant reply: access token "<tag>-access" shaped as a JWT, refresh token "<tag>-refresh".
inline QJsonObject sessionJson(const QString& tag, qint64 expiresIn = 3600, const QJsonObject& metadata = {})
{
    const QJsonObject user{{"id", "u-1"},
                           {"email", "ana@example.test"},
                           {"role", "authenticated"},
                           {"user_metadata", metadata},
                           {"app_metadata", QJsonObject{{"provider", "email"}}},
                           {"identities", QJsonArray{QJsonObject{{"id", "i-1"}}}}};
    // The tag goes on after the signature part: "s1" gives an access token ending in ".sigs1" and
    // the refresh token "s1-refresh". Tokens of different tags thus differ while their claims stay
    // readable. The expires_at value is fixed and doesn't follow expiresIn.
    return QJsonObject{{"access_token", fakeJwt("u-1", "ana@example.test", metadata) + tag},
                       {"token_type", "bearer"},
                       {"expires_in", expiresIn},
                       {"expires_at", 1700000000},
                       {"refresh_token", tag + "-refresh"},
                       {"user", user}};
}

// A client on a fake project with a recording network and an in-memory secret store.
class BackendWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording network is in place before the client exists, so no request of the client
        // can come ahead of it.
        net = RecordingNetworkManager::install();
        client = makeClient();
    }

    std::unique_ptr<BackendClient> makeClient(const QString& key = kPublishableKey)
    {
        BackendClient::Options options;
        // Each client made here shares the fixture's store, so a second one starts with whatever
        // the first left in it.
        options.secretStore = secrets;
        return std::make_unique<BackendClient>(QUrl(kProject), key, options);
    }

    // Signs in with a canned session; the sign-in request is cleared from the record.
    AuthSession signIn(const QString& tag = QStringLiteral("s1"), qint64 expiresIn = 3600)
    {
        net->expect(CannedReply::json(200, sessionJson(tag, expiresIn)));
        AuthSession s = runTask(client->auth().signInWithPassword("ana@example.test", "pw-123456"));
        net->clear();
        return s;
    }

    // Members are destroyed in reverse order, so the client goes first, while the secret store and
    // the environment still exist.
    TestEnv env;
    RecordingNetworkManager* net = nullptr;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<BackendClient> client;
};

// Records the auth state changes of a client.
struct AuthEventLog {
    explicit AuthEventLog(AuthClient& auth) : auth(auth)
    {
        // With context as the receiver, the connection ends when the log is destroyed, so the
        // lambda can't run on a dead object.
        QObject::connect(&auth, &AuthClient::authStateChanged, &context,
                         [this](AuthChangeEvent e, const AuthSession& s) {
                             events.append(e);
                             sessions.append(s);
                         });
    }
    // Waits on the event loop for the next change.
    bool waitForEvent(std::chrono::milliseconds timeout)
    {
        // Only a change that arrives after this point counts; one already recorded doesn't end the
        // wait.
        const auto before = events.size();
        QEventLoop loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        // The queued quit runs from the event loop, after the direct recording of the change.
        // Whether the loop ended by a change or by the timer is then read from the count, so a
        // timeout gives false.
        QObject::connect(&auth, &AuthClient::authStateChanged, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        loop.exec();
        return events.size() > before;
    }
    // A reference, so the AuthClient has to outlive the log.
    AuthClient& auth;
    QObject context;
    QList<AuthChangeEvent> events;
    // Filled together with events: the session at an index belongs to the event at the same index.
    QList<AuthSession> sessions;
};

// Runs a task that must fail and returns its error.
template <typename T> BackendError expectFailure(QCoro::Task<T>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const BackendError& e) {
        return e;
    }
    // FAIL() can't be used in a function that returns a value, so the failure is recorded and the
    // test goes on with a default error.
    ADD_FAILURE() << "the call did not fail";
    return {};
}
