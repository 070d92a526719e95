/*
 * Loads the dashboard in a real QML window and checks what it shows, how it is laid out and where
 * its links lead. A test fills the stores, calls open(), which waits for the page's load, and then
 * reads items by object name. The weather arrives separately from a local HTTPS server, so tests
 * that look at it also wait on weatherShown(). Two tests load the whole HomePage shell instead, to
 * check what shell and dashboard hand each other; they do not set page, so state() is not for
 * them. Screenshots are taken at a wide and a narrow size.
 */
#include "features/dashboard/dashboard_test_support.h"

#include "core/localization/app_locale_controller.h"
#include "core/weather/open_meteo_service.h"
#include "features/dashboard/local_info_widget_state.h"
#include "features/home/home_page_state.h"
#include "support/local_https_server.h"
#include "support/qml_page_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>

namespace {

// The two sizes fall on opposite sides of every layout break: Wide has two operational columns and
// the cards in one row, Narrow has one column and the cards stacked.
const QSize Wide(1440, 900);
const QSize Narrow(800, 900);

// The dashboard page with a varied store, its weather from a local fake of the two services.
struct DashboardQmlSmokeTest : DashboardFixture, QmlPageTest {
    // One server plays both services and tells them apart by path. Its request list also lets a
    // test check that nothing was asked for.
    LocalHttpsServer weather;
    // The root item of the last open(), held without owning it. It is good until the next open()
    // replaces the harness, and state() reads through it.
    QQuickItem* page = nullptr;

    // The base fixture goes first, since the preferences written here are its own. Both addresses
    // must be in place before a page is opened, or its first weather request would not go to the
    // fake server.
    void SetUp() override
    {
        DashboardFixture::SetUp();
        prefs().setString(OpenMeteoService::GeocodingUrlKey, weather.origin());
        prefs().setString(OpenMeteoService::ForecastUrlKey, weather.origin());
        const QJsonObject brooklyn{{"name", "Brooklyn"},
                                   {"admin1", "New York"},
                                   {"country_code", "US"},
                                   {"latitude", 40.65},
                                   {"longitude", -73.95}};
        weather.setReply(OpenMeteoService::SearchPath,
                         {200, QJsonDocument(QJsonObject{{"results", QJsonArray{brooklyn}}}).toJson()});
        weather.setReply(OpenMeteoService::ForecastPath, {200, forecast()});
    }

    // The temperature lies on a half, so the screen shows whether it is rounded: 71.5 must read
    // 72°. It is a function of its own because the resize test puts this reply back after making
    // the service fail.
    static QByteArray forecast()
    {
        return QJsonDocument(QJsonObject{{"current", QJsonObject{{"temperature_2m", 71.5},
                                                                 {"apparent_temperature", 69.2},
                                                                 {"relative_humidity_2m", 48},
                                                                 {"weather_code", 2},
                                                                 {"wind_speed_10m", 7.4}}}})
            .toJson();
    }

    // The figures several tests expect come from here: 5 apartments of which 3 are occupied, so
    // 60%; 5 orders not completed; 2 urgent ones, orders 2 and 3. A change to this sample changes
    // those expected texts.
    void storeSample()
    {
        storeSettings("Harbor View Residences", "123 Main St, Brooklyn, NY 11201");
        storeResidents({resident("a", "101", "Ana Ruiz"), resident("b", "102", "Bo Chen"),
                        resident("c", "103", "Cy Diaz")});
        storeExtraApartments({"104", "105"});
        QList<WorkOrder> orders;
        const char* statuses[] = {"Open", "In Progress", "Completed", "Open", "Open", "Completed", "Open"};
        const char* priorities[] = {"Low", "High", "Emergency", "Medium", "Low", "Low", "Medium"};
        // Each order is ten minutes older than the one before, so ids run from newest to oldest
        // and the five shown are 1 to 5.
        for (int i = 0; i < 7; ++i) {
            WorkOrder w =
                order(QString::number(i + 1), statuses[i], priorities[i], now.addSecs(-600 * (i + 1)));
            w.title = QStringLiteral("Leaking faucet in kitchen %1").arg(i + 1);
            orders.append(w);
        }
        // Index 1 is order 2. Its blank resident name brings out the bullet that stands in for
        // initials.
        orders[1].residentName = QStringLiteral("   ");
        storeOrders(orders);
        storeParcels({parcel("PKG-1", now.addSecs(-60)), parcel("PKG-2", now.addDays(-1)),
                      parcel("PKG-3", now.addSecs(-120), PackageRecord::PickedUp)});
    }

