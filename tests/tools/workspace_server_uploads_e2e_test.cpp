// Large request bodies (uploads) are read off the accepting thread into files: parallel uploads
// do not pile up in the server's memory, their bytes arrive whole, a body cut off half way
// stores nothing, and no body is read before its caller's key and token were checked.

#include "tools/workspace_e2e.h"
#include "tools/workspace_server_launch.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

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

// The server's peak resident memory (VmHWM), in KiB.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One upload on a TLS connection of its own, from a thread of its own: the body is written as
// the connection takes it, as a browser or the official client sends a file. The response, or
// what went wrong.
QByteArray uploadOnOwnConnection(const QUrl& origin, const QByteArray& head, const QByteArray& body)
{
    QSslSocket socket;
    socket.connectToHostEncrypted(origin.host(), quint16(origin.port()));
    if (!socket.waitForEncrypted(30000))
        return "no handshake: " + socket.errorString().toUtf8();
    socket.write(head);
    constexpr qsizetype kChunk = 256 * 1024;
    for (qsizetype sent = 0; sent < body.size();) {
        if (socket.bytesToWrite() < 4 * kChunk) {
            const qsizetype n = qMin(kChunk, body.size() - sent);
            socket.write(body.constData() + sent, n);
            sent += n;
        } else if (!socket.waitForBytesWritten(30000)) {
            return "cut off after " + QByteArray::number(sent) + " bytes: " + socket.errorString().toUtf8() +
                   ' ' + socket.readAll();
        }
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(30000))
            return "cut off at the end: " + socket.errorString().toUtf8() + ' ' + socket.readAll();
    }
    const QByteArray response = readResponse(socket, 60000);
    return response.isEmpty() ? "no answer: " + socket.errorString().toUtf8() : response;
}

QByteArray uploadBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    return out;
}

class WorkspaceUploadsTest : public WorkspaceServerTest {};

// Every upload answered 200 is on disk where the server keeps it, with the bytes that were sent.
void expectStoredAsSent(const WorkspaceServer& ws, const std::vector<QByteArray>& outcomes,
                        const QByteArray& bytes)
{
    const QString storageRoot = QJsonDocument::fromJson(readAll(ws.configPath()))
                                    .object()
                                    .value(QStringLiteral("storageRoot"))
                                    .toString();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (statusOf(outcomes[i]) != 200)
            continue;
        const QString id =
            QJsonDocument::fromJson(bodyOf(outcomes[i])).object().value(QStringLiteral("Id")).toString();
        QFile file(storageRoot + QStringLiteral("/inspection-media/") + id);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        EXPECT_EQ(file.size(), bytes.size()) << "stored object " << i;
        EXPECT_TRUE(hash.result() == digest) << "stored object " << i << " differs from its upload";
    }
}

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

