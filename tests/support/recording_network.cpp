/*
 * Replaces the network with a queue of canned replies. createRequest records the request, takes
 * the first reply in the queue and wraps it in a CannedNetworkReply, which holds its data from the
 * start but signals it later from a timer. The static CannedReply functions build the queue's
 * entries, and install() puts a manager into the current environment.
 */
#include "support/recording_network.h"

#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A finished reply with canned status, headers and body, delivered on the next event-loop turn
// as a real reply would be.
class CannedNetworkReply final : public QNetworkReply {
public:
    CannedNetworkReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                       const QByteArray& verb, CannedReply canned, QObject* parent)
        : QNetworkReply(parent), m_body(std::move(canned.body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        if (!verb.isEmpty())
            setAttribute(QNetworkRequest::CustomVerbAttribute, verb);
        if (canned.networkError == QNetworkReply::NoError) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, canned.status);
            for (const auto& [name, value] : canned.headers)
                setRawHeader(name, value);
            // Such a reply keeps its body and headers, and still takes the metaDataChanged and
            // readyRead path below, since only networkError decides which signals are sent.
            if (canned.status >= 400)
                setError(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("HTTP error"));
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (canned.networkError != QNetworkReply::NoError) {
            setError(canned.networkError, canned.errorText); // after open(), which clears it
            m_body.clear();
        }
        const bool failed = canned.networkError != QNetworkReply::NoError;
        // Even a delay of zero waits for the event loop, so the caller has time to connect to the
        // signals. With the reply as context, deleting it early cancels the timer.
        QTimer::singleShot(canned.delay, this, [this, failed, error = canned.networkError] {
            if (failed) {
                emit errorOccurred(error);
            } else {
                emit metaDataChanged();
                emit readyRead();
            }
            // Set before the signal, so that slots on finished() already see isFinished() as true.
            setFinished(true);
            emit finished();
        });
    }

    // Changes nothing: an aborted reply still finishes when its delay is over.
    void abort() override {}
    // The unread part of the body plus whatever the base class has buffered.
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_offset);
        // Returns -1 once the body is used up. A body of 10 bytes read with a maxSize of 4 gives
        // 4, 4, 2 and then -1.
        if (n <= 0)
            return m_offset >= m_body.size() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

} // namespace

CannedReply CannedReply::json(int status, const QJsonValue& body)
{
    CannedReply r;
    r.status = status;
    // QJsonDocument holds only an array or an object, so any other value is wrapped in an array
    // and the brackets are cut off: true becomes [true] and then true.
    r.body = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
             : body.isObject()
                 ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                 : QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return r;
}

CannedReply CannedReply::empty(int status)
{
    CannedReply r;
    r.status = status;
    return r;
}

CannedReply CannedReply::raw(int status, QByteArray body, QByteArray contentType)
{
    CannedReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", std::move(contentType)));
    return r;
}

CannedReply CannedReply::failure(QNetworkReply::NetworkError error, QString text)
{
    CannedReply r;
    r.networkError = error;
    r.errorText = std::move(text);
    return r;
}

RecordingNetworkManager* RecordingNetworkManager::install()
{
    auto manager = std::make_unique<RecordingNetworkManager>();
    // The pointer is taken before ownership moves to the environment, so it is valid only while
    // the environment keeps this manager.
    RecordingNetworkManager* raw = manager.get();
    Environment::current().setNetwork(std::move(manager));
    return raw;
}

QNetworkReply* RecordingNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                      QIODevice* outgoingData)
{
    // Reading the body here uses up outgoingData; the record keeps the bytes for the test.
    RecordedRequest rec =
        RecordedRequest::of(op, request, outgoingData ? outgoingData->readAll() : QByteArray());
    m_requests.append(rec);

    CannedReply canned;
    // The request is already recorded at this point. It still gets a failing reply, so the code
    // under test finishes instead of waiting forever.
    if (m_replies.isEmpty()) {
        ADD_FAILURE() << "unexpected request: " << rec.method.constData() << " "
                      << request.url().toEncoded().constData();
        canned = CannedReply::failure(QNetworkReply::ProtocolFailure, QStringLiteral("unexpected request"));
    } else {
        canned = m_replies.takeFirst();
    }
    // Only custom operations carry their verb as an attribute; for the others it stays empty and
    // the reply sets none.
    const QByteArray verb = op == CustomOperation ? rec.method : QByteArray();
    return new CannedNetworkReply(op, request, verb, std::move(canned), this);
}
