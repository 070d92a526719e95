/*
 * Runs one GET under a time limit and an optional size cap. The timer and progress handlers record
 * a reason in shared state and then abort the reply; that ends the single wait, after which the
 * coroutine reads the reason and the reply's fields. timedGet does not call isWebAddress itself,
 * so a caller with an address from outside has to check it first.
 */
#include "core/network/timed_get.h"

#include "platform/environment.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// Owns the reply for the exchange: aborted when it still runs, deleted later either way.
struct OwnedReply {
    QPointer<QNetworkReply> reply;
    ~OwnedReply()
    {
        // Null when the reply was already deleted elsewhere; on a finished reply abort() has no
        // effect.
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

} // namespace

QCoro::Task<TimedGetReply> timedGet(QNetworkRequest request, std::chrono::milliseconds limit, qint64 maxBytes)
{
    const OwnedReply exchange{Environment::current().network().get(request)};
    QNetworkReply* reply = exchange.reply;
    // Shared with the connections, which die with the reply, not with this frame.
    const auto ended = std::make_shared<TimedGetReply::End>(TimedGetReply::End::Finished);
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    // The reason is set before abort(), which emits finished() and can resume the waiting
    // coroutine.
    QObject::connect(&limitTimer, &QTimer::timeout, reply, [reply, ended]() {
        *ended = TimedGetReply::End::TimedOut;
        reply->abort();
    });
    if (maxBytes > 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, ended, maxBytes](qint64 received, qint64) {
                             if (received > maxBytes) {
                                 *ended = TimedGetReply::End::TooLarge;
                                 reply->abort();
                             }
                         });
    }
    limitTimer.start(limit);
    co_await qCoro(reply).waitForFinished();
    limitTimer.stop();

    TimedGetReply answer;
    // Tests the guarded pointer, since the raw one would dangle if the reply was deleted during
    // the wait.
    if (!exchange.reply) {
        answer.end = TimedGetReply::End::Dropped;
        co_return answer;
    }
    answer.end = *ended;
    answer.error = reply->error();
    answer.errorText = reply->errorString();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer.end != TimedGetReply::End::Finished)
        co_return answer;
    answer.body = reply->readAll();
    // Checks the bytes actually read, in case no progress signal reported a size over the cap
    // before the reply finished.
    if (maxBytes > 0 && answer.body.size() > maxBytes) {
        answer.end = TimedGetReply::End::TooLarge;
        answer.body.clear();
        co_return answer;
    }
    const QVariant type = reply->header(QNetworkRequest::ContentTypeHeader);
    if (type.isValid())
        answer.contentType = type.toString();
    co_return answer;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
