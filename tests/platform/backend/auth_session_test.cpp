// Session keeping, refresh and e-mail link handling of the auth client.
#include "backend_test_support.h"

#include "platform/prefs/preferences_store.h"

namespace {

// Names of the entries the client writes to the secret store. The tests read the store directly,
// so a renamed entry in the client has to be renamed here too.
const QString kSessionKey = QStringLiteral("backend.proj.example.test.session");
const QString kPkceKey = QStringLiteral("backend.proj.example.test.pkce");

// Relies on sessionJson giving the same access token whenever it gets the same tag, so a token can
// be recomputed for comparison instead of being passed around.
QString accessOf(const QString& tag)
{
    return sessionJson(tag).value("access_token").toString();
}

QList<AuthChangeEvent> eventsOf(const AuthEventLog& log)
{
    return log.events;
}

using AuthSessionTest = BackendWireTest;

TEST_F(AuthSessionTest, SessionIsKeptAsASecretAndRestoredByTheNextClient)
{
    signIn();
    ASSERT_TRUE(secrets->contains(kSessionKey));
    EXPECT_TRUE(secrets->value(kSessionKey).contains("s1-refresh"));
    // The refresh token may be in the secret store but must not turn up in any value of the
    // ordinary preferences.
    for (const QString& key : env.env().prefs().keys())
        EXPECT_FALSE(env.env().prefs().stringOr(key).contains("s1-refresh")) << key.toStdString();

    // The second client starts with no session in memory, so what it restores can come only from
    // the secret store shared with the first.
    auto next = makeClient();
    // Attached before start, because start is what sends InitialSession.
    AuthEventLog spy(next->auth());
    runTask(next->start());
    EXPECT_TRUE(net->requests().isEmpty()) << "a valid kept session needs no request";
    ASSERT_TRUE(next->auth().currentSession().has_value());
    EXPECT_EQ(next->auth().currentSession()->accessToken, accessOf("s1"));
    EXPECT_EQ(next->auth().currentUser()->id, "u-1");
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::InitialSession});
}

TEST_F(AuthSessionTest, StartWithoutAKeptSessionTellsAnEmptyInitialSession)
{
    AuthEventLog spy(client->auth());
    runTask(client->start());
    EXPECT_FALSE(client->auth().currentSession().has_value());
    ASSERT_EQ(spy.events.size(), 1);
    // The event is sent even with nothing to restore. Its session is then invalid, which lets a
    // listener tell "signed out" from "not started yet".
    EXPECT_FALSE(spy.sessions.at(0).isValid());
}

TEST_F(AuthSessionTest, AnExpiredKeptSessionIsRefreshedAtStart)
{
    signIn();
    // Two hours, 7,200,000 ms, takes the clock past the life of the kept session, so start cannot
    // use it as it stands.
    env.clock().advanceMs(2 * 3600 * 1000);
    auto next = makeClient();
    net->expect(CannedReply::json(200, sessionJson("s2")));
    runTask(next->start());
    // signIn leaves the request log empty, so the one request counted here is the refresh made by
    // start.
    ASSERT_EQ(net->requests().size(), 1);
    EXPECT_EQ(net->last().json().toObject().value("refresh_token").toString(), "s1-refresh");
    EXPECT_EQ(next->auth().currentSession()->accessToken, accessOf("s2"));
    // The new refresh token must replace the old one in the store, or the next start would send a
    // token that has already been used.
    EXPECT_TRUE(secrets->value(kSessionKey).contains("s2-refresh"));
}

TEST_F(AuthSessionTest, ARefusedRefreshTokenSignsOutAndForgetsTheSession)
{
    signIn();
    // Created after signIn, so the log holds just what the refused refresh causes.
    AuthEventLog spy(client->auth());
    // The server answered and refused the token, so trying again is pointless and the session is
    // dropped. Compare the test below, where no answer came at all.
    net->expect(CannedReply::json(400, QJsonObject{{"code", "refresh_token_already_used"},
                                                   {"message", "Invalid Refresh Token: Already Used"}}));
    const BackendError e = expectFailure(client->auth().refreshSession());
    EXPECT_EQ(e.code, "refresh_token_already_used");
    EXPECT_FALSE(client->auth().currentSession().has_value());
    EXPECT_FALSE(secrets->contains(kSessionKey));
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
}

