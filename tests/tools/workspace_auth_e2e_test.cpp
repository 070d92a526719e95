// Workspace server auth: sign-up, links, PKCE, per-domain rules, error bodies and refresh tokens.

#include "tools/workspace_e2e.h"
#include "tools/workspace_server_launch.h"

#include <QRandomGenerator>

#include <optional>

namespace {

// Takes one account through its states in order: created without a token, refused at password
// sign-in, confirmed by the mailed link, then signed in. The refusal has to be checked before the
// link is followed, because following it confirms the address for good.
TEST_F(WorkspaceServerTest, SignUpNeedsTheEmailLinkWhichSignsTheUserIn)
{
    // The fixture's server is shared between tests, so a fresh address is what allows the test to
    // expect exactly one recorded email below.
    const QString email = WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain());
    const QJsonObject signup{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), QStringLiteral("Secret-pass-1")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ann")},
                                             {QStringLiteral("company_name"), QStringLiteral("Ann Co")}}}};
    const WorkspaceReply created =
        post(QStringLiteral("/auth/v1/signup?redirect_to=") + enc(QStringLiteral("http://localhost:3000/")),
             signup);
    ASSERT_EQ(created.status, 200) << created.body.constData();
    EXPECT_FALSE(created.json().toObject().contains(QStringLiteral("access_token")));
    EXPECT_EQ(created.json()[QStringLiteral("identities")].toArray().size(), 1);

    const QJsonObject credentials{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), QStringLiteral("Secret-pass-1")}};
    // With kNewErrors the reply's "code" is a string that can be compared by name; without that
    // header it would be the number 400.
    const WorkspaceReply early =
        post(QStringLiteral("/auth/v1/token?grant_type=password"), credentials, {}, kNewErrors);
    EXPECT_EQ(early.status, 400);
    EXPECT_EQ(early.json()[QStringLiteral("code")].toString(), QStringLiteral("email_not_confirmed"));
    EXPECT_EQ(early.json()[QStringLiteral("message")].toString(), QStringLiteral("Email not confirmed"));

    const QList<RecordedEmail> mails = ws.emailsTo(email);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().kind, QStringLiteral("signup"));
    const QString link = mails.first().link;
    ASSERT_TRUE(link.startsWith(ws.origin().toString() + QStringLiteral("/auth/v1/verify?")));
    // request() takes a path, so the origin is cut off the front of the link and
    // "/auth/v1/verify?..." remains. The test reads the redirect from the Location header; nothing
    // has to listen on localhost:3000.
    const WorkspaceReply followed =
        ws.request("GET", link.mid(ws.origin().toString().size()), {}, {}, {{"apikey", ""}});
    EXPECT_EQ(followed.status, 303);
    const QString location = QString::fromUtf8(followed.header("Location"));
    // The tokens come after '#', in the fragment, which a browser keeps to itself and does not
    // send to the server at the redirect target.
    EXPECT_TRUE(location.startsWith(QStringLiteral("http://localhost:3000/#access_token=")))
        << qPrintable(location);
    EXPECT_TRUE(location.contains(QStringLiteral("&type=signup")));

    // A used link still answers with a Location; only the error code inside it tells the second
    // visit from the first.
    const WorkspaceReply again = ws.request("GET", link.mid(ws.origin().toString().size()));
    EXPECT_TRUE(
        QString::fromUtf8(again.header("Location")).contains(QStringLiteral("error_code=otp_expired")))
        << "links work once";
    // These are the same credentials that gave 400 above, so the followed link is the only thing
    // that changed the outcome.
    const WorkspaceReply signedIn = post(QStringLiteral("/auth/v1/token?grant_type=password"), credentials);
    ASSERT_EQ(signedIn.status, 200);
    // The company of a self-registered user becomes an organization it owns.
    const QJsonArray members =
        get(QStringLiteral("/rest/v1/organization_members?select=role,organizations(name)"),
            signedIn.json()[QStringLiteral("access_token")].toString())
            .json()
            .toArray();
    // Stops the test here if the count is off, since the checks below read members[0]. The query
    // embeds the organization in each row, so its name sits one level down, under "organizations".
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0][QStringLiteral("role")].toString(), QStringLiteral("owner"));
    EXPECT_EQ(members[0][QStringLiteral("organizations")][QStringLiteral("name")].toString(),
              QStringLiteral("Ann Co"));
}

