// The workspace server itself, driven with plain HTTP and websocket requests (not our client):
// auth flows and error bodies, the REST grammar, row rules, SQL safety, storage paths,
// realtime delivery and the fault switches.

#include "support/workspace_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Anything that is not an array goes through toObject(), so a null or a plain string would be sent
// as "{}". The compact form, together with QJsonObject keeping its keys sorted, lets tests compare
// the result byte for byte with a literal.
QByteArray toJson(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Encodes everything outside the unreserved characters, so '&', '=', '/' and quotes inside a value
// cannot split the URL it is placed in. The result is pure ASCII, which makes the Latin-1
// conversion lossless.
QString enc(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// A file that cannot be opened gives an empty array, the same as an empty file, so the caller
// cannot tell the two apart.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One HTTP/1.1 request written by hand over TLS, for request targets that a client library
// would rewrite. Returns status and body.
std::pair<int, QByteArray> rawRequest(const WorkspaceServer& ws, const QByteArray& method, const QByteArray& target,
                                      const QByteArray& body, const QString& bearer)
{
    // The target goes on the request line exactly as given: no normalizing and no escaping, so the
    // caller must pass something without spaces or line breaks. If the TLS handshake fails, the
    // result is status 0 with the socket's error text as the body, which then shows up in the
    // failing expectation.
    QSslSocket socket;
    socket.connectToHostEncrypted(ws.origin().host(), static_cast<quint16>(ws.origin().port()));
    if (!socket.waitForEncrypted(10000))
        return {0, socket.errorString().toUtf8()};
    // The body length is stated because the server has no other way to know where the upload ends,
    // and "Connection: close" says that no second request follows on this socket.
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: " + ws.origin().host().toUtf8() + "\r\napikey: "
                 + ws.publishableKey().toUtf8() + "\r\nAuthorization: Bearer " + bearer.toUtf8()
                 + "\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\n\r\n" + body);
    QByteArray response;
    qsizetype split = -1;
    // Stays -1 until the full header block with a Content-Length has arrived. Until then the loop
    // reads on, and it also stops when the peer closes or nothing comes for 10 seconds, which
    // covers replies that state no length.
    qsizetype expected = -1;
    // The reply is complete at header size plus the 4 bytes of the blank line plus the body. With
    // the header end found at 120 and a length of 50, reading stops once 174 bytes are there.
    while ((expected < 0 || response.size() < split + 4 + expected) && socket.waitForReadyRead(10000)) {
        response += socket.readAll();
        split = response.indexOf("\r\n\r\n");
        // Header names are case-insensitive, so the search runs on a lowercased copy; lowercasing
        // does not move any byte, so the position also fits the original. The check against split
        // below ignores the same words when they occur in the body.
        const qsizetype length = response.toLower().indexOf("content-length: ");
        if (split >= 0 && length >= 0 && length < split)
            expected = response.mid(length + 16, response.indexOf("\r\n", length) - length - 16).toLongLong();
    }
    // In "HTTP/1.1 400 Bad Request" the status starts at offset 9 and is 3 digits long. An empty
    // reply gives status 0, and a reply whose headers never ended gives an empty body.
    return {response.mid(9, 3).toInt(), split < 0 ? QByteArray() : response.mid(split + 4)};
}

// With this header the auth service puts the error name into "code" and the text into "message".
// Without it "code" is the HTTP status as a number and the name sits in "error_code", so a test
// that compares "code" with a name has to send it.
const QList<QPair<QByteArray, QByteArray>> kNewErrors{{"X-Supabase-Api-Version", "2024-01-01"}};
// Asks the REST side to return the rows it wrote. Tests need it to read a generated id or to count
// how many rows a PATCH really touched.
const QList<QPair<QByteArray, QByteArray>> kRepresentation{{"Prefer", "return=representation"}};

// The tests work against one shared server, so nothing here starts from an empty database. They
// stay apart by creating their own workspace or unique mail domain and by filtering on its ids; a
// new test must do the same, and a fault or rule it sets should match its own data only.
class WorkspaceServerTest : public ::testing::Test {
protected:
    WorkspaceServer& ws = WorkspaceServer::shared();

    // An empty bearer means an anonymous call, which carries no user identity. The body goes
    // through toJson, so even an empty value is sent as "{}"; calls that need a truly empty body
    // use ws.request directly.
    WorkspaceReply post(const QString& path, const QJsonValue& body, const QString& bearer = {},
                        const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return ws.request("POST", path, toJson(body), bearer, headers);
    }
    WorkspaceReply get(const QString& path, const QString& bearer = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return ws.request("GET", path, {}, bearer, headers);
    }
    // Inserts as the workspace's manager, so the row rules apply to it as to a real user. It
    // returns a value and therefore cannot use ASSERT: a failed insert is reported by EXPECT and
    // gives an empty id, and the calling test runs on.
    QString addBuilding(const TestWorkspace& w, const QString& name)
    {
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/buildings?select=id"),
                                      QJsonObject{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("name"), name}},
                                      w.manager.accessToken, kRepresentation);
        EXPECT_EQ(r.status, 201) << r.body.constData();
        return r.json().toArray().first().toObject().value(QStringLiteral("id")).toString();
    }
};

// ---------------------------------------------------------------------------------------------
// Auth

TEST_F(WorkspaceServerTest, SignUpNeedsTheEmailLinkWhichSignsTheUserIn)
{
    // A fresh domain and address for each run, so that the account cannot exist yet and the mail
    // list for it starts empty.
    const QString email = WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain());
    const QJsonObject signup{{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("Secret-pass-1")},
                             {QStringLiteral("data"), QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ann")},
                                                                  {QStringLiteral("company_name"), QStringLiteral("Ann Co")}}}};
    const WorkspaceReply created = post(QStringLiteral("/auth/v1/signup?redirect_to=") + enc(QStringLiteral("http://localhost:3000/")), signup);
    ASSERT_EQ(created.status, 200) << created.body.constData();
    // The account exists but is unconfirmed, so the reply describes the user and must not contain
    // a session.
    EXPECT_FALSE(created.json().toObject().contains(QStringLiteral("access_token")));
    EXPECT_EQ(created.json()[QStringLiteral("identities")].toArray().size(), 1);

    const QJsonObject credentials{{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("Secret-pass-1")}};
    // The password is right here, so the refusal can only come from the missing confirmation. The
    // same credentials succeed further down, after the link was followed.
    const WorkspaceReply early = post(QStringLiteral("/auth/v1/token?grant_type=password"), credentials, {}, kNewErrors);
    EXPECT_EQ(early.status, 400);
    EXPECT_EQ(early.json()[QStringLiteral("code")].toString(), QStringLiteral("email_not_confirmed"));
    EXPECT_EQ(early.json()[QStringLiteral("message")].toString(), QStringLiteral("Email not confirmed"));

    const QList<RecordedEmail> mails = ws.emailsTo(email);
    // Exactly one mail: the sign-in attempt refused above must not have sent another.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().kind, QStringLiteral("signup"));
    const QString link = mails.first().link;
    ASSERT_TRUE(link.startsWith(ws.origin().toString() + QStringLiteral("/auth/v1/verify?")));
    // The mail holds an absolute URL while request() takes a path, so the origin is cut off the
    // front. The apikey is sent empty because someone who clicks a link in a mail has no key to
    // offer.
    const WorkspaceReply followed = ws.request("GET", link.mid(ws.origin().toString().size()), {}, {}, {{"apikey", ""}});
    EXPECT_EQ(followed.status, 303);
    // The session comes back in the URL fragment, behind '#'. Browsers do not send that part to
    // the web server, so the tokens reach only the page itself.
    const QString location = QString::fromUtf8(followed.header("Location"));
    EXPECT_TRUE(location.startsWith(QStringLiteral("http://localhost:3000/#access_token="))) << qPrintable(location);
    EXPECT_TRUE(location.contains(QStringLiteral("&type=signup")));

    const WorkspaceReply again = ws.request("GET", link.mid(ws.origin().toString().size()));
    EXPECT_TRUE(QString::fromUtf8(again.header("Location")).contains(QStringLiteral("error_code=otp_expired"))) << "links work once";
    const WorkspaceReply signedIn = post(QStringLiteral("/auth/v1/token?grant_type=password"), credentials);
    ASSERT_EQ(signedIn.status, 200);
    // The company of a self-registered user becomes an organization it owns.
    const QJsonArray members = get(QStringLiteral("/rest/v1/organization_members?select=role,organizations(name)"),
                                   signedIn.json()[QStringLiteral("access_token")].toString()).json().toArray();
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0][QStringLiteral("role")].toString(), QStringLiteral("owner"));
    EXPECT_EQ(members[0][QStringLiteral("organizations")][QStringLiteral("name")].toString(), QStringLiteral("Ann Co"));
}