    // The harness is made anew each time, so a test can open several sizes in turn. The size is
    // passed twice, once for the window and once as the page's own width and height. The wait
    // covers the dashboard's load but not the weather.
    void open(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        page = qobject_cast<QQuickItem*>(
            qml->load(QStringLiteral("DashboardPage"),
                      {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}}));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !state()->loading(); }));
        qml->settle();
    }
    DashboardPageState* state() const { return page->property("pageState").value<DashboardPageState*>(); }
    LocalInfoWidgetState* info() const
    {
        return qml->findObject("localInfoWidget")->property("infoState").value<LocalInfoWidgetState*>();
    }
    // Reads the large number by default, or the small line under it with "detail". A card that is
    // not there gives "<missing>", so a failed comparison tells it from a card with an empty text.
    QString metric(const char* name, const char* property = "value") const
    {
        QObject* card = qml->findObject(QString::fromLatin1(name));
        return card ? card->property(property).toString() : QStringLiteral("<missing>");
    }
    // Scrolls the dashboard's list until the item stands near its top, or as near as it can.
    void scrollTo(QQuickItem* target)
    {
        QQuickItem* list = qml->find("dashboardList");
        auto* content = list->property("contentItem").value<QQuickItem*>();
        // Measured against the list's content and not the window, so the result does not depend on
        // how far the list is scrolled already.
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the list can scroll, held at 0 when the content is shorter than the view,
        // since clamp needs its upper bound not below the lower one. With content of 1500 in a
        // list of 900 this is 600: a target at 250 scrolls to 150, one at 900 stops at 600, one at
        // 40 stays at 0.
        const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        list->setProperty("contentY", std::clamp<qreal>(y - 100, 0, most));
        qml->settle();
    }
    // Both conditions are needed: an earlier reading stays while a new one is fetched, so
    // hasReading() alone could be true in the middle of a refresh.
    bool weatherShown()
    {
        return qml->waitFor([&] { return info()->hasReading() && !info()->refreshing(); });
    }
};

} // namespace

TEST_F(DashboardQmlSmokeTest, AnEmptyStoreAtBothSizes)
{
    for (const QSize size : {Wide, Narrow}) {
        open(size);
        EXPECT_EQ(text("overviewTitle"), QStringLiteral("Your property at a glance"));
        EXPECT_EQ(metric("metricApartments"), QStringLiteral("0"));
        EXPECT_EQ(metric("metricOccupied"), QStringLiteral("0"));
        // With no apartments there is no percentage, so the card has no second line, whereas the
        // order and parcel cards have words for zero.
        EXPECT_FALSE(qml->findObject("metricOccupied")->property("hasDetail").toBool());
        EXPECT_EQ(metric("metricOpenOrders", "detail"), QStringLiteral("No high-priority items"));
        EXPECT_EQ(metric("metricPackages", "detail"), QStringLiteral("0 received today"));
        EXPECT_EQ(text("sectionSubtitle"), QStringLiteral("No service requests yet."));
        EXPECT_TRUE(shown("noRequestsText"));
        EXPECT_FALSE(shown("viewAllButton"));
        // No ready cloud: no sync card is made.
        EXPECT_EQ(qml->findObject("cloudDirectorySyncCard"), nullptr);
        EXPECT_EQ(text("weatherMessage"), QStringLiteral("Add the property address in Settings."));
        // With no property address there is no place to look up, so neither service may be called.
        EXPECT_TRUE(weather.requests().isEmpty());
        EXPECT_FALSE(shown("dashboardError"));
        // The cloud-only cards: the activity log asks for the cloud, the organization activity
        // takes no room, and neither makes the controls it would show with a cloud.
        EXPECT_EQ(text("shiftLogNoCloud"),
                  QStringLiteral("Connect the company cloud workspace to share front desk activity."));
        EXPECT_EQ(qml->findObject("logActivityButton"), nullptr);
        EXPECT_EQ(qml->findObject("shiftLogEmpty"), nullptr);
        EXPECT_FALSE(shown("organizationActivityCard"));
        // Being hidden is not enough: an item that kept its height could leave a gap in the list.
        EXPECT_EQ(qml->find("organizationActivityCard")->height(), 0);
        EXPECT_EQ(qml->findObject("refreshActivityButton"), nullptr);
        shoot(QStringLiteral("dashboard_empty_%1.png").arg(sizeName(size)));
    }
}