// The recovery request carries only the challenge, the mailed link yields a code, and the code
// becomes a session only together with the verifier. The three exchanges at the end run in a fixed
// order: wrong verifier, right verifier, right verifier again.
TEST_F(WorkspaceServerTest, PkceLinkGivesACodeThatOnlyTheVerifierExchangesOnce)
{
    const QString domain = WorkspaceServer::uniqueDomain();
    const WorkspaceUser user = ws.createUser(WorkspaceServer::uniqueEmail(domain));
    // The prefix has 9 characters and the hex SHA-256 has 64, so the verifier is 73 long, within
    // the 43 to 128 that PKCE allows. Mixing in the domain gives each run its own verifier.
    const QByteArray verifier =
        "verifier-" + QCryptographicHash::hash("seed" + domain.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The server has to reach the same text from the verifier, so the encoding must match exactly:
    // 32 hash bytes make 44 Base64 characters, the last of them '=', and without that padding 43
    // remain. The URL alphabet replaces '+' and '/' with '-' and '_'.
    const QString challenge =
        QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The redirect target already has a query of its own, "?x=1", so that the test can see how the
    // code is added to it.
    const WorkspaceReply sent = post(
        QStringLiteral("/auth/v1/recover?redirect_to=") + enc(QStringLiteral("http://localhost:3000/cb?x=1")),
        QJsonObject{{QStringLiteral("email"), user.email},
                    {QStringLiteral("code_challenge"), challenge},
                    {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}});
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    const QString link = ws.emailsTo(user.email).last().link;
    ASSERT_TRUE(link.contains(QStringLiteral("token=pkce_")));
    const QString location =
        QString::fromUtf8(ws.request("GET", link.mid(ws.origin().toString().size())).header("Location"));
    // The code has to be joined with '&' behind the existing "x=1"; a second '?' would make it
    // part of the value of x.
    ASSERT_TRUE(location.startsWith(QStringLiteral("http://localhost:3000/cb?x=1&code=")))
        << qPrintable(location);
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));

    // Sends the same code each time and varies only the verifier, so a different outcome comes
    // from the verifier or from the code having been used.
    auto exchange = [&](const QByteArray& v) {
        return post(QStringLiteral("/auth/v1/token?grant_type=pkce"),
                    QJsonObject{{QStringLiteral("auth_code"), code},
                                {QStringLiteral("code_verifier"), QString::fromLatin1(v)}},
                    {}, kNewErrors);
    };
    // This wrong verifier is 44 characters long, a valid length, so it is refused for not
    // matching. Running it first also shows that a failed exchange leaves the code usable, as the
    // next call succeeds with it.
    EXPECT_EQ(
        exchange("wrong-verifier-wrong-verifier-wrong-verifier").json()[QStringLiteral("code")].toString(),
        QStringLiteral("bad_code_verifier"));
    const WorkspaceReply session = exchange(verifier);
    ASSERT_EQ(session.status, 200) << session.body.constData();
    EXPECT_EQ(session.json()[QStringLiteral("user")][QStringLiteral("id")].toString(), user.id);
    // The successful exchange used up the flow state, so even the right verifier now finds
    // nothing: 404, not the 422 that an expired flow state gives.
    const WorkspaceReply reused = exchange(verifier);
    EXPECT_EQ(reused.status, 404);
    EXPECT_EQ(reused.json()[QStringLiteral("code")].toString(), QStringLiteral("flow_state_not_found"));
}

