/*
 * Waits for an HTTP reply to begin, with a single timer serving both deadlines in turn. The
 * coroutine keeps a watch in its own frame, which reduces the reply's signals and the timer to one
 * outcome; without a status by then, a reply that still exists is aborted.
 */
#include "platform/net/http_deadlines.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// Races the reply's first response bytes against the connect deadline and then, once the
// request is out, against the response-start deadline.
class ResponseStartWatch : public QObject {
    Q_OBJECT
public:
    ResponseStartWatch(QNetworkReply* reply, HttpDeadlines deadlines) : m_reply(reply)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { settle(false); });
        // Restarting the timer replaces the connect deadline, unless the outcome is already
        // settled.
        connect(reply, &QNetworkReply::requestSent, this, [this, deadlines] {
            if (!m_done)
                m_timer.start(deadlines.responseStart);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { settle(hasStatus()); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { settle(hasStatus()); });
        connect(reply, &QNetworkReply::finished, this, [this] { settle(hasStatus()); });
        connect(reply, &QObject::destroyed, this, [this] { settle(false); });
        m_timer.start(deadlines.connect);
        // A finished reply may signal nothing more. Settling here emits before anyone listens, so
        // the caller checks done() before waiting.
        if (reply->isFinished())
            settle(hasStatus());
    }

    bool done() const { return m_done; }
    bool began() const { return m_began; }

signals:
    void settled();

private:
    bool hasStatus() const
    {
        // A 404 counts as begun; a failed name lookup leaves no status.
        return m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }

    void settle(bool began)
    {
        // The first outcome stands, even when abort() makes the reply emit finished.
        if (m_done)
            return;
        m_done = true;
        m_began = began;
        m_timer.stop();
        emit settled();
    }

    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    bool m_done = false;
    bool m_began = false;
};

} // namespace

QCoro::Task<bool> awaitResponseStart(QNetworkReply* reply, HttpDeadlines deadlines)
{
    QPointer<QNetworkReply> guard(reply);
    ResponseStartWatch watch(reply, deadlines);
    if (!watch.done())
        co_await qCoro(&watch, &ResponseStartWatch::settled);
    if (!watch.began() && guard)
        guard->abort();
    co_return watch.began();
}

#include "http_deadlines.moc"