TEST_F(DashboardQmlSmokeTest, ThePropertyAtBothSizes)
{
    storeSample();
    for (const QSize size : {Wide, Narrow}) {
        open(size);
        ASSERT_TRUE(weatherShown());
        qml->settle();
        EXPECT_EQ(text("overviewTitle"), QStringLiteral("Harbor View Residences"));
        EXPECT_EQ(text("overviewSubtitle"), QStringLiteral("123 Main St, Brooklyn, NY 11201"));
        EXPECT_EQ(metric("metricApartments"), QStringLiteral("5"));
        EXPECT_EQ(metric("metricOccupied"), QStringLiteral("3"));
        EXPECT_EQ(metric("metricOccupied", "detail"), QStringLiteral("60% occupancy"));
        EXPECT_EQ(metric("metricOpenOrders"), QStringLiteral("5"));
        EXPECT_EQ(metric("metricOpenOrders", "detail"), QStringLiteral("2 high / emergency"));
        EXPECT_EQ(metric("metricPackages"), QStringLiteral("2"));
        // Both parcel figures are 2, but not for the same two parcels: PKG-1 and PKG-2 await
        // pickup, while PKG-1 and the picked-up PKG-3 came today.
        EXPECT_EQ(metric("metricPackages", "detail"), QStringLiteral("2 received today"));
        EXPECT_EQ(text("operationalDirectoryValue"), QStringLiteral("3 residents"));
        EXPECT_EQ(text("operationalMaintenanceValue"), QStringLiteral("5 open"));
        EXPECT_EQ(text("operationalPackagesValue"), QStringLiteral("2 awaiting pickup"));
        for (const char* id : {"1", "2", "3", "4", "5"})
            EXPECT_NE(qml->findObject(QStringLiteral("recentOrder-") + id), nullptr) << id;
        EXPECT_EQ(qml->findObject("recentOrder-6"), nullptr);
        EXPECT_EQ(text("recentOrderInitials-2"), QStringLiteral("•"));
        EXPECT_EQ(text("recentOrderInitials-1"), QStringLiteral("MA"));
        EXPECT_EQ(qml->findObject("recentOrderPill-2")->property("accent").value<QColor>(),
                  QColor(0x6C, 0x63, 0xFF));
        EXPECT_TRUE(shown("viewAllButton"));
        EXPECT_EQ(text("weatherLocation"), QStringLiteral("Brooklyn, New York"));
        EXPECT_EQ(text("weatherTemperature"), QStringLiteral("72°"));
        EXPECT_EQ(text("clockText"), QStringLiteral("10:00:00 AM"));
        EXPECT_EQ(text("dateText"), QStringLiteral("Wednesday, March 4, 2026"));
        EXPECT_EQ(text("calendarMonth"), QStringLiteral("March"));
        EXPECT_NE(qml->findObject("monthDay-31"), nullptr);
        shoot(QStringLiteral("dashboard_property_%1.png").arg(sizeName(size)));
        // The requests stand further down the page, so a second picture is taken with them
        // scrolled into view.
        scrollTo(qml->find("recentRequestsCard"));
        shoot(QStringLiteral("dashboard_property_lower_%1.png").arg(sizeName(size)));
    }
}