// Covers several rules of one domain in a single run. The sign-up and recovery steps share one
// address on purpose, while the expiry step at the end needs another one.
TEST_F(WorkspaceServerTest, PerDomainRulesAutoConfirmExpireFlowsAndLimitEmails)
{
    const QString domain = WorkspaceServer::uniqueDomain();
    // Rules are keyed by domain, so they reach only the addresses made from this domain and leave
    // other tests on the shared server alone. They have to be in place before the first sign-up.
    ws.setAuthRules(domain, AuthRules{false, 60, 0, std::nullopt});
    const QJsonObject signup{{QStringLiteral("email"), WorkspaceServer::uniqueEmail(domain)},
                             {QStringLiteral("password"), QStringLiteral("Secret-pass-1")}};
    const WorkspaceReply first = post(QStringLiteral("/auth/v1/signup"), signup);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(first.json()[QStringLiteral("access_token")].toString().isEmpty())
        << "auto-confirmed sign-up signs in";
    // Repeats the sign-up with the same address and password, so a matching password does not turn
    // it into a sign-in.
    const WorkspaceReply duplicate = post(QStringLiteral("/auth/v1/signup"), signup, {}, kNewErrors);
    EXPECT_EQ(duplicate.status, 422);
    EXPECT_EQ(duplicate.json()[QStringLiteral("code")].toString(), QStringLiteral("user_already_exists"));

    const QJsonObject recover{{QStringLiteral("email"), signup[QStringLiteral("email")]}};
    EXPECT_EQ(post(QStringLiteral("/auth/v1/recover"), recover).status, 200);
    // The identical request has just succeeded, so this 429 can only come from the mail sent a
    // moment ago to the same address.
    const WorkspaceReply limited = post(QStringLiteral("/auth/v1/recover"), recover, {}, kNewErrors);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()[QStringLiteral("code")].toString(),
              QStringLiteral("over_email_send_rate_limit"));
    // No account was made for this fresh address, yet the status is the same 200 that a known
    // address gets on its first request.
    EXPECT_EQ(post(QStringLiteral("/auth/v1/recover"),
                   QJsonObject{{QStringLiteral("email"), WorkspaceServer::uniqueEmail(domain)}})
                  .status,
              200)
        << "unknown addresses are not revealed";

    // Flow states of this domain live 0 seconds.
    const QString challenge(43, QLatin1Char('a'));
    // The first address has just reached its email limit, and another recovery for it would get
    // 429 and no link. A second account still has its first mail free.
    const QString other = WorkspaceServer::uniqueEmail(domain);
    ws.createUser(other);
    // With the "plain" method the challenge is the verifier itself, so the same 43 letters serve
    // as both. 43 is the shortest length PKCE allows.
    post(QStringLiteral("/auth/v1/recover"),
         QJsonObject{{QStringLiteral("email"), other},
                     {QStringLiteral("code_challenge"), challenge},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("plain")}});
    const QString location =
        QString::fromUtf8(ws.request("GET", ws.emailsTo(other).last().link.mid(ws.origin().toString().size()))
                              .header("Location"));
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));
    // The code is fresh from the link and the verifier is right, which leaves the age of the flow
    // state as the reason for the refusal. The code is handed out all the same; expiry shows only
    // at this exchange.
    const WorkspaceReply expired =
        post(QStringLiteral("/auth/v1/token?grant_type=pkce"),
             QJsonObject{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), challenge}},
             {}, kNewErrors);
    EXPECT_EQ(expired.status, 422);
    EXPECT_EQ(expired.json()[QStringLiteral("code")].toString(), QStringLiteral("flow_state_expired"));
}

