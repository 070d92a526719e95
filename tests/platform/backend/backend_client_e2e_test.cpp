// The backend client against the workspace server: auth flows, REST semantics, row rules,
// storage and realtime as the hosted service behaves.
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/workspace_server.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Where the e-mail links finally lead. Nothing has to listen there, because fetch stops at the
// redirect and the tests just read the address.
const QString kRedirect = QStringLiteral("http://localhost:3000");
const QString kPassword = QStringLiteral("Secret-pass-1");

// A plain request outside the client, as a browser would send it; redirects are not followed.
struct PlainReply {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// Blocks until the reply is finished or ten seconds have passed. Without an HTTP response the
// status attribute is missing and the result has status 0.
PlainReply fetch(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    // Followed automatically, the redirect would lead to kRedirect and the Location header the
    // tests need would be lost.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after nam so that the reply is destroyed first, while its manager still exists.
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    waitUntil([&] { return reply->isFinished(); }, 10000);
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->rawHeader("Location")};
}

// Gives a test its own secret store but a server shared with the others, so rows and users of
// earlier tests may still be there. Tests keep apart by creating their own workspace or a unique
// domain and filtering by its ids.
class BackendE2E : public ::testing::Test {
protected:
    // Uses the shared server unless another origin is given. Clients made in one test get the same
    // secret store, which is how a second client can carry on after the first is destroyed.
    std::unique_ptr<BackendClient> makeClient(const QUrl& origin = {})
    {
        BackendClient::Options options;
        options.secretStore = secrets;
        // Short intervals, so that a dead connection is noticed and a lost one reopened well
        // within the ten to fifteen seconds the realtime tests wait.
        options.realtime.heartbeatInterval = std::chrono::seconds(1);
        options.realtime.reconnectDelays = {std::chrono::milliseconds(100), std::chrono::milliseconds(300)};
        return std::make_unique<BackendClient>(origin.isEmpty() ? ws.origin() : origin, ws.publishableKey(),
                                               options);
    }

    void signIn(BackendClient& c, const WorkspaceUser& user)
    {
        runTask(c.auth().signInWithPassword(user.email, user.password));
    }

    // Turns an expected BackendError into a return value. If the call succeeds, the test is marked
    // as failed but goes on with an empty error, so the comparisons that follow may fail too.
    BackendError failureOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const BackendError& e) {
            return e;
        }
        ADD_FAILURE() << "no failure";
        return {};
    }

    // The link of the newest e-mail of that kind to the address.
    QUrl linkTo(const QString& address, const QString& kind)
    {
        QUrl link;
        // The e-mail may be recorded a little after the request that caused it, so the list is
        // read again until a match appears. The loop has no break, so the last match wins; that is
        // the newest as long as emailsTo lists the oldest first.
        waitUntil([&] {
            for (const RecordedEmail& e : ws.emailsTo(address))
                if (e.kind == kind)
                    link = QUrl(e.link);
            return !link.isEmpty();
        });
        // Does not end the test: an empty link is still returned to the caller.
        EXPECT_FALSE(link.isEmpty()) << "no " << kind.toStdString() << " e-mail";
        return link;
    }

    // Follows an e-mail link to the server and returns where it sends the browser.
    QUrl followLink(const QUrl& link)
    {
        const PlainReply r = fetch(link);
        EXPECT_EQ(r.status, 303) << r.body.constData();
        // The header is already percent-encoded, so it is parsed as such to keep escapes in the
        // code or error text intact.
        return QUrl::fromEncoded(r.location);
    }

    // Returns the id of the new row. The final true asks for the inserted rows in the reply; c
    // must be signed in as a user allowed to write to org.
    QString insertBuilding(BackendClient& c, const QString& org)
    {
        const QJsonArray rows = runTask(
            c.from("buildings").insert(QJsonObject{{"organization_id", org}, {"name", "Main"}}, true));
        return rows.at(0).toObject().value("id").toString();
    }

    TestEnv env;
    // A reference to the shared server, so it does not end with the test. A test that stops its
    // server uses PrivateWorkspaceServer instead.
    WorkspaceServer& ws = WorkspaceServer::shared();
    // Held by the fixture as well as by the clients, so the kept secrets survive client.reset().
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
};

