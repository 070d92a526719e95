#pragma once

#include "request_record.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

// What the fake network answers to the next request.
struct CannedReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError; // set: no reply at all
    QString errorText;
    std::chrono::milliseconds delay{0}; // how long after the request the reply arrives

    // The same reply, arriving later (for replies that must overtake one another).
    CannedReply after(std::chrono::milliseconds wait) const
    {
        CannedReply r = *this;
        r.delay = wait;
        return r;
    }

    static CannedReply json(int status, const QJsonValue& body);
    static CannedReply empty(int status = 204);
    static CannedReply raw(int status, QByteArray body, QByteArray contentType);
    static CannedReply failure(QNetworkReply::NetworkError error, QString text);
};

// A network manager that records every request and answers from a queue of canned replies,
// in order. A request with no reply left fails the running test (and gets a network error).
class RecordingNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    void expect(CannedReply reply) { m_replies.append(std::move(reply)); }
    const QList<RecordedRequest>& requests() const { return m_requests; }
    const RecordedRequest& last() const { return m_requests.last(); }
    void clear() { m_requests.clear(); }
    qsizetype unansweredReplies() const { return m_replies.size(); }

    // Installs a new one as the network of the current environment and returns it.
    static RecordingNetworkManager* install();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QList<RecordedRequest> m_requests;
    QList<CannedReply> m_replies;
};
