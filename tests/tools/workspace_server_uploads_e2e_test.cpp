// Large request bodies (uploads) are read off the accepting thread into files: parallel uploads
// do not pile up in the server's memory, their bytes arrive whole, and a body cut off half way
// stores nothing.

#include "tools/workspace_e2e.h"
#include "tools/workspace_server_launch.h"

#include <QRandomGenerator>

namespace {

// The server's anonymous memory (heap), in KiB: mapped files are not counted.
qint64 anonymousKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray uploadBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    return out;
}

class WorkspaceUploadsTest : public WorkspaceServerTest {};

TEST_F(WorkspaceUploadsTest, ParallelLargeUploadsAreNotHeldInMemoryAndArriveWhole)
{
    TunedWorkspaceServer server({});
    ASSERT_TRUE(server.running());
    const TestWorkspace w = ws.createWorkspace();
    const QString base = QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId +
                         QStringLiteral("/uploads/");
    constexpr int kUploads = 8;
    constexpr qsizetype kSize = 12 * 1024 * 1024;
    const QByteArray bytes = uploadBytes(kSize);
    ASSERT_EQ(ws.requestAt(server.origin(), "GET", QStringLiteral("/auth/v1/settings")).status, 200);
    const qint64 before = anonymousKiB(server.pid());
    ASSERT_GT(before, 0);

    QNetworkAccessManager network;
    QList<QNetworkReply*> replies;
    for (int i = 0; i < kUploads; ++i) {
        QUrl url = server.origin();
        url.setPath(base + QStringLiteral("photo-%1.jpg").arg(i));
        QNetworkRequest request(url);
        request.setRawHeader("apikey", ws.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + w.manager.accessToken.toUtf8());
        request.setRawHeader("Content-Type", "image/jpeg");
        replies.append(network.post(request, bytes));
    }
    qint64 peak = before;
    QEventLoop loop;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
        peak = qMax(peak, anonymousKiB(server.pid()));
        if (std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }))
            loop.quit();
    });
    sample.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    sample.stop();
    for (QNetworkReply* r : replies) {
        EXPECT_EQ(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << r->readAll().constData();
        r->deleteLater();
    }
    const qint64 grewMiB = (peak - before) / 1024;
    EXPECT_LT(grewMiB, kUploads * kSize / (1024 * 1024) / 2)
        << "the server's memory grew by " << grewMiB << " MiB for " << kUploads << " uploads of "
        << kSize / (1024 * 1024) << " MiB";

    const WorkspaceReply back =
        ws.requestAt(server.origin(), "GET",
                     QStringLiteral("/storage/v1/object/authenticated/inspection-media/") + w.organizationId +
                         QStringLiteral("/uploads/photo-3.jpg"),
                     {}, w.manager.accessToken);
    EXPECT_EQ(back.status, 200);
    EXPECT_TRUE(back.body == bytes) << "the stored object differs from the upload";
    EXPECT_EQ(back.header("Content-Type"), "image/jpeg");
}

TEST_F(WorkspaceUploadsTest, ABodyCutOffHalfWayStoresNothingAndTheServerGoesOn)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString object = w.organizationId + QStringLiteral("/uploads/cut.jpg");
    {
        QSslSocket socket;
        socket.connectToHostEncrypted(ws.origin().host(), quint16(ws.origin().port()));
        ASSERT_TRUE(socket.waitForEncrypted(5000));
        socket.write("POST /storage/v1/object/inspection-media/" + object.toUtf8() +
                     " HTTP/1.1\r\nHost: x\r\napikey: " + ws.publishableKey().toUtf8() +
                     "\r\nAuthorization: Bearer " + w.manager.accessToken.toUtf8() +
                     "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                     QByteArray::number(4 * 1024 * 1024) + "\r\n\r\n" + QByteArray(1024 * 1024, 'x'));
        socket.flush();
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
        socket.abort();
    }
    const QByteArray small = uploadBytes(2 * 1024 * 1024);
    const WorkspaceReply next = ws.request("POST",
                                           QStringLiteral("/storage/v1/object/inspection-media/") +
                                               w.organizationId + QStringLiteral("/uploads/next.jpg"),
                                           small, w.manager.accessToken, {{"Content-Type", "image/jpeg"}});
    EXPECT_EQ(next.status, 200) << next.body.constData();
    const QJsonArray listed =
        post(QStringLiteral("/storage/v1/object/list/inspection-media"),
             QJsonObject{{QStringLiteral("prefix"), w.organizationId + QStringLiteral("/uploads")}},
             w.manager.accessToken)
            .json()
            .toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("next.jpg"));
}

} // namespace
