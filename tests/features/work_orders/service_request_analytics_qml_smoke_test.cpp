/*
 * Loads the real analytics page in a QML harness and checks what a user would see, finding items
 * by their object names. Orders go into the preferences first, then open() builds the page at a
 * given size and waits until its state is idle, after which texts, visibility and bar widths are
 * read. Other tests click the export and back buttons and wait for the visible result. Pictures
 * are taken along the way with the window size in their names. Stored orders, dialog and language
 * must be in place before the page is opened.
 */
#include "core/saas/saas_test_support.h"

#include "core/localization/app_locale_controller.h"
#include "core/work_orders/work_order_service.h"
#include "features/work_orders/service_request_analytics_page_state.h"
#include "support/qml_page_test.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>

#include <memory>
#include <optional>

namespace {

// Serves both as the fixture's clock and as the point from which the ages of the demo orders are
// counted back.
const QDateTime Base(QDate(2026, 3, 7), QTime(8, 0));

// A save dialog that answers with one path.
class ScriptedSaveDialog : public FilePicker {
public:
    // The path is fixed at construction, so the test must know its target before it installs the
    // dialog.
    explicit ScriptedSaveDialog(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest) override
    {
        co_return std::optional<QString>(m_path);
    }

private:
    QString m_path;
};

// A building's month of requests: most in plumbing and appliances, a few done, one credit.
QList<WorkOrder> demoOrders()
{
    struct Row {
        const char* category;
        const char* type;
        const char* status;
        const char* priority;
        double cost;
        int hoursToComplete; // -1: not completed
    };
    // The expected figures further down are derived from this table, so changing a row means
    // recalculating them. It holds 15 rows in 7 categories, 6 of them completed and 3 with
    // priority "Emergency". The last row has a category outside the catalog and no type.
    const Row rows[] = {
        {"Plumbing", "Sink Clogged", "Completed", "High", 85, 26},
        {"Plumbing", "Sink Clogged", "Completed", "Medium", 60, 5},
        {"Plumbing", "Toilet Clogged", "In Progress", "Emergency", 0, -1},
        {"Plumbing", "Bathtub Drain Clogged", "Open", "Medium", 0, -1},
        {"Plumbing", "Sink Clogged", "Open", "Low", 0, -1},
        {"Appliances", "Refrigerator", "Completed", "High", 240.5, 50},
        {"Appliances", "Dishwasher", "Open", "Medium", 0, -1},
        {"Appliances", "Refrigerator", "In Progress", "High", 0, -1},
        {"Appliances", "Washer", "Open", "Low", 0, -1},
        {"Electrical", "Light Fixture", "Completed", "Medium", 35, 3},
        {"Electrical", "GFCI", "Open", "Emergency", 0, -1},
        {"HVAC / Air Conditioning", "Heater", "Completed", "High", 120, 72},
        {"Life Safety", "Smoke/CO Detector", "Completed", "Emergency", 0, 1},
        {"Windows", "Glass Broken", "Open", "High", 0, -1},
        {"Lobby Doors", "", "Open", "Medium", 0, -1},
    };
    QList<WorkOrder> orders;
    int serial = 0;
    for (const Row& row : rows) {
        WorkOrder w;
        w.id = QString::number(Base.toMSecsSinceEpoch() * 1000 + ++serial);
        w.requestCategory = QString::fromUtf8(row.category);
        w.requestType = QString::fromUtf8(row.type);
        w.status = QString::fromUtf8(row.status);
        w.priority = QString::fromUtf8(row.priority);
        w.cost = row.cost;
        // Each order is one day older than the one before: the first was created a day before
        // Base, the fifteenth fifteen days before.
        w.createdAt = Base.addSecs(-3600 * 24 * serial);
        // Rows with -1 keep completedAt unset and so stay out of the average. The extra 7 minutes
        // make each duration uneven, so the formatted average has to drop a remainder.
        if (row.hoursToComplete >= 0)
            w.completedAt = w.createdAt.addSecs(3600 * row.hoursToComplete + 60 * 7);
        orders.append(w);
    }
    return orders;
}

struct AnalyticsQmlSmokeTest : SaasFixture, QmlPageTest {
    // Set by open() and read by state(), so open() has to run first. Each open() points it at a
    // new page.
    QQuickItem* page = nullptr;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(Base);
    }
    void store(const QList<WorkOrder>& orders)
    {
        prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(orders));
    }
    // Takes the state that the page itself created, so the test waits on the same object the QML
    // is bound to.
    ServiceRequestAnalyticsPageState* state() const
    {
        return page->property("pageState").value<ServiceRequestAnalyticsPageState*>();
    }
    // Returns void because the fatal ASSERT macros require it. A failed one ends this helper, not
    // the test that called it.
    void open(QSize size)
    {
        // Every call builds a new harness and drops the one before, so nothing carries over from
        // one window size to the next.
        qml = std::make_unique<QmlHarness>(size);
        const QVariantMap fill{{QStringLiteral("width"), size.width()},
                               {QStringLiteral("height"), size.height()}};
        page = qobject_cast<QQuickItem*>(qml->load(QStringLiteral("ServiceRequestAnalyticsPage"), fill));
        ASSERT_NE(page, nullptr);
        // Values read before the load has ended would still be those of an unloaded page; settle()
        // then lets the layout follow.
        ASSERT_TRUE(qml->waitFor([&] { return !state()->busy(); }));
        qml->settle();
    }
    // False both for an item that does not exist and for one that is hidden, so a negative check
    // accepts either.
    bool shown(const QString& name) const
    {
        auto* item = qml->find(name);
        return item && item->isVisible();
    }
    // Measures the drawn bar as a share of its track. A missing item or a track without width
    // gives -1, which no expected share can match, and avoids dividing by zero.
    double fill(const QString& row) const
    {
        auto* bar = qml->find(row + QStringLiteral("Fill"));
        auto* track = qml->find(row + QStringLiteral("Track"));
        return bar && track && track->width() > 0 ? bar->width() / track->width() : -1;
    }
    void scrollToEnd()
    {
        auto* flick = qml->find("analyticsScroller")->property("contentItem").value<QQuickItem*>();
        // The end is the content height minus the visible height. The lower limit of 0 keeps
        // content shorter than the view from being moved.
        flick->setProperty("contentY",
                           std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height()));
        qml->settle();
    }
};

} // namespace