TEST_F(BackendE2E, SignUpConfirmByLinkSignInRefreshAndSignOut)
{
    // A fresh domain keeps the address and the company name from clashing with those of other
    // tests on the same server.
    const QString domain = WorkspaceServer::uniqueDomain();
    const QString email = WorkspaceServer::uniqueEmail(domain);
    auto client = makeClient();
    const SignUpResult signUp = runTask(client->auth().signUp(
        email, kPassword, QJsonObject{{"full_name", "Ana Ruiz"}, {"company_name", "Acme " + domain}},
        kRedirect));
    EXPECT_FALSE(signUp.session.has_value()) << "the address needs confirming first";
    EXPECT_FALSE(signUp.user.identities.isEmpty());

    // linkTo waits for the e-mail, followLink opens it as a browser would, and the address the
    // server redirects to is what the client gets to sign in with.
    const QUrl callback = followLink(linkTo(email, "signup"));
    EXPECT_TRUE(callback.toString().startsWith(kRedirect)) << callback.toString().toStdString();
    const AuthSession linked = runTask(client->auth().getSessionFromUrl(callback));
    EXPECT_EQ(linked.user.email, email);
    EXPECT_EQ(linked.user.userMetadata.value("full_name").toString(), "Ana Ruiz");
    runTask(client->auth().signOut());
    EXPECT_FALSE(client->auth().currentSession().has_value());

    const AuthSession first = runTask(client->auth().signInWithPassword(email, kPassword));
    const AuthSession refreshed = runTask(client->auth().refreshSession());
    // A refresh gives out a new refresh token along with the new access token, so a caller must go
    // on with the refreshed session and not with the first.
    EXPECT_NE(refreshed.refreshToken, first.refreshToken);
    EXPECT_EQ(runTask(client->auth().getUser()).email, email);
    runTask(client->auth().signOut());

    // The revoked refresh token no longer works.
    const auto reused =
        ws.request("POST", "/auth/v1/token?grant_type=refresh_token",
                   QJsonDocument(QJsonObject{{"refresh_token", refreshed.refreshToken}}).toJson());
    // Sent straight to the server because the client has dropped its session. The refusal shows
    // that signing out also ended it on the server side.
    EXPECT_EQ(reused.status, 400);
}

TEST_F(BackendE2E, WrongPasswordAndUnconfirmedAddressGiveTheServiceMessages)
{
    const QString domain = WorkspaceServer::uniqueDomain();
    const WorkspaceUser confirmed = ws.createUser(WorkspaceServer::uniqueEmail(domain, "ok"));
    // The final false leaves the address unconfirmed. The password is still the right one, so the
    // second refusal can be due to the address alone.
    const WorkspaceUser pending =
        ws.createUser(WorkspaceServer::uniqueEmail(domain, "new"), kPassword, "New", {}, false);
    auto client = makeClient();

    const BackendError wrong =
        failureOf([&] { runTask(client->auth().signInWithPassword(confirmed.email, "nope-nope")); });
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.message, "Invalid login credentials");
    const BackendError unconfirmed =
        failureOf([&] { runTask(client->auth().signInWithPassword(pending.email, kPassword)); });
    EXPECT_EQ(unconfirmed.code, "email_not_confirmed");
    EXPECT_EQ(unconfirmed.message, "Email not confirmed");
}

TEST_F(BackendE2E, APkceLinkFollowedAfterARestartOfTheClientSignsIn)
{
    const WorkspaceUser user = ws.createUser(WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain()));
    auto client = makeClient();
    // Leaves the verifier in the shared secret store, where the restarted client finds it after
    // this one is gone.
    runTask(client->auth().resetPasswordForEmail(user.email, kRedirect));
    client.reset();

    auto restarted = makeClient();
    runTask(restarted->start());
    QList<AuthChangeEvent> events;
    // Connected after start, so the initial event is not recorded and the recovery event is the
    // one expected.
    QObject::connect(&restarted->auth(), &AuthClient::authStateChanged, restarted.get(),
                     [&events](AuthChangeEvent e, const AuthSession&) { events.append(e); });
    const QUrl callback = followLink(linkTo(user.email, "recovery"));
    runTask(restarted->auth().getSessionFromUrl(callback));
    EXPECT_EQ(restarted->auth().currentUser()->email, user.email);
    EXPECT_EQ(events, QList<AuthChangeEvent>{AuthChangeEvent::PasswordRecovery});
    // A code works once.
    EXPECT_EQ(failureOf([&] { runTask(restarted->auth().getSessionFromUrl(callback)); }).service, "auth");
}