// Sends one failing sign-in twice, without and with the version header, and compares where each
// reply puts its error code.
TEST_F(WorkspaceServerTest, ErrorBodiesFollowTheApiVersionHeader)
{
    const QJsonObject wrong{{QStringLiteral("email"), QStringLiteral("nobody@nowhere.test")},
                            {QStringLiteral("password"), QStringLiteral("x")}};
    // Without the version header, "code" is the numeric status and the name is in "error_code".
    // toInt() gives 0 for a JSON string, so the check for 400 also proves that the type is a
    // number.
    const WorkspaceReply legacy = post(QStringLiteral("/auth/v1/token?grant_type=password"), wrong);
    EXPECT_EQ(legacy.status, 400);
    EXPECT_EQ(legacy.json()[QStringLiteral("code")].toInt(), 400);
    EXPECT_EQ(legacy.json()[QStringLiteral("error_code")].toString(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(legacy.json()[QStringLiteral("msg")].toString(), QStringLiteral("Invalid login credentials"));
    // The same request with the header puts the name into "code" itself. toString() gives an empty
    // string for a JSON number, so this check fails if the older form comes back.
    const WorkspaceReply current =
        post(QStringLiteral("/auth/v1/token?grant_type=password"), wrong, {}, kNewErrors);
    EXPECT_EQ(current.json()[QStringLiteral("code")].toString(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(current.header("x-sb-error-code"), QByteArray("invalid_credentials"));
    EXPECT_EQ(current.header("X-Supabase-Api-Version"), QByteArray("2024-01-01"))
        << "the official client reads the string code only from a reply naming that version";
    // The older form must not name the version, or a client that goes by this header would look
    // for a string where the number is.
    EXPECT_TRUE(legacy.header("X-Supabase-Api-Version").isEmpty());
    EXPECT_EQ(ws.request("GET", QStringLiteral("/auth/v1/settings"), {}, {}, {{"apikey", "unknown"}}).status,
              401);
}

// Follows one session through rotation, reuse and its end. Each step depends on the one before:
// the reuse of the old token is what makes the last two checks fail with their codes.
TEST_F(WorkspaceServerTest, RefreshTokensRotateAndAReusedOneEndsTheSession)
{
    const TestWorkspace w = ws.createWorkspace();
    // With an interval of 0 seconds, a token counts as reused right after its first refresh. The
    // test below keeps the default, where two refreshes of one token both succeed.
    ws.admin("POST", QStringLiteral("/__test/auth-rules"),
             QJsonObject{{QStringLiteral("domain"), w.domain},
                         {QStringLiteral("refresh_reuse_interval_seconds"), 0}});
    auto refresh = [&](const QString& token) {
        return post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                    QJsonObject{{QStringLiteral("refresh_token"), token}}, {}, kNewErrors);
    };
    // The first refresh hands out a new token and retires the old one, which the test keeps in
    // order to present it again.
    const WorkspaceReply rotated = refresh(w.manager.refreshToken);
    ASSERT_EQ(rotated.status, 200);
    const QString next = rotated.json()[QStringLiteral("refresh_token")].toString();
    EXPECT_NE(next, w.manager.refreshToken);
    EXPECT_EQ(refresh(w.manager.refreshToken).json()[QStringLiteral("code")].toString(),
              QStringLiteral("refresh_token_already_used"));
    // This token was never used, so it is refused because the reuse just before ended its session.
    // Refreshing with it before that reuse would not show this.
    EXPECT_EQ(refresh(next).json()[QStringLiteral("code")].toString(),
              QStringLiteral("refresh_token_not_found"));
    // The access token issued at the start goes too: the server looks up the session behind it and
    // does not accept the token on its own.
    EXPECT_EQ(get(QStringLiteral("/auth/v1/user"), w.manager.accessToken, kNewErrors)
                  .json()[QStringLiteral("code")]
                  .toString(),
              QStringLiteral("session_not_found"));
}

// Two refreshes of one token sent together (two windows, a retried request): both succeed with
// the same next token, and the session lives on.
TEST_F(WorkspaceServerTest, ConcurrentRefreshesOfOneTokenBothSucceed)
{
    // No auth rules are set for this workspace, so the default reuse interval applies, unlike in
    // the test above.
    const TestWorkspace w = ws.createWorkspace();
    // post() of the fixture returns only once it has a reply, which would run the refreshes one
    // after the other. A manager of its own lets both be under way together.
    QNetworkAccessManager manager;
    QList<QNetworkReply*> replies;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(ws.url(QStringLiteral("/auth/v1/token?grant_type=refresh_token")));
        request.setRawHeader("apikey", ws.publishableKey().toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
        replies.append(manager.post(
            request, toJson(QJsonObject{{QStringLiteral("refresh_token"), w.manager.refreshToken}})));
    }
    QEventLoop loop;
    // Ends the wait after 10 seconds if a reply is missing. An unfinished reply has no status
    // attribute, which reads as 0, so the test then fails instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Nothing is delivered until loop.exec() runs, so connecting after both posts misses no
    // signal. Each finish checks both replies, and only the later one ends the loop.
    for (QNetworkReply* reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            if (std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }))
                loop.quit();
        });
    loop.exec();
    QStringList next;
    for (QNetworkReply* reply : replies) {
        const QByteArray body = reply->readAll();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << body.constData();
        next.append(QJsonDocument::fromJson(body).object().value(QStringLiteral("refresh_token")).toString());
        // The caller owns the replies of a QNetworkAccessManager. They are deleted here, after the
        // loop has ended, and not inside their own finished signal.
        delete reply;
    }
    ASSERT_EQ(next.size(), 2);
    EXPECT_FALSE(next[0].isEmpty());
    EXPECT_EQ(next[0], next[1]) << "the second refresh gets the token the first one made";
    // Equal tokens alone would not show that the session survived. Refreshing once more and then
    // using the new access token does.
    const WorkspaceReply later =
        post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
             QJsonObject{{QStringLiteral("refresh_token"), next[0]}}, {}, kNewErrors);
    EXPECT_EQ(later.status, 200) << later.body.constData();
    EXPECT_EQ(
        get(QStringLiteral("/auth/v1/user"), later.json()[QStringLiteral("access_token")].toString()).status,
        200);
}

