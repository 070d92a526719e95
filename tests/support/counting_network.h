#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

// The real network, noting each request as "METHOD /path" (no query) so that a test can count
// the calls an operation made.
class CountingNetwork : public QNetworkAccessManager {
public:
    QStringList requests; // in the order they left
    int answered = 0;     // of them, those whose reply has finished

    // Every request has its reply, and what each reply's end resumed on this thread has run
    // (it was connected after this count).
    bool allAnswered() const { return answered == requests.size(); }

    // Requests whose "METHOD /path" starts with the text: "GET /rest/v1/incidents", or "GET".
    int count(const QString& prefix) const;
    // Requests of that method (any when empty) whose path starts with the prefix.
    int count(const QByteArray& method, const QString& pathPrefix) const;
    // Requests of that method (any when empty) to exactly that path.
    int countExact(const QByteArray& method, const QString& path) const;

    // Calls of that backend function.
    int functionCalls(const QString& name) const
    {
        return count("", QStringLiteral("/functions/v1/") + name);
    }

    // Installs a new one as the network of the current environment and returns it.
    static CountingNetwork* install();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};