TEST_F(BackendE2E, UpsertOnACompositeTargetUpdatesTheRowInPlaceKeepingUnsentColumns)
{
    const TestWorkspace w = ws.createWorkspace();
    auto client = makeClient();
    signIn(*client, w.manager);
    const QString building = insertBuilding(*client, w.organizationId);
    // Both upserts name the same building and apartment 101, so the second must hit the row of the
    // first. It leaves out square_footage, which has to remain 480, while unit_type changes from
    // Studio to Penthouse.
    const QJsonObject first{{"organization_id", w.organizationId},
                            {"building_id", building},
                            {"apartment_number", "101"},
                            {"unit_type", "Studio"},
                            {"square_footage", 480}};
    // The final true returns the stored row, whose id is kept to prove later that the row was
    // updated and not replaced.
    const QString id = runTask(client->from("apartments").upsert(first, "building_id,apartment_number", true))
                           .at(0)
                           .toObject()
                           .value("id")
                           .toString();
    const QJsonObject second{{"organization_id", w.organizationId},
                             {"building_id", building},
                             {"apartment_number", "101"},
                             {"unit_type", "Penthouse"}};
    // The conflict target names both columns together; the apartment number alone could repeat in
    // another building.
    runTask(client->from("apartments").upsert(second, "building_id,apartment_number"));

    const QJsonArray rows = runTask(client->from("apartments").eq("building_id", building).execute());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("id").toString(), id);
    EXPECT_EQ(rows.at(0).toObject().value("unit_type").toString(), "Penthouse");
    EXPECT_EQ(rows.at(0).toObject().value("square_footage").toInt(), 480);
}

TEST_F(BackendE2E, OrderIsDescendingWithNullsLastAndAPlusSignInAFilterSurvives)
{
    const TestWorkspace w = ws.createWorkspace();
    auto client = makeClient();
    signIn(*client, w.manager);
    // A and B differ in their first character, a plus against a space. In a query string a bare
    // plus is read as a space, so a filter that failed to escape it would find B instead of A.
    const QJsonArray residents{
        QJsonObject{{"organization_id", w.organizationId}, {"name", "A"}, {"phone", "+1 555 0100"}},
        QJsonObject{{"organization_id", w.organizationId}, {"name", "B"}, {"phone", " 1 555 0100"}},
        QJsonObject{{"organization_id", w.organizationId}, {"name", "C"}, {"phone", QJsonValue::Null}},
        QJsonObject{{"organization_id", w.organizationId}, {"name", "D"}, {"phone", "+9 000"}}};
    runTask(client->from("residents").insert(residents));

    const QJsonArray ordered = runTask(client->from("residents")
                                           .select("name, phone")
                                           .eq("organization_id", w.organizationId)
                                           .order("phone")
                                           .execute());
    QStringList names;
    for (const QJsonValue& r : ordered)
        names.append(r.toObject().value("name").toString());
    // Without further arguments order sorts descending. D comes before A since 9 is above 1, A
    // before B since a plus sorts above a space, and C is last because its phone is null.
    EXPECT_EQ(names, (QStringList{"D", "A", "B", "C"}));

    const QJsonArray plus = runTask(client->from("residents")
                                        .eq("organization_id", w.organizationId)
                                        .eq("phone", "+1 555 0100")
                                        .execute());
    ASSERT_EQ(plus.size(), 1);
    EXPECT_EQ(plus.at(0).toObject().value("name").toString(), "A");
    // The same escaping has to hold inside a list filter: both values begin with a plus, and they
    // match D and A.
    EXPECT_EQ(runTask(client->from("residents")
                          .eq("organization_id", w.organizationId)
                          .in("phone", QStringList{"+9 000", "+1 555 0100"})
                          .execute())
                  .size(),
              2);
}