TEST_F(AnalyticsQmlSmokeTest, TheFiguresBarsAndSentenceShowInBothLayouts)
{
    store(demoOrders());
    for (const QSize& size : {QSize(1440, 900), QSize(800, 900)}) {
        open(size);
        EXPECT_TRUE(shown("analyticsAppBar"));
        EXPECT_FALSE(shown("analyticsLoading"));
        EXPECT_EQ(text("metricTotalValue"), QStringLiteral("15"));
        // Every request that is not completed counts as open, including those in progress: 15 - 6
        // = 9.
        EXPECT_EQ(text("metricOpenValue"), QStringLiteral("9"));
        EXPECT_EQ(text("metricCompletedValue"), QStringLiteral("6"));
        EXPECT_EQ(text("metricEmergencyValue"), QStringLiteral("3"));
        // 85 + 60 + 240.50 + 35 + 120 = 540.50.
        EXPECT_EQ(text("metricCostValue"), QStringLiteral("$540.50"));
        // The six durations add up to 157 hours, about 26h 10m on average. With the 7 extra
        // minutes that is 26h 17m, shown as "1d 2h".
        EXPECT_EQ(text("metricAverageValue"), QStringLiteral("1d 2h"));
        // Plumbing 5 is the top row; appliances 4; the unknown category last among the ones.
        EXPECT_DOUBLE_EQ(fill(QStringLiteral("categoryRow-0")), 1.0);
        // Appliances has 4 requests against 5 for plumbing: 4 / 5 = 0.8.
        EXPECT_NEAR(fill(QStringLiteral("categoryRow-1")), 0.8, 1e-9);
        EXPECT_EQ(text("categoryRow-0Count"), QStringLiteral("5"));
        EXPECT_FALSE(shown("categoryCardEmpty"));
        // Sink Clogged 3, Refrigerator 2: two thirds.
        EXPECT_NEAR(fill(QStringLiteral("typeRow-1")), 2.0 / 3.0, 1e-9);
        // The demo orders have 12 different types, counting the one without a type, but the card
        // stops after ten rows, numbered 0 to 9.
        EXPECT_EQ(qml->findAll(QStringLiteral("typeRow-9")).size(), 1);
        EXPECT_EQ(qml->findAll(QStringLiteral("typeRow-10")).size(), 0);
        EXPECT_EQ(text("completionSentence"),
                  QStringLiteral("Average completion time across 6 completed requests: 1d 2h."));
        shoot(QStringLiteral("service_request_analytics_%1x%2.png").arg(size.width()).arg(size.height()));
        scrollToEnd();
        EXPECT_TRUE(shown("analyticsNote"));
        shoot(QStringLiteral("service_request_analytics_end_%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(AnalyticsQmlSmokeTest, AnEmptyStoreShowsTheEmptySentences)
{
    // Nothing is stored before this, so the page loads from preferences without an order list.
    open(QSize(1440, 900));
    EXPECT_EQ(text("metricTotalValue"), QStringLiteral("0"));
    EXPECT_EQ(text("metricCostValue"), QStringLiteral("—"));
    EXPECT_EQ(text("metricAverageValue"), QStringLiteral("—"));
    EXPECT_TRUE(shown("categoryCardEmpty"));
    EXPECT_EQ(text("categoryCardEmpty"), QStringLiteral("No service request data yet."));
    EXPECT_TRUE(shown("typeCardEmpty"));
    EXPECT_EQ(text("typeCardEmpty"), QStringLiteral("No request type data yet."));
    EXPECT_EQ(text("completionSentence"),
              QStringLiteral("No completed service requests have a recorded completion time yet."));
    shoot(QStringLiteral("service_request_analytics_empty_1440x900.png"));
}

TEST_F(AnalyticsQmlSmokeTest, TheButtonSavesThePdfAndSaysSo)
{
    store(demoOrders());
    const QString target = QDir(env.dir()).filePath(QStringLiteral("analytics.pdf"));
    // Installed before the page is opened and clicked, so the button gets its path without a real
    // dialog.
    env.env().setFilePicker(std::make_unique<ScriptedSaveDialog>(target));
    open(QSize(1440, 900));
    ASSERT_TRUE(qml->click("generatePdfButton"));
    // The success notice follows the finished save, so once it is visible the file can be checked.
    ASSERT_TRUE(qml->waitFor([&] { return shown("analyticsNotice"); }, 20'000));
    EXPECT_EQ(text("analyticsNoticeText"),
              QStringLiteral("Service Request Analytics PDF saved successfully."));
    EXPECT_TRUE(QFile::exists(target));
    shoot(QStringLiteral("service_request_analytics_saved_1440x900.png"));
}

TEST_F(AnalyticsQmlSmokeTest, AnUnreadableListShowsOneSentence)
{
    prefs().setString(WorkOrderService::LocalKey, QStringLiteral("{not json"));
    open(QSize(800, 900));
    EXPECT_TRUE(shown("analyticsLoadError"));
    EXPECT_TRUE(text("analyticsLoadError").startsWith(QStringLiteral("Unable to load service requests: ")));
    // The error takes the place of the whole scrolling area, so no zero figures appear beside it.
    EXPECT_FALSE(shown("analyticsScroller"));
    EXPECT_FALSE(shown("analyticsLoading"));
}

// Pushed on a stack, the title bar's back control returns to the page below.
TEST_F(AnalyticsQmlSmokeTest, TheBackControlPopsThePage)
{
    qml = std::make_unique<QmlHarness>(QSize(1000, 800));
    // The page is created by the StackView here and not by open(). The member "page" stays null,
    // so state() cannot be used in this test.
    QObject* root = qml->loadQml(R"(
        import QtQuick
        import QtQuick.Controls
        import Korvalinde.WorkOrders
        StackView {
            id: stack
            width: 1000; height: 800
            objectName: "stack"
            initialItem: Item { objectName: "below" }
            Component { id: analytics; ServiceRequestAnalyticsPage {} }
            Component.onCompleted: stack.push(analytics)
        }
    )");
    ASSERT_NE(root, nullptr);
    // The depth changes as soon as the push begins, while "busy" lasts until the transition ends.
    // Clicking earlier could miss a button that is still moving.
    ASSERT_TRUE(qml->waitFor(
        [&] { return root->property("depth").toInt() == 2 && !root->property("busy").toBool(); }));
    ASSERT_TRUE(qml->waitFor([&] { return shown("analyticsBack"); }));
    ASSERT_TRUE(qml->click("analyticsBack"));
    EXPECT_TRUE(qml->waitFor([&] { return root->property("depth").toInt() == 1; }));
}

TEST_F(AnalyticsQmlSmokeTest, ThePageSpeaksSpanishInBothLayouts)
{
    auto& language = AppContext::current().locale();
    // Set before the page is opened, so its texts are Spanish from the first load.
    runTask(language.setLanguage(QStringLiteral("es")));
    store(demoOrders());
    for (const QSize& size : {QSize(1440, 900), QSize(800, 900)}) {
        open(size);
        // Only the sentence is translated; the duration keeps its unit letters and the same value
        // as in the English test.
        EXPECT_EQ(text("completionSentence"),
                  QStringLiteral("Tiempo promedio de finalización en 6 solicitudes completadas: 1d 2h."));
        shoot(QStringLiteral("service_request_analytics_es_%1x%2.png").arg(size.width()).arg(size.height()));
    }
    // The other tests here compare English texts, so the language is put back before this one
    // ends.
    runTask(language.setLanguage(QStringLiteral("en")));
}
