#pragma once

#include "support/workspace_server.h"

#include <QStringList>

// The text a faulted request must hold, and a second one it must hold too. Record ids, dates and
// names repeat between tests (fixed test clocks make the same ids), so a rule matching one of them
// also names the test's organization: {id, org}. A lone text must be unique to the test.
struct FaultMatch {
    FaultMatch(const QString& text, const QString& also = {}) : text(text), also(also) {}
    FaultMatch(const char* text) : text(QString::fromUtf8(text)) {}
    QString text;
    QString also;
};

// Fault rules a test adds on the shared workspace server. The server outlives the test, so
// whatever a test leaves behind would fail the next test's requests: the fixture lifts them.
class ServerFaults {
public:
    explicit ServerFaults(WorkspaceServer& server) : m_server(server) {}
    ~ServerFaults() { liftAll(); }
    ServerFaults(const ServerFaults&) = delete;
    ServerFaults& operator=(const ServerFaults&) = delete;

    // Fails every request to that path whose query or body holds the text(s), until the test ends
    // or it is lifted. Returns the rule's id.
    QString failRequests(const QString& method, const QString& path, const FaultMatch& match,
                         int status = 503, const QByteArray& body = R"({"message":"Service unavailable"})")
    {
        const FaultRule rule{.method = method,
                             .pathPrefix = path,
                             .match = match.text,
                             .status = status,
                             .body = body,
                             .count = -1,
                             .alsoMatch = match.also};
        m_ids.append(m_server.addFault(rule));
        return m_ids.last();
    }
    // A rule of the test's own making (one that must also hold the test's organization, say),
    // lifted when the test ends. Returns its id.
    QString add(const FaultRule& rule)
    {
        m_ids.append(m_server.addFault(rule));
        return m_ids.last();
    }
    // Answers every request to that path whose query or body holds the text(s) as usual, ms later,
    // until the test ends or it is lifted: a read held while the page moves on. Returns the id.
    QString delayRequests(const QString& method, const QString& path, const FaultMatch& match, int ms)
    {
        const FaultRule rule{.method = method,
                             .pathPrefix = path,
                             .match = match.text,
                             .count = -1,
                             .delayMs = ms,
                             .alsoMatch = match.also};
        m_ids.append(m_server.addFault(rule));
        return m_ids.last();
    }
    // Answers every request to that table whose query or body holds the text as the hosted
    // service answers for a table it does not have, until the test ends or it is lifted.
    QString missingTable(const QString& table, const QString& match)
    {
        m_ids.append(m_server.addMissingTable(table, match));
        return m_ids.last();
    }
    // How many requests the rule has taken: a test asserts its rule applied, or it tests nothing.
    int taken(const QString& id) { return m_server.faultTaken(id); }
    void lift(const QString& id)
    {
        m_server.removeFault(id);
        m_ids.removeAll(id);
    }
    void liftAll()
    {
        for (const QString& id : std::as_const(m_ids))
            m_server.removeFault(id);
        m_ids.clear();
    }

private:
    WorkspaceServer& m_server;
    QStringList m_ids;
};
