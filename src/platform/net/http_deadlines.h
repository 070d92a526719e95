#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkReply;

// Deadlines of one HTTP exchange that QNetworkAccessManager does not offer. Its own
// QNetworkRequest::setTransferTimeout is an inactivity limit over the whole transfer, which
// cannot tell a slow connect from a server that accepted the request and stays silent.
struct HttpDeadlines {
    // From the request being made until it has been written to the socket: name lookup, TCP
    // connect and TLS handshake. Qt reports no "connected" per reply; QNetworkReply::requestSent
    // is the nearest observable point, so this bounds connecting and the handshake together.
    std::chrono::milliseconds connect{8000};
    // From the request being sent until the status line and headers arrive.
    std::chrono::milliseconds responseStart{10000};
};

// Waits until the reply's status and headers have arrived (true) or until it failed, was
// destroyed or a deadline passed (false; a live reply is then aborted). Call it right after
// the request was made, before returning to the event loop. Use HTTP/1.1 for the request
// (QNetworkRequest::Http2AllowedAttribute false) so that requestSent is reported.
QCoro::Task<bool> awaitResponseStart(QNetworkReply* reply, HttpDeadlines deadlines);