TEST_F(AuthSessionTest, ARefreshWithoutReplyKeepsTheSession)
{
    signIn();
    // A failure without any HTTP reply says nothing about the token. The error is reported as
    // "network", and the session stays both in memory and in the store for a later try.
    net->expect(CannedReply::failure(QNetworkReply::HostNotFoundError, "Host not found"));
    EXPECT_EQ(expectFailure(client->auth().refreshSession()).service, "network");
    EXPECT_EQ(client->auth().currentSession()->accessToken, accessOf("s1"));
    EXPECT_TRUE(secrets->contains(kSessionKey));
}

TEST_F(AuthSessionTest, AnExpiredTokenIsRefreshedBeforeTheNextRequest)
{
    signIn();
    env.clock().advanceMs(3600 * 1000);
    // Canned replies are handed out in the order they were queued: the refresh comes first, then
    // the rows for the query.
    net->expect(CannedReply::json(200, sessionJson("s2")));
    net->expect(CannedReply::json(200, QJsonArray{}));
    runTask(client->from("packages").execute());
    ASSERT_EQ(net->requests().size(), 2);
    EXPECT_EQ(net->requests().at(0).query, "grant_type=refresh_token");
    // The query itself has to carry the new token, which shows it waited for the refresh rather
    // than running beside it.
    EXPECT_EQ(net->requests().at(1).header("Authorization"), "Bearer " + accessOf("s2").toUtf8());
}

TEST_F(AuthSessionTest, ConcurrentRefreshesShareOneRequest)
{
    signIn();
    net->expect(CannedReply::json(200, sessionJson("s2")));
    auto& auth = client->auth();
    // The closure is kept in a named variable because a coroutine lambda reads its captures from
    // the closure object, which must live until the task is done.
    const auto both = [&auth]() -> QCoro::Task<QString> {
        // QCoro tasks start running when called, so both refreshes are under way before the first
        // await.
        auto first = auth.refreshSession();
        auto second = auth.refreshSession();
        const AuthSession a = co_await first;
        const AuthSession b = co_await second;
        co_return a.accessToken + QLatin1Char('|') + b.accessToken;
    };
    // One reply was queued, yet both callers get the s2 token: the second call joins the refresh
    // already under way.
    EXPECT_EQ(runTask(both()), accessOf("s2") + QLatin1Char('|') + accessOf("s2"));
    EXPECT_EQ(net->requests().size(), 1) << "a refresh token works once";
}

TEST_F(AuthSessionTest, ARestRequestRefusedForAnExpiredTokenIsRetriedOnceAfterARefresh)
{
    signIn();
    // The clock is not advanced here, so the client still takes its token for valid and learns of
    // the expiry from the 401.
    const QJsonObject expired{{"code", "PGRST303"}, {"message", "JWT expired"}};
    // The first round runs in three steps: the query is refused, the refresh gives s2, and the
    // repeated query returns one row.
    net->expect(CannedReply::json(401, expired));
    net->expect(CannedReply::json(200, sessionJson("s2")));
    net->expect(CannedReply::json(200, QJsonArray{QJsonObject{{"id", 1}}}));
    EXPECT_EQ(runTask(client->from("packages").execute()).size(), 1);
    EXPECT_EQ(net->last().header("Authorization"), "Bearer " + accessOf("s2").toUtf8());

    // Empties the request log so that the count of three below belongs to the second round alone.
    net->clear();
    net->expect(CannedReply::json(401, expired));
    net->expect(CannedReply::json(200, sessionJson("s3")));
    // The retried query is refused as well. That error must reach the caller instead of setting
    // off another refresh.
    net->expect(CannedReply::json(401, expired));
    EXPECT_EQ(expectFailure(client->from("packages").execute()).code, "PGRST303");
    EXPECT_EQ(net->requests().size(), 3) << "one retry, no loop";
}

