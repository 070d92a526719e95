/*
 * Checks the figures behind the analytics report without any document: orders go into
 * ServiceRequestAnalytics, and its totals, cost text, average duration and two ranked tables are
 * compared with worked results. The helpers build orders that differ from a plain open one only in
 * the fields a test names. Ranked tables are flattened to one string, so a single comparison
 * covers names, counts and order.
 */
#include "core/work_orders/service_request_analytics.h"

#include "core/work_orders/service_request_catalog.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Given in UTC, so the durations measured from it do not depend on the machine's time zone.
const QDateTime Base(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC);

// Meant for designated initializers, which must name the fields in the order declared here; moving
// a field can stop tests from compiling.
struct OrderFields {
    QString status = QStringLiteral("Open");
    QString priority = QStringLiteral("Medium");
    QString category = QStringLiteral("Plumbing");
    QString type = QStringLiteral("Sink Clogged");
    double cost = 0;
    // Milliseconds after creation. Unset means no completion time at all, which differs from 0, a
    // completion at the very moment of creation; negative values put it before the creation.
    std::optional<qint64> completedAfterMs = std::nullopt;
};

WorkOrder make(const OrderFields& s)
{
    WorkOrder w;
    w.status = s.status;
    w.priority = s.priority;
    w.requestCategory = s.category;
    w.requestType = s.type;
    w.cost = s.cost;
    w.createdAt = Base;
    if (s.completedAfterMs)
        w.completedAt = Base.addMSecs(*s.completedAfterMs);
    return w;
}

QList<WorkOrder> withTypes(const QStringList& types)
{
    QList<WorkOrder> orders;
    for (const QString& t : types)
        orders.append(make({.type = t}));
    return orders;
}

QList<WorkOrder> withCategories(const QStringList& categories)
{
    QList<WorkOrder> orders;
    for (const QString& c : categories)
        orders.append(make({.category = c}));
    return orders;
}

