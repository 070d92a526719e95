/*
 * Tests the dashboard's page state without any QML: each test fills the local stores, loads a page
 * and compares its figures, captions and newest orders with values worked out by hand. The stores
 * are filled before the load, because a page shows what its last applied load read. open() puts a
 * newly loaded page in the fixture, while the failure test calls refresh() on one page and waits
 * for the result. The percentage, pill colour and initials are static functions and are tested
 * with no page. Dates hang on the fixture's now, a time on 4 March 2026 in a zone five hours
 * behind UTC.
 */
#include "features/dashboard/dashboard_test_support.h"

#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/home/home_page_state.h"
#include "support/event_wait.h"
#include "support/inspection_rows.h"

#include <QVariantMap>

namespace {

struct DashboardPageStateTest : DashboardFixture {
    // Null until the first open(), so recentIds() and the checks that read state directly need a
    // page opened before them.
    std::unique_ptr<DashboardPageState> state;

    // Loads a new page to its end before returning, so the figures can be read at once. The
    // assignment destroys the page of the previous call, and with it any reference that call
    // returned; a test that opens twice must take the new reference or read through state.
    DashboardPageState& open()
    {
        state = std::make_unique<DashboardPageState>();
        runTask(state->load());
        return *state;
    }
    // Ids in the order the page lists its rows, so comparing the list checks both which orders
    // were picked and how they were sorted.
    QStringList recentIds() const
    {
        QStringList ids;
        for (const QVariant& row : state->recentOrders())
            ids.append(row.toMap().value(QStringLiteral("id")).toString());
        return ids;
    }
};

// Changes the status and leaves the apartment number on the record. That number is why a moved-out
// resident's apartment still enters the apartment and occupied figures.
Resident movedOut(const QString& id, const QString& apartment)
{
    Resident r = resident(id, apartment, QStringLiteral("Former ") + id);
    r.status = Resident::MovedOut;
    return r;
}

} // namespace

// Uses its own page instead of open(), which would have finished the load before the first check.
// A page is loading from its construction on, with its figures at zero until a load applies.
TEST_F(DashboardPageStateTest, BeforeTheFirstLoadOnlyTheSpinnerShows)
{
    DashboardPageState page;
    EXPECT_TRUE(page.loading());
    EXPECT_EQ(page.apartmentCount(), 0);
    runTask(page.load());
    EXPECT_FALSE(page.loading());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.error(), QString());
}

// Apartments are the residents' apartments (any status) and the extra ones; occupied counts the
// residents' distinct apartment numbers, exactly as stored; the percentage rounds halves up.
TEST_F(DashboardPageStateTest, ApartmentAndOccupancyFigures)
{
    const struct {
        const char* name;
        QList<Resident> residents;
        QStringList extra;
        int apartments;
        int occupied;
        // Empty when there are no apartments at all, since 0 of 0 has no percentage to show.
        QString caption;
    } cases[] = {
        {"nothing", {}, {}, 0, 0, ""},
        {"three occupied and two extra",
         {resident("a", "101", "Ana"), resident("b", "102", "Bo"), resident("c", "103", "Cy")},
         {"104", "105"},
         5,
         3,
         "60% occupancy"},
        {"one of three", {resident("a", "101", "Ana")}, {"102", "103"}, 3, 1, "33% occupancy"},
        {"two of three",
         {resident("a", "101", "Ana"), resident("b", "102", "Bo")},
         {"103"},
         3,
         2,
         "67% occupancy"},
        {"a moved-out resident's apartment counts once",
         {resident("a", "101", "Ana"), movedOut("b", "101"), resident("c", "102", "Cy")},
         {},
         2,
         2,
         "100% occupancy"},
        {"numbers compared as stored",
         {resident("a", "7", "Ana"), resident("b", "7 ", "Bo")},
         {},
         2,
         2,
         "100% occupancy"},
    };
    // Both stores are written in each pass, with empty lists too, so nothing of one case reaches
    // the next. The resident count is of records, not apartments: the moved-out case has 3
    // residents in 2 apartments.
    for (const auto& c : cases) {
        storeResidents(c.residents);
        storeExtraApartments(c.extra);
        DashboardPageState& page = open();
        EXPECT_EQ(page.apartmentCount(), c.apartments) << c.name;
        EXPECT_EQ(page.occupied(), c.occupied) << c.name;
        EXPECT_EQ(page.occupancyCaption(), c.caption) << c.name;
        EXPECT_EQ(page.residentCount(), c.residents.size()) << c.name;
    }
}

