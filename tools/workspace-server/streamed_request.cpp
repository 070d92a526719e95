#include "streamed_request.h"

#include <QDir>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QUrl>

QByteArray closingResponse(const HttpResponse& response, const QByteArray& reason)
{
    static const QHash<int, QByteArray> reasons{{200, "OK"},
                                                {201, "Created"},
                                                {204, "No Content"},
                                                {400, "Bad Request"},
                                                {401, "Unauthorized"},
                                                {403, "Forbidden"},
                                                {404, "Not Found"},
                                                {409, "Conflict"},
                                                {413, "Payload Too Large"},
                                                {429, "Too Many Requests"},
                                                {500, "Internal Server Error"},
                                                {503, "Service Unavailable"}};
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     (reason.isEmpty() ? reasons.value(response.status, "Status") : reason) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += withoutControlCharacters(name) + ": " + withoutControlCharacters(value) + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
           response.body;
    return out;
}

HttpRequest requestOfHead(const QByteArray& head)
{
    HttpRequest request;
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> line = head.left(lineEnd).split(' ');
    request.method = line.value(0).toUpper();
    const QUrl url = QUrl::fromEncoded("https://host" + line.value(1));
    request.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    request.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& header : head.mid(lineEnd + 2).split('\n')) {
        const qsizetype colon = header.indexOf(':');
        if (colon > 0)
            request.headers.append({header.left(colon).trimmed().toLower(), header.mid(colon + 1).trimmed()});
    }
    return request;
}

StreamedRequest::StreamedRequest(QSslSocket* socket, QByteArray head, qint64 bodyLength,
                                 QString clientAddress, QString folder, int idleTimeoutMs,
                                 std::shared_ptr<ClientActivity> activity, Serve serve)
    : m_socket(socket), m_head(std::move(head)), m_headLeft(m_head.size()), m_bodyLeft(bodyLength),
      m_folder(std::move(folder)), m_idleTimeoutMs(idleTimeoutMs), m_activity(std::move(activity)),
      m_client(m_activity ? m_activity->of(socket->peerAddress()) : nullptr), m_serve(std::move(serve)),
      m_idle(this)
{
    m_request.clientAddress = std::move(clientAddress);
    m_idle.setSingleShot(true);
}

StreamedRequest::~StreamedRequest() = default;

void StreamedRequest::start()
{
    if (!m_socket)
        return end();
    m_socket->setParent(this);
    // While this thread is behind (many bodies at once, a busy machine), the rest of a body waits
    // in the kernel, not decrypted here. Safe only because read() drains to an empty read, which
    // is what makes a TLS socket decrypt what waits below a full buffer.
    m_socket->setReadBufferSize(1024 * 1024);
    connect(m_socket, &QIODevice::readyRead, this, &StreamedRequest::read);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        if (!m_served || m_ended)
            end();
    });
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // Silent here while the client sends on its other connections: busy, not gone.
        if (!m_served && m_activity && !m_activity->silentFor(m_client.get(), m_idleTimeoutMs))
            return m_idle.start(m_idleTimeoutMs);
        // A client that stopped sending its body, or stopped reading the answer.
        if (m_socket)
            m_socket->abort();
        if (!m_served || m_ended)
            end();
    });

    // The request line and headers, parsed once more here: they are what the client sent.
    QString clientAddress = std::move(m_request.clientAddress);
    m_request = requestOfHead(m_head);
    m_request.clientAddress = std::move(clientAddress);
    QDir().mkpath(m_folder);
    auto file = std::make_shared<QTemporaryFile>(m_folder + QStringLiteral("/body-XXXXXX"));
    if (!file->open())
        return fail(500, "cannot keep the request body");
    m_file = file;
    if (m_request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    read();
}

void StreamedRequest::read()
{
    if (m_served)
        return void(m_socket->readAll());
    m_idle.start(m_idleTimeoutMs);
    // Read until a read comes back empty, not while bytesAvailable() says so: with its read buffer
    // capped, the socket decrypts what waits below it only from a read that found its buffer
    // empty. Stopping at an empty buffer left the rest of a body undecrypted, and once the client
    // had sent it all, no new bytes ever woke the socket again.
    // The head comes first again: the HTTP layer gave back what it had read of it.
    const qint64 before = m_headLeft + m_bodyLeft;
    while (m_headLeft > 0) {
        const qint64 n = m_socket->read(m_headLeft).size();
        if (n == 0)
            break;
        m_headLeft -= n;
    }
    while (m_headLeft == 0 && m_bodyLeft > 0) {
        const QByteArray chunk = m_socket->read(qMin<qint64>(m_bodyLeft, 256 * 1024));
        if (chunk.isEmpty())
            break;
        if (m_file->write(chunk) != chunk.size())
            return fail(500, "cannot keep the request body");
        m_bodyLeft -= chunk.size();
    }
    if (m_activity && m_headLeft + m_bodyLeft < before)
        m_activity->sent(*m_client);
    if (m_headLeft == 0 && m_bodyLeft == 0)
        complete();
}

void StreamedRequest::complete()
{
    m_served = true;
    m_idle.stop();
    if (!m_file->flush())
        return fail(500, "cannot keep the request body");
    const qint64 size = m_file->size();
    if (size > 0) {
        uchar* mapped = m_file->map(0, size);
        if (!mapped)
            return fail(500, "cannot read the request body");
        m_request.body = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
    }
    m_request.bodyStore = m_file;
    m_file.reset();
    m_serve(std::move(m_request), [this](HttpResponse response) {
        QMetaObject::invokeMethod(
            this, [this, response = std::move(response)] { respond(response); }, Qt::QueuedConnection);
    });
}

void StreamedRequest::respond(const HttpResponse& response)
{
    m_ended = true;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return end();
    m_socket->write(closingResponse(response));
    m_socket->disconnectFromHost();
    m_idle.start(m_idleTimeoutMs);
}

void StreamedRequest::fail(int status, const QByteArray& message)
{
    m_served = true;
    respond(HttpResponse::raw(status, "{\"message\":\"" + message + "\"}", "application/json"));
}

void StreamedRequest::end()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
    deleteLater();
}
