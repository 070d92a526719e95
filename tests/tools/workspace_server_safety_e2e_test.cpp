// What outside input must never reach: response headers (CR/LF injection through a signed URL's
// download name or an upload's cache-control) and the PostgreSQL log (passwords and tokens of
// failing sign-ups and sign-ins) and the server's own log (signing links); and the test switches,
// which exist only on a server started for tests or development.

#include "support/workspace_server.h"
#include "tools/workspace_server_launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QByteArray toJson(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class WorkspaceSafetyTest : public ::testing::Test {
protected:
    WorkspaceServer& ws = WorkspaceServer::shared();
};

TEST_F(WorkspaceSafetyTest, ControlCharactersNeverReachAResponseHeader)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString object = w.organizationId + QStringLiteral("/headers/report.pdf");
    const WorkspaceReply up =
        ws.request("POST", QStringLiteral("/storage/v1/object/inspection-media/") + object, "%PDF-1.4",
                   w.manager.accessToken, {{"Content-Type", "application/pdf"}});
    ASSERT_EQ(up.status, 200) << up.body.constData();
    const QString signedUrl =
        ws.request("POST", QStringLiteral("/storage/v1/object/sign/inspection-media/") + object,
                   toJson(QJsonObject{{QStringLiteral("expiresIn"), 600}}), w.manager.accessToken)
            .json()[QStringLiteral("signedURL")]
            .toString();
    ASSERT_FALSE(signedUrl.isEmpty());
    for (const QString& name : {QStringLiteral("a%0d%0aSet-Cookie:%20session=stolen"),
                                QStringLiteral("a%0aSet-Cookie:%20session=stolen"),
                                QStringLiteral("a%0dSet-Cookie:%20session=stolen")}) {
        const WorkspaceReply r =
            ws.request("GET", QStringLiteral("/storage/v1") + signedUrl + QStringLiteral("&download=") + name,
                       {}, {}, {{"apikey", ""}});
        EXPECT_EQ(r.status, 200) << qPrintable(name);
        EXPECT_TRUE(r.header("Set-Cookie").isEmpty()) << qPrintable(name);
        EXPECT_TRUE(r.header("Content-Disposition").startsWith("attachment; filename=\"a"))
            << r.header("Content-Disposition").constData();
    }

    // A multipart upload whose cacheControl field would add a header to every later download.
    const QByteArray boundary = "----boundary" + QUuid::createUuid().toString(QUuid::Id128).toUtf8();
    const QByteArray form = "--" + boundary +
                            "\r\nContent-Disposition: form-data; "
                            "name=\"cacheControl\"\r\n\r\n3600\r\nSet-Cookie: session=stolen\r\n--" +
                            boundary +
                            "\r\nContent-Disposition: form-data; name=\"\"; "
                            "filename=\"x.pdf\"\r\nContent-Type: application/pdf\r\n\r\n%PDF\r\n--" +
                            boundary + "--\r\n";
    const QString injected = w.organizationId + QStringLiteral("/headers/injected.pdf");
    const WorkspaceReply multipart =
        ws.request("POST", QStringLiteral("/storage/v1/object/inspection-media/") + injected, form,
                   w.manager.accessToken, {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    EXPECT_EQ(multipart.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("400"))
        << multipart.body.constData();
    const WorkspaceReply down =
        ws.request("GET", QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + injected, {},
                   w.manager.accessToken);
    EXPECT_TRUE(down.header("Set-Cookie").isEmpty());
    EXPECT_EQ(down.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("404"))
        << "the refused upload stored nothing";
}

TEST_F(WorkspaceSafetyTest, FailingSignUpsAndSignInsLeaveNoSecretInThePostgresLog)
{
    const QString logPath = QFileInfo(ws.configPath()).dir().filePath(QStringLiteral("pg/postgres.log"));
    ASSERT_TRUE(QFile::exists(logPath)) << qPrintable(logPath);
    const QString marker = QUuid::createUuid().toString(QUuid::Id128);
    const QString password = QStringLiteral("Pw-") + marker;
    const QString domain = WorkspaceServer::uniqueDomain();
    const QString email = WorkspaceServer::uniqueEmail(domain);

    // Metadata PostgreSQL refuses (a NUL character) fails the statement that carries the password.
    const WorkspaceReply signup = ws.request(
        "POST", QStringLiteral("/auth/v1/signup"),
        toJson(QJsonObject{
            {QStringLiteral("email"), email},
            {QStringLiteral("password"), password},
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("full_name"), QStringLiteral("A") + QChar(0) + marker}}}}));
    EXPECT_GE(signup.status, 400) << signup.body.constData();
    // Sign-ins that fail: unknown address, then a known one with the wrong password.
    const WorkspaceUser user =
        ws.createUser(WorkspaceServer::uniqueEmail(domain), QStringLiteral("Right-") + marker);
    for (const QString& address : {email, user.email}) {
        const WorkspaceReply signin = ws.request(
            "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            toJson(QJsonObject{{QStringLiteral("email"), address}, {QStringLiteral("password"), password}}));
        EXPECT_EQ(signin.status, 400);
    }
    const WorkspaceReply refresh =
        ws.request("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                   toJson(QJsonObject{{QStringLiteral("refresh_token"), QStringLiteral("Rt-") + marker}}));
    EXPECT_EQ(refresh.status, 400);

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("ERROR:")) << "the failing sign-up is logged";
    EXPECT_FALSE(text.contains(password.toUtf8())) << "the password is in the PostgreSQL log";
    EXPECT_FALSE(text.contains(("Right-" + marker).toUtf8()));
    EXPECT_FALSE(text.contains(("Rt-" + marker).toUtf8()));
}

