#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// What one GET came to: how it ended and, when the server answered, its status and body.
struct TimedGetReply {
    enum class End {
        Finished, // the server answered (any status) or the network failed: see error
        TimedOut, // aborted at the limit
        TooLarge, // aborted once the body passed the cap
        Dropped,  // the reply was deleted under us
    };
    End end = End::Finished;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    int status = 0; // 0 when no HTTP answer came
    QByteArray body;
    std::optional<QString> contentType;

    // A whole answer with a 2xx status.
    bool succeeded() const
    {
        return end == End::Finished && error == QNetworkReply::NoError && status >= 200 && status <= 299;
    }
};

// One GET over the environment's network access manager, the whole exchange within the limit;
// a body over maxBytes (when above 0) is cut off. The reply is let go on every path and aborted
// when the awaiting caller goes first.
QCoro::Task<TimedGetReply> timedGet(QNetworkRequest request, std::chrono::milliseconds limit,
                                    qint64 maxBytes = 0);

// Whether an address from outside (a product database's picture) may be fetched: http or https
// with a host, never a local file or another scheme.
bool isWebAddress(const QUrl& url);