// Sixteen clients each upload the largest file allowed on a connection of their own, at once,
// while another client reads: every upload is stored whole, the server's memory stays bounded
// and the reader is still answered promptly.
TEST_F(WorkspaceUploadsTest, ParallelLargestUploadsOnTheirOwnConnectionsAreAllStoredWhileReadsGoOn)
{
    TunedWorkspaceServer server({});
    ASSERT_TRUE(server.running());
    const TestWorkspace w = ws.createWorkspace();
    constexpr int kUploads = 16;
    constexpr qsizetype kSize = 50 * 1024 * 1024; // fileSizeLimit
    const QByteArray bytes = uploadBytes(kSize);
    const QByteArray folder =
        "/storage/v1/object/inspection-media/" + w.organizationId.toUtf8() + "/parallel/";
    const QByteArray auth = "apikey: " + ws.publishableKey().toUtf8() + "\r\nAuthorization: Bearer " +
                            w.manager.accessToken.toUtf8() + "\r\n";

    // The reader's connection is open (and its handshake done) before the uploads start.
    QSslSocket reader;
    reader.connectToHostEncrypted(server.host(), server.port());
    ASSERT_TRUE(reader.waitForEncrypted(10000));
    const QByteArray read = "GET /rest/v1/organizations?select=id,name&id=eq." + w.organizationId.toUtf8() +
                            " HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n";
    reader.write(read);
    ASSERT_EQ(statusOf(readResponse(reader, 10000)), 200);

    std::vector<QByteArray> outcomes(kUploads);
    std::vector<std::unique_ptr<QThread>> uploads;
    std::atomic<int> running{kUploads};
    for (int i = 0; i < kUploads; ++i) {
        const QByteArray head =
            "POST " + folder + "file-" + QByteArray::number(i) + ".bin HTTP/1.1\r\nHost: x\r\n" + auth +
            "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(kSize) +
            "\r\n\r\n";
        uploads.emplace_back(QThread::create([&, i, head] {
            outcomes[size_t(i)] = uploadOnOwnConnection(server.origin(), head, bytes);
            --running;
        }));
        uploads.back()->start();
    }
    // Small reads, one after another on the reader's connection, until every upload is over.
    std::vector<qint64> latencies;
    QElapsedTimer wall;
    wall.start();
    while (running > 0 && wall.elapsed() < 90000) {
        QElapsedTimer one;
        one.start();
        reader.write(read);
        const QByteArray answer = readResponse(reader, 10000);
        latencies.push_back(statusOf(answer) == 200 ? one.elapsed() : 10000);
        if (statusOf(answer) != 200) {
            ADD_FAILURE() << "a small read failed: " << answer.left(300).constData();
            reader.abort();
            reader.connectToHostEncrypted(server.host(), server.port());
            reader.waitForEncrypted(10000);
        }
        QThread::msleep(50);
    }
    for (auto& thread : uploads)
        thread->wait();
    const qint64 peakMB = peakResidentKiB(server.pid()) * 1024 / 1000000;

    int stored = 0;
    for (int i = 0; i < kUploads; ++i) {
        if (statusOf(outcomes[size_t(i)]) == 200)
            ++stored;
        else
            ADD_FAILURE() << "upload " << i << ": " << outcomes[size_t(i)].left(300).constData();
    }
    std::sort(latencies.begin(), latencies.end());
    ASSERT_FALSE(latencies.empty());
    const qint64 p95 = latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)];
    std::printf(
        "%d of %d stored in %lld ms; server peak %lld MB; small read p95 %lld ms, max %lld ms (%zu reads)\n",
        stored, kUploads, static_cast<long long>(wall.elapsed()), static_cast<long long>(peakMB),
        static_cast<long long>(p95), static_cast<long long>(latencies.back()), latencies.size());
    EXPECT_EQ(stored, kUploads);
    EXPECT_LT(peakMB, 700) << "the server's peak resident memory";
    EXPECT_LT(p95, 1000) << "95th percentile of a small read's time during the uploads, in ms";

    // The stored files themselves (downloading 800 MiB would take longer than the uploads).
    expectStoredAsSent(ws, outcomes, bytes);
}

