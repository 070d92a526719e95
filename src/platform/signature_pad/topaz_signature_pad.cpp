/*
 * Drives a signature pad over plain HTTP to a service on this computer. start(), capture() and
 * stop() are sequences of request() calls, and request() takes its target from loopbackAddress(),
 * which resolves the base host once and keeps the answer. A capture needs start() before it and
 * pen strokes in between. The count of requests in flight and the disposed flag decide together
 * when the HTTP client may be destroyed.
 */
#include "platform/signature_pad/topaz_signature_pad.h"

#include "platform/app_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QDateTime>
#include <QHostInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

// Carries one host lookup's answer to a coroutine.
class HostLookup : public QObject {
    Q_OBJECT
public:
    void lookUp(const QString& host)
    {
        // With this object as the context, an answer that comes after it is destroyed, as when the
        // wait below times out, is dropped instead of reaching a dead object.
        QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) { emit finished(info); });
    }
signals:
    void finished(const QHostInfo& info);
};

// Empty when there is no current environment or the stored text is blank; both callers then take
// their default.
QString setting(const QString& key)
{
    if (!Environment::hasCurrent())
        return {};
    return Environment::current().prefs().stringOr(key).trimmed();
}

// The SigWeb picture is used only when it is a PNG within the size cap.
bool isPngPicture(const QByteArray& bytes)
{
    // The explicit length is the signature's eight bytes. The size and signature checks come
    // before decoding, so an oversized or foreign reply costs no decode.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.isEmpty() || bytes.size() > TopazSignaturePad::MaxPictureBytes || !bytes.startsWith(signature))
        return false;
    QImage image;
    return image.loadFromData(bytes, "PNG") && !image.isNull();
}

} // namespace

