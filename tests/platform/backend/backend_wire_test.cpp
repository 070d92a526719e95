// The requests the backend client sends: method, path, query, headers and body of each call.
#include "backend_test_support.h"

#include "platform/backend/pkce_store.h"

#include <functional>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One row of a table of requests: the call to make, the canned reply it gets, and the request that
// must have gone out. RequestShape plays each row against a recording network, so a new endpoint
// needs only a new row. The tests after it use the same fixture for what a row can't express:
// values kept between steps, several requests for one call, refusals before sending, and how
// replies are decoded. Throughout, the reply is queued first, the call is run to its end, and only
// then is the recorded request read.
struct WireCase {
    const char* name;
    // True runs the fixture's signIn() before the call, which makes the "s1" access token the
    // expected bearer.
    bool signedIn;
    // Must run its task to the end, as the request is inspected as soon as this returns.
    std::function<void(BackendClient&)> call;
    CannedReply reply;
    QByteArray method;
    QByteArray path;
    // Compared in its encoded form, so a plus sign has to be written as %2B here. Empty means the
    // request has no query.
    QByteArray query;
    Headers headers;    // each must be present with this value
    QJsonValue body;    // expected JSON body; Undefined: no body
    QByteArray rawBody; // expected raw body (storage uploads)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WireCase. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built from the same "s1" session that signIn() uses. If the two differed, each signed-in case
// that checks Authorization would fail.
const QByteArray kSignedInBearer = "Bearer " + sessionJson("s1").value("access_token").toString().toUtf8();

QList<WireCase> wireCases()
{
    // Reply for calls where only the request matters and an empty result is good enough.
    const QJsonArray noRows;
    return {
        {"password sign-in",
         false,
         [](BackendClient& c) { runTask(c.auth().signInWithPassword("ana@example.test", "pw-123456")); },
         CannedReply::json(200, sessionJson("s2")),
         "POST",
         "/auth/v1/token",
         "grant_type=password",
         Headers{{"apikey", kPublishableKey.toUtf8()},
                 {"Content-Type", "application/json"},
                 {"X-Supabase-Api-Version", "2024-01-01"}},
         QJsonObject{{"email", "ana@example.test"}, {"password", "pw-123456"}},
         {}},
        {"session refresh",
         true,
         [](BackendClient& c) { runTask(c.auth().refreshSession()); },
         CannedReply::json(200, sessionJson("s2")),
         "POST",
         "/auth/v1/token",
         "grant_type=refresh_token",
         Headers{{"apikey", kPublishableKey.toUtf8()}},
         QJsonObject{{"refresh_token", "s1-refresh"}},
         {}},
        {"sign-out",
         true,
         [](BackendClient& c) { runTask(c.auth().signOut()); },
         CannedReply::empty(204),
         "POST",
         "/auth/v1/logout",
         "scope=global",
         Headers{{"Authorization", kSignedInBearer}},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"select with embeds, filters and a plus sign",
         true,
         [](BackendClient& c) {
             // Blanks in the column list are dropped, also those inside the embed's parentheses. A
             // plus sign must become %2B, since a server may read a bare one as a space: "+00:00"
             // goes out as "%2B00:00". In the list filter only the value with a comma is quoted,
             // giving active,%22on%20leave,%20paid%22, because the bare comma would split it into
             // two values.
             runTask(
                 c.from("organization_members")
                     .select("id, user_id, profiles!organization_members_user_id_profiles_fkey(full_name, "
                             "avatar_path)")
                     .eq("organization_id", "org-1")
                     .neq("role", "viewer")
                     .gte("last_seen_at", "2026-12-14T12:00:00+00:00")
                     .lt("rank", 3)
                     .in("status", QStringList{"active", "on leave, paid"})
                     .is("deleted_at", QJsonValue::Null)
                     .ilike("phone", "*+1 555*")
                     .execute());
         },
         CannedReply::json(200, noRows),
         "GET",
         "/rest/v1/organization_members",
         "select=id,user_id,profiles!organization_members_user_id_profiles_fkey(full_name,avatar_path)"
         "&organization_id=eq.org-1&role=neq.viewer&last_seen_at=gte.2026-12-14T12:00:00%2B00:00&rank=lt.3"
         "&status=in.(active,%22on%20leave,%20paid%22)&deleted_at=is.null&phone=ilike.*%2B1%20555*",
         Headers{{"Authorization", kSignedInBearer}, {"apikey", kPublishableKey.toUtf8()}},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"order descending nulls last with a limit",
         true,
         [](BackendClient& c) {
             // With only a column name, order() is expected to write name.desc.nullslast. The
             // parameters follow the order of the calls.
             runTask(c.from("vendors")
                         .select("*")
                         .eq("organization_id", "org-1")
                         .order("name")
                         .limit(50)
                         .execute());
         },
         CannedReply::json(200, noRows),
         "GET",
         "/rest/v1/vendors",
         "select=*&organization_id=eq.org-1&order=name.desc.nullslast&limit=50",
         {},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"single row",
         true,
         [](BackendClient& c) { runTask(c.from("buildings").eq("id", 7).single()); },
         CannedReply::json(200, QJsonObject{{"id", 7}}),
         "GET",
         "/rest/v1/buildings",
         "select=*&id=eq.7",
         Headers{{"Accept", "application/vnd.pgrst.object+json"}},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"upsert on a composite conflict target",
         true,
         [](BackendClient& c) {
             // The blank after the comma in the conflict target must not reach the query. The last
             // argument asks for the stored rows back, which turns the Prefer header into
             // return=representation next to the merge rule. A single object is sent as an object,
             // not wrapped in an array.
             runTask(c.from("inspections")
                         .upsert(QJsonObject{{"organization_id", "org-1"}, {"client_record_id", "r1"}},
                                 "organization_id, client_record_id", true));
         },
         CannedReply::json(201, QJsonArray{QJsonObject{{"id", 1}}}),
         "POST",
         "/rest/v1/inspections",
         "on_conflict=organization_id,client_record_id",
         Headers{{"Prefer", "resolution=merge-duplicates,return=representation"},
                 {"Content-Type", "application/json"}},
         QJsonObject{{"organization_id", "org-1"}, {"client_record_id", "r1"}},
         {}},
        {"insert of several rows",
         true,
         [](BackendClient& c) {
             // Without the flag for returned rows the client asks for return=minimal, so a 201
             // with an empty body has to count as success.
             runTask(c.from("residents")
                         .insert(QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{{"name", "B"}}}));
         },
         CannedReply::empty(201),
         "POST",
         "/rest/v1/residents",
         "",
         Headers{{"Prefer", "return=minimal"}},
         QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{{"name", "B"}}},
         {}},
        {"update",
         true,
         [](BackendClient& c) {
             // The filter comes before update() because update() is the call that yields the
             // request. Only the changed column is in the body; the row is chosen by the query.
             runTask(c.from("work_orders").eq("id", "WO-1").update(QJsonObject{{"status", "closed"}}));
         },
         CannedReply::empty(204),
         "PATCH",
         "/rest/v1/work_orders",
         "id=eq.WO-1",
         Headers{{"Prefer", "return=minimal"}},
         QJsonObject{{"status", "closed"}},
         {}},
        {"delete returning rows",
         true,
         [](BackendClient& c) { runTask(c.from("packages").eq("id", "PKG-1").remove(true)); },
         CannedReply::json(200, QJsonArray{QJsonObject{{"id", "PKG-1"}}}),
         "DELETE",
         "/rest/v1/packages",
         "id=eq.PKG-1",
         Headers{{"Prefer", "return=representation"}},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"remote procedure",
         true,
         [](BackendClient& c) {
             // The procedure name is part of the path and its arguments are the JSON body, so the
             // query stays empty.
             runTask(c.rpc("list_org_staff_with_invite_emails", QJsonObject{{"p_organization_id", "org-1"}}));
         },
         CannedReply::json(200, noRows),
         "POST",
         "/rest/v1/rpc/list_org_staff_with_invite_emails",
         "",
         Headers{{"Authorization", kSignedInBearer}},
         QJsonObject{{"p_organization_id", "org-1"}},
         {}},
        {"server function",
         true,
         [](BackendClient& c) {
             // Functions live under their own prefix, /functions/v1, but carry the same bearer
             // token as table calls.
             runTask(c.functions().invoke("notify_package_arrival", QJsonObject{{"package_id", "PKG-1"}}));
         },
         CannedReply::json(200, QJsonObject{{"status", "sent"}}),
         "POST",
         "/functions/v1/notify_package_arrival",
         "",
         Headers{{"Authorization", kSignedInBearer}, {"Content-Type", "application/json"}},
         QJsonObject{{"package_id", "PKG-1"}},
         {}},
        {"storage upload", true,
         [](BackendClient& c) {
             // The slashes of the object name stay path separators while the blank becomes %20.
             // The lifetime "3600" turns into max-age=3600 and the last argument into x-upsert.
             // The body is the file's bytes and not JSON, so this row leaves the JSON body
             // Undefined and fills rawBody.
             runTask(c.storage()
                         .from("inspection-media")
                         .upload("P/incidents/42/Unit 5A.JPG", "JPEGDATA", "image/jpeg", "3600", true));
         },
         CannedReply::json(200, QJsonObject{{"Key", "inspection-media/P/incidents/42/Unit 5A.JPG"}}), "POST",
         "/storage/v1/object/inspection-media/P/incidents/42/Unit%205A.JPG", "",
         Headers{{"Content-Type", "image/jpeg"}, {"cache-control", "max-age=3600"}, {"x-upsert", "true"}},
         QJsonValue(QJsonValue::Undefined), "JPEGDATA"},
        {"storage download",
         true,
         [](BackendClient& c) {
             // Downloads go through the "authenticated" segment, which the upload path does not
             // have.
             runTask(c.storage().from("organization-assets").download("avatars/u-1.png"));
         },
         CannedReply::raw(200, "PNG", "image/png"),
         "GET",
         "/storage/v1/object/authenticated/organization-assets/avatars/u-1.png",
         "",
         {},
         QJsonValue(QJsonValue::Undefined),
         {}},
        {"storage remove",
         true,
         [](BackendClient& c) {
             // Several objects go in one DELETE on the bucket itself: the names are listed in the
             // body under "prefixes", so the path ends at the bucket name.
             runTask(c.storage().from("inspection-media").remove({"P/a/1/x.jpg", "P/a/1/y.jpg"}));
         },
         CannedReply::json(200, noRows),
         "DELETE",
         "/storage/v1/object/inspection-media",
         "",
         {},
         QJsonObject{{"prefixes", QJsonArray{"P/a/1/x.jpg", "P/a/1/y.jpg"}}},
         {}},
        {"storage signed URL",
         true,
         [](BackendClient& c) {
             // The lifetime travels as a JSON number in the body. The reply's address is relative;
             // how it becomes a full URL is checked in ResultsAreDecodedPerShape.
             runTask(c.storage().from("organization-assets").createSignedUrl("a/b.png", 3600));
         },
         CannedReply::json(200,
                           QJsonObject{{"signedURL", "/object/sign/organization-assets/a/b.png?token=t"}}),
         "POST",
         "/storage/v1/object/sign/organization-assets/a/b.png",
         "",
         {},
         QJsonObject{{"expiresIn", 3600}},
         {}},
    };
}