TEST_F(AuthSessionTest, TheSessionIsRefreshedAutomaticallyBeforeItExpires)
{
    signIn("s1", 2); // refreshed halfway through a short life: after one second
    AuthEventLog spy(client->auth());
    net->expect(CannedReply::json(200, sessionJson("s2")));
    // This wait runs in real time. Three seconds leave about two to spare after the refresh that
    // is due at one second.
    ASSERT_TRUE(spy.waitForEvent(std::chrono::seconds(3)));
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed});
    EXPECT_EQ(net->last().json().toObject().value("refresh_token").toString(), "s1-refresh");
}

TEST_F(AuthSessionTest, APkceLinkOpenedAfterARestartSignsInWithTheKeptVerifier)
{
    // The reply holds a user but no session, so signing in has to wait for the link. Meanwhile
    // signUp leaves its verifier in the secret store.
    net->expect(CannedReply::json(200, QJsonObject{{"id", "u-1"}, {"email", "ana@example.test"}}));
    runTask(client->auth().signUp("ana@example.test", "pw-123456", {}, "http://localhost:3000"));
    // Read before the link is handled, because the entry is removed once the code has been
    // exchanged.
    const QString verifier =
        QJsonDocument::fromJson(secrets->value(kPkceKey).toUtf8()).object().value("verifier").toString();
    // Stands for closing the application: what the client held in memory is gone, and the secret
    // store remains.
    client.reset();

    auto next = makeClient();
    runTask(next->start());
    // Attached after start, so InitialSession is not in the list and SignedIn stands alone.
    AuthEventLog spy(next->auth());
    net->clear();
    net->expect(CannedReply::json(200, sessionJson("s1")));
    runTask(next->auth().getSessionFromUrl(QUrl("vantorel://auth/callback?code=pkce-code-1")));
    EXPECT_EQ(net->last().query, "grant_type=pkce");
    EXPECT_EQ(net->last().json(),
              QJsonValue(QJsonObject{{"auth_code", "pkce-code-1"}, {"code_verifier", verifier}}));
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::SignedIn});
    EXPECT_FALSE(secrets->contains(kPkceKey)) << "the verifier goes once the link has come back";
}

TEST_F(AuthSessionTest, ARecoveryLinkTellsPasswordRecovery)
{
    net->expect(CannedReply::json(200, QJsonObject{}));
    runTask(client->auth().resetPasswordForEmail("ana@example.test", "http://localhost:3000"));
    AuthEventLog spy(client->auth());
    net->expect(CannedReply::json(200, sessionJson("s1")));
    // The link names just a code and says nothing of recovery, so the event must come from what
    // resetPasswordForEmail kept. The code is in the fragment here and in the query in the test
    // above; both forms are read.
    runTask(client->auth().getSessionFromUrl(QUrl("vantorel://auth/callback#code=c2")));
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::PasswordRecovery});
}

TEST_F(AuthSessionTest, CallbackLinksThatCannotSignInFailWithoutARequest)
{
    // The specific error_code is reported rather than the general error value, and the plus signs
    // of the description are decoded to spaces.
    const BackendError linkError = expectFailure(client->auth().getSessionFromUrl(
        QUrl("vantorel://auth/callback#error=access_denied&error_code=otp_expired"
             "&error_description=Email+link+is+invalid+or+has+expired")));
    EXPECT_EQ(linkError.code, "otp_expired");
    EXPECT_EQ(linkError.message, "Email link is invalid or has expired");
    // No sign-up or reset ran in this test, so there is no verifier to send with the code, and the
    // exchange is given up before any request.
    const BackendError noVerifier =
        expectFailure(client->auth().getSessionFromUrl(QUrl("vantorel://auth/callback?code=abc")));
    EXPECT_EQ(noVerifier.code, "pkce_code_verifier_not_found");
    EXPECT_TRUE(net->requests().isEmpty());
}