// The list's width decides the layout: two operational columns from 1,300 pixels, the wider
// ratio and margins from 1,000, the cards in one row from 880 of the card row's width.
TEST_F(DashboardQmlSmokeTest, LayoutBreaks)
{
    // Each break is tried at its exact width and one pixel below. The last one is measured on the
    // card row, which loses an 18 pixel margin on each side: a window of 916 leaves 880 and one
    // row, 915 leaves 879 and stacked cards.
    const struct {
        int width;
        int columns;
        double ratio;
        double margin;
        bool oneRow;
    } cases[] = {
        {1300, 2, 2.0, 30, true}, {1299, 1, 2.0, 30, true}, {1000, 1, 2.0, 30, true},
        {999, 1, 1.7, 18, true},  {916, 1, 1.7, 18, true},  {915, 1, 1.7, 18, false},
    };
    for (const auto& c : cases) {
        open(QSize(c.width, 900));
        QQuickItem* grid = qml->find("operationalGrid");
        EXPECT_EQ(grid->property("columns").toInt(), c.columns) << c.width;
        QQuickItem* card = qml->find("operationalDirectory");
        EXPECT_NEAR(card->width() / card->height(), c.ratio, 0.01) << c.width;
        EXPECT_NEAR(grid->mapToItem(page, QPointF(0, 0)).x(), c.margin, 0.5) << c.width;
        QQuickItem* row = qml->find("localInfoWidget");
        EXPECT_EQ(row->property("oneRow").toBool(), c.oneRow) << c.width << " row " << row->width();
        QQuickItem* weatherCard = qml->find("weatherCard");
        // In one row the three cards share what is left after 28 pixels of gaps, so a row of 880
        // gives each (880 - 28) / 3 = 284. Stacked, a card takes the full width.
        if (c.oneRow)
            EXPECT_NEAR(weatherCard->width(), (row->width() - 28) / 3, 0.5) << c.width;
        else
            EXPECT_NEAR(weatherCard->width(), row->width(), 0.5) << c.width;
    }
}

// A window made narrow while the page is shown: the weather card grows with its wrapped lines,
// so the "Updated" line stays inside it and a failed refresh's message stands below that line.
TEST_F(DashboardQmlSmokeTest, TheWeatherCardFollowsAWindowMadeNarrow)
{
    storeSample();
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        runTask(AppContext::current().locale().setLanguage(language));
        // The pass before left the service failing, so the good reply is put back before the page
        // is opened and needs its first reading.
        weather.setReply(OpenMeteoService::ForecastPath, {200, forecast()});
        open(Wide);
        ASSERT_TRUE(weatherShown());
        // Failing after a good reading is the case wanted: the old reading stays with its
        // "Updated" line, and the error message comes in addition.
        weather.setReply(OpenMeteoService::ForecastPath, {500, QByteArray("{}")});
        info()->refreshWeather();
        ASSERT_TRUE(qml->waitFor([&] { return !info()->refreshing() && !info()->error().isEmpty(); }));
        ASSERT_TRUE(info()->hasReading());
        qml->settle();
        shoot(QStringLiteral("dashboard_weather_failed_refresh_%1_1440x900.png").arg(language));

        // The page got its size as fixed values when it was loaded and does not follow the window,
        // so both are resized.
        qml->window()->resize(Narrow);
        page->setSize(QSizeF(Narrow));
        // The card's height follows from its wrapped lines, and those from the new width, so the
        // layout is given two rounds before it is measured.
        qml->settle();
        qml->settle();
        QQuickItem* card = qml->find("weatherCard");
        ASSERT_FALSE(qml->find("localInfoWidget")->property("oneRow").toBool());
        scrollTo(card);
        shoot(QStringLiteral("dashboard_weather_after_resize_%1_800x900.png").arg(language));
        // Gives an item's rectangle in the card's own coordinates, so it can be compared with the
        // card's height whatever the scroll position.
        const auto box = [&](const char* name) {
            QQuickItem* item = qml->find(QString::fromLatin1(name));
            return QRectF(item->mapToItem(card, QPointF(0, 0)), item->size());
        };
        const QRectF updated = box("weatherUpdated");
        const QRectF message = box("weatherMessageRow");
        EXPECT_TRUE(shown("weatherUpdated"));
        EXPECT_TRUE(shown("weatherMessageRow"));
        // The line must end at least 18 pixels above the card's lower edge: in a card 300 high, at
        // 282 or less.
        EXPECT_LE(updated.bottom(), card->height() - 18) << "the Updated line hangs out of its card";
        EXPECT_LE(message.bottom(), card->height() - 18) << "the message hangs out of its card";
        EXPECT_GE(message.top(), updated.bottom()) << "the message overlaps the Updated line";
    }
}