// BackendWireTest is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class RequestShape : public BackendWireTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(RequestShape, MatchesTheWireFormat)
{
    const WireCase& c = GetParam();
    if (c.signedIn)
        signIn();
    net->expect(c.reply);
    c.call(*client);
    // Stops the test here when nothing was sent, as last() below needs a request. It also catches
    // a call that sends twice, and it relies on signIn() leaving no recorded request behind.
    ASSERT_EQ(net->requests().size(), 1);
    const RecordedRequest& r = net->last();
    EXPECT_EQ(r.method, c.method);
    // With path and query removed only scheme and host are left, so this checks that the request
    // goes to the configured project.
    EXPECT_EQ(r.url.toEncoded(QUrl::RemoveQuery | QUrl::RemovePath), QByteArray("https://proj.example.test"));
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.query);
    // Checked for every row, including those that list no headers of their own.
    EXPECT_EQ(r.header("apikey"), kPublishableKey.toUtf8());
    // Headers that a row does not list may be present without failing it.
    for (const auto& [name, value] : c.headers)
        EXPECT_EQ(r.header(name), value) << name.constData();
    // Three cases: neither body set means nothing may be sent; a JSON body is compared after
    // parsing, so key order and spacing don't matter; a raw body alone must match byte for byte.
    // If a row set both, the raw one would be ignored.
    if (c.body.isUndefined() && c.rawBody.isEmpty())
        EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
    else if (!c.body.isUndefined())
        EXPECT_EQ(r.json(), c.body) << r.body.constData();
    else
        EXPECT_EQ(r.body, c.rawBody);
}