// The closing slash matters because request() resolves relative paths against this address: with
// "/SigWeb/" the path "TotalPoints" becomes "/SigWeb/TotalPoints", while with "/SigWeb" the last
// segment would be replaced, giving "/TotalPoints".
QUrl TopazSignaturePad::configuredBase()
{
    const QString text = setting(BaseUrlKey);
    QUrl url(text.isEmpty() ? DefaultBaseUrl : text);
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QUrl TopazSignaturePad::setupPageUrl()
{
    const QString text = setting(VendorSiteKey);
    QUrl url(text.isEmpty() ? DefaultVendorSite : text);
    // Replaces any path in the setting rather than appending to it; scheme, host and port stay.
    url.setPath(QStringLiteral("/sdks/sigweb.html"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

TopazSignaturePad::TopazSignaturePad() : TopazSignaturePad(Options{}) {}

TopazSignaturePad::TopazSignaturePad(Options options)
    : m_options(std::move(options)), m_client(std::make_unique<QNetworkAccessManager>())
{
    // A base passed in the options is used as it stands, so it must bring its own closing slash.
    if (m_options.base.isEmpty())
        m_options.base = configuredBase();
    // Nothing of the pad goes through a proxy: it is on this computer.
    m_client->setProxy(QNetworkProxy::NoProxy);
}

// Defined here, where QNetworkAccessManager is a complete type, as the unique_ptr needs to delete
// it.
TopazSignaturePad::~TopazSignaturePad() = default;

void TopazSignaturePad::dispose()
{
    // Set before the client goes, so that a request still waiting for the host lookup finds the
    // flag when it resumes and throws instead of using a null client.
    m_disposed = true;
    // The client owns its replies: it goes only when none is awaited any more.
    if (m_inFlight == 0)
        m_client.reset();
}

// Only a success is remembered: after a refusal or a failed lookup the next request tries again.
QCoro::Task<QHostAddress> TopazSignaturePad::loopbackAddress()
{
    if (m_address)
        co_return QHostAddress(*m_address); // a copy: QCoro moves from an lvalue given it
    const QString host = m_options.base.host();
    const QUrl base = m_options.base;
    const bool plainHttp = base.scheme() == QLatin1String("http") && base.isValid() && !host.isEmpty();
    QList<QHostAddress> addresses;
    const QHostAddress literal(host);
    if (!plainHttp) {
        // Falls through to the refusal below.
    } else if (!literal.isNull()) {
        addresses = {literal};
    } else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        // Taken as the IPv4 loopback address without a lookup.
        addresses = {QHostAddress(QHostAddress::LocalHost)};
    } else {
        HostLookup lookup;
        lookup.lookUp(host);
        // A lookup unanswered after four seconds leaves the list empty, which is refused like a
        // foreign address.
        const auto info = co_await qCoro(&lookup, &HostLookup::finished, std::chrono::seconds(4));
        if (info)
            addresses = info->addresses();
    }
    // Every address must be loopback: a name that also resolves elsewhere is refused.
    const bool loopback =
        !addresses.isEmpty() && std::all_of(addresses.cbegin(), addresses.cend(),
                                            [](const QHostAddress& a) { return a.isLoopback(); });
    if (!loopback)
        throw AppError::state(QStringLiteral("The SigWeb address must be on this computer (%1 is not).")
                                  .arg(base.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath)));
    m_address = addresses.first();
    co_return QHostAddress(*m_address); // a copy: QCoro moves from an lvalue given it
}

QCoro::Task<TopazSignaturePad::Response> TopazSignaturePad::request(QString path, bool post)
{
    if (m_disposed)
        throw AppError::state(QStringLiteral("The signature pad was closed."));
    const QHostAddress address = co_await loopbackAddress();
    // Checked again because dispose() may have run while the address was being resolved.
    if (m_disposed)
        throw AppError::state(QStringLiteral("The signature pad was closed."));
    const QUrl named = m_options.base.resolved(QUrl(path));
    QUrl direct = named;
    // The connection goes to the checked address, while the Host header below still carries the
    // configured name: for the default base, "localhost:47289". On port 80 the number is left out.
    direct.setHost(address.toString());
    QNetworkRequest request(direct);
    const int port = named.port(80);
    const QString host =
        named.host(QUrl::FullyEncoded) + (port == 80 ? QString() : QLatin1Char(':') + QString::number(port));
    request.setRawHeader("Host", host.toUtf8());
    // A redirect is not followed, since it could lead off this computer; its 3xx status fails the
    // check for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = post ? m_client->post(request, QByteArray()) : m_client->get(request);
    ++m_inFlight;
    const bool finished = co_await qCoro(reply).waitForFinished(m_options.timeout);
    // Counted down before the guard below exists, so that the last request to end sees zero and
    // can destroy the client that dispose() had to leave. The guard covers the throws too.
    --m_inFlight;
    const auto release = qScopeGuard([this, reply] {
        reply->deleteLater();
        if (m_disposed && m_inFlight == 0)
            m_client.reset();
    });
    if (!finished) {
        reply->abort();
        throw AppError::network(QStringLiteral("The signature pad did not answer within %1 seconds.")
                                    .arg(double(m_options.timeout.count()) / 1000.0));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP status arrived at all, as when the connection is refused, so the error text comes
    // from the reply.
    if (status == 0)
        throw AppError::network(reply->errorString());
    if (status != 200)
        throw AppError::state(QStringLiteral("Topaz SigWeb returned %1.").arg(status));
    Response response;
    response.status = status;
    response.bytes = reply->readAll();
    response.text = QString::fromUtf8(response.bytes);
    co_return response;
}

QCoro::Task<void> TopazSignaturePad::start()
{
    // Sent in this order, one at a time: the pad is switched off, cleared and configured, and only
    // then switched on.
    const struct {
        const char* path;
        bool post;
    } steps[] = {{"TabletState/0", true},  {"ClearSignature", false}, {"ImageXSize/1200", true},
                 {"ImageYSize/400", true}, {"ImagePenWidth/4", true}, {"JustifyMode/0", true},
                 {"TabletState/1", true}};
    for (const auto& step : steps) {
        const QString path = QString::fromLatin1(step.path);
        const bool post = step.post;
        co_await request(path, post);
    }
    const QString statePath = QStringLiteral("TabletState");
    const Response state = co_await request(statePath, false);
    // The state is read back because a 200 to the switch-on does not show that the pad is on; any
    // answer but "0" counts as started.
    if (state.text.trimmed() == QLatin1String("0"))
        throw AppError::state(QStringLiteral("The signature pad did not start."));
}

QCoro::Task<QByteArray> TopazSignaturePad::capture()
{
    const QString pointsPath = QStringLiteral("TotalPoints");
    const Response points = co_await request(pointsPath, false);
    QString text = points.text;
    // The count may arrive in quotes: "\"57\"" becomes 57. Text that is no whole number, or one
    // too large for 64 bits, leaves ok false and is refused like a count of 2.
    text.remove(QLatin1Char('"'));
    text = text.trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qlonglong count = decimal.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok || count < 3)
        throw AppError::state(QStringLiteral("Please sign on the Topaz pad first."));
    // The time in the query makes each address new, so no cached earlier picture is returned.
    const QString picturePath =
        QStringLiteral("SigImage/1?noCache=") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    const Response picture = co_await request(picturePath, false);
    // Comes before the picture is checked, so the pad is switched off even when the picture is
    // then refused. If switching off fails, its error ends the capture and the picture is lost.
    co_await stop();
    if (!isPngPicture(picture.bytes))
        throw AppError::state(QStringLiteral("The signature pad did not send a PNG picture."));
    co_return picture.bytes;
}

QCoro::Task<void> TopazSignaturePad::stop()
{
    const QString path = QStringLiteral("TabletState/0");
    co_await request(path, true);
}

#include "topaz_signature_pad.moc"
