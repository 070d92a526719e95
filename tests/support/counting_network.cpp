/*
 * Records each request that passes through a real network manager and counts the records by method
 * and path. createRequest() appends a "METHOD /path" text to the requests list before sending, the
 * counting methods search that list, and install() hands a new instance to the environment.
 */
#include "support/counting_network.h"

#include "platform/environment.h"
#include "support/recording_network.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <memory>

namespace {

int countWhere(const QStringList& requests, const QByteArray& method,
               const std::function<bool(QStringView)>& pathMatches)
{
    int n = 0;
    for (const QString& r : requests) {
        // Splits at the first space only, as a decoded path may itself hold spaces.
        const qsizetype space = r.indexOf(QLatin1Char(' '));
        const QStringView verb = QStringView(r).left(space);
        n +=
            (method.isEmpty() || verb == QLatin1String(method)) && pathMatches(QStringView(r).mid(space + 1));
    }
    return n;
}

} // namespace

int CountingNetwork::count(const QString& prefix) const
{
    int n = 0;
    for (const QString& r : requests)
        n += r.startsWith(prefix);
    return n;
}

int CountingNetwork::count(const QByteArray& method, const QString& pathPrefix) const
{
    return countWhere(requests, method, [&](QStringView path) { return path.startsWith(pathPrefix); });
}

int CountingNetwork::countExact(const QByteArray& method, const QString& path) const
{
    return countWhere(requests, method, [&](QStringView p) { return p == path; });
}

CountingNetwork* CountingNetwork::install()
{
    auto network = std::make_unique<CountingNetwork>();
    // Taken before the move, which hands ownership to the environment; the pointer only borrows.
    CountingNetwork* raw = network.get();
    Environment::current().setNetwork(std::move(network));
    return raw;
}

QNetworkReply* CountingNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data)
{
    requests.append(QString::fromLatin1(requestMethod(op, request)) + QLatin1Char(' ') +
                    request.url().path());
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
    // Connected before the caller gets the reply, so answered rises ahead of the caller's own
    // direct handlers.
    connect(reply, &QNetworkReply::finished, this, [this] { ++answered; });
    return reply;
}