// No name generator is given, so GoogleTest numbers the cases by position: inserting a row shifts
// the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Backend, RequestShape, ::testing::ValuesIn(wireCases()));

TEST_F(BackendWireTest, SignUpSendsMetadataRedirectAndAChallengeOfTheKeptVerifier)
{
    // The reply is a user without any tokens, so the client must report the user but neither
    // return nor keep a session.
    net->expect(CannedReply::json(200, QJsonObject{{"id", "u-9"},
                                                   {"email", "new@example.test"},
                                                   {"identities", QJsonArray{QJsonObject{}}}}));
    const SignUpResult result = runTask(client->auth().signUp(
        "new@example.test", "pw-123456", QJsonObject{{"full_name", "Ana Ruiz"}, {"company_name", "Acme"}},
        "http://localhost:3000"));
    EXPECT_FALSE(result.session.has_value());
    EXPECT_EQ(result.user.id, "u-9");
    EXPECT_FALSE(client->auth().currentSession().has_value());

    const RecordedRequest& r = net->last();
    EXPECT_EQ(r.path, "/auth/v1/signup");
    // The redirect is a URL inside a query value, so its colons and slashes are encoded too,
    // unlike the colons of the timestamp in the select case.
    EXPECT_EQ(r.query, "redirect_to=http%3A%2F%2Flocalhost%3A3000");
    const QJsonObject body = r.json().toObject();
    EXPECT_EQ(body.value("data").toObject(),
              (QJsonObject{{"full_name", "Ana Ruiz"}, {"company_name", "Acme"}}));
    EXPECT_EQ(body.value("code_challenge_method").toString(), "s256");
    // Reads the verifier back from the secret store, where it is kept as JSON under a key that
    // contains the project's host. It has to outlast the call, because the later code exchange
    // must present it.
    const QString verifier =
        QJsonDocument::fromJson(secrets->value("backend.proj.example.test.pkce").toUtf8())
            .object()
            .value("verifier")
            .toString();
    // 43 characters is the shortest verifier PKCE allows.
    EXPECT_GE(verifier.size(), 43);
    // The challenge is recomputed with the client's own helper, so this proves that the sent
    // challenge belongs to the stored verifier, not that the hash itself is right.
    EXPECT_EQ(body.value("code_challenge").toString(), PkceStore::challengeOf(verifier));
}

