/*
 * Runs a loopback HTTP server whose handleRequest logs each request, looks its path up through
 * answerFor and then writes, parks or withholds the reply. A parked reply waits in m_held together
 * with its responder until release() writes it. Answers set by a test are looked up before the
 * built-in ones, so a test can override any path.
 */
#include "support/fake_sigweb.h"
#include "support/png_bytes.h"

#include <QHttpServerRequest>
#include <QImage>
#include <QPainter>

FakeSigWeb::FakeSigWeb()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeSigWeb: cannot listen on the loopback interface");
    bind(&m_server);
}

FakeSigWeb::~FakeSigWeb() = default;

QUrl FakeSigWeb::base() const
{
    return baseNamed(QStringLiteral("127.0.0.1"));
}

QUrl FakeSigWeb::baseNamed(const QString& host) const
{
    return QUrl(QStringLiteral("http://%1:%2/SigWeb/").arg(host).arg(m_server.serverPort()));
}

QByteArray FakeSigWeb::samplePng()
{
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&image);
        p.setPen(QPen(QColor(0x15, 0x2B, 0x48), 4));
        p.drawLine(100, 300, 1100, 100);
    }
    QByteArray bytes = pngBytes(image);
    return bytes;
}

FakeSigWeb::Answer FakeSigWeb::answerFor(const QString& path) const
{
    if (auto it = m_answers.constFind(path); it != m_answers.constEnd())
        return *it;
    if (path == QLatin1String("/SigWeb/TabletState"))
        return {200, "1"};
    if (path == QLatin1String("/SigWeb/TotalPoints"))
        return {200, "\"120\""};
    if (path == QLatin1String("/SigWeb/SigImage/1"))
        return {200, samplePng()};
    return {200, {}};
}

bool FakeSigWeb::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QUrl url = request.url();
    // Every method other than POST is logged as GET.
    const QString method =
        request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST") : QStringLiteral("GET");
    const QString path = url.path();
    // The eight characters of "/SigWeb/" are cut off, so a GET of /SigWeb/SigImage/1?x=2 is logged
    // as "GET SigImage/1?x=2".
    m_requests.append(method + QLatin1Char(' ') + path.mid(QStringLiteral("/SigWeb/").size()) +
                      (url.hasQuery() ? QLatin1Char('?') + url.query() : QString()));
    m_hosts.append(request.value("host"));
    const Answer answer = answerFor(path);
    // Tested before holding, so a hanging request is not counted by held() and release() does not
    // answer it.
    if (answer.hang)
        return true; // the socket stays open and unanswered
    if (m_holding) {
        m_held.push_back(Held{QPointer<QTcpSocket>(socket), makeResponder(request, socket), answer});
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(answer.body, "text/plain", static_cast<QHttpServerResponder::StatusCode>(answer.status));
    return true;
}

void FakeSigWeb::release()
{
    m_holding = false;
    std::list<Held> held;
    // The swap empties m_held before any reply is written, so held() is already 0 by then.
    held.swap(m_held);
    for (Held& h : held) {
        // The pointer is null when the socket was destroyed while its request waited; that answer
        // is dropped.
        if (h.socket)
            h.responder.write(h.answer.body, "text/plain",
                              static_cast<QHttpServerResponder::StatusCode>(h.answer.status));
    }
}

void FakeSigWeb::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}
