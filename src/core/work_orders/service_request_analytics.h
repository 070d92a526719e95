#pragma once

#include "core/work_orders/work_order.h"

#include <QList>
#include <QString>

// One line of a count table: a category or request type and how many requests carry it.
struct AnalyticsCount {
    QString name;
    int count = 0;
    bool operator==(const AnalyticsCount&) const = default;
};

// The summary of a list of service requests that the analytics screen and its PDF both show,
// computed once from the list. Names are compared exactly as stored: nothing is trimmed or
// folded. Each reader words the average duration itself.
class ServiceRequestAnalytics {
public:
    static inline const QString CompletedStatus = QStringLiteral("Completed");
    static inline const QString EmergencyPriority = QStringLiteral("Emergency");
    static constexpr int RequestTypeLimit = 10;

    // The orders as the store gives them, newest first: that order breaks ties among request
    // types first seen in it.
    explicit ServiceRequestAnalytics(const QList<WorkOrder>& orders);

    int total() const { return m_total; }
    // Every status but exactly "Completed" counts as open.
    int open() const { return m_total - m_completed; }
    int completed() const { return m_completed; }
    int emergency() const { return m_emergency; }
    double costSum() const { return m_costSum; }
    // "—" when the sum is exactly zero, else "$" and two decimals ("$-3.00" for a credit).
    QString costText() const { return costText(m_costSum); }
    static QString costText(double sum);

    // The catalog's categories (then unknown names, in order of first use) with a count above
    // zero, highest first; equal counts keep table order.
    const QList<AnalyticsCount>& categories() const { return m_categories; }
    // The first RequestTypeLimit request types ("Other / Custom Request" for an empty one),
    // highest first; equal counts keep the order of first appearance.
    const QList<AnalyticsCount>& requestTypes() const { return m_requestTypes; }

    // The number of non-negative creation-to-completion times, whatever the status says.
    int measuredCount() const { return m_measured; }
    // Their mean in whole milliseconds (truncated); 0 when none was measured.
    qint64 averageMs() const { return m_averageMs; }

    // The filled share of a bar: count ÷ largest, 0 when the largest is not above zero.
    static double barFraction(int count, int largest);
    // The largest count of a sorted table (its first line), 0 for an empty one.
    static int largest(const QList<AnalyticsCount>& sorted);

private:
    int m_total = 0;
    int m_completed = 0;
    int m_emergency = 0;
    double m_costSum = 0.0;
    QList<AnalyticsCount> m_categories;
    QList<AnalyticsCount> m_requestTypes;
    int m_measured = 0;
    qint64 m_averageMs = 0;
};