// The order of the steps matters: the link turns into a code, a wrong verifier fails without using
// the code up, the right one succeeds, and a repeat finds nothing left.
TEST_F(WorkspaceServerTest, PkceLinkGivesACodeThatOnlyTheVerifierExchangesOnce)
{
    const QString domain = WorkspaceServer::uniqueDomain();
    const WorkspaceUser user = ws.createUser(WorkspaceServer::uniqueEmail(domain));
    // PKCE wants a verifier of 43 to 128 characters. This one has 9 for the prefix plus 64 hex
    // digits, 73 in all, and the domain in the hash input makes it differ between runs.
    const QByteArray verifier = "verifier-" + QCryptographicHash::hash("seed" + domain.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The S256 challenge is the base64url form of the verifier's SHA-256 without padding; 32 hash
    // bytes become 43 characters. With '=' padding or the ordinary base64 alphabet, it would not
    // match what the server computes from the verifier.
    const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The redirect target already has a query of its own. The server has to append with '&' and
    // keep x=1, which the expected prefix "cb?x=1&code=" checks.
    const WorkspaceReply sent = post(QStringLiteral("/auth/v1/recover?redirect_to=") + enc(QStringLiteral("http://localhost:3000/cb?x=1")),
                                     QJsonObject{{QStringLiteral("email"), user.email}, {QStringLiteral("code_challenge"), challenge},
                                                 {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}});
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    const QString link = ws.emailsTo(user.email).last().link;
    ASSERT_TRUE(link.contains(QStringLiteral("token=pkce_")));
    const QString location = QString::fromUtf8(ws.request("GET", link.mid(ws.origin().toString().size())).header("Location"));
    ASSERT_TRUE(location.startsWith(QStringLiteral("http://localhost:3000/cb?x=1&code="))) << qPrintable(location);
    // In this flow the code arrives in the query and not in the fragment, so QUrlQuery can pick it
    // out.
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));

    auto exchange = [&](const QByteArray& v) {
        return post(QStringLiteral("/auth/v1/token?grant_type=pkce"),
                    QJsonObject{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), QString::fromLatin1(v)}}, {}, kNewErrors);
    };
    // The wrong verifier is 44 characters long, within the allowed range, so it is refused because
    // it does not match the challenge and not because of its length.
    EXPECT_EQ(exchange("wrong-verifier-wrong-verifier-wrong-verifier").json()[QStringLiteral("code")].toString(),
              QStringLiteral("bad_code_verifier"));
    const WorkspaceReply session = exchange(verifier);
    ASSERT_EQ(session.status, 200) << session.body.constData();
    EXPECT_EQ(session.json()[QStringLiteral("user")][QStringLiteral("id")].toString(), user.id);
    // The successful exchange consumed the code. Even the right verifier now gets the answer for a
    // code that does not exist.
    const WorkspaceReply reused = exchange(verifier);
    EXPECT_EQ(reused.status, 404);
    EXPECT_EQ(reused.json()[QStringLiteral("code")].toString(), QStringLiteral("flow_state_not_found"));
}

// Rules are set per mail domain, which lets this test use extreme values on the shared server
// without touching accounts of other tests.
TEST_F(WorkspaceServerTest, PerDomainRulesAutoConfirmExpireFlowsAndLimitEmails)
{
    const QString domain = WorkspaceServer::uniqueDomain();
    // By position: no mail confirmation needed, an email limit of 60, a flow state lifetime of 0,
    // and no value for the access token lifetime. This has to run before the sign-up, which
    // already depends on the first value.
    ws.setAuthRules(domain, AuthRules{false, 60, 0, std::nullopt});
    const QJsonObject signup{{QStringLiteral("email"), WorkspaceServer::uniqueEmail(domain)},
                             {QStringLiteral("password"), QStringLiteral("Secret-pass-1")}};
    const WorkspaceReply first = post(QStringLiteral("/auth/v1/signup"), signup);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(first.json()[QStringLiteral("access_token")].toString().isEmpty()) << "auto-confirmed sign-up signs in";
    const WorkspaceReply duplicate = post(QStringLiteral("/auth/v1/signup"), signup, {}, kNewErrors);
    EXPECT_EQ(duplicate.status, 422);
    EXPECT_EQ(duplicate.json()[QStringLiteral("code")].toString(), QStringLiteral("user_already_exists"));

    const QJsonObject recover{{QStringLiteral("email"), signup[QStringLiteral("email")]}};
    EXPECT_EQ(post(QStringLiteral("/auth/v1/recover"), recover).status, 200);
    // Same address, directly after a mail that was sent, so the limit applies. The next request
    // goes to another address of the same domain and passes, which shows that the limit counts per
    // address and not per domain.
    const WorkspaceReply limited = post(QStringLiteral("/auth/v1/recover"), recover, {}, kNewErrors);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()[QStringLiteral("code")].toString(), QStringLiteral("over_email_send_rate_limit"));
    EXPECT_EQ(post(QStringLiteral("/auth/v1/recover"), QJsonObject{{QStringLiteral("email"), WorkspaceServer::uniqueEmail(domain)}}).status, 200)
        << "unknown addresses are not revealed";

    // Flow states of this domain live 0 seconds.
    const QString challenge(43, QLatin1Char('a'));
    // A second account is needed because the first address has just hit its mail limit; asking for
    // it again would give 429 and no link.
    const QString other = WorkspaceServer::uniqueEmail(domain);
    ws.createUser(other);
    post(QStringLiteral("/auth/v1/recover"), QJsonObject{{QStringLiteral("email"), other}, {QStringLiteral("code_challenge"), challenge},
                                                         {QStringLiteral("code_challenge_method"), QStringLiteral("plain")}});
    // Following the link still hands out a code although the flow state lives 0 seconds. The
    // expiry is noticed at the exchange, where the error differs from the one for an unknown or
    // used code.
    const QString location = QString::fromUtf8(ws.request("GET", ws.emailsTo(other).last().link.mid(ws.origin().toString().size())).header("Location"));
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));
    const WorkspaceReply expired = post(QStringLiteral("/auth/v1/token?grant_type=pkce"),
                                        QJsonObject{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), challenge}}, {}, kNewErrors);
    EXPECT_EQ(expired.status, 422);
    EXPECT_EQ(expired.json()[QStringLiteral("code")].toString(), QStringLiteral("flow_state_expired"));
}