TEST_F(BackendE2E, RowsOfAnotherOrganizationAreNeitherReadNorWritten)
{
    const TestWorkspace mine = ws.createWorkspace();
    const TestWorkspace theirs = ws.createWorkspace();
    // Written with the service's rights, as the signed-in manager could not create a row in the
    // other organization.
    ws.serviceInsert("buildings",
                     QJsonObject{{"organization_id", theirs.organizationId}, {"name", "Theirs"}});
    auto client = makeClient();
    signIn(*client, mine.manager);

    // Rows the user may not see are left out of the result, so reading them gives an empty list
    // and no error.
    EXPECT_TRUE(
        runTask(client->from("buildings").eq("organization_id", theirs.organizationId).execute()).isEmpty());
    // An insert cannot be narrowed to visible rows the way a read is, so the refusal arrives as an
    // error with a code and status 403.
    const BackendError insert = failureOf([&] {
        runTask(client->from("buildings")
                    .insert(QJsonObject{{"organization_id", theirs.organizationId}, {"name", "X"}}));
    });
    EXPECT_EQ(insert.code, "42501");
    EXPECT_EQ(insert.status, 403);
    // The update finds no row it may change and returns an empty list. A caller that must know
    // whether anything changed has to ask for the rows and check them.
    EXPECT_TRUE(runTask(client->from("buildings")
                            .eq("organization_id", theirs.organizationId)
                            .update(QJsonObject{{"name", "Mine now"}}, true))
                    .isEmpty());
    // The removal also ends without an error, so its return proves nothing. The service query
    // below shows that the row is still there under its old name.
    runTask(client->from("buildings").eq("organization_id", theirs.organizationId).remove());
    const QJsonArray stored = ws.serviceSelect("buildings", "organization_id=eq." + theirs.organizationId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("name").toString(), "Theirs");
}

TEST_F(BackendE2E, StorageUploadDownloadSignedUrlAndRemove)
{
    const TestWorkspace w = ws.createWorkspace();
    auto client = makeClient();
    signIn(*client, w.manager);
    const StorageBucket bucket = client->storage().from("inspection-media");
    // The space and the # test the escaping of paths: a bare # would begin the fragment and cut
    // the address short after "Unit 5A ".
    const QString path = w.organizationId + "/incidents/42/Unit 5A #2.jpg";
    runTask(bucket.upload(path, "first", "image/jpeg"));
    EXPECT_EQ(runTask(bucket.download(path)), "first");
    // Without the overwrite flag an existing object is not replaced, and the server answers 409.
    // The upload below passes true as its last argument and succeeds.
    const BackendError duplicate = failureOf([&] { runTask(bucket.upload(path, "second", "image/jpeg")); });
    EXPECT_EQ(duplicate.status, 409);
    runTask(bucket.upload(path, "second", "image/jpeg", "3600", true));
    EXPECT_EQ(runTask(bucket.download(path)), "second");

    // Expiry counts in whole seconds: three leave a loaded machine time for the first fetch.
    const QUrl shortLived = runTask(bucket.createSignedUrl(path, 3));
    // fetch sends no credentials, so the signed address alone is what grants access.
    const PlainReply served = fetch(shortLived);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "second");
    // The signed address does not outlive its seconds.
    EXPECT_TRUE(waitUntil([&] { return fetch(shortLived).status != 200; }, 10000));

    // One of the two paths does not exist. The reply lists what was really removed, so its size is
    // 1 and the missing path is not an error.
    const QJsonArray removed = runTask(bucket.remove({path, w.organizationId + "/incidents/42/none.jpg"}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(failureOf([&] { runTask(bucket.download(path)); }).status, 404);
}

// Collects the changes a channel delivers. The callback holds a pointer to this object, so the log
// must stay in place for as long as the channel can still call it.
struct ChangeLog {
    QList<PostgresChangePayload> changes;
    RealtimeChannel::Callback callback()
    {
        return [this](const PostgresChangePayload& p) { changes.append(p); };
    }
};

TEST_F(BackendE2E, ARealtimeInsertReachesOnlyTheSubscriberWithTheMatchingFilter)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace other = ws.createWorkspace();
    auto client = makeClient();
    signIn(*client, w.manager);
    ChangeLog mine, theirs;
    RealtimeChannel* ch1 = client->channel("org-data-" + w.organizationId);
    ch1->onPostgresChanges(PostgresChangeEvent::All, "public", "buildings",
                           "organization_id=eq." + w.organizationId, mine.callback());
    RealtimeChannel* ch2 = client->channel("org-data-" + other.organizationId);
    ch2->onPostgresChanges(PostgresChangeEvent::All, "public", "buildings",
                           "organization_id=eq." + other.organizationId, theirs.callback());
    // Both joins are awaited before the insert, since a change made earlier could be missed by a
    // channel that has not joined yet.
    runTask(ch1->subscribe());
    runTask(ch2->subscribe());

    insertBuilding(*client, w.organizationId);
    ASSERT_TRUE(waitUntil([&] { return mine.changes.size() == 1; }, 10000));
    EXPECT_EQ(mine.changes.at(0).type, PostgresChangeEvent::Insert);
    EXPECT_EQ(mine.changes.at(0).record.value("organization_id").toString(), w.organizationId);
    // Changes come in order on one socket: once the second arrives, the first would have
    // reached the other channel too.
    insertBuilding(*client, w.organizationId);
    ASSERT_TRUE(waitUntil([&] { return mine.changes.size() == 2; }, 10000));
    // An empty list alone could just mean that it was read too soon; the second insert received
    // above is what makes it conclusive.
    EXPECT_TRUE(theirs.changes.isEmpty());
    runTask(client->removeChannel(ch1));
    runTask(client->removeChannel(ch2));
}