// Every link opens a new shell at its module, marked as coming from the dashboard.
TEST_F(DashboardQmlSmokeTest, EachLinkOpensItsModule)
{
    storeSample();
    open(Wide);
    const struct {
        const char* control;
        int module;
    } links[] = {
        {"viewBuildingsButton", 2},
        {"newRequestButton", 4},
        {"metricTouch@metricApartments", 2},
        {"metricTouch@metricOccupied", 1},
        {"metricTouch@metricOpenOrders", 4},
        {"metricTouch@metricInspections", 3},
        {"metricTouch@metricPackages", 6},
        {"operationalDirectoryButton", 1},
        {"operationalMaintenanceButton", 4},
        {"operationalPackagesButton", 6},
        {"viewAllButton", 4},
        {"quickInspectionsTouch", 3},
        {"quickReportsTouch", 7},
        {"quickBrandingTouch", 8},
    };
    RootApp* root = RootApp::current();
    for (const auto& link : links) {
        // No link leads to module 5, so a click that did nothing cannot pass on the module left by
        // the link before. It also clears the mark of having come from the dashboard.
        root->showShell(5);
        // "a@b" stands for the item a inside the item b. The metric cards need it, because each
        // has a touch area with the same name; a plain name gives one part and is looked up
        // directly.
        const QStringList parts = QString::fromLatin1(link.control).split('@');
        QQuickItem* target = nullptr;
        if (parts.size() == 2) {
            for (QQuickItem* child : qml->find(parts[1])->findChildren<QQuickItem*>())
                if (child->objectName() == parts[0])
                    target = child;
        } else {
            target = qml->find(parts[0]);
        }
        ASSERT_NE(target, nullptr) << link.control;
        // A click needs its target inside the view, and several of these controls lie below the
        // first screenful.
        scrollTo(target);
        ASSERT_TRUE(qml->click(target)) << link.control;
        EXPECT_EQ(root->shellModule(), link.module) << link.control;
        EXPECT_TRUE(root->shellFromDashboard()) << link.control;
    }
}

// The directory opened by a dashboard link offers "BACK TO MAIN DASHBOARD", which opens the
// dashboard again; reached from the shell's own navigation it does not.
TEST_F(DashboardQmlSmokeTest, TheDirectoryFromADashboardLinkLeadsBack)
{
    RootApp* root = RootApp::current();
    // The mark is set before the shell is loaded, so the directory finds it when it is first
    // built.
    root->showShellFromDashboard(1);
    qml = std::make_unique<QmlHarness>(Wide);
    auto* shell = qobject_cast<QQuickItem*>(
        qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), 1},
                                               {QStringLiteral("width"), Wide.width()},
                                               {QStringLiteral("height"), Wide.height()}}));
    ASSERT_NE(shell, nullptr);
    // The bar is made some time after the shell loads, so the test first waits for it to exist and
    // then for it to show.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("directoryBackBar") != nullptr; }));
    ASSERT_TRUE(qml->waitFor([&] { return shown("directoryBackBar"); }));
    EXPECT_EQ(text("backToDashboardButton"), QStringLiteral("BACK TO MAIN DASHBOARD"));
    auto* home = shell->property("shellState").value<HomePageState*>();
    // Moving on within the shell drops the mark, and coming back to module 1 this way does not
    // bring it back.
    home->select(2);
    EXPECT_FALSE(root->shellFromDashboard());
    home->select(1);
    // While modules change, the bar of the earlier directory may still be around. Waiting for
    // exactly one makes sure the check below looks at the new one, which exists but is hidden.
    ASSERT_TRUE(
        qml->waitFor([&] { return home->index() == 1 && qml->findAll("directoryBackBar").size() == 1; }));
    qml->settle();
    EXPECT_FALSE(shown("directoryBackBar"));

    root->showShellFromDashboard(1);
    ASSERT_TRUE(qml->waitFor([&] { return shown("directoryBackBar"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("backToDashboardButton")));
    EXPECT_EQ(root->shellModule(), 0);
    EXPECT_FALSE(root->shellFromDashboard());
}

// The dashboard imports no other module: the shell hands it the directory's sync card.
TEST_F(DashboardQmlSmokeTest, TheShellHandsTheDashboardTheDirectorySyncCard)
{
    qml = std::make_unique<QmlHarness>(Wide);
    auto* shell = qobject_cast<QQuickItem*>(
        qml->load(QStringLiteral("HomePage"), {{QStringLiteral("initialIndex"), 0},
                                               {QStringLiteral("width"), Wide.width()},
                                               {QStringLiteral("height"), Wide.height()}}));
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return qml->findObject("dashboardPage") != nullptr; }));
    QObject* dashboard = qml->findObject("dashboardPage");
    // What the shell hands over is a component, not a finished card: the dashboard decides whether
    // to make one. The test makes one itself to learn which card it is.
    auto* card = dashboard->property("directorySyncCard").value<QQmlComponent*>();
    ASSERT_NE(card, nullptr);
    // The new object belongs to the caller, so the pointer deletes it at the end of the test. It
    // is made in the dashboard's context, where its names are looked up.
    std::unique_ptr<QObject> made(card->create(qmlContext(dashboard)));
    ASSERT_NE(made, nullptr) << card->errorString().toStdString();
    EXPECT_EQ(made->objectName(), QStringLiteral("cloudDirectorySyncCard"));
    // Without a ready cloud the dashboard makes none.
    ASSERT_TRUE(qml->waitFor(
        [&] { return !dashboard->property("pageState").value<DashboardPageState*>()->loading(); }));
    // Checked after the load has ended, since a missing card would prove nothing while the page
    // was still loading.
    EXPECT_EQ(qml->findObject("cloudDirectorySyncCard"), nullptr);
}