// The official client on Node serves its connections in turns from its one thread: it makes one
// file's body whole, sends it, then the next, and finishes handshakes in between. So a connection
// may stay silent (no handshake message, no body byte) for longer than the server's deadlines while
// the client sends on its others. Such a client is busy, not gone: every upload is stored. Deadlines
// of 3 s and turns of at least 0.4 s leave the later connections silent for longer than that, while
// a loaded machine may still pause the test's one thread for a second without it counting.
TEST_F(WorkspaceUploadsTest, UploadsSentInTurnsFromOneThreadOutlastTheDeadlinesAndAreAllStored)
{
    TunedWorkspaceServer server({QStringLiteral("--idle-timeout-ms"), QStringLiteral("3000"),
                                 QStringLiteral("--handshake-timeout-ms"), QStringLiteral("3000")});
    ASSERT_TRUE(server.running());
    const TestWorkspace w = ws.createWorkspace();
    constexpr int kUploads = 16;
    constexpr qsizetype kSize = 50 * 1024 * 1024; // fileSizeLimit
    constexpr qint64 kTurnMs = 400;
    const QByteArray bytes = uploadBytes(kSize);
    const QByteArray auth = "apikey: " + ws.publishableKey().toUtf8() + "\r\nAuthorization: Bearer " +
                            w.manager.accessToken.toUtf8() + "\r\n";
    auto headOf = [&](int i) {
        return "POST /storage/v1/object/inspection-media/" + w.organizationId.toUtf8() + "/turns/file-" +
               QByteArray::number(i) + ".bin HTTP/1.1\r\nHost: x\r\n" + auth +
               "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(kSize) +
               "\r\n\r\n";
    };

    // All connect at once; the first half finish their handshake and send their head at once, the
    // others only in their turn.
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    for (int i = 0; i < kUploads; ++i) {
        sockets.push_back(std::make_unique<QSslSocket>());
        sockets.back()->connectToHost(server.host(), server.port());
        ASSERT_TRUE(sockets.back()->waitForConnected(10000));
    }
    for (int i = 0; i < kUploads / 2; ++i)
        sockets[size_t(i)]->startClientEncryption();
    for (int i = 0; i < kUploads / 2; ++i) {
        ASSERT_TRUE(sockets[size_t(i)]->waitForEncrypted(10000)) << "connection " << i;
        sockets[size_t(i)]->write(headOf(i));
        sockets[size_t(i)]->flush();
    }
    std::vector<QByteArray> outcomes(kUploads);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < kUploads; ++i) {
        QSslSocket& socket = *sockets[size_t(i)];
        if (!socket.isEncrypted()) {
            socket.startClientEncryption();
            if (!socket.waitForEncrypted(10000)) {
                outcomes[size_t(i)] = "no handshake: " + socket.errorString().toUtf8();
                continue;
            }
            socket.write(headOf(i));
        }
        // The body, paced to last a turn at least, sent without a pause the deadline would see.
        QElapsedTimer turn;
        turn.start();
        constexpr qsizetype kChunk = 1024 * 1024;
        for (qsizetype sent = 0; sent < kSize && outcomes[size_t(i)].isEmpty();) {
            if (socket.bytesToWrite() < 4 * kChunk) {
                socket.write(bytes.constData() + sent, kChunk);
                sent += kChunk;
                const qint64 due = kTurnMs * sent / kSize;
                if (turn.elapsed() < due)
                    QThread::msleep(quint64(due - turn.elapsed()));
            } else if (!socket.waitForBytesWritten(10000)) {
                outcomes[size_t(i)] = "cut off after " + QByteArray::number(sent) +
                                      " bytes: " + socket.errorString().toUtf8() + ' ' + socket.readAll();
            }
        }
        while (outcomes[size_t(i)].isEmpty() && socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(10000))
                outcomes[size_t(i)] = "cut off at the end: " + socket.errorString().toUtf8();
        }
    }
    for (int i = 0; i < kUploads; ++i) {
        if (outcomes[size_t(i)].isEmpty()) {
            outcomes[size_t(i)] = readResponse(*sockets[size_t(i)], 30000);
            if (outcomes[size_t(i)].isEmpty())
                outcomes[size_t(i)] = "no answer: " + sockets[size_t(i)]->errorString().toUtf8();
        }
    }
    const qint64 peakMB = peakResidentKiB(server.pid()) * 1024 / 1000000;
    int stored = 0;
    for (int i = 0; i < kUploads; ++i) {
        if (statusOf(outcomes[size_t(i)]) == 200)
            ++stored;
        else
            ADD_FAILURE() << "upload " << i << ": " << outcomes[size_t(i)].left(300).constData();
    }
    std::printf("%d of %d stored in %lld ms; server peak %lld MB\n", stored, kUploads,
                static_cast<long long>(wall.elapsed()), static_cast<long long>(peakMB));
    EXPECT_EQ(stored, kUploads);
    EXPECT_LT(peakMB, 700) << "the server's peak resident memory";

    expectStoredAsSent(ws, outcomes, bytes);
}