// The same wrong login is sent twice, once without and once with the version header, so any
// difference between the two bodies comes from that header alone.
TEST_F(WorkspaceServerTest, ErrorBodiesFollowTheApiVersionHeader)
{
    const QJsonObject wrong{{QStringLiteral("email"), QStringLiteral("nobody@nowhere.test")}, {QStringLiteral("password"), QStringLiteral("x")}};
    const WorkspaceReply legacy = post(QStringLiteral("/auth/v1/token?grant_type=password"), wrong);
    EXPECT_EQ(legacy.status, 400);
    // Read as a number on purpose: toInt() gives 0 for a JSON string, so this fails if the old
    // form ever carried the error name here.
    EXPECT_EQ(legacy.json()[QStringLiteral("code")].toInt(), 400);
    EXPECT_EQ(legacy.json()[QStringLiteral("error_code")].toString(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(legacy.json()[QStringLiteral("msg")].toString(), QStringLiteral("Invalid login credentials"));
    const WorkspaceReply current = post(QStringLiteral("/auth/v1/token?grant_type=password"), wrong, {}, kNewErrors);
    EXPECT_EQ(current.json()[QStringLiteral("code")].toString(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(current.header("x-sb-error-code"), QByteArray("invalid_credentials"));
    // An unknown key is turned away before the endpoint is reached, even for settings, which need
    // no user.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/auth/v1/settings"), {}, {}, {{"apikey", "unknown"}}).status, 401);
}

// A refresh token is good for one use. Seeing an old one again means that two holders share it, so
// the server ends the whole session and not just that token.
TEST_F(WorkspaceServerTest, RefreshTokensRotateAndAReusedOneEndsTheSession)
{
    const TestWorkspace w = ws.createWorkspace();
    auto refresh = [&](const QString& token) {
        return post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"), QJsonObject{{QStringLiteral("refresh_token"), token}}, {}, kNewErrors);
    };
    // Say the workspace came with token T1. This call swaps T1 for T2; the next line presents T1
    // again and ends the session; after that T2 is unknown as well, though it was never used.
    const WorkspaceReply rotated = refresh(w.manager.refreshToken);
    ASSERT_EQ(rotated.status, 200);
    const QString next = rotated.json()[QStringLiteral("refresh_token")].toString();
    EXPECT_NE(next, w.manager.refreshToken);
    EXPECT_EQ(refresh(w.manager.refreshToken).json()[QStringLiteral("code")].toString(), QStringLiteral("refresh_token_already_used"));
    EXPECT_EQ(refresh(next).json()[QStringLiteral("code")].toString(), QStringLiteral("refresh_token_not_found"));
    // The access token has not been altered, but the session it names is gone, and the auth
    // service looks that up instead of trusting the signature alone.
    EXPECT_EQ(get(QStringLiteral("/auth/v1/user"), w.manager.accessToken, kNewErrors).json()[QStringLiteral("code")].toString(),
              QStringLiteral("session_not_found"));
}

// ---------------------------------------------------------------------------------------------
// REST grammar

TEST_F(WorkspaceServerTest, SelectEmbedsFiltersAndOrdersNullsLast)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("Main"));
    QJsonArray rows;
    // The values are picked so that each query below has one possible answer: one null size, one
    // size exactly on the border of a comparison (500), and one number with a space in it.
    const QList<QPair<QString, QJsonValue>> apartments{{QStringLiteral("1A"), 500}, {QStringLiteral("2B"), QJsonValue::Null},
                                                       {QStringLiteral("3C"), 900}, {QStringLiteral("4 D"), 700}};
    for (const auto& [number, size] : apartments)
        rows.append(QJsonObject{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("building_id"), building},
                                {QStringLiteral("apartment_number"), number}, {QStringLiteral("square_footage"), size}});
    // An array body inserts the four rows with one request.
    ASSERT_EQ(post(QStringLiteral("/rest/v1/apartments"), rows, w.manager.accessToken).status, 201);

    // Joins the apartment numbers in the order the server returned them, so one string comparison
    // checks both which rows matched and how they were sorted. The organization filter is part of
    // each query, and the caller's part is appended after '&'.
    auto numbers = [&](const QString& query) {
        QStringList out;
        const WorkspaceReply r = get(QStringLiteral("/rest/v1/apartments?select=apartment_number&organization_id=eq.") + w.organizationId + '&' + query,
                                     w.manager.accessToken);
        EXPECT_EQ(r.status, 200) << qPrintable(query) << r.body.constData();
        for (const QJsonValue& v : r.json().toArray())
            out.append(v[QStringLiteral("apartment_number")].toString());
        return out.join(QLatin1Char(','));
    };
    // The sizes descend 900, 700, 500 and the null of 2B goes last. The next query drops
    // "nullslast" and 2B moves to the front, because PostgreSQL treats null as larger than any
    // value when sorting.
    EXPECT_EQ(numbers(QStringLiteral("order=square_footage.desc.nullslast")), QStringLiteral("3C,4 D,1A,2B"));
    EXPECT_EQ(numbers(QStringLiteral("order=square_footage.desc")), QStringLiteral("2B,3C,4 D,1A"));
    // 1A has exactly 500 and falls out of a strict "greater than". 2B falls out too, since a
    // comparison with null is not true.
    EXPECT_EQ(numbers(QStringLiteral("square_footage=gt.500&order=apartment_number")), QStringLiteral("3C,4 D"));
    // Two conditions on the same column are combined with AND: 500 is too small, 900 is too large,
    // and 700 remains. Keeping query parameters in a map by name would lose one of them.
    EXPECT_EQ(numbers(QStringLiteral("square_footage=lte.700&square_footage=gte.600")), QStringLiteral("4 D"));
    // %22 is a double quote: list entries may be quoted, and the quotes are not part of the value.
    // The entry "zz" matches no row and causes no error.
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=in.(1A,%223C%22,zz)&order=apartment_number.asc")), QStringLiteral("1A,3C"));
    EXPECT_EQ(numbers(QStringLiteral("square_footage=is.null")), QStringLiteral("2B"));
    // '*' stands in for SQL's '%', which would need escaping in a URL, and ilike ignores case, so
    // a lowercase c finds 3C.
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=ilike.*c&order=apartment_number")), QStringLiteral("3C"));
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=neq.1A&square_footage=not.is.null&order=apartment_number")), QStringLiteral("3C,4 D"));
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=eq.4+D")), QStringLiteral("4 D")) << "'+' is a space, as PostgREST reads it";
    // Both branches contribute a row: 2B has no size and 1A has the number. The organization
    // filter outside the brackets still applies to both.
    EXPECT_EQ(numbers(QStringLiteral("or=(square_footage.is.null,apartment_number.eq.1A)&order=apartment_number")), QStringLiteral("1A,2B"));
    // The sorted list is 1A, 2B, 3C, 4 D; the offset skips 1A and the limit keeps the next two.
    EXPECT_EQ(numbers(QStringLiteral("order=apartment_number&limit=2&offset=1")), QStringLiteral("2B,3C"));

    // The part after '!' names the foreign key to follow, which tells the server which
    // relationship to embed. The result still appears under the plain table name "profiles".
    const WorkspaceReply members = get(QStringLiteral("/rest/v1/organization_members?select=id,role,organizations(name),"
                                                      "profiles!organization_members_user_id_profiles_fkey(full_name,avatar_path)"),
                                       w.manager.accessToken);
    ASSERT_EQ(members.status, 200) << members.body.constData();
    const QJsonObject member = members.json()[0].toObject();
    EXPECT_EQ(member[QStringLiteral("organizations")][QStringLiteral("name")].toString(), w.organizationName);
    EXPECT_EQ(member[QStringLiteral("profiles")][QStringLiteral("full_name")].toString(), w.manager.fullName);
    EXPECT_TRUE(member[QStringLiteral("profiles")].toObject().contains(QStringLiteral("avatar_path")));

    // Order and limit for embedded rows are addressed by the alias "flats", not by the table name.
    // The Accept header asks for a single object instead of an array, which is why "flats" can be
    // read straight from the top level.
    const WorkspaceReply nested = get(QStringLiteral("/rest/v1/buildings?select=name,flats:apartments(apartment_number)"
                                                     "&flats.order=apartment_number.desc&flats.limit=2&id=eq.") + building,
                                      w.manager.accessToken, {{"Accept", "application/vnd.pgrst.object+json"}});
    ASSERT_EQ(nested.status, 200) << nested.body.constData();
    EXPECT_EQ(toJson(nested.json()[QStringLiteral("flats")]), QByteArray(R"([{"apartment_number":"4 D"},{"apartment_number":"3C"}])"));
}

// Both upserts hit the same key but send different columns. A column that the second request
// leaves out must keep its stored value and not be reset to null.
TEST_F(WorkspaceServerTest, UpsertOnACompositeTargetMergesOnlyTheSentColumns)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("Main"));
    // The conflict target needs both columns: apartment number 7 may exist in many buildings, and
    // just the pair identifies a row. The select part limits what comes back to the two columns
    // under test.
    const QString path = QStringLiteral("/rest/v1/apartments?on_conflict=building_id,apartment_number&select=unit_type,square_footage");
    const QList<QPair<QByteArray, QByteArray>> merge{{"Prefer", "resolution=merge-duplicates,return=representation"}};
    const QJsonObject key{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("building_id"), building},
                          {QStringLiteral("apartment_number"), QStringLiteral("7")}};
    QJsonObject first = key;
    first.insert(QStringLiteral("unit_type"), QStringLiteral("Studio"));
    EXPECT_EQ(post(path, first, w.manager.accessToken, merge).status, 201);
    QJsonObject second = key;
    second.insert(QStringLiteral("square_footage"), 640);
    // "Studio" was sent by the first request and 640 by this one, so seeing both in the reply
    // proves the merge. The status is 200 here and 201 for the first request, which tells an
    // update from an insert.
    const WorkspaceReply merged = post(path, second, w.manager.accessToken, merge);
    EXPECT_EQ(merged.status, 200) << "nothing inserted";
    EXPECT_EQ(toJson(merged.json()), QByteArray(R"([{"square_footage":640,"unit_type":"Studio"}])"));
    // Without the merge preference, the same row runs into the unique constraint, reported with
    // PostgreSQL's code 23505 for a unique violation.
    const WorkspaceReply plain = post(QStringLiteral("/rest/v1/apartments"), first, w.manager.accessToken);
    EXPECT_EQ(plain.status, 409);
    EXPECT_EQ(plain.json()[QStringLiteral("code")].toString(), QStringLiteral("23505"));
}