TEST_F(AuthSessionTest, ImplicitTokensInALinkAreCheckedWithTheServer)
{
    AuthEventLog spy(client->auth());
    // The reply describes the user, not a session: tokens found in a link are not taken at their
    // word, and the server is asked whose they are.
    net->expect(CannedReply::json(200, QJsonObject{{"id", "u-7"}, {"email", "r@example.test"}}));
    const QString token = fakeJwt("u-7", "r@example.test");
    runTask(client->auth().getSessionFromUrl(
        QUrl("vantorel://auth/callback#access_token=" + token +
             "&expires_in=3600&refresh_token=r7&token_type=bearer&type=recovery")));
    EXPECT_EQ(net->last().path, "/auth/v1/user");
    EXPECT_EQ(net->last().header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(client->auth().currentUser()->id, "u-7");
    // Here the kind comes from type=recovery in the link itself, as no earlier request of this
    // client could have told it.
    EXPECT_EQ(eventsOf(spy), QList<AuthChangeEvent>{AuthChangeEvent::PasswordRecovery});
}

TEST_F(AuthSessionTest, ARefreshAnsweredAfterSignOutDoesNotSignTheUserInAgain)
{
    signIn();
    // The refresh is sent first and takes this reply; the empty 204 then answers the sign-out.
    net->expect(CannedReply::json(200, sessionJson("s2")));
    net->expect(CannedReply::empty(204));
    auto& auth = client->auth();
    const auto refreshThenSignOut = [&auth]() -> QCoro::Task<void> {
        // Started but not awaited, so that the sign-out runs while the refresh is still open.
        auto refresh = auth.refreshSession();
        co_await auth.signOut();
        // Whether the overtaken refresh returns or throws is left open. It is awaited so that it
        // has finished before the checks, which could otherwise pass too early.
        try {
            co_await refresh;
        } catch (const BackendError&) {
        }
    };
    runTask(refreshThenSignOut());
    EXPECT_FALSE(client->auth().currentSession().has_value());
    EXPECT_FALSE(secrets->contains(kSessionKey));
}

TEST_F(AuthSessionTest, ALateRefusalOfAnEndedSessionLeavesTheNextUserSignedIn)
{
    signIn();
    // Signing out revokes the refresh token, so the refresh under way is refused, but only
    // after the next user has signed in.
    net->expect(
        CannedReply::json(400, QJsonObject{{"code", "refresh_token_not_found"},
                                           {"message", "Invalid Refresh Token: Refresh Token Not Found"}})
            .after(std::chrono::milliseconds(200)));
    // The sign-out takes this reply and the new sign-in the next one, both while the delayed
    // refusal is still pending.
    net->expect(CannedReply::empty(204));
    net->expect(CannedReply::json(200, sessionJson("s3")));
    auto& auth = client->auth();
    // The refusal belongs to the s1 session but arrives when s3 is current. A client that signed
    // out on any refused refresh would throw out the wrong session.
    const auto refreshOutlivingASignOutAndIn = [&auth]() -> QCoro::Task<void> {
        auto refresh = auth.refreshSession();
        co_await auth.signOut();
        co_await auth.signInWithPassword(QStringLiteral("ana@example.test"), QStringLiteral("pw-123456"));
        try {
            co_await refresh;
        } catch (const BackendError&) {
        }
    };
    // Attached after the first signIn, so the list begins with the sign-out.
    AuthEventLog log(auth);
    runTask(refreshOutlivingASignOutAndIn());

    ASSERT_TRUE(auth.currentSession().has_value());
    EXPECT_EQ(auth.currentSession()->accessToken, accessOf("s3"));
    EXPECT_TRUE(secrets->contains(kSessionKey));
    // A second SignedOut at the end would mean that the late refusal ended the new session. The
    // extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(eventsOf(log), (QList<AuthChangeEvent>{AuthChangeEvent::SignedOut, AuthChangeEvent::SignedIn}));
}

TEST_F(AuthSessionTest, SignOutForgetsTheSessionEvenWhenTheServerCannotBeReached)
{
    signIn();
    net->expect(CannedReply::failure(QNetworkReply::ConnectionRefusedError, "Connection refused"));
    // The caller is told of the failure, but the local session goes all the same, so being offline
    // cannot keep a user signed in on this device.
    EXPECT_EQ(expectFailure(client->auth().signOut()).service, "network");
    EXPECT_FALSE(client->auth().currentSession().has_value());
    EXPECT_FALSE(secrets->contains(kSessionKey));

    // The failed sign-out above has removed the session, so the second half needs a new one.
    signIn();
    net->expect(
        CannedReply::json(403, QJsonObject{{"code", "session_not_found"}, {"message", "Session not found"}}));
    runTask(client->auth().signOut()); // an already ended session is not an error
    EXPECT_FALSE(client->auth().currentSession().has_value());
}

} // namespace