// The deadlines still hold for a client that sends nothing on any connection: half way through a
// body, and before its handshake.
TEST_F(WorkspaceUploadsTest, AClientSilentOnAllItsConnectionsIsClosedAtTheDeadline)
{
    TunedWorkspaceServer server({QStringLiteral("--idle-timeout-ms"), QStringLiteral("1000"),
                                 QStringLiteral("--handshake-timeout-ms"), QStringLiteral("1000")});
    ASSERT_TRUE(server.running());
    const TestWorkspace w = ws.createWorkspace();
    QSslSocket body;
    body.connectToHostEncrypted(server.host(), server.port());
    ASSERT_TRUE(body.waitForEncrypted(10000));
    body.write("POST /storage/v1/object/inspection-media/" + w.organizationId.toUtf8() +
               "/silent/file.bin HTTP/1.1\r\nHost: x\r\napikey: " + ws.publishableKey().toUtf8() +
               "\r\nAuthorization: Bearer " + w.manager.accessToken.toUtf8() +
               "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               QByteArray::number(8 * 1024 * 1024) + "\r\n\r\n" + QByteArray(2 * 1024 * 1024, 'x'));
    while (body.bytesToWrite() > 0 && body.waitForBytesWritten(5000)) {
    }
    QTcpSocket handshake;
    handshake.connectToHost(server.host(), server.port());
    ASSERT_TRUE(handshake.waitForConnected(10000));

    QElapsedTimer silent;
    silent.start();
    EXPECT_TRUE(body.state() == QAbstractSocket::UnconnectedState || body.waitForDisconnected(10000))
        << "a body that stopped half way";
    EXPECT_TRUE(handshake.state() == QAbstractSocket::UnconnectedState ||
                handshake.waitForDisconnected(10000))
        << "a handshake never begun";
    EXPECT_LT(silent.elapsed(), 6000);
}

// A request whose key or token does not hold is answered from its head, as its service answers
// such a caller, and closed: not one byte of its body is waited for (here it never comes).
TEST_F(WorkspaceUploadsTest, NoBodyIsReadBeforeItsCallersKeyAndTokenAreChecked)
{
    const TestWorkspace w = ws.createWorkspace();
    const QByteArray upload =
        "POST /storage/v1/object/inspection-media/" + w.organizationId.toUtf8() +
        "/unchecked/file.bin HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n";
    const QByteArray insert =
        "POST /rest/v1/buildings HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    const QByteArray key = "apikey: " + ws.publishableKey().toUtf8() + "\r\n";
    const QByteArray forged =
        "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoic2VydmljZV9yb2xlIn0.forged\r\n";
    const struct {
        const char* what;
        QByteArray head;
        qint64 length;
        int status;
        const char* says;
    } cases[]{
        {"an upload without a key", upload, 40 * 1024 * 1024, 401, "No API key found"},
        {"an upload with an unknown key", upload + "apikey: sb_publishable_unknown\r\n", 40 * 1024 * 1024,
         401, "Invalid API key"},
        {"an upload with a forged token", upload + key + forged, 40 * 1024 * 1024, 400, "invalid signature"},
        {"an insert without a key", insert, 4096, 401, "No API key found"},
        {"an insert with a forged token", insert + key + forged, 4096, 401, "JWSInvalidSignature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSslSocket socket;
        socket.connectToHostEncrypted(ws.origin().host(), quint16(ws.origin().port()));
        ASSERT_TRUE(socket.waitForEncrypted(5000));
        socket.write(c.head + "Content-Length: " + QByteArray::number(c.length) + "\r\n\r\n" +
                     QByteArray(1024, 'x'));
        const QByteArray response = readResponse(socket, 5000);
        EXPECT_EQ(statusOf(response), c.status) << response.constData();
        EXPECT_TRUE(bodyOf(response).contains(c.says)) << response.constData();
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000))
            << "the refused request's connection stayed open";
    }
    // The same upload with its key and token is stored.
    const WorkspaceReply stored =
        ws.request("POST",
                   QStringLiteral("/storage/v1/object/inspection-media/") + w.organizationId +
                       QStringLiteral("/unchecked/file.bin"),
                   QByteArray(2 * 1024 * 1024, 'x'), w.manager.accessToken, {{"Content-Type", "image/jpeg"}});
    EXPECT_EQ(stored.status, 200) << stored.body.constData();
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