// Clients branch on these codes, so both the HTTP status and the code in the body are compared.
// Codes starting with PGRST come from the REST layer, while the plain five-character ones are
// SQLSTATE values.
TEST_F(WorkspaceServerTest, ErrorsCarryPostgrestCodesAndStatuses)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString token = w.manager.accessToken;
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QString code;
    };
    // The first case filters buildings by an organization's id: a well-formed uuid that matches no
    // building, so the single-object request finds zero rows and gives 406. PATCH and DELETE are
    // sent without a filter and must be refused, as they would otherwise touch each row the caller
    // can reach.
    const QList<Case> cases{
        {"GET", QStringLiteral("/rest/v1/buildings?id=eq.") + w.organizationId, {}, {{"Accept", "application/vnd.pgrst.object+json"}}, 406, QStringLiteral("PGRST116")},
        {"GET", QStringLiteral("/rest/v1/no_such_table"), {}, {}, 404, QStringLiteral("PGRST205")},
        {"GET", QStringLiteral("/rest/v1/buildings?id=eq.not-a-uuid"), {}, {}, 400, QStringLiteral("22P02")},
        {"GET", QStringLiteral("/rest/v1/buildings?select=id,nothing(id)"), {}, {}, 400, QStringLiteral("PGRST200")},
        {"POST", QStringLiteral("/rest/v1/buildings"), R"({"organization_id":")" + w.organizationId.toUtf8() + R"(","colour":"red"})", {}, 400, QStringLiteral("PGRST204")},
        {"POST", QStringLiteral("/rest/v1/buildings"), "not json", {}, 400, QStringLiteral("PGRST102")},
        {"PATCH", QStringLiteral("/rest/v1/buildings"), R"({"name":"all"})", {}, 400, QStringLiteral("21000")},
        {"DELETE", QStringLiteral("/rest/v1/buildings"), {}, {}, 400, QStringLiteral("21000")},
        {"POST", QStringLiteral("/rest/v1/rpc/no_such_function"), "{}", {}, 404, QStringLiteral("PGRST202")},
    };
    // The same valid manager token is used for all cases, so a refusal comes from the request
    // itself and not from missing rights.
    for (const Case& c : cases) {
        const WorkspaceReply r = ws.request(c.method, c.path, c.body, token, c.headers);
        EXPECT_EQ(r.status, c.status) << c.method.constData() << ' ' << qPrintable(c.path) << ' ' << r.body.constData();
        EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), c.code) << qPrintable(c.path);
    }
    // A bearer that cannot be parsed has its own code, different from the PGRST303 that an expired
    // but well-formed token gets.
    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings"), QStringLiteral("not.a.jwt")).json()[QStringLiteral("code")].toString(),
              QStringLiteral("PGRST301"));
}

