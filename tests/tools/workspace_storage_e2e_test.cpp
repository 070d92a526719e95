// Workspace server storage: uploads, downloads, signed URLs, paths that would leave the bucket.

#include "tools/workspace_e2e.h"

namespace {

// Follows stored objects through upload, replacement, download, signing and deletion, and tries
// keys that would climb out of the bucket. Object keys begin with the organization id, and a
// second workspace's manager serves to show that neither reading nor writing crosses that line.
// The steps in a test build on each other: the signed URL made midway is used again after the
// deletion. Most requests go through the ordinary client helpers, but those whose exact path bytes
// matter use rawRequest.
TEST_F(WorkspaceServerTest, StorageUploadsSignsAndRefusesPathsOutsideTheBucket)
{
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace other = ws.createWorkspace();
    const QString object = w.organizationId + QStringLiteral("/incidents/42/Unit_5A.jpg");
    const QString path = QStringLiteral("/storage/v1/object/inspection-media/") + object;
    // The explicit length keeps the literal's closing zero byte: 3 marker bytes, 11 characters and
    // the zero make 15. The comparisons therefore also show that a zero byte survives storage.
    const QByteArray bytes("\xFF\xD8\xFF-jpeg-bytes", 15);
    const QList<QPair<QByteArray, QByteArray>> jpeg{{"Content-Type", "image/jpeg"}};

    const WorkspaceReply up = ws.request("POST", path, bytes, w.manager.accessToken, jpeg);
    ASSERT_EQ(up.status, 200) << up.body.constData();
    EXPECT_EQ(up.json()[QStringLiteral("Key")].toString(), QStringLiteral("inspection-media/") + object);
    // Repeating the upload without x-upsert must be refused. The HTTP status is 400, while the
    // conflict itself is given in the body as the string "409". The third upload adds the header
    // and may replace the object.
    const WorkspaceReply duplicate = ws.request("POST", path, bytes, w.manager.accessToken, jpeg);
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(duplicate.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("409"));
    EXPECT_EQ(ws.request("POST", path, bytes, w.manager.accessToken,
                         {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}})
                  .status,
              200);

    const WorkspaceReply down = get(
        QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + object, w.manager.accessToken);
    EXPECT_EQ(down.body, bytes);
    EXPECT_EQ(down.header("Content-Type"), QByteArray("image/jpeg"));
    // An outsider gets the same "404" as for an object that does not exist, so the reply does not
    // reveal that it is there.
    EXPECT_EQ(get(QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + object,
                  other.manager.accessToken)
                  .json()[QStringLiteral("statusCode")]
                  .toString(),
              QStringLiteral("404"));
    // Turns Unit_5A.jpg into Unit_5A-b.jpg, still under the first workspace's folder. The name is
    // unused, so the refusal comes from access and not from a duplicate.
    const WorkspaceReply foreignUpload = ws.request("POST", path.chopped(4) + QStringLiteral("-b.jpg"), bytes,
                                                    other.manager.accessToken, jpeg);
    EXPECT_EQ(foreignUpload.json()[QStringLiteral("statusCode")].toString(), QStringLiteral("403"));