// Failed sign-ins count per client and address: a stranger failing from elsewhere never locks
// the password's owner out, and sign-ins that succeed do not count. Behind a trusted proxy (here
// the test, trusted as a server of its own), the client's address is what X-Forwarded-For names.
TEST_F(WorkspaceServerTest, FailedSignInsLockOutThatClientForThatAddressOnly)
{
    TunedWorkspaceServer proxied({QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.0/8")});
    ASSERT_TRUE(proxied.running());
    const QString domain = WorkspaceServer::uniqueDomain();
    // Rules and users are made through ws while the sign-ins go to proxied, so the test relies on
    // both servers working on the same data.
    ws.admin("POST", QStringLiteral("/__test/auth-rules"),
             QJsonObject{{QStringLiteral("domain"), domain},
                         {QStringLiteral("sign_in_limit"), 3},
                         {QStringLiteral("sign_in_window_seconds"), 300}});
    const WorkspaceUser user = ws.createUser(WorkspaceServer::uniqueEmail(domain));
    const WorkspaceUser neighbour = ws.createUser(WorkspaceServer::uniqueEmail(domain));
    // bounded(1, 250) gives 1 to 249, so the last part is never 0 or 255. The stranger and the
    // owner get different ranges and can never be the same client.
    const QByteArray stranger =
        "203.0.113." + QByteArray::number(QRandomGenerator::global()->bounded(1, 250));
    const QByteArray owner = "198.51.100." + QByteArray::number(QRandomGenerator::global()->bounded(1, 250));
    // Sends each sign-in over the same kind of connection; the forwarded header alone decides
    // which client it counts for.
    auto signIn = [&](const QByteArray& client, const WorkspaceUser& u, const QString& password) {
        return ws.requestAt(
            proxied.origin(), "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            toJson(QJsonObject{{QStringLiteral("email"), u.email}, {QStringLiteral("password"), password}}),
            {}, {{"X-Supabase-Api-Version", "2024-01-01"}, {"X-Forwarded-For", client}});
    };
    // Uses up the limit of 3. These failures are still answered with 400, and only the fourth
    // attempt is turned away.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signIn(stranger, user, QStringLiteral("wrong-%1").arg(i)).status, 400);
    // The password is right this time, so a 429 shows that the limit is applied before a correct
    // password can help.
    const WorkspaceReply limited = signIn(stranger, user, user.password);
    EXPECT_EQ(limited.status, 429) << "the stranger is over the limit, whatever password it tries";
    EXPECT_EQ(limited.json()[QStringLiteral("code")].toString(), QStringLiteral("over_request_rate_limit"));
    EXPECT_EQ(limited.json()[QStringLiteral("message")].toString(),
              QStringLiteral("Request rate limit reached"));
    // Five sign-ins are more than the limit of 3: if successes counted, the fourth would already
    // get 429. They also show that the stranger's failures are not charged to the owner.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signIn(owner, user, user.password).status, 200) << "the owner is locked out, sign-in " << i;
    EXPECT_EQ(signIn(owner, user, QStringLiteral("typo")).status, 400);
    // The stranger is still over the limit for the first user, and the neighbour is in the same
    // domain, so the count belongs to the single address and not to the domain.
    EXPECT_EQ(signIn(stranger, neighbour, neighbour.password).status, 200) << "the limit is per address";
}

// From a peer that is no trusted proxy, X-Forwarded-For is the client's own word: a new address
// in it on each failed sign-in must not escape the limit (default: 30 in 5 minutes), whether the
// server trusts no proxy (the fixture's, as one that clients reach directly) or another address.
// Behind a trusted proxy, which appends the address it saw, the entries to the left of it are the
// client's word too.
TEST_F(WorkspaceServerTest, ForwardedAddressesFromAnUntrustedPeerDoNotEscapeTheSignInLimit)
{
    // Declared outside the loop so that the server started for a case lives until the case ends.
    // emplace() destroys the previous server before it starts the next.
    std::optional<TunedWorkspaceServer> elsewhere;
    const struct {
        const char* server;
        QStringList trustedProxies; // empty: the fixture's server
        QByteArray appended;        // what a trusted proxy adds after the client's own header
    } cases[]{{"trusting no proxy", {}, {}},
              {"trusting another address", {QStringLiteral("192.0.2.7")}, {}},
              {"behind a trusted proxy", {QStringLiteral("127.0.0.0/8")}, ", 203.0.113.77"}};
    for (const auto& c : cases) {
        QUrl origin = ws.origin();
        if (!c.trustedProxies.isEmpty()) {
            elsewhere.emplace(QStringList{QStringLiteral("--trusted-proxies"), c.trustedProxies.join(',')});
            ASSERT_TRUE(elsewhere->running()) << c.server;
            origin = elsewhere->origin();
        }
        // A new user in a new domain starts each case with no failures counted and with the
        // default limit.
        const WorkspaceUser user =
            ws.createUser(WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain()));
        // 0 means not limited yet. The loop stops at the first 429, so this keeps the number of
        // that attempt.
        int firstLimited = 0;
        for (int i = 1; i <= 120 && firstLimited == 0; ++i) {
            const QByteArray client =
                "198.18." + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250 + 1);
            const WorkspaceReply r = ws.requestAt(
                origin, "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                toJson(QJsonObject{{QStringLiteral("email"), user.email},
                                   {QStringLiteral("password"), QStringLiteral("wrong-%1").arg(i)}}),
                {}, {{"X-Supabase-Api-Version", "2024-01-01"}, {"X-Forwarded-For", client + c.appended}});
            if (r.status == 429)
                firstLimited = i;
            else
                ASSERT_EQ(r.status, 400) << c.server << ", attempt " << i << ": " << r.body.constData();
        }
        // The default allows 30 failures, so attempt 31 is the first refused. If the changing
        // addresses were believed, each would have a single failure and this would still be 0
        // after 120 attempts.
        EXPECT_EQ(firstLimited, 31) << c.server << ": 120 wrong passwords, each from a new forwarded address";
    }
}

