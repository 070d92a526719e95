#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>

// The yardstick of a sync against the workspace server: the same REST requests sent again
// straight with a plain QNetworkAccessManager, their answers read and parsed, nothing else.

namespace bench {

// A home's network that notes every request the client sends, and which requests had finished
// when each one started (requests in flight together stay together when they are sent again).
class RecordingNetwork : public QNetworkAccessManager {
public:
    struct Sent {
        QNetworkRequest request;
        QByteArray verb;
        QByteArray body;
        QList<int> after; // the requests that had finished when this one started
    };

    // Forgets what was recorded: the next requests start a new recording.
    void startRecording();
    const QList<Sent>& recorded() const { return m_sent; }
    // Every request sent since the network was made.
    int requests() const { return m_requests; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

private:
    QList<Sent> m_sent;
    QList<int> m_finished; // indices into m_sent, in the order they finished
    int m_recording = 0;
    int m_requests = 0;
};

// Sends the requests again on a network of its own (kept across calls, so its connections are
// open as the client's are; the first call opens them before it starts timing), each once those it
// came after have answered. The milliseconds they took; negative when one answered with a status
// outside 2xx or not at all, and `error` then names it.
double replayMs(const QList<RecordingNetwork::Sent>& requests, QString* error);

} // namespace bench