    const WorkspaceReply signedReply =
        post(QStringLiteral("/storage/v1/object/sign/inspection-media/") + object,
             QJsonObject{{QStringLiteral("expiresIn"), 3600}}, w.manager.accessToken);
    const QString signedUrl = signedReply.json()[QStringLiteral("signedURL")].toString();
    // The returned URL is relative to the storage service, so "/storage/v1" has to be put in front
    // before it can be requested.
    ASSERT_TRUE(signedUrl.startsWith(QStringLiteral("/object/sign/inspection-media/")))
        << signedReply.body.constData();
    // Sent with no access token and an empty apikey: the token inside the URL is what grants the
    // download.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl, {}, {}, {{"apikey", ""}}).body,
              bytes);
    // Overwrites the last three characters of the token, which must then be rejected.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl.chopped(3) + QStringLiteral("abc"))
                  .status,
              400);

    // Sent byte for byte: an HTTP client library would resolve the dot segments itself.
    const QString storageRoot = QJsonDocument::fromJson(readAll(ws.configPath()))
                                    .object()
                                    .value(QStringLiteral("storageRoot"))
                                    .toString();
    // The time in the name keeps a file left by an earlier run from being mistaken for one written
    // now.
    const QString escapeName = QStringLiteral("escape-") +
                               QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".txt");
    // Plain dot segments, encoded dots, encoded slashes, an empty segment and encoded backslashes.
    // All start with the caller's own organization id, so the refusal must come from the shape of
    // the key, as the InvalidKey code confirms.
    for (const QString& escape : {w.organizationId + QStringLiteral("/../../") + escapeName,
                                  w.organizationId + QStringLiteral("/%2e%2e/%2e%2e/") + escapeName,
                                  w.organizationId + QStringLiteral("/a%2F..%2F..%2F") + escapeName,
                                  w.organizationId + QStringLiteral("//") + escapeName,
                                  w.organizationId + QStringLiteral("/a%5C..%5C..%5C") + escapeName}) {
        const auto [status, body] =
            rawRequest(ws, "POST", "/storage/v1/object/inspection-media/" + escape.toUtf8(), bytes,
                       w.manager.accessToken);
        EXPECT_EQ(status, 400) << qPrintable(escape) << body.constData();
        EXPECT_EQ(QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toString(),
                  QStringLiteral("InvalidKey"))
            << qPrintable(escape) << body.constData();
    }
    // Two steps up from an organization's folder in the bucket is the storage root, where the
    // first form would land. The next check covers the bucket folder itself.
    EXPECT_FALSE(QFile::exists(storageRoot + QLatin1Char('/') + escapeName));
    EXPECT_FALSE(QFile::exists(storageRoot + QStringLiteral("/inspection-media/") + escapeName));

    // One of the two keys was never uploaded. The request still succeeds, and the reply lists only
    // the object that was really removed.
    const WorkspaceReply removed =
        ws.request("DELETE", QStringLiteral("/storage/v1/object/inspection-media"),
                   toJson(QJsonObject{{QStringLiteral("prefixes"),
                                       QJsonArray{object, w.organizationId + QStringLiteral("/none.jpg")}}}),
                   w.manager.accessToken);
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json().toArray().size(), 1);
    // The URL was signed for 3600 seconds and its token is unaltered, so the "404" comes from the
    // object being gone.
    EXPECT_EQ(ws.request("GET", QStringLiteral("/storage/v1") + signedUrl)
                  .json()[QStringLiteral("statusCode")]
                  .toString(),
              QStringLiteral("404"));
}

// The official clients percent-encode the whole signed URL themselves: the service names the
// object as it is, or a space would reach the server as "%2520".
TEST_F(WorkspaceServerTest, SignedUrlsNameObjectsUnencodedForTheClientToEncode)
{
    const TestWorkspace w = ws.createWorkspace();
    // The name as stored, with spaces and an accented letter. The requests encode it in their
    // paths, while the checks compare with this plain form.
    const QString object = w.organizationId + QStringLiteral("/docs/plan de \u00e9tage 2.pdf");
    const QByteArray bytes("pdf bytes");
    const WorkspaceReply up =
        ws.request("POST",
                   QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId +
                       QStringLiteral("/docs/") + enc(QStringLiteral("plan de \u00e9tage 2.pdf")),
                   bytes, w.manager.accessToken, {{"Content-Type", "application/pdf"}});
    ASSERT_EQ(up.status, 200) << up.body.constData();
    const WorkspaceReply one =
        post(QStringLiteral("/storage/v1/object/sign/inspection-media/") + w.organizationId +
                 QStringLiteral("/docs/") + enc(QStringLiteral("plan de \u00e9tage 2.pdf")),
             QJsonObject{{QStringLiteral("expiresIn"), 60}}, w.manager.accessToken);
    const QString signedUrl = one.json()[QStringLiteral("signedURL")].toString();
    EXPECT_TRUE(signedUrl.startsWith(QStringLiteral("/object/sign/inspection-media/") + object +
                                     QStringLiteral("?token=")))
        << qPrintable(signedUrl);
    // Signing several objects at once names only the bucket in the path. The keys travel in the
    // JSON body, so they are not percent-encoded, and the reply is an array.
    const WorkspaceReply many =
        post(QStringLiteral("/storage/v1/object/sign/inspection-media"),
             QJsonObject{{QStringLiteral("expiresIn"), 60}, {QStringLiteral("paths"), QJsonArray{object}}},
             w.manager.accessToken);
    EXPECT_TRUE(many.json()[0][QStringLiteral("signedURL")].toString().startsWith(
        QStringLiteral("/object/sign/inspection-media/") + object));
    // What a client does with it: encode the URL once, as encodeURI would.
    const QByteArray once = QUrl::toPercentEncoding(QStringLiteral("/storage/v1") + signedUrl, "/?=&-._~");
    // Sent raw so that nothing encodes or decodes the URL again on the way, and without an access
    // token, as the signed URL needs none.
    const auto [status, body] = rawRequest(ws, "GET", once, {}, {});
    EXPECT_EQ(status, 200) << once.constData() << ' ' << body.constData();
    EXPECT_EQ(body, bytes);
}

} // namespace