TEST_F(WorkspaceServerTest, StaffProceduresRespectRolesAndActivateInvitations)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser desk = ws.addMember(w, QStringLiteral("front_desk"));
    // The third argument is the membership status. This user can sign in and holds a token, but
    // the membership is not active until the invitation is accepted.
    const WorkspaceUser invited = ws.addMember(w, QStringLiteral("technician"), QStringLiteral("invited"));
    const QJsonObject args{{QStringLiteral("p_organization_id"), w.organizationId}};

    const WorkspaceReply list = post(QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"), args, w.manager.accessToken);
    ASSERT_EQ(list.status, 200) << list.body.constData();
    QStringList emails;
    for (const QJsonValue& row : list.json().toArray())
        emails.append(row[QStringLiteral("email")].toString());
    // Checks that the three known addresses are present without fixing the order of the list. The
    // invited person must be in it although the membership is still pending.
    EXPECT_TRUE(emails.contains(w.manager.email) && emails.contains(desk.email) && emails.contains(invited.email));
    // The same call with the same arguments, but from a front desk member: the role decides, and
    // the answer is PostgreSQL's 42501 for insufficient privilege.
    const WorkspaceReply refused = post(QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"), args, desk.accessToken);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));

    // The invited user reads their own membership row before and after accepting, so the change
    // from "invited" to "active" is seen through the same path.
    const QString mine = QStringLiteral("/rest/v1/organization_members?select=status&user_id=eq.") + invited.id;
    EXPECT_EQ(get(mine, invited.accessToken).json()[0][QStringLiteral("status")].toString(), QStringLiteral("invited"));
    // Sent through ws.request because post() would add a "{}" body. The function returns nothing,
    // hence 204 and an empty body.
    const WorkspaceReply accepted = ws.request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation"), {}, invited.accessToken);
    EXPECT_EQ(accepted.status, 204);
    EXPECT_TRUE(accepted.body.isEmpty());
    EXPECT_EQ(get(mine, invited.accessToken).json()[0][QStringLiteral("status")].toString(), QStringLiteral("active"));
    EXPECT_EQ(ws.request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation")).status, 401) << "anon may not call it";
}

// ---------------------------------------------------------------------------------------------
// Row rules

TEST_F(WorkspaceServerTest, RowRulesRefuseAnonymousCallersAndOtherOrganizations)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    // Created first so that B really owns a row; otherwise the empty results that A gets below
    // would prove nothing.
    const QString buildingB = addBuilding(b, QStringLiteral("B house"));

    // Anonymous callers get an error and not an empty list. The code is 42501 as for a signed-in
    // user without rights, but the status is 401 instead of 403, since signing in could help.
    for (const QString& table : {QStringLiteral("organizations"), QStringLiteral("buildings"), QStringLiteral("organization_members")}) {
        const WorkspaceReply anon = get(QStringLiteral("/rest/v1/") + table);
        EXPECT_EQ(anon.status, 401) << qPrintable(table);
        EXPECT_EQ(anon.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));
    }
    EXPECT_EQ(post(QStringLiteral("/rest/v1/buildings"), QJsonObject{{QStringLiteral("organization_id"), b.organizationId}}).status, 401);

    // Reading is not answered with an error: rows of another organization are simply left out of
    // the result.
    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings?organization_id=eq.") + b.organizationId, a.manager.accessToken).json().toArray().size(), 0);
    EXPECT_EQ(get(QStringLiteral("/rest/v1/profiles?id=eq.") + b.manager.id, a.manager.accessToken).json().toArray().size(), 0);
    const WorkspaceReply intrude = post(QStringLiteral("/rest/v1/buildings"),
                                        QJsonObject{{QStringLiteral("organization_id"), b.organizationId}, {QStringLiteral("name"), QStringLiteral("x")}},
                                        a.manager.accessToken);
    EXPECT_EQ(intrude.status, 403);
    EXPECT_EQ(intrude.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));
    const QString aBuilding = addBuilding(a, QStringLiteral("A house"));
    // The organization id is A's own, so a rule that looks at this column alone would let the row
    // in. The building id belongs to B, which means that the rule has to check the referenced
    // building too.
    const WorkspaceReply crossLink = post(QStringLiteral("/rest/v1/apartments"),
                                          QJsonObject{{QStringLiteral("organization_id"), a.organizationId},
                                                      {QStringLiteral("building_id"), buildingB},
                                                      {QStringLiteral("apartment_number"), QStringLiteral("1")}},
                                          a.manager.accessToken);
    EXPECT_EQ(crossLink.status, 403) << "an apartment may not hang off another organization's building";
    // A cannot see B's building, so the update matches zero rows and still succeeds with 200. The
    // representation header is what makes that visible as an empty array.
    const WorkspaceReply patched = ws.request("PATCH", QStringLiteral("/rest/v1/buildings?id=eq.") + buildingB,
                                              R"({"name":"taken"})", a.manager.accessToken, kRepresentation);
    EXPECT_EQ(patched.status, 200);
    EXPECT_EQ(patched.json().toArray().size(), 0);
    // This read takes no user token. Asking as A would show nothing whether or not the name had
    // been changed.
    EXPECT_EQ(ws.serviceSelect(QStringLiteral("buildings"), QStringLiteral("select=name&id=eq.") + buildingB)[0][QStringLiteral("name")].toString(),
              QStringLiteral("B house"));
    EXPECT_FALSE(aBuilding.isEmpty());
}

// Presence is written as an upsert on the organization and user pair, so repeated heartbeats
// update one row instead of piling up.
TEST_F(WorkspaceServerTest, OnlyActiveMembersMarkThemselvesPresent)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser suspended = ws.addMember(w, QStringLiteral("concierge"), QStringLiteral("suspended"));
    const QList<QPair<QByteArray, QByteArray>> upsert{{"Prefer", "resolution=merge-duplicates"}};
    // The time is a fixed value because the test looks at the status codes only: 201 when the row
    // is new, 200 when an existing one was updated.
    auto heartbeat = [&](const WorkspaceUser& u) {
        return post(QStringLiteral("/rest/v1/staff_presence?on_conflict=organization_id,user_id"),
                    QJsonObject{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("user_id"), u.id},
                                {QStringLiteral("last_seen_at"), QStringLiteral("2026-12-14T12:00:00Z")}},
                    u.accessToken, upsert);
    };
    EXPECT_EQ(heartbeat(w.manager).status, 201);
    EXPECT_EQ(heartbeat(w.manager).status, 200);
    // The suspended user is signed in with a working token, so this is 403 and not 401: the
    // refusal rests on the membership status.
    EXPECT_EQ(heartbeat(suspended).status, 403);
    const WorkspaceReply own = get(QStringLiteral("/rest/v1/organization_members?select=status&organization_id=eq.") + w.organizationId
                                       + QStringLiteral("&user_id=eq.") + suspended.id,
                                   suspended.accessToken);
    EXPECT_EQ(toJson(own.json()), QByteArray(R"([{"status":"suspended"}])")) << "a member still reads their own status";
}

TEST_F(WorkspaceServerTest, ExpiredAccessTokensAreRefused)
{
    const TestWorkspace w = ws.createWorkspace();
    // The fourth value is the lifetime of access tokens, here 0. It has to be set before signing
    // in again, because a token carries its expiry from the moment it is issued and the manager's
    // first one stays valid.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 0});
    const WorkspaceUser expired = ws.signIn(w.manager);
    const WorkspaceReply r = get(QStringLiteral("/rest/v1/buildings"), expired.accessToken);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), QStringLiteral("PGRST303"));
    // The auth service words the same expired token differently from the REST side, so a client
    // has to recognize both codes.
    EXPECT_EQ(get(QStringLiteral("/auth/v1/user"), expired.accessToken, kNewErrors).json()[QStringLiteral("code")].toString(), QStringLiteral("bad_jwt"));
}

// ---------------------------------------------------------------------------------------------
// SQL safety: request text is data or refused, never SQL.