TEST_F(BackendE2E, RealtimeReconnectsAndRejoinsAfterTheServerRestarts)
{
    const TestWorkspace w = ws.createWorkspace();
    // A separate server, so that stopping it does not disturb tests on the shared one. The
    // workspace is created through ws but used through this server, so both have to work on the
    // same data.
    PrivateWorkspaceServer server;
    auto client = makeClient(server.origin());
    signIn(*client, w.manager);
    ChangeLog log;
    RealtimeChannel* ch = client->channel("org-data-" + w.organizationId);
    ch->onPostgresChanges(PostgresChangeEvent::Insert, "public", "buildings",
                          "organization_id=eq." + w.organizationId, log.callback());
    runTask(ch->subscribe());

    server.stop();
    // The client must have noticed the loss before the server returns. Otherwise the wait for
    // Joined could be met by the state left from the old connection.
    ASSERT_TRUE(waitUntil([&] { return !client->realtime().isConnected(); }, 10000));
    server.start();
    ASSERT_TRUE(waitUntil([&] { return ch->state() == RealtimeChannel::State::Joined; }, 15000));
    // Inserted after the channel has rejoined. The test asks for changes from then on, not for
    // those made while the connection was down.
    insertBuilding(*client, w.organizationId);
    EXPECT_TRUE(waitUntil([&] { return log.changes.size() == 1; }, 10000));
    runTask(client->removeChannel(ch));
}

TEST_F(BackendE2E, ADeadConnectionIsNoticedByItsHeartbeatAndJoinedAgain)
{
    const TestWorkspace w = ws.createWorkspace();
    auto client = makeClient();
    signIn(*client, w.manager);
    // The fault is set by topic on the shared server, so a random name keeps it away from the
    // channels of other tests.
    const QString topicName = "org-hb-" + QUuid::createUuid().toString(QUuid::Id128);
    ChangeLog log;
    RealtimeChannel* ch = client->channel(topicName);
    ch->onPostgresChanges(PostgresChangeEvent::Insert, "public", "buildings",
                          "organization_id=eq." + w.organizationId, log.callback());
    runTask(ch->subscribe());
    // Stays true once set. The client reconnects by itself within a fraction of a second, and a
    // wait that polled the connection state could miss the gap.
    bool dropped = false;
    QObject::connect(&client->realtime(), &RealtimeClient::connectedChanged, client.get(),
                     [&dropped](bool connected) { dropped = dropped || !connected; });

    // The socket stays open and just the heartbeats go unanswered, so the client has to find out
    // by itself. With one beat a second this fits well within the ten seconds allowed.
    ws.realtimeFault(topicName, RealtimeFault::DropHeartbeats);
    ASSERT_TRUE(waitUntil([&] { return dropped; }, 10000));
    // Cleared before waiting for the rejoin, or the new connection would lose its heartbeats as
    // well and be dropped again.
    ws.realtimeFault(topicName, RealtimeFault::Clear);
    ASSERT_TRUE(waitUntil([&] { return ch->state() == RealtimeChannel::State::Joined; }, 10000));
    insertBuilding(*client, w.organizationId);
    // Being joined is not enough: the subscription with its filter has to be in force again on the
    // new connection, and a delivered row proves it.
    EXPECT_TRUE(waitUntil([&] { return log.changes.size() == 1; }, 10000));
    runTask(client->removeChannel(ch));
}

} // namespace