TEST_F(WorkspaceSafetyTest, SigningLinksLeaveNoTokenInTheServerLog)
{
    const QString logPath = QFileInfo(ws.configPath()).dir().filePath(QStringLiteral("server.log"));
    ASSERT_TRUE(QFile::exists(logPath)) << qPrintable(logPath);
    const QString token =
        QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
    EXPECT_EQ(ws.request("GET", QStringLiteral("/handover/") + token, {}, {}, {{"apikey", ""}}).status, 404);
    EXPECT_EQ(ws.request("POST", QStringLiteral("/handover/") + token, "{}", {}, {{"apikey", ""}}).status,
              200);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("GET /handover/")) << "the request is logged";
    EXPECT_FALSE(text.contains(token.toUtf8())) << "a signing token is in the server log";
}

// The test switches (users, e-mails with their sign-in links, fault rules) are unknown paths on a
// server not started for tests, even to the service key.
TEST_F(WorkspaceSafetyTest, TestSwitchesAreRoutedOnlyOnAServerStartedForTests)
{
    const struct {
        QStringList options;
        int status;
    } cases[]{{{}, 404},
              {{QStringLiteral("--test-switches"), QStringLiteral("off")}, 404},
              {{QStringLiteral("--test-switches"), QStringLiteral("on")}, 200}};
    const QList<QPair<QByteArray, QByteArray>> asService{{"apikey", ws.serviceKey().toUtf8()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        TunedWorkspaceServer server(c.options);
        ASSERT_TRUE(server.running());
        EXPECT_EQ(ws.requestAt(server.origin(), "GET",
                               QStringLiteral("/__test/emails?to=nobody%40example.test"), {}, {}, asService)
                      .status,
                  c.status);
        const WorkspaceReply fault = ws.requestAt(
            server.origin(), "POST", QStringLiteral("/__test/faults"),
            toJson(QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                               {QStringLiteral("path_prefix"), QStringLiteral("/auth/v1/settings")},
                               {QStringLiteral("status"), 500}}),
            {}, asService);
        EXPECT_EQ(fault.status == 404, c.status == 404) << fault.body.constData();
        EXPECT_EQ(ws.requestAt(server.origin(), "GET", QStringLiteral("/auth/v1/settings")).status,
                  c.status == 404 ? 200 : 500)
            << "a fault rule set on a server not started for tests";
    }
}

} // namespace
