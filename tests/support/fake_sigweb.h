#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <list>

// A stand-in for the signature pad's local web service on 127.0.0.1, on a free port. It records
// every request as "METHOD path" (query included) and answers each path as told: by default 200
// with "1" for TabletState, "\"120\"" for TotalPoints and a small PNG for SigImage/1, "" else.
// A path can answer another status or body, or never answer (hang); holding keeps every
// request unanswered until release().
class FakeSigWeb : public QAbstractHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hang = false;
    };

    FakeSigWeb();
    ~FakeSigWeb() override;

    QUrl base() const;                         // http://127.0.0.1:<port>/SigWeb/
    QUrl baseNamed(const QString& host) const; // the same port under another host name
    QStringList requests() const { return m_requests; }
    QList<QByteArray> hostHeaders() const { return m_hosts; }
    // Answers for a path (without the query); the query is ignored when matching.
    void answer(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void hold() { m_holding = true; }
    void release();
    int held() const { return int(m_held.size()); }
    static QByteArray samplePng();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
        Answer answer;
    };
    Answer answerFor(const QString& path) const;

    QTcpServer m_server;
    QStringList m_requests;
    QList<QByteArray> m_hosts;
    QHash<QString, Answer> m_answers;
    bool m_holding = false;
    std::list<Held> m_held;
};
