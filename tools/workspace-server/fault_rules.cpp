/*
 * Keeps fault rules in the order they were added and gives a request the first one that fits. One
 * mutex guards rules and counts, so matching and counting down are a single step: two threads
 * can't both use up a rule's last hit.
 */
#include "fault_rules.h"

#include <algorithm>

QString FaultRules::add(FaultRule rule)
{
    QMutexLocker lock(&m_lock);
    rule.id = QStringLiteral("fault-%1").arg(++m_next);
    // The zero entry lets taken() tell a rule that never applied from an unknown id.
    m_taken.insert(rule.id, 0);
    m_rules.append(rule);
    return rule.id;
}

bool FaultRules::remove(const QString& id)
{
    QMutexLocker lock(&m_lock);
    return m_rules.removeIf([&](const FaultRule& r) { return r.id == id; }) > 0;
}

std::optional<int> FaultRules::taken(const QString& id) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_taken.constFind(id);
    return it == m_taken.constEnd() ? std::nullopt : std::optional<int>(*it);
}

bool FaultRules::mayTake(const QByteArray& method, const QString& path) const
{
    QMutexLocker lock(&m_lock);
    return std::any_of(m_rules.begin(), m_rules.end(), [&](const FaultRule& r) {
        return (r.method.isEmpty() || r.method == method) && path.startsWith(r.pathPrefix);
    });
}

std::optional<FaultRule> FaultRules::take(const HttpRequest& request)
{
    QMutexLocker lock(&m_lock);
    if (m_rules.isEmpty())
        return std::nullopt;
    const QString path = request.path();
    const QString query = decodeComponent(request.rawQuery, true);
    const QString body = QString::fromUtf8(request.body);
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        FaultRule& r = m_rules[i];
        if (!r.method.isEmpty() && r.method != request.method)
            continue;
        if (!path.startsWith(r.pathPrefix))
            continue;
        // Each text is looked for separately, so match may be found in the query and alsoMatch in
        // the body.
        const auto holds = [&](const QString& text) {
            return text.isEmpty() || query.contains(text) || body.contains(text) ||
                   QString::fromUtf8(request.rawQuery).contains(text);
        };
        if (!holds(r.match) || !holds(r.alsoMatch))
            continue;
        // Copied first, because r refers into the list and dangles after removeAt; the copy holds
        // remaining as it was before this hit.
        const FaultRule hit = r;
        ++m_taken[r.id];
        // With remaining 2, the first hit leaves 1 and the second removes the rule; 0 or -1 is
        // never counted down.
        if (r.remaining > 0 && --r.remaining == 0)
            m_rules.removeAt(i);
        return hit;
    }
    return std::nullopt;
}