// The arguments are the occupied count, then the apartment count. One of eight is the telling
// case: 12.5 must give 13, where rounding halves to the even number would give 12. No apartments
// gives no value instead of 0, so callers can leave the caption out.
TEST_F(DashboardPageStateTest, OccupancyRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(DashboardPageState::occupancyPercent(1, 8), 13); // 12.5
    EXPECT_EQ(DashboardPageState::occupancyPercent(1, 3), 33);
    EXPECT_EQ(DashboardPageState::occupancyPercent(2, 3), 67);
    EXPECT_EQ(DashboardPageState::occupancyPercent(0, 0), std::nullopt);
}

// Open is every status but "Completed"; urgent counts "High" and "Emergency" whatever the status.
TEST_F(DashboardPageStateTest, WorkOrderFigures)
{
    // Order 3 is the newest and is completed, yet its "Emergency" counts as urgent: open is orders
    // 1 and 2, urgent is orders 2 and 3. The sixty-second steps give the newest-first list one
    // possible order.
    const QDateTime t = now.addDays(-1);
    storeOrders({order("1", "Open", "Low", t), order("2", "In Progress", "High", t.addSecs(60)),
                 order("3", "Completed", "Emergency", t.addSecs(120))});
    DashboardPageState& page = open();
    EXPECT_EQ(page.openOrders(), 2);
    EXPECT_EQ(page.urgent(), 2);
    EXPECT_EQ(page.urgentCaption(), QStringLiteral("2 high / emergency"));
    EXPECT_TRUE(page.hasOrders());
    EXPECT_EQ(recentIds(), (QStringList{"3", "2", "1"}));

    // Status and priority are compared exactly. "open" and "Closed" both differ from "Completed",
    // so both count as open, while "high" differs from "High" and is not urgent.
    storeOrders({order("1", "open", "high", t), order("2", "Closed", "Medium", t)});
    // This ends the life of the page that the reference above names, so the checks below go
    // through state.
    open();
    EXPECT_EQ(state->openOrders(), 2);
    EXPECT_EQ(state->urgent(), 0);
    EXPECT_EQ(state->urgentCaption(), QStringLiteral("No high-priority items"));
}

// An empty list gives the same caption as a list without urgent orders; hasOrders() is what tells
// the two apart.
TEST_F(DashboardPageStateTest, NoWorkOrders)
{
    DashboardPageState& page = open();
    EXPECT_EQ(page.openOrders(), 0);
    EXPECT_EQ(page.urgentCaption(), QStringLiteral("No high-priority items"));
    EXPECT_FALSE(page.hasOrders());
    EXPECT_TRUE(page.recentOrders().isEmpty());
}

// The five newest by creation, each with its line, status colour and the resident's initials.
TEST_F(DashboardPageStateTest, SevenOrdersShowTheFiveNewest)
{
    QList<WorkOrder> orders;
    // Multiplying by 3 modulo 7 gives each order a different age that follows neither its id nor
    // its place in the list, so a page that kept the stored order would fail. Orders 4 and 2, aged
    // 5 and 6 hours, are the two that fall off the end.
    for (int i = 1; i <= 7; ++i)
        orders.append(order(QString::number(i), "Open", "Low", now.addSecs(-3600 * (i * 3 % 7))));
    storeOrders(orders);
    open();
    // Created 3, 6, 2, 5, 1, 4 and 0 hours ago.
    EXPECT_EQ(recentIds(), (QStringList{"7", "5", "3", "1", "6"}));
    // The apartment, trade and resident behind these texts are what the order() helper fills in,
    // so a change to its defaults shows up here.
    const QVariantMap first = state->recentOrders().first().toMap();
    EXPECT_EQ(first.value("title").toString(), QStringLiteral("Request 7"));
    EXPECT_EQ(first.value("apartmentLine").toString(), QStringLiteral("Apartment 4B • Plumbing"));
    EXPECT_EQ(first.value("initials").toString(), QStringLiteral("MA"));
    EXPECT_EQ(first.value("status").toString(), QStringLiteral("Open"));
}