// Gives for example "Roof=2|Plumbing=1", with the rows in the order the table holds them.
QString joined(const QList<AnalyticsCount>& counts)
{
    QStringList parts;
    for (const AnalyticsCount& c : counts)
        parts.append(QStringLiteral("%1=%2").arg(c.name).arg(c.count));
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(ServiceRequestAnalyticsTest, NoOrdersGiveZerosDashesAndEmptyTables)
{
    const ServiceRequestAnalytics a({});
    EXPECT_EQ(a.total(), 0);
    EXPECT_EQ(a.open(), 0);
    EXPECT_EQ(a.completed(), 0);
    EXPECT_EQ(a.emergency(), 0);
    EXPECT_EQ(a.costText(), QStringLiteral("—"));
    EXPECT_EQ(a.measuredCount(), 0);
    EXPECT_EQ(a.averageMs(), 0);
    EXPECT_TRUE(a.categories().isEmpty());
    EXPECT_TRUE(a.requestTypes().isEmpty());
    // An empty table has no largest row; the answer is 0.
    EXPECT_EQ(ServiceRequestAnalytics::largest(a.categories()), 0);
}

// Statuses and priorities are compared exactly: "completed" or "Emergency " are other values.
TEST(ServiceRequestAnalyticsTest, HeadlineCountsCompareStatusAndPriorityExactly)
{
    const ServiceRequestAnalytics a({
        make({.status = QStringLiteral("Completed"), .priority = QStringLiteral("Emergency")}),
        make({.status = QStringLiteral("completed")}),
        make({.status = QStringLiteral("In Progress"), .priority = QStringLiteral("Emergency ")}),
        make({.status = QString(), .priority = QStringLiteral("Emergency")}),
    });
    EXPECT_EQ(a.total(), 4);
    EXPECT_EQ(a.completed(), 1);
    // Whatever is not exactly "Completed" counts as open, including the lowercase spelling and the
    // empty status.
    EXPECT_EQ(a.open(), 3);
    // The first and last orders. A completed emergency still counts, as the status plays no part
    // here.
    EXPECT_EQ(a.emergency(), 2);
}

TEST(ServiceRequestAnalyticsTest, CostTextTable)
{
    struct Case {
        QList<double> costs;
        QString text;
    };
    // The dash depends on the sum, not on whether costs were entered: 5 and -5 cancel to a dash,
    // while 0.004 is not zero and prints as $0.00. Large sums get no thousands separators, and the
    // minus sign follows the dollar sign.
    const QList<Case> cases{
        {{}, QStringLiteral("—")},          {{5, -5}, QStringLiteral("—")},
        {{12.5}, QStringLiteral("$12.50")}, {{1234567.891}, QStringLiteral("$1234567.89")},
        {{0.004}, QStringLiteral("$0.00")}, {{-3}, QStringLiteral("$-3.00")},
    };
    for (const Case& c : cases) {
        QList<WorkOrder> orders;
        for (double cost : c.costs)
            orders.append(make({.cost = cost}));
        EXPECT_EQ(ServiceRequestAnalytics(orders).costText(), c.text) << c.costs.size() << " costs";
    }
}

// Catalog order breaks ties among catalog names; names outside the catalog (an empty one
// too) come after them among equals, in order of first use.
TEST(ServiceRequestAnalyticsTest, CategoryTableKeepsCatalogOrderThenFirstUse)
{
    struct Case {
        QStringList categories;
        QString expected;
    };
    // The third case shows that the count outranks the catalog: Roof with 2 precedes Plumbing with
    // 1. In the last one, different case or a trailing blank makes a separate name outside the
    // catalog.
    const QList<Case> cases{
        {{QStringLiteral("Floor"), QStringLiteral("Appliances")}, QStringLiteral("Appliances=1|Floor=1")},
        {{QStringLiteral("Roof"), QStringLiteral("Other"), QStringLiteral("Plumbing")},
         QStringLiteral("Plumbing=1|Other=1|Roof=1")},
        {{QStringLiteral("Roof"), QStringLiteral("Roof"), QStringLiteral("Plumbing")},
         QStringLiteral("Roof=2|Plumbing=1")},
        {{QString(), QStringLiteral("plumbing"), QStringLiteral("Plumbing ")},
         QStringLiteral("=1|plumbing=1|Plumbing =1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(ServiceRequestAnalytics(withCategories(c.categories)).categories()), c.expected)
            << c.categories.join(QLatin1Char(',')).toStdString();
}

TEST(ServiceRequestAnalyticsTest, RequestTypeTable)
{
    struct Case {
        QStringList types;
        QString expected;
    };
    const QList<Case> cases{
        // Empty is filed under the custom type; a blank is a name of its own.
        {{QString(), QStringLiteral(" "), QStringLiteral("Other / Custom Request")},
         QStringLiteral("Other / Custom Request=2| =1")},
        // Ties keep the order of first appearance in the (newest-first) list.
        {{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("C"),
          QStringLiteral("B")},
         QStringLiteral("B=2|A=2|C=1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(ServiceRequestAnalytics(withTypes(c.types)).requestTypes()), c.expected);
}

// Twelve types: the two lowest go; among the ties at the cut the first seen stay.
TEST(ServiceRequestAnalyticsTest, TwelveTypesKeepTheTenHighest)
{
    QStringList types;
    for (int i = 1; i <= 12; ++i)
        types.append(QStringLiteral("T%1").arg(i));
    // T12 ends with 2 and T5 with 3, so T12 is kept although eleven types were seen before it: the
    // cut follows the ranking, not the order of arrival. T10 and T11 are the ones dropped.
    types.append({QStringLiteral("T12"), QStringLiteral("T5"), QStringLiteral("T5")});
    const ServiceRequestAnalytics a(withTypes(types));
    EXPECT_EQ(joined(a.requestTypes()), QStringLiteral("T5=3|T12=2|T1=1|T2=1|T3=1|T4=1|T6=1|T7=1|T8=1|T9=1"));
}

// Only the completion time counts: a "Completed" order without one is not measured, an open
// one with one is; a completion before the creation is dropped.
TEST(ServiceRequestAnalyticsTest, DurationsFollowTheCompletionTimeNotTheStatus)
{
    const ServiceRequestAnalytics a({
        make({.status = QStringLiteral("Completed")}),
        make({.status = QStringLiteral("In Progress"), .completedAfterMs = 60'000}),
        make({.status = QStringLiteral("Completed"), .completedAfterMs = -1}),
        make({.status = QStringLiteral("Completed"), .completedAfterMs = 0}),
    });
    EXPECT_EQ(a.completed(), 3);
    EXPECT_EQ(a.open(), 1);
    // Only the 60,000 ms and 0 ms orders are measured, so the average is 60,000 / 2. The dropped
    // order still counts as completed above.
    EXPECT_EQ(a.measuredCount(), 2);
    EXPECT_EQ(a.averageMs(), 30'000);
}

TEST(ServiceRequestAnalyticsTest, AverageDiscardsTheFraction)
{
    struct Case {
        QList<qint64> durations;
        qint64 average;
    };
    // The sums divide as 3 / 2, 4 / 3 and 1999 / 2, each cut down to the whole millisecond. The
    // 400-day case exceeds 32 bits, so both sum and average need 64.
    const QList<Case> cases{
        {{1, 2}, 1},
        {{1, 1, 2}, 1},
        {{999, 1000}, 999},
        {{86'400'000LL * 400, 0}, 86'400'000LL * 200},
    };
    for (const Case& c : cases) {
        QList<WorkOrder> orders;
        // The status stays "Open", which does not keep these orders from being measured.
        for (qint64 ms : c.durations)
            orders.append(make({.completedAfterMs = ms}));
        EXPECT_EQ(ServiceRequestAnalytics(orders).averageMs(), c.average);
    }
}
