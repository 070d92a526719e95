#pragma once

#include "http_types.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// Test switches: fail (or never answer, or answer late) the next N requests that match a method, a path
// prefix and a substring of the decoded query or the body. Rules live in the server process only.
struct FaultRule {
    QString id;
    QByteArray method;  // empty: any
    QString pathPrefix; // decoded path; empty: any
    QString match;      // empty: any
    QString alsoMatch;  // a second text the request must hold too; empty: none
    int status = 503;
    QByteArray body;
    int remaining = 1; // -1: until removed
    bool hang = false;
    int delayMs = 0; // above 0: the request is served as usual, this much later
    // Served as usual, then answered with status and body instead of its own answer: what the
    // client sees when the answer of a request the server carried out is lost.
    bool answerLost = false;
};

// Any thread: requests are read on several.
class FaultRules {
public:
    QString add(FaultRule rule);
    bool remove(const QString& id);
    // How many requests the rule has taken, kept after it ran out or was removed: a test whose rule
    // never applied tests nothing. Nothing for an id never given.
    std::optional<int> taken(const QString& id) const;
    // The rule that takes this request, counted down; nothing when none matches.
    std::optional<FaultRule> take(const HttpRequest& request);
    // Whether some rule might take a request of this method and decoded path, whatever its body.
    bool mayTake(const QByteArray& method, const QString& path) const;

private:
    mutable QMutex m_lock;
    QList<FaultRule> m_rules;
    QHash<QString, int> m_taken;
    int m_next = 0;
};