TEST_F(WorkspaceServerTest, HostileIdentifiersAreRefusedAndHostileValuesStayData)
{
    const TestWorkspace w = ws.createWorkspace();
    // Mixes both kinds of quotes, a semicolon and a comment marker, so that it would break out of
    // either a quoted string or a quoted identifier if it were pasted into a statement.
    const QString hostile = QStringLiteral("O'Brien \"Tower\"; DROP TABLE public.buildings; --");
    const WorkspaceReply stored = post(QStringLiteral("/rest/v1/buildings?select=name"),
                                       QJsonObject{{QStringLiteral("organization_id"), w.organizationId}, {QStringLiteral("name"), hostile}},
                                       w.manager.accessToken, kRepresentation);
    ASSERT_EQ(stored.status, 201);
    EXPECT_EQ(stored.json()[0][QStringLiteral("name")].toString(), hostile);

    // Starts with a double quote after the x because names are quoted with it in SQL; the encoding
    // keeps the text in one piece inside the URL.
    const QString drop = enc(QStringLiteral("x\"; DROP TABLE public.buildings; --"));
    // Each path puts hostile text where a name is expected: selected column, filter column, sort
    // column, embedded table, cast type, table and function. These cannot be bound as parameters
    // the way values can, so they must be refused.
    const QStringList refused{
        QStringLiteral("/rest/v1/buildings?select=") + drop,
        QStringLiteral("/rest/v1/buildings?") + drop + QStringLiteral("=eq.1"),
        QStringLiteral("/rest/v1/buildings?order=") + drop,
        QStringLiteral("/rest/v1/buildings?select=id,") + drop + QStringLiteral("(id)"),
        QStringLiteral("/rest/v1/buildings?select=id::") + enc(QStringLiteral("text; DROP TABLE public.buildings")),
        QStringLiteral("/rest/v1/") + enc(QStringLiteral("buildings; DROP TABLE public.buildings")),
        QStringLiteral("/rest/v1/rpc/") + enc(QStringLiteral("accept_organization_invitation(); DROP TABLE public.buildings; --")),
    };
    for (const QString& path : refused) {
        const WorkspaceReply r = get(path, w.manager.accessToken);
        // Either status counts as a refusal, as an unusable name may be reported as malformed or
        // as unknown. A 500 would fail the check, since it would suggest that the text got as far
        // as the database.
        EXPECT_TRUE(r.status == 400 || r.status == 404) << qPrintable(path) << " -> " << r.status << r.body.constData();
    }
    // The conflict target matters only when writing, so it needs a POST of its own. The body is
    // otherwise a plausible row, which leaves the bad name as the reason for the 400.
    const WorkspaceReply conflict = post(QStringLiteral("/rest/v1/buildings?on_conflict=") + drop,
                                         QJsonObject{{QStringLiteral("organization_id"), w.organizationId}}, w.manager.accessToken,
                                         {{"Prefer", "resolution=merge-duplicates"}});
    EXPECT_EQ(conflict.status, 400);
    const WorkspaceReply asValue = get(QStringLiteral("/rest/v1/buildings?select=name&name=eq.") + enc(hostile), w.manager.accessToken);
    ASSERT_EQ(asValue.status, 200);
    EXPECT_EQ(asValue.json().toArray().size(), 1) << "quotes and semicolons in a value are only compared";
    // One row also means that the refused upsert above stored nothing, because it carried the same
    // organization id.
    EXPECT_EQ(ws.serviceSelect(QStringLiteral("buildings"), QStringLiteral("select=id&organization_id=eq.") + w.organizationId).size(), 1)
        << "the table is still there with its row";
}

// ---------------------------------------------------------------------------------------------
// Storage

TEST_F(WorkspaceServerTest, StorageUploadsSignsAndRefusesPathsOutsideTheBucket)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace other = ws.createWorkspace();
    // The object name begins with the organization's id. Access is decided on that first folder,
    // as the second workspace's manager is refused below on these same paths.
    const QString object = w.organizationId + QStringLiteral("/incidents/42/Unit_5A.jpg");
    const QString path = QStringLiteral("/storage/v1/object/inspection-media/") + object;
    // The length is given explicitly: 3 marker bytes, 11 characters and the literal's closing zero
    // make 15. The payload therefore holds non-text bytes and a zero, and comparing it after the
    // download shows that nothing was cut or converted.
    const QByteArray bytes("\xFF\xD8\xFF-jpeg-bytes", 15);
    const QList<QPair<QByteArray, QByteArray>> jpeg{{"Content-Type", "image/jpeg"}};

    const WorkspaceReply up = ws.request("POST", path, bytes, w.manager.accessToken, jpeg);
    ASSERT_EQ(up.status, 200) << up.body.constData();
    EXPECT_EQ(up.json()[QStringLiteral("Key")].toString(), QStringLiteral("inspection-media/") + object);
    const WorkspaceReply duplicate = ws.request("POST", path, bytes, w.manager.accessToken, jpeg);
    // Storage errors have two statuses: the HTTP one is 400, while the meaningful one is a string
    // in the body. The checks below therefore read "statusCode" as text.
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(duplicate.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("409"));
    // The same path that was just refused as a duplicate may be overwritten when the x-upsert
    // header is set.
    EXPECT_EQ(ws.request("POST", path, bytes, w.manager.accessToken, {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}}).status, 200);

    const WorkspaceReply down = get(QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + object, w.manager.accessToken);
    EXPECT_EQ(down.body, bytes);
    EXPECT_EQ(down.header("Content-Type"), QByteArray("image/jpeg"));
    // Another organization's file is reported as not found rather than forbidden, so the answer
    // does not reveal that the object exists.
    EXPECT_EQ(get(QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + object, other.manager.accessToken)
                  .json()[QStringLiteral("statusCode")].toString(),
              QStringLiteral("404"));
    // Cuts ".jpg" and adds "-b.jpg", giving Unit_5A-b.jpg. The name is new, so the refusal is
    // about the folder and cannot be mistaken for a duplicate.
    const WorkspaceReply foreignUpload = ws.request("POST", path.chopped(4) + QStringLiteral("-b.jpg"), bytes, other.manager.accessToken, jpeg);
    EXPECT_EQ(foreignUpload.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("403"));

    const WorkspaceReply signedReply = post(QStringLiteral("/storage/v1/object/sign/inspection-media/") + object,
                                            QJsonObject{{QStringLiteral("expiresIn"), 3600}}, w.manager.accessToken);
    // The returned URL is relative to the storage service, so the "/storage/v1" prefix has to be
    // put in front before it can be requested.
    const QString signedUrl = signedReply.json()[QStringLiteral("signedURL")].toString();
    ASSERT_TRUE(signedUrl.startsWith(QStringLiteral("/object/sign/inspection-media/"))) << signedReply.body.constData();
    // Neither a bearer nor a key is sent: the signature in the URL is the whole permission.
    // Altering the last three characters on the next line makes the same URL useless.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl, {}, {}, {{"apikey", ""}}).body, bytes);
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl.chopped(3) + QStringLiteral("abc")).status, 400);

    // Sent byte for byte: an HTTP client library would resolve the dot segments itself.
    const QString storageRoot = QJsonDocument::fromJson(readAll(ws.configPath())).object().value(QStringLiteral("storageRoot")).toString();
    // The time in the name keeps a file left by an earlier run from failing the checks below.
    const QString escapeName = QStringLiteral("escape-") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".txt");
    // Five spellings: plain dots, encoded dots, encoded slashes, an empty segment and encoded
    // backslashes. From inspection-media/<org>/, the first would resolve two levels up to the
    // storage root, while "a/../../" would end in the bucket folder itself; this is why both
    // places are checked afterwards.
    for (const QString& escape : {w.organizationId + QStringLiteral("/../../") + escapeName, w.organizationId + QStringLiteral("/%2e%2e/%2e%2e/") + escapeName,
                                  w.organizationId + QStringLiteral("/a%2F..%2F..%2F") + escapeName, w.organizationId + QStringLiteral("//") + escapeName,
                                  w.organizationId + QStringLiteral("/a%5C..%5C..%5C") + escapeName}) {
        // The manager's own token and folder prefix are used, so the permission on the folder is
        // not what refuses the upload. The InvalidKey code confirms that the name was the reason.
        const auto [status, body] = rawRequest(ws, "POST", "/storage/v1/object/inspection-media/" + escape.toUtf8(), bytes, w.manager.accessToken);
        EXPECT_EQ(status, 400) << qPrintable(escape) << body.constData();
        EXPECT_EQ(QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toString(), QStringLiteral("InvalidKey"))
            << qPrintable(escape) << body.constData();
    }
    EXPECT_FALSE(QFile::exists(storageRoot + QLatin1Char('/') + escapeName));
    EXPECT_FALSE(QFile::exists(storageRoot + QStringLiteral("/inspection-media/") + escapeName));

    // Two names are given but just one exists. The reply lists what was really removed, and the
    // missing name is no error.
    const WorkspaceReply removed = ws.request("DELETE", QStringLiteral("/storage/v1/object/inspection-media"),
                                              toJson(QJsonObject{{QStringLiteral("prefixes"), QJsonArray{object, w.organizationId + QStringLiteral("/none.jpg")}}}),
                                              w.manager.accessToken);
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json().toArray().size(), 1);
    // The signature is still good and has not run out, so the answer is now 404 for the missing
    // object and not the 400 of a spoiled URL.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl).json()[QStringLiteral("statusCode")].toString(), QStringLiteral("404"));
}