// The match is exact, and a status that is neither "Completed" nor "In Progress" falls to the
// colour of "Open", as the lower-case "completed" shows.
TEST_F(DashboardPageStateTest, StatusPillColours)
{
    EXPECT_EQ(DashboardPageState::statusColor("Completed"), QColor(0x00, 0xA8, 0x96));
    EXPECT_EQ(DashboardPageState::statusColor("In Progress"), QColor(0x6C, 0x63, 0xFF));
    EXPECT_EQ(DashboardPageState::statusColor("Open"), QColor(0xF0, 0x8A, 0x24));
    EXPECT_EQ(DashboardPageState::statusColor("completed"), QColor(0xF0, 0x8A, 0x24));
}

// Words are split at any run of white space, and the first letters of the first two are put in
// capitals: "mary ann lee" gives MA and drops the third word. A name with no word gives a bullet,
// so the circle is not left empty. The accented case checks that capitals work beyond ASCII.
TEST_F(DashboardPageStateTest, Initials)
{
    const struct {
        QString name;
        QString initials;
    } cases[] = {
        {"", "•"},
        {"   ", "•"},
        {"mary ann lee", "MA"},
        {"cher", "C"},
        {" \t bo \n chen ", "BC"},
        {"élise durand", "ÉD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DashboardPageState::initials(c.name), c.initials) << c.name.toStdString();
}

// Awaiting pickup is every "Received" parcel; received today compares the local calendar day.
TEST_F(DashboardPageStateTest, ParcelsReceivedYesterdayAndToday)
{
    const QDateTime yesterday(QDate(2026, 3, 3), QTime(23, 50));
    const QDateTime today(QDate(2026, 3, 4), QTime(0, 10));
    // 01:00 UTC on 4 March is 20:00 local on 3 March.
    const QDateTime lateYesterdayUtc(QDate(2026, 3, 4), QTime(1, 0), Qt::UTC);
    // PKG-1 and PKG-3 await pickup. PKG-2 alone came today, and it counts although it has been
    // picked up. Taking the date of PKG-3 without turning it into local time would make that
    // figure 2.
    storeParcels({parcel("PKG-1", yesterday), parcel("PKG-2", today, PackageRecord::PickedUp),
                  parcel("PKG-3", lateYesterdayUtc)});
    DashboardPageState& page = open();
    EXPECT_EQ(page.packagesAwaitingPickup(), 2);
    EXPECT_EQ(page.packagesReceivedToday(), 1);
    EXPECT_EQ(page.packagesCaption(), QStringLiteral("1 received today"));
}

// The first load after a start reads only the fields its figures show from the stored rows; its
// figures and newest orders are those of a load over the whole records. The inspections are
// counted from the columns that tell a readable row: the count is the list's, rows the list
// leaves out left out.
TEST_F(DashboardPageStateTest, TheFirstLoadAfterAStartShowsTheSameFigures)
{
    const QDateTime t = now.addDays(-1);
    storeResidents({resident("r1", "1A", "Ann Lee"), resident("r2", "1A", "Bo Chen"), movedOut("r3", "2B")});
    QList<WorkOrder> orders{order("1", "Open", "Low", t), order("2", "In Progress", "High", t.addSecs(60)),
                            order("3", "Completed", "Emergency", t.addSecs(120))};
    // Older than the five shown: read with their figures' fields only.
    for (int i = 4; i <= 9; ++i)
        orders.append(order(QString::number(i), i % 2 ? "Completed" : "Open", i % 3 ? "Medium" : "High",
                            t.addSecs(-60 * i)));
    storeOrders(orders);
    storeParcels({parcel("PKG-1", QDateTime(QDate(2026, 3, 3), QTime(23, 50))),
                  parcel("PKG-2", QDateTime(QDate(2026, 3, 4), QTime(0, 10)), PackageRecord::PickedUp),
                  parcel("PKG-3", QDateTime(QDate(2026, 3, 4), QTime(1, 0), Qt::UTC)),
                  parcel("PKG-4", QDateTime(QDate(2026, 3, 4), QTime(9, 0)))});
    for (const char* apartment : {"1A", "2B"}) {
        InspectionDraft draft;
        draft.id = QStringLiteral("1_") + QString::fromLatin1(apartment);
        draft.apartmentNumber = QString::fromLatin1(apartment);
        draft.inspectedAt = InspectionDateTime::instant(t);
        draft.payload = {{"version", 2}, {"items", QJsonObject{}}};
        runTask(InspectionDatabaseService::shared().saveInspection(draft));
    }
    const QString file = runTask(InspectionDatabaseService::shared().database());
    // These rows are written straight to the database file, as they include ones with payloads
    // that are not valid JSON. The second and third differ only in the Z at the end: with it the
    // payload's time replaces the unreadable column, without it the row is dropped. A payload must
    // also be a whole JSON object, so the array and the cut-off text are dropped.
    const struct {
        const char* id;
        const char* inspectedAt;
        const char* payload;
    } rows[] = {
        {"2_3C", "2026-03-01T10:00:00", R"({"items":{}})"},                         // listed
        {"3_3C", "not a time", R"({"inspectedAtUtc":"2026-03-01T15:00:00.000Z"})"}, // listed
        {"4_3C", "not a time", R"({"inspectedAtUtc":"2026-03-01T15:00:00"})"},      // left out
        {"5_3C", "2026-03-01T10:00:00", R"([{"items":{}}])"},                       // left out
        {"6_3C", "2026-03-01T10:00:00", R"({"items":)"},                            // left out
    };
    for (const auto& row : rows)
        ASSERT_TRUE(insertInspectionRow(file, QString::fromLatin1(row.id), QStringLiteral("3C"),
                                        QString::fromLatin1(row.inspectedAt),
                                        QString::fromLatin1(row.payload)));
    // The eight counts come first and the newest orders last, so that mid(0, 8) below can check
    // the counts alone while the whole list is compared after the restart.
    const auto figures = [this] {
        return QVariantList{state->residentCount(),
                            state->occupied(),
                            state->apartmentCount(),
                            state->openOrders(),
                            state->urgent(),
                            state->packagesAwaitingPickup(),
                            state->packagesReceivedToday(),
                            state->inspectionCount(),
                            state->recentOrders()};
    };
    open();
    const QVariantList whole = figures();
    // Orders 1, 2, 4, 6 and 8 are open; 2, 3, 6 and 9 are urgent. PKG-2 and PKG-4 came on 4 March
    // local time, while PKG-3 came at 20:00 the evening before. The inspections are the two saved
    // ones and the two listed rows.
    EXPECT_EQ(whole.mid(0, 8), (QVariantList{3, 2, 2, 5, 4, 3, 2, 4}));
    EXPECT_EQ(runTask(InspectionDatabaseService::shared().allInspections()).size(), 4);
    // The page goes before the restart, so the next open() is the first load after it. The clock
    // is then set to now again, because the figure for today depends on its date.
    state.reset();
    restart();
    env.clock().set(now);
    open();
    EXPECT_EQ(figures(), whole);
    EXPECT_EQ(recentIds(), (QStringList{"3", "2", "1", "4", "5"}));
}

// Visits after a start while the lists stay as they are show the same figures; each save or
// removal in a store since is in the next visit's figures.
TEST_F(DashboardPageStateTest, EachVisitCountsTheListsAsTheyAreAfterSavesAndRemovals)
{
    const QDateTime t = now.addDays(-1);
    storeResidents({resident("r1", "1A", "Ann Lee"), resident("r2", "2B", "Bo Chen")});
    storeOrders({order("1", "Open", "Low", t), order("2", "Completed", "High", t.addSecs(60))});
    storeParcels({parcel("PKG-1", now.addSecs(-60)), parcel("PKG-2", t, PackageRecord::PickedUp)});
    const auto figures = [this] {
        return QList<int>{state->residentCount(),
                          state->occupied(),
                          state->apartmentCount(),
                          state->openOrders(),
                          state->urgent(),
                          state->packagesAwaitingPickup(),
                          state->packagesReceivedToday(),
                          state->inspectionCount()};
    };
    open();
    restart();
    env.clock().set(now);
    open();
    EXPECT_EQ(figures(), (QList<int>{2, 2, 2, 1, 1, 1, 1, 0}));
    // A second visit with nothing saved in between must neither lose a figure nor count it twice.
    open();
    EXPECT_EQ(figures(), (QList<int>{2, 2, 2, 1, 1, 1, 1, 0}));

    EXPECT_TRUE(runTask(WorkOrderService().save(order("3", "Open", "Emergency", now))));
    open();
    EXPECT_EQ(figures(), (QList<int>{2, 2, 2, 2, 2, 1, 1, 0}));
    EXPECT_EQ(recentIds(), (QStringList{"3", "2", "1"}));
    // Order 1 was open with low priority, so its removal takes open from 2 to 1 and leaves urgent
    // at 2. The new parcel raises both parcel figures.
    EXPECT_TRUE(runTask(WorkOrderService().remove(QStringLiteral("1"))));
    EXPECT_TRUE(runTask(PackageService().receive(parcel("PKG-3", now))));
    open();
    EXPECT_EQ(figures(), (QList<int>{2, 2, 2, 1, 2, 2, 2, 0}));
    // Picking up PKG-1 lowers the awaiting figure from 2 to 1, but the parcel still came today, so
    // that figure stays at 2.
    EXPECT_TRUE(runTask(PackageService().save(parcel("PKG-1", now.addSecs(-60), PackageRecord::PickedUp))));
    // One resident comes and one goes, so the three resident figures stay at 2; a visit that saw
    // the addition alone would show 3.
    runTask(ResidentDirectoryService().modify([](QList<Resident> residents) {
        residents.append(resident("r3", "3C", "Cy Diaz"));
        residents.removeFirst();
        return residents;
    }));
    InspectionDraft draft;
    draft.id = QStringLiteral("1_3C");
    draft.apartmentNumber = QStringLiteral("3C");
    draft.inspectedAt = InspectionDateTime::instant(now);
    draft.payload = {{"version", 2}, {"items", QJsonObject{}}};
    EXPECT_TRUE(runTask(InspectionDatabaseService::shared().saveInspection(draft)));
    open();
    EXPECT_EQ(figures(), (QList<int>{2, 2, 2, 1, 2, 1, 2, 1}));
    runTask(InspectionDatabaseService::shared().deleteInspection(draft.id));
    open();
    EXPECT_EQ(state->inspectionCount(), 0);
}

TEST_F(DashboardPageStateTest, OverviewTitleAndSubtitle)
{
    DashboardPageState& page = open();
    EXPECT_EQ(page.overviewTitle(), QStringLiteral("Your property at a glance"));
    EXPECT_EQ(page.overviewSubtitle(),
              QStringLiteral(
                  "Manage residents, inspections, maintenance, and building operations from one workspace."));
    // Text that is not blank is shown as stored, with its outer spaces. Only a value made of
    // nothing but white space, as in the second save, falls back to the standard title.
    storeSettings("  Harbor View  ", " 12 Pier St, Brooklyn, NY 11201");
    open();
    EXPECT_EQ(state->overviewTitle(), QStringLiteral("  Harbor View  "));
    EXPECT_EQ(state->overviewSubtitle(), QStringLiteral(" 12 Pier St, Brooklyn, NY 11201"));
    storeSettings("   ", "\t");
    open();
    EXPECT_EQ(state->overviewTitle(), QStringLiteral("Your property at a glance"));
}

// A local read that fails keeps the figures shown and says so in one sentence; the next pull
// that reads brings the figures and drops the sentence.
TEST_F(DashboardPageStateTest, AFailedLocalReadKeepsTheFiguresAndSaysSo)
{
    // The text under this key is broken on purpose, so the parcels cannot be read while the other
    // stores still can.
    const QString parcelsKey = PackageService::BaseKey + QStringLiteral(".local");
    prefs().setString(parcelsKey, QStringLiteral("{not json"));
    storeResidents({resident("a", "101", "Ana")});
    DashboardPageState& page = open();
    EXPECT_FALSE(page.loading());
    // The resident was stored and can be read, yet the apartment count stays 0: figures apply
    // together or not at all, and a failed load does not raise loadsApplied().
    EXPECT_EQ(page.loadsApplied(), 0);
    EXPECT_EQ(page.apartmentCount(), 0);
    EXPECT_EQ(page.error(),
              QStringLiteral("The dashboard figures could not be refreshed; pull down to try again."));

    storeParcels({parcel("PKG-1", now)});
    page.refresh();
    ASSERT_TRUE(waitUntil([&] { return page.loadsApplied() == 1; }));
    EXPECT_EQ(page.error(), QString());
    EXPECT_EQ(page.apartmentCount(), 1);
    EXPECT_EQ(page.packagesAwaitingPickup(), 1);

    prefs().setString(parcelsKey, QStringLiteral("{not json"));
    storeResidents({resident("a", "101", "Ana"), resident("b", "102", "Bo")});
    page.refresh();
    // A failed load leaves loadsApplied() unchanged, so the wait is for the error, which was empty
    // before this refresh. The second resident must not show: one apartment, not two.
    ASSERT_TRUE(waitUntil([&] { return !page.refreshing() && !page.error().isEmpty(); }));
    EXPECT_EQ(page.apartmentCount(), 1);
    EXPECT_EQ(page.packagesAwaitingPickup(), 1);
}

// The inspection count is every apartment inspection record of the local store.
TEST_F(DashboardPageStateTest, InspectionsAreCounted)
{
    for (const char* apartment : {"101", "102"}) {
        InspectionDraft draft;
        draft.id = QStringLiteral("1_") + QString::fromLatin1(apartment);
        draft.apartmentNumber = QString::fromLatin1(apartment);
        draft.inspectedAt = InspectionDateTime::instant(now);
        draft.payload = {{"version", 2}, {"items", QJsonObject{}}};
        runTask(InspectionDatabaseService::shared().saveInspection(draft));
    }
    EXPECT_EQ(open().inspectionCount(), 2);
}

// Each link opens a new shell at its module, marked as opened from the dashboard.
TEST_F(DashboardPageStateTest, LinksReopenTheShellAtTheirModule)
{
    RootApp* root = RootApp::current();
    DashboardPageState& page = open();
    int reopened = 0;
    QObject::connect(root, &RootApp::shellReopened, [&] { ++reopened; });
    for (int module : {2, 1, 4, 3, 6, 7, 8}) {
        page.openModule(module);
        EXPECT_EQ(root->screen(), RootApp::ShellScreen);
        EXPECT_EQ(root->shellModule(), module);
        EXPECT_TRUE(root->shellFromDashboard());
    }
    // Seven modules are opened and six signals expected, so one of the openings passes without
    // shellReopened. A module added to the list raises this number too.
    EXPECT_EQ(reopened, 6);
    root->showShell(0);
    EXPECT_FALSE(root->shellFromDashboard());
    // The shell opened from OCCUPIED shows the directory to a manager (maintenance staff, who may
    // not see it, get the dashboard: the workspace test of the dashboard follows that link).
    page.openModule(1);
    // RootApp holds just the module number; what a member may see is settled by the shell's state
    // once it is ready. The index is handed over before open(), and still being 1 afterwards means
    // the directory was granted.
    HomePageState shell;
    shell.setInitialIndex(root->shellModule());
    shell.open();
    ASSERT_TRUE(waitUntil([&] { return shell.ready(); }, 15000));
    EXPECT_TRUE(shell.isManager());
    EXPECT_EQ(shell.index(), 1);
}

// The figures' words follow the language.
TEST_F(DashboardPageStateTest, FiguresInSpanish)
{
    storeResidents({resident("a", "101", "Ana")});
    storeExtraApartments({"102"});
    // The language is set before the page is opened. One occupied apartment of two gives the 50%.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    DashboardPageState& page = open();
    EXPECT_EQ(page.occupancyCaption(), QStringLiteral("50% de ocupación"));
    EXPECT_EQ(page.urgentCaption(), QStringLiteral("Sin elementos de alta prioridad"));
    EXPECT_EQ(page.packagesCaption(), QStringLiteral("0 recibidos hoy"));
}