// Behind a trusted proxy that adds a line of its own (as common proxies do), the client's forged
// line comes first: repeated lines are one list, and the client is its last entry that is no
// trusted proxy, across all lines. A new forged address on each failed sign-in must not escape
// the limit, whatever the chain of trusted proxies after the client.
TEST_F(WorkspaceServerTest, RepeatedForwardedLinesAreOneListBehindATrustedProxy)
{
    TunedWorkspaceServer proxied({QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.0/8")});
    ASSERT_TRUE(proxied.running());
    for (const QByteArray& proxyLine : {QByteArray("203.0.113.77"), QByteArray("203.0.113.78, 127.0.0.9")}) {
        SCOPED_TRACE(proxyLine.constData());
        const WorkspaceUser user =
            ws.createUser(WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain()));
        int firstLimited = 0;
        // 40 attempts are enough to reach the expected 31 and leave some room to see a limit that
        // comes late.
        for (int i = 1; i <= 40 && firstLimited == 0; ++i) {
            const QByteArray body =
                toJson(QJsonObject{{QStringLiteral("email"), user.email},
                                   {QStringLiteral("password"), QStringLiteral("wrong-%1").arg(i)}});
            // Written by hand because setting a raw header twice on a QNetworkRequest replaces the
            // first value, while this test needs two X-Forwarded-For lines. The changing address
            // comes first and the proxy's line second, as a proxy that adds a line would leave
            // them.
            const QByteArray response =
                tlsExchange(proxied.host(), proxied.port(),
                            "POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: x\r\napikey: " +
                                ws.publishableKey().toUtf8() +
                                "\r\nContent-Type: application/json\r\nX-Supabase-Api-Version: 2024-01-01\r\n"
                                "X-Forwarded-For: 198.18.1." +
                                QByteArray::number(i) + "\r\nX-Forwarded-For: " + proxyLine +
                                "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Any status other than 429 has to be 400, so a request the server rejects for another
            // reason stops the test and is not counted as a failed sign-in.
            if (statusOf(response) == 429)
                firstLimited = i;
            else
                ASSERT_EQ(statusOf(response), 400) << "attempt " << i << ": " << response.constData();
        }
        EXPECT_EQ(firstLimited, 31) << "40 wrong passwords, each behind a new forged address";
    }
}

} // namespace