TEST_F(BackendWireTest, PasswordRecoverySendsTheAddressAndRedirect)
{
    net->expect(CannedReply::json(200, QJsonObject{}));
    runTask(client->auth().resetPasswordForEmail("ana@example.test", "http://localhost:3000"));
    const RecordedRequest& r = net->last();
    EXPECT_EQ(r.path, "/auth/v1/recover");
    EXPECT_EQ(r.query, "redirect_to=http%3A%2F%2Flocalhost%3A3000");
    EXPECT_EQ(r.json().toObject().value("email").toString(), "ana@example.test");
    // A missing key also reads as an empty string, so this fails both when the challenge is absent
    // and when it is blank.
    EXPECT_FALSE(r.json().toObject().value("code_challenge").toString().isEmpty());
}

// Nobody is signed in here, so only the kind of project key decides: a publishable key goes in no
// Authorization header, while a key that is itself a JWT is sent as the bearer.
TEST_F(BackendWireTest, AuthorizationCarriesTheUserTokenOrOnlyALegacyKey)
{
    net->expect(CannedReply::json(200, QJsonArray{}));
    runTask(client->from("t").execute());
    EXPECT_FALSE(net->last().hasHeader("Authorization")) << "a publishable key is not a bearer token";

    const QString legacy = fakeJwt("anon", "");
    // A second client with another key that reports to the same recording network, so net->last()
    // sees its request.
    auto legacyClient = makeClient(legacy);
    net->expect(CannedReply::json(200, QJsonArray{}));
    runTask(legacyClient->from("t").execute());
    EXPECT_EQ(net->last().header("Authorization"), "Bearer " + legacy.toUtf8());
}

