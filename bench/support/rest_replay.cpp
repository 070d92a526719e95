/*
 * Notes the requests a client sends through its network manager, then sends the same ones again on
 * a bare manager and times them. createRequest() stores each request with its verb, its body and
 * the indices of those already finished. replayMs() holds a request back until those same ones
 * have answered, so requests that overlapped in the recording can overlap again. The bare manager
 * is shared between calls, and its first use sends one untimed read before the clock starts.
 */
#include "rest_replay.h"

#include "bench_workspace.h"
#include "request_record.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>

#include <functional>
#include <memory>

namespace bench {

namespace {

// The body without consuming it: the manager reads the device after this.
QByteArray bodyOf(QIODevice* data)
{
    if (!data)
        return {};
    // A buffer is copied from its current position on, and that position stays put. A sequential
    // device has no size to peek by, so its body is recorded as empty.
    if (auto* buffer = qobject_cast<QBuffer*>(data))
        return buffer->data().mid(buffer->pos());
    return data->isSequential() ? QByteArray() : data->peek(data->size() - data->pos());
}

QNetworkAccessManager& straightNetwork(bool* fresh)
{
    static std::unique_ptr<QNetworkAccessManager> network;
    *fresh = !network;
    if (!network) {
        network = std::make_unique<QNetworkAccessManager>();
        // Gone while the application object still exists.
        atEnd([] { network.reset(); });
    }
    return *network;
}

// Status 2xx, the body read and, when it is JSON, parsed.
bool answered(QNetworkReply* reply)
{
    // With no HTTP answer the attribute is an invalid variant, toInt() gives 0, and the reply
    // counts as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("json")))
        QJsonDocument::fromJson(body);
    return status >= 200 && status < 300;
}

} // namespace

void RecordingNetwork::startRecording()
{
    m_sent.clear();
    m_finished.clear();
    // Replies still in flight carry the older number, so a late finish can't add an index of the
    // cleared list to the new one.
    ++m_recording;
}

QNetworkReply* RecordingNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data)
{
    ++m_requests;
    const int index = int(m_sent.size());
    // The body and m_finished are copied before the base class starts the request, so `after`
    // holds what had finished by then.
    m_sent.append(Sent{request, requestMethod(op, request), bodyOf(data), m_finished});
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
    connect(reply, &QNetworkReply::finished, this, [this, index, recording = m_recording] {
        if (recording == m_recording)
            m_finished.append(index);
    });
    return reply;
}

double replayMs(const QList<RecordingNetwork::Sent>& requests, QString* error)
{
    bool fresh = false;
    QNetworkAccessManager& network = straightNetwork(&fresh);
    QEventLoop loop;
    const auto send = [&](const RecordingNetwork::Sent& r) {
        return r.body.isEmpty() && r.verb == "GET" ? network.get(r.request)
                                                   : network.sendCustomRequest(r.request, r.verb, r.body);
    };
    if (fresh) {
        // Connections opened as the client's were before its run: with a read it made, untimed.
        for (const RecordingNetwork::Sent& r : requests) {
            if (r.verb != "GET")
                continue;
            QNetworkReply* reply = send(r);
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
            break;
        }
    }

    QList<bool> done(requests.size(), false);
    qsizetype next = 0;
    qsizetype finished = 0;
    QString failure;
    // Sends in recorded order and stops at the first request still waiting for an earlier one;
    // each finish calls it again. With `after` lists {}, {} and {0}, requests 0 and 1 go at once
    // and 2 waits for 0. A recorded list names earlier requests only, so the queue can't block
    // itself.
    std::function<void()> startReady = [&] {
        while (next < requests.size()) {
            for (int before : requests[next].after) {
                if (!done[before])
                    return;
            }
            const qsizetype index = next++;
            QNetworkReply* reply = send(requests[index]);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, index] {
                reply->deleteLater();
                // The first failure is the one reported; the remaining requests are still sent.
                if (!answered(reply) && failure.isEmpty())
                    failure = QStringLiteral("%1 %2 -> %3")
                                  .arg(QString::fromLatin1(requests[index].verb),
                                       requests[index].request.url().path())
                                  .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
                done[index] = true;
                if (++finished == requests.size())
                    loop.quit();
                else
                    startReady();
            });
        }
    };
    QElapsedTimer clock;
    clock.start();
    // An empty list has no finish that could quit the loop, so exec() would not return.
    if (!requests.isEmpty()) {
        startReady();
        loop.exec();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!failure.isEmpty()) {
        *error = QStringLiteral("the same requests sent straight failed: ") + failure;
        return -1;
    }
    return ms;
}

} // namespace bench