// A pull keeps the figures on screen until the new ones apply together.
TEST_F(DashboardQmlSmokeTest, PullToRefreshKeepsTheFiguresUntilTheNewOnesApply)
{
    storeSample();
    open(Wide);
    // Changed after the page has loaded, so screen and store now differ: 3 occupied of 5 on
    // screen, 1 of 3 in the store.
    storeResidents({resident("a", "101", "Ana Ruiz")});
    QStringList whileRefreshing;
    int applied = 0;
    // Reads the screen at the moment a refresh begins, before new figures can apply. The signal
    // also comes when the refresh ends, hence the test of refreshing(); a second refresh would add
    // three more entries and fail the comparison.
    QObject::connect(state(), &DashboardPageState::refreshingChanged, [&] {
        if (state()->refreshing())
            whileRefreshing << metric("metricOccupied") << metric("metricApartments")
                            << (shown("dashboardList") && !shown("dashboardLoading") ? "list" : "spinner");
    });
    // Connected after open(), so the first load is not counted. One signal for the whole refresh
    // means that the figures change together and no mix of old and new is shown.
    QObject::connect(state(), &DashboardPageState::contentChanged, [&] { ++applied; });
    QObject* pull = qml->findObject("dashboardPullToRefresh");
    QMetaObject::invokeMethod(pull, "trigger");
    // The load in open() was the first to apply, so the pulled one is the second.
    ASSERT_TRUE(qml->waitFor([&] { return state()->loadsApplied() == 2 && !state()->refreshing(); }));
    EXPECT_EQ(whileRefreshing, (QStringList{"3", "5", "list"}));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(metric("metricOccupied"), QStringLiteral("1"));
    EXPECT_EQ(metric("metricApartments"), QStringLiteral("3"));
}

TEST_F(DashboardQmlSmokeTest, SpanishScreen)
{
    storeSample();
    // Set before the page is opened, so the page is built in Spanish from the start.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    open(Wide);
    ASSERT_TRUE(weatherShown());
    qml->settle();
    EXPECT_EQ(metric("metricOccupied", "detail"), QStringLiteral("60% de ocupación"));
    EXPECT_EQ(text("overviewCaption"), QStringLiteral("RESUMEN DE OPERACIONES"));
    // Spanish uses the 24-hour clock, so the same moment is shown without AM.
    EXPECT_EQ(text("clockText"), QStringLiteral("10:00:00"));
    EXPECT_EQ(text("dateText"), QStringLiteral("miércoles, 4 de marzo de 2026"));
    EXPECT_EQ(text("calendarMonth"), QStringLiteral("Marzo"));
    // The week starts on Sunday here as well. X stands for miércoles, which keeps it apart from
    // the M of martes.
    EXPECT_EQ(qml->findObject("monthGrid")->property("letters").toStringList(),
              (QStringList{"D", "L", "M", "X", "J", "V", "S"}));
    shoot(QStringLiteral("dashboard_property_es_%1.png").arg(sizeName(Wide)));
}