TEST_F(BackendWireTest, BulkUpsertOfRowsWithDifferentColumnsGoesOneKeySetPerRequest)
{
    signIn();
    // Sent together, the second row would get NULL written over its stored "notes".
    const QJsonArray rows{QJsonObject{{"id", "a"}, {"notes", "x"}}, QJsonObject{{"id", "b"}},
                          QJsonObject{{"id", "c"}, {"notes", "y"}}};
    // Replies are queued in the order of the expected requests: first the rows with "id" and
    // "notes" (a and c), then the row with "id" alone (b).
    net->expect(CannedReply::json(201, QJsonArray{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "c"}}}));
    net->expect(CannedReply::json(200, QJsonArray{QJsonObject{{"id", "b"}}}));
    const QJsonArray back = runTask(client->from("packages").upsert(rows, "id", true));
    ASSERT_EQ(net->requests().size(), 2);
    // Rows are grouped by their set of keys, not by being neighbours: rows 0 and 2 travel together
    // although row 1 stands between them.
    EXPECT_EQ(net->requests().at(0).json(), QJsonValue(QJsonArray{rows.at(0), rows.at(2)}));
    EXPECT_EQ(net->requests().at(1).json(), QJsonValue(QJsonArray{rows.at(1)}));
    // The rows of both replies are joined into one result, 2 + 1 = 3. Their order is not checked.
    EXPECT_EQ(back.size(), 3);
}

// Without a filter such a call would address every row of the table, so the client itself must
// fail it. No reply is queued, since no request may go out.
TEST_F(BackendWireTest, UpdateAndDeleteWithoutAFilterAreRefusedBeforeSending)
{
    signIn();
    EXPECT_EQ(expectFailure(client->from("work_orders").update(QJsonObject{{"status", "x"}})).code,
              "missing_filter");
    EXPECT_EQ(expectFailure(client->from("work_orders").remove()).code, "missing_filter");
    EXPECT_TRUE(net->requests().isEmpty());
}

TEST_F(BackendWireTest, ResultsAreDecodedPerShape)
{
    signIn();
    net->expect(CannedReply::empty(204));
    EXPECT_TRUE(runTask(client->rpc("accept_organization_invitation")).isNull());
    // A procedure called without arguments still sends an empty JSON object, not an empty body.
    EXPECT_EQ(net->last().body, "{}");
    // A bare JSON number is a valid reply and must arrive as that number.
    net->expect(CannedReply::json(200, QJsonValue(3)));
    EXPECT_EQ(runTask(client->rpc("count_things")), QJsonValue(3));
    // A reply that isn't JSON comes back as a string value.
    net->expect(CannedReply::raw(200, "plain text", "text/plain"));
    EXPECT_EQ(runTask(client->functions().invoke("f")), QJsonValue("plain text"));
    // The token already holds an encoded plus. It must stay %2B, neither decoded to "+" nor
    // encoded again to %252B.
    net->expect(CannedReply::json(200, QJsonObject{{"signedURL", "/object/sign/b/a.png?token=t%2Bx"}}));
    EXPECT_EQ(runTask(client->storage().from("b").createSignedUrl("a.png", 60)).toEncoded(),
              "https://proj.example.test/storage/v1/object/sign/b/a.png?token=t%2Bx");
    // The service names the object unencoded; the client encodes it once.
    net->expect(CannedReply::json(
        200,
        QJsonObject{{"signedURL", QStringLiteral("/object/sign/b/Unit 5A #2 \u00e9t\u00e9.png?token=t")}}));
    // The "#" has to become %23, or the rest of the name and the token would turn into a URL
    // fragment. The accented letters are encoded as their UTF-8 bytes, while the "?" before the
    // token stays a separator.
    EXPECT_EQ(
        runTask(
            client->storage().from("b").createSignedUrl(QStringLiteral("Unit 5A #2 \u00e9t\u00e9.png"), 60))
            .toEncoded(),
        "https://proj.example.test/storage/v1/object/sign/b/Unit%205A%20%232%20%C3%A9t%C3%A9.png?token=t");
}

TEST_F(BackendWireTest, MaybeSingleGivesNoneOneOrAnError)
{
    signIn();
    net->expect(CannedReply::json(200, QJsonArray{}));
    EXPECT_FALSE(runTask(client->from("t").eq("a", 1).maybeSingle()).has_value());
    net->expect(CannedReply::json(200, QJsonArray{QJsonObject{{"a", 1}}}));
    EXPECT_EQ(runTask(client->from("t").eq("a", 1).maybeSingle())->value("a").toInt(), 1);
    // The reply is a plain 200 with two rows, so the error must come from the client counting
    // them. It uses the service's own code for this, which lets callers handle both alike.
    net->expect(CannedReply::json(200, QJsonArray{QJsonObject{{"a", 1}}, QJsonObject{{"a", 1}}}));
    EXPECT_EQ(expectFailure(client->from("t").eq("a", 1).maybeSingle()).code, "PGRST116");
}

} // namespace