// ---------------------------------------------------------------------------------------------
// Realtime

class RealtimeProbe {
public:
    explicit RealtimeProbe(const WorkspaceServer& ws)
    {
        // The websocket lives on the same host and port as the HTTP side. The key travels in the
        // query, and version 1.0.0 of the Phoenix protocol uses messages that are JSON objects,
        // which is the form send() writes and the handler parses.
        QUrl url = ws.origin();
        url.setScheme(QStringLiteral("wss"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=") + ws.publishableKey() + QStringLiteral("&vsn=1.0.0"));
        // Connected before open() so that no early message is lost. Messages are stored in order
        // of arrival, and they arrive only while an event loop runs, which here means during
        // waitUntil.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        m_socket.open(url);
        // Gives up silently after 10 seconds. A connection that failed shows later, when next()
        // returns an empty object and the test's expectation on it fails.
        waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QString& topic, const QString& event, const QJsonObject& payload)
    {
        // Each message gets a new number, which serves as both ref and join_ref, so a join and its
        // reply can be paired.
        const QString ref = QString::number(++m_ref);
        m_socket.sendTextMessage(QString::fromUtf8(toJson(QJsonObject{{QStringLiteral("topic"), topic}, {QStringLiteral("event"), event},
                                                                      {QStringLiteral("payload"), payload}, {QStringLiteral("ref"), ref},
                                                                      {QStringLiteral("join_ref"), ref}})));
    }
    // The first message (kept or arriving) that matches; an empty object after 10 seconds.
    QJsonObject next(const std::function<bool(const QJsonObject&)>& match)
    {
        QJsonObject found;
        waitUntil([&] {
            for (qsizetype i = 0; i < m_messages.size(); ++i) {
                if (match(m_messages[i])) {
                    // The match is taken out of the list, so asking again with the same condition
                    // finds a later message. Those that do not match stay in their order for other
                    // calls.
                    found = m_messages.takeAt(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Returns what no next() call has taken yet. Tests use it to show that something did not
    // arrive, so it should be read after a message that is known to come later.
    QList<QJsonObject> received() const { return m_messages; }

private:
    // Runs an event loop until the condition holds or 10 seconds have passed, and does not say
    // which of the two happened; callers look at their own result.
    void waitUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer poll;
        // The loop is the timer's context object, so the pending shot is dropped when this
        // function returns and cannot reach a destroyed loop.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
        // Tests the condition once before waiting, so a message that is already stored is found
        // without a delay.
        if (!done())
            loop.exec();
    }
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    int m_ref = 0;
};

// The user's token is part of the join message and not of the connection, so topics on one socket
// could be joined with different tokens.
QJsonObject joinPayload(const QString& token, const QJsonArray& changes)
{
    return QJsonObject{{QStringLiteral("config"), QJsonObject{{QStringLiteral("postgres_changes"), changes}}},
                       {QStringLiteral("access_token"), token}};
}

// An empty filter is left out of the object entirely instead of being sent as an empty string;
// that makes the subscription an unfiltered one.
QJsonObject change(const QString& event, const QString& filter)
{
    QJsonObject c{{QStringLiteral("event"), event}, {QStringLiteral("schema"), QStringLiteral("public")}, {QStringLiteral("table"), QStringLiteral("buildings")}};
    if (!filter.isEmpty())
        c.insert(QStringLiteral("filter"), filter);
    return c;
}

// Three topics share one socket: A's own changes, an attempt to follow B's organization, and
// unfiltered deletes. As they arrive on the same connection, the order of messages can be used to
// prove that one is missing.
TEST_F(WorkspaceServerTest, RealtimeDeliversMatchingChangesToReadersOnly)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    RealtimeProbe probe(ws);
    const QString mine = QStringLiteral("realtime:org-") + a.organizationId;
    const QString theirs = QStringLiteral("realtime:spy-") + a.organizationId;
    const QString deletes = QStringLiteral("realtime:deletes-") + a.organizationId;
    probe.send(mine, QStringLiteral("phx_join"), joinPayload(a.manager.accessToken, {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + a.organizationId)}));
    probe.send(theirs, QStringLiteral("phx_join"), joinPayload(a.manager.accessToken, {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + b.organizationId)}));
    probe.send(deletes, QStringLiteral("phx_join"), joinPayload(a.manager.accessToken, {change(QStringLiteral("DELETE"), {})}));
    const QJsonObject joined = probe.next([&](const QJsonObject& m) { return m[QStringLiteral("topic")] == mine && m[QStringLiteral("event")] == QStringLiteral("phx_reply"); });
    ASSERT_EQ(joined[QStringLiteral("payload")][QStringLiteral("status")].toString(), QStringLiteral("ok")) << toJson(joined).constData();
    // The server assigns an id to each requested change in the join reply. Later messages name the
    // subscriptions they belong to by these ids, which is checked on the insert.
    const qint64 id = joined[QStringLiteral("payload")][QStringLiteral("response")][QStringLiteral("postgres_changes")][0][QStringLiteral("id")].toInteger();
    // The system message follows the join reply and is waited for before any row is written,
    // because a change made before the subscription is running would be missed.
    EXPECT_FALSE(probe.next([&](const QJsonObject& m) { return m[QStringLiteral("topic")] == mine && m[QStringLiteral("event")] == QStringLiteral("system"); }).isEmpty());
    probe.next([&](const QJsonObject& m) { return m[QStringLiteral("topic")] == deletes && m[QStringLiteral("event")] == QStringLiteral("phx_reply"); });

    // B's row first: had it been sent to A, it would arrive before A's own change.
    addBuilding(b, QStringLiteral("B house"));
    const QString aBuilding = addBuilding(a, QStringLiteral("A house"));
    // Builds a condition for next(). The topic is captured by value, so the returned function
    // stays valid after this call has ended.
    auto onTopic = [](const QString& topic) {
        return [topic](const QJsonObject& m) {
            return m[QStringLiteral("event")] == QStringLiteral("postgres_changes") && m[QStringLiteral("topic")] == topic;
        };
    };
    const QJsonObject inserted = probe.next(onTopic(mine));
    EXPECT_EQ(inserted[QStringLiteral("payload")][QStringLiteral("ids")][0].toInteger(), id);
    const QJsonObject data = inserted[QStringLiteral("payload")][QStringLiteral("data")].toObject();
    EXPECT_EQ(data[QStringLiteral("type")].toString(), QStringLiteral("INSERT"));
    EXPECT_EQ(data[QStringLiteral("record")][QStringLiteral("name")].toString(), QStringLiteral("A house"));
    // A's insert has been taken out by now, and B's was written before it. Had B's row been
    // delivered to the spying topic, it would be in this list already.
    for (const QJsonObject& m : probe.received())
        EXPECT_FALSE(onTopic(theirs)(m)) << "B's row is not readable by A: " << toJson(m).constData();

    ASSERT_EQ(ws.request("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + aBuilding, {}, a.manager.accessToken).status, 204);
    // Deletes go to unfiltered subscriptions only (other tests' deletes may arrive there too).
    const QJsonObject deleted = probe.next([&](const QJsonObject& m) {
        // Compares the row id as well, since a delete from another test could otherwise be taken
        // for this one.
        return onTopic(deletes)(m) && m[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("old_record")][QStringLiteral("id")] == aBuilding;
    });
    // A delete carries the old row's id and nothing else. There is no organization_id in it that a
    // filter could be compared with.
    EXPECT_EQ(toJson(deleted[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("old_record")]),
              toJson(QJsonObject{{QStringLiteral("id"), aBuilding}}));
    // Checked after the delete has arrived on the unfiltered topic, so a copy sent to the filtered
    // topics ahead of it would be in the list.
    for (const QJsonObject& m : probe.received())
        EXPECT_FALSE(onTopic(mine)(m) || onTopic(theirs)(m)) << toJson(m).constData();
}

// Both parts run on one socket, in this order: a refused join must leave the connection usable,
// which the answered heartbeat then shows.
TEST_F(WorkspaceServerTest, RealtimeRefusesAnExpiredTokenAndAnswersHeartbeats)
{
    const TestWorkspace w = ws.createWorkspace();
    // The lifetime of 0 applies to tokens issued from now on, so the user has to sign in again to
    // get an expired one.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 0});
    const WorkspaceUser expired = ws.signIn(w.manager);
    RealtimeProbe probe(ws);
    const QString topic = QStringLiteral("realtime:hb-") + w.organizationId;
    probe.send(topic, QStringLiteral("phx_join"), joinPayload(expired.accessToken, {change(QStringLiteral("*"), {})}));
    // Matches on the topic alone: whatever comes first on it has to be the refusal, not a success
    // followed by an error.
    const QJsonObject reply = probe.next([&](const QJsonObject& m) { return m[QStringLiteral("topic")] == topic; });
    EXPECT_EQ(reply[QStringLiteral("payload")][QStringLiteral("status")].toString(), QStringLiteral("error"));
    EXPECT_TRUE(reply[QStringLiteral("payload")][QStringLiteral("response")][QStringLiteral("reason")].toString().startsWith(QStringLiteral("InvalidJWTExpiration")));
    // Heartbeats use the reserved topic "phoenix" and belong to no joined channel, so they need no
    // token.
    probe.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    EXPECT_EQ(probe.next([](const QJsonObject& m) { return m[QStringLiteral("topic")] == QStringLiteral("phoenix"); })[QStringLiteral("payload")][QStringLiteral("status")].toString(),
              QStringLiteral("ok"));
}

// ---------------------------------------------------------------------------------------------
// Functions and fault switches

TEST_F(WorkspaceServerTest, FunctionsCheckTheJwtFirst)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceReply ok = post(QStringLiteral("/functions/v1/echo"), QJsonObject{{QStringLiteral("a"), 1}}, w.manager.accessToken);
    ASSERT_EQ(ok.status, 200);
    // The function sees who is calling: the id comes from the token, as the request body does not
    // contain it.
    EXPECT_EQ(ok.json()[QStringLiteral("user_id")].toString(), w.manager.id);
    EXPECT_EQ(post(QStringLiteral("/functions/v1/echo"), QJsonObject{}).json()[QStringLiteral("message")].toString(),
              QStringLiteral("Missing authorization header"));
    EXPECT_EQ(post(QStringLiteral("/functions/v1/echo"), QJsonObject{}, ws.publishableKey()).status, 401) << "a new-format key is no JWT";
    // A valid token gets past the check, and only then does the unknown name matter.
    EXPECT_EQ(post(QStringLiteral("/functions/v1/nothing"), QJsonObject{}, w.manager.accessToken).status, 404);
}

// Faults are installed on the shared server, so each rule is tied to this workspace's id. Without
// that, requests of other tests could use up the count or be held.
TEST_F(WorkspaceServerTest, FaultRulesFailOnlyTheMatchingRequestsAndCountDown)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace bystander = ws.createWorkspace();
    FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.pathPrefix = QStringLiteral("/rest/v1/buildings");
    // Text to be found in the request, here the organization id in the query. The bystander's
    // request has the same method and path but another id, so it passes and does not use up the
    // count.
    rule.match = w.organizationId;
    rule.status = 503;
    rule.count = 2;
    ws.addFault(rule);
    const QString mine = QStringLiteral("/rest/v1/buildings?organization_id=eq.") + w.organizationId;
    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings?organization_id=eq.") + bystander.organizationId, bystander.manager.accessToken).status, 200);
    // With a count of 2, this request takes the first failure, the next line takes the second, and
    // the one after that reaches the database again.
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 503);
    EXPECT_EQ(get(mine, w.manager.accessToken).body, QByteArray(R"({"message":"Service unavailable"})"));
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 200);

    // Sets neither a method nor a path, so it applies to any request that mentions the id. A count
    // of -1 does not run out, which is why the id is kept for removal.
    FaultRule hang;
    hang.match = w.organizationId;
    hang.hang = true;
    hang.count = -1;
    const QString id = ws.addFault(hang);
    // The request is made by hand to get a timeout of 300 ms. It carries no bearer, which does not
    // matter as the fault holds it back before any answer.
    QNetworkAccessManager manager;
    QNetworkRequest request(ws.url(mine));
    request.setRawHeader("apikey", ws.publishableKey().toUtf8());
    request.setTransferTimeout(300);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    // Connecting after get() is fine: the reply finishes asynchronously and cannot signal before
    // the loop below runs.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Qt reports a transfer timeout as a cancelled operation, so this distinguishes silence from
    // an error reply or a refused connection.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError) << "the hung request timed out";
    delete reply;
    // Needed before the last request: while the rule is there, requests that contain this id would
    // hang. The final 200 shows that the removal took effect.
    ws.removeFault(id);
    EXPECT_EQ(get(mine, w.manager.accessToken).status, 200);
}

// Uses its own server process because stopping the shared one would break the other tests.
TEST_F(WorkspaceServerTest, APrivateServerStopsAndComesBackOnTheSamePort)
{
    // Created through the shared server, yet its token is accepted by the private one below, which
    // works only because both use the same database and signing keys.
    const TestWorkspace w = ws.createWorkspace();
    PrivateWorkspaceServer server;
    const QString path = QStringLiteral("/rest/v1/buildings?organization_id=eq.") + w.organizationId;
    EXPECT_EQ(server.request("GET", path, {}, w.manager.accessToken).status, 200);
    const QUrl origin = server.origin();
    server.stop();
    // With no server there is no status to return, so request() throws, unlike error replies,
    // which come back as normal results.
    EXPECT_THROW(server.request("GET", path, {}, w.manager.accessToken), std::runtime_error);
    server.start();
    // The port must survive the restart, because a client that is waiting to reconnect keeps the
    // address it was given first.
    EXPECT_EQ(server.origin(), origin);
    EXPECT_EQ(server.request("GET", path, {}, w.manager.accessToken).status, 200) << "same database, same keys";
}

} // namespace
