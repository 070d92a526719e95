/*
 * Condenses a list of work orders into totals, two ranked count tables and a mean completion time,
 * all in one pass of the constructor. CountTable gathers counts by name, and the order in which
 * names enter it settles ties once sorted() ranks them. The results are not updated afterwards, so
 * a changed list needs a new object.
 */
#include "core/work_orders/service_request_analytics.h"

#include "core/work_orders/service_request_catalog.h"

#include <QHash>

#include <algorithm>

namespace {

// A count table keeping the order in which names were first entered.
class CountTable {
public:
    void enter(const QString& name)
    {
        // The index maps a name to its position in the lines; entering a known name changes
        // neither its place nor its count.
        if (!m_index.contains(name)) {
            m_index.insert(name, m_lines.size());
            m_lines.append({name, 0});
        }
    }
    void add(const QString& name)
    {
        enter(name);
        ++m_lines[m_index.value(name)].count;
    }
    // Lines above zero, highest first, ties in table order.
    QList<AnalyticsCount> sorted() const
    {
        QList<AnalyticsCount> kept;
        for (const AnalyticsCount& line : m_lines) {
            if (line.count > 0)
                kept.append(line);
        }
        // The sort must be stable to keep ties in table order: A 2, B 5, C 2 becomes B 5, A 2, C
        // 2.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const AnalyticsCount& a, const AnalyticsCount& b) { return a.count > b.count; });
        return kept;
    }

private:
    QList<AnalyticsCount> m_lines;
    QHash<QString, qsizetype> m_index;
};

} // namespace

ServiceRequestAnalytics::ServiceRequestAnalytics(const QList<WorkOrder>& orders)
{
    CountTable categories;
    // Entered at zero before the orders are read, so the catalog's order decides ties. Categories
    // that stay at zero are dropped by sorted().
    for (const ServiceRequestCategoryDefinition& entry : ServiceRequestCatalog::categories())
        categories.enter(entry.name);
    CountTable types;
    qint64 measuredMs = 0;

    for (const WorkOrder& order : orders) {
        ++m_total;
        if (order.status == CompletedStatus)
            ++m_completed;
        if (order.priority == EmergencyPriority)
            ++m_emergency;
        m_costSum += order.cost;
        categories.add(order.requestCategory);
        types.add(order.requestType.isEmpty() ? ServiceRequestCatalog::OtherRequestType : order.requestType);
        if (order.completedAt && order.completedAt->isValid() && order.createdAt.isValid()) {
            const qint64 ms = order.createdAt.msecsTo(*order.completedAt);
            // A completion before its creation is left out of both the sum and the count, so it
            // cannot pull the mean down.
            if (ms >= 0) {
                measuredMs += ms;
                ++m_measured;
            }
        }
    }

    m_categories = categories.sorted();
    m_requestTypes = types.sorted();
    // Cut only after sorting, so the types that fall away are the lowest ranked.
    if (m_requestTypes.size() > RequestTypeLimit)
        m_requestTypes.resize(RequestTypeLimit);
    m_averageMs = m_measured > 0 ? measuredMs / m_measured : 0;
}

QString ServiceRequestAnalytics::costText(double sum)
{
    if (sum == 0.0)
        return QStringLiteral("—");
    return QLatin1Char('$') + QString::number(sum, 'f', 2);
}

double ServiceRequestAnalytics::barFraction(int count, int largest)
{
    if (largest <= 0)
        return 0.0;
    return double(count) / double(largest);
}

// Reads the first line only, so it relies on a list ranked highest first.
int ServiceRequestAnalytics::largest(const QList<AnalyticsCount>& sorted)
{
    return sorted.isEmpty() ? 0 : sorted.first().count;
}
