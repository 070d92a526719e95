// The buildings page over a building of 1,000 apartments on 40 floors (25 a floor, 1,600
// residents): the state's load from the local stores, a search over it, and the page itself
// opened in a window and drawn, then searched and drawn again. The list makes only the floor
// cards in view, so opening and searching cost the same whatever the building's size beyond a
// screenful. Each beside the same work done plainly: the same stores read, the apartments grouped
// by floor and searched in a loop, and those floors drawn by a plain QML list of rectangles and
// texts in the same window. `ratio` is the page's time / the plain one's. Offscreen, no display
// needed:
//   QT_QPA_PLATFORM=offscreen build/bench/buildings_page_bench

#include "against_reference.h"
#include "app/app_fonts.h"
#include "app/app_startup.h"
#include "core/app_context.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/resident_directory_service.h"
#include "features/buildings/buildings_page_state.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include "korvalinde_qml_plugins.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QMap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each iteration does the same work twice, once through the page's own state or QML and once
// through plain code that reads the stores, groups the apartments and draws them. BenchEnv comes
// first in each benchmark: it installs a context over a temporary folder and fills the stores that
// both sides read. readPlainly and floorsPlainly are the reference for the state, and together
// with PlainList for the drawn page. The page's state loads asynchronously, so waitLoaded has to
// run the event loop before a result is searched or drawn.
constexpr int Floors = 40;
constexpr int PerFloor = 25;

// The destructor's body runs before the members are destroyed, so the context is uninstalled while
// the temporary folder still exists. Declare this as the first local of a benchmark, so that the
// engine and the window are gone before it.
struct BenchEnv {
    QTemporaryDir dir;

    BenchEnv()
    {
        Environment::Parts parts;
        parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
        parts.documentsDir = dir.filePath(QStringLiteral("documents"));
        parts.clock = std::make_unique<SystemClock>();
        // Installed before the first service is used, as the services below are given no folder
        // themselves.
        AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
        QList<Resident> residents;
        QStringList extra;
        QMap<QString, QString> types;
        QMap<QString, qint64> footages;
        const QStringList kinds = ApartmentTypeService::unitTypes();
        for (int floor = 1; floor <= Floors; ++floor) {
            for (int unit = 1; unit <= PerFloor; ++unit) {
                // Floor 12, unit 3 becomes 1203. Units stay below 100, so dividing by 100 gives
                // the floor back, which floorsPlainly relies on.
                const QString number = QString::number(floor * 100 + unit);
                types.insert(number, kinds[(floor + unit) % kinds.size()]);
                footages.insert(number, 600 + 25 * unit);
                // Spreads the residents without random numbers, so each run has the same data:
                // floor 2, unit 4 gives 8 % 3 = 2, floor 3, unit 5 gives 0. Over the building that
                // makes 541 vacant apartments, 230 with one resident and 229 with two.
                const int occupants = (floor * unit) % 3; // 0, 1 or 2
                // A vacant apartment appears in no resident record, so its number is saved on its
                // own.
                if (occupants == 0)
                    extra.append(number);
                for (int i = 0; i < occupants; ++i) {
                    Resident r;
                    r.id = number + QLatin1Char('_') + QString::number(i);
                    r.apartmentNumber = number;
                    r.name = QStringLiteral("Resident %1 of %2").arg(i).arg(number);
                    r.phone = QStringLiteral("+1 555 %1").arg(1000 + floor * unit);
                    residents.append(r);
                }
            }
        }
        // Each save is waited for, so the stores are filled before a benchmark reads them.
        QCoro::waitFor(ResidentDirectoryService().save(residents));
        QCoro::waitFor(BuildingService().saveExtraApartments(extra));
        QCoro::waitFor(ApartmentTypeService().replaceWithCloudMetadata(QString(), footages, types));
    }
    ~BenchEnv() { AppContext::uninstall(); }
};

// Handles events in turns of at most 5 ms so that the load can go on. There is no time limit, and
// it returns at once if busy() is not yet true, so the load must be under way before the call.
void waitLoaded(const BuildingsPageState& page)
{
    while (page.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// --- The plain reference ---

struct PlainDirectory {
    QStringList apartments;
    // Holds only apartments with an occupied resident; a missing number reads as 0 and is shown as
    // vacant.
    QHash<QString, int> occupants;
    QMap<QString, QString> types;
    QMap<QString, qint64> footages;
};

// The same stores the page's state reads.
PlainDirectory readPlainly()
{
    // Loads everything again on each call, so the reference pays for its reading in every
    // iteration.
    PlainDirectory d;
    const QList<Resident> residents = QCoro::waitFor(ResidentDirectoryService().loadSaved());
    d.apartments = QCoro::waitFor(BuildingService().allApartmentNumbers(residents));
    ApartmentTypeService types;
    d.types = QCoro::waitFor(types.load());
    d.footages = QCoro::waitFor(types.loadSquareFootages());
    for (const Resident& r : residents) {
        if (r.status == Resident::Occupied)
            ++d.occupants[r.apartmentNumber];
    }
    return d;
}

// The apartments whose number holds the search, by floor in floor order, as a QML list takes them.
QVariantList floorsPlainly(const PlainDirectory& d, const QString& search)
{
    // A QMap keeps its keys sorted, which puts the floors in ascending order. A floor gets its
    // entry at its first match, so one without a match yields no card.
    QMap<int, QVariantList> byFloor;
    // An empty search is contained in every number and keeps them all. "12" keeps 88: unit 12 on
    // each of the 40 floors, the other 24 units of floor 12, and units 20 to 25 on floors 1, 11,
    // 21 and 31, such as 120 or 1125. No floor card disappears, but 35 of them shrink to one
    // apartment.
    for (const QString& number : d.apartments) {
        if (!number.contains(search, Qt::CaseInsensitive))
            continue;
        const int residents = d.occupants.value(number);
        const auto footage = d.footages.constFind(number);
        byFloor[number.toInt() / 100].append(QVariantMap{
            {QStringLiteral("number"), number},
            {QStringLiteral("title"), QStringLiteral("Apartment ") + number},
            {QStringLiteral("occupancy"),
             residents > 0 ? QStringLiteral("%1 residents").arg(residents) : QStringLiteral("Vacant")},
            {QStringLiteral("type"), d.types.value(number, QStringLiteral("Studio"))},
            {QStringLiteral("squareFootage"),
             footage == d.footages.constEnd() ? QString() : QStringLiteral("%1 sq ft").arg(*footage)},
        });
    }
    QVariantList floors;
    for (auto it = byFloor.cbegin(); it != byFloor.cend(); ++it)
        floors.append(
            QVariantMap{{QStringLiteral("title"), QStringLiteral("Floor %1").arg(it.key())},
                        {QStringLiteral("subtitle"), QStringLiteral("%1 apartments").arg(it->size())},
                        {QStringLiteral("apartments"), *it}});
    return floors;
}

// Floor cards of wrapped apartment cards, as the page lays them out, with no component of its own.
const char* const PlainList = R"(
import QtQuick
ListView {
    property var floors: []
    model: floors
    spacing: 12
    delegate: Rectangle {
        id: floor
        required property var modelData
        width: ListView.view.width
        height: column.height + 28
        radius: 16
        border.color: "#d8dde6"
        Column {
            id: column
            x: 14; y: 14
            width: parent.width - 28
            spacing: 4
            Text { text: floor.modelData.title; font.pixelSize: 16; font.weight: Font.Black }
            Text { text: floor.modelData.subtitle; font.pixelSize: 12; color: "#5b6472" }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: floor.modelData.apartments
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        width: 220; height: 62; radius: 14
                        color: "#f3f6fb"; border.color: "#cfd8e6"
                        Rectangle {
                            id: tile
                            x: 9; width: 38; height: 38; radius: 11
                            anchors.verticalCenter: parent.verticalCenter
                            color: "#dde6f3"
                            Text { anchors.centerIn: parent; text: card.modelData.number; font.pixelSize: 11 }
                        }
                        Column {
                            anchors.left: tile.right; anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            Text { text: card.modelData.title + "  " + card.modelData.type; font.pixelSize: 13 }
                            Text { text: card.modelData.occupancy; font.pixelSize: 11; color: "#5b6472" }
                            Text { text: card.modelData.squareFootage; font.pixelSize: 11; color: "#5b6472" }
                        }
                    }
                }
            }
        }
    }
}
)";

// The state alone: read the stores, group 1,000 apartments by floor, then one search.
void BM_StateLoadAndSearch(benchmark::State& s)
{
    BenchEnv env;
    bench::againstReference(
        s, "plain",
        [&] {
            return bench::elapsedMs([&] {
                // A new state each time, so that no iteration starts from a list already loaded.
                BuildingsPageState page;
                page.start();
                waitLoaded(page);
                page.setSearch(QStringLiteral("12"));
                benchmark::DoNotOptimize(page.matchCount());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                const PlainDirectory d = readPlainly();
                // Grouped once in full and once for the search, to match a state that is loaded
                // first and searched afterwards.
                benchmark::DoNotOptimize(floorsPlainly(d, QString()).size());
                benchmark::DoNotOptimize(floorsPlainly(d, QStringLiteral("12")).size());
            });
        });
    s.counters["apartments"] = Floors * PerFloor;
}
BENCHMARK(BM_StateLoadAndSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// The page in a 1440 x 900 window: made, loaded and drawn; then a search drawn.
void BM_PageOpenAndSearch(benchmark::State& s)
{
    BenchEnv env;
    QQmlEngine engine;
    AppStartup::prepareEngine(engine);
    // Both components are prepared once, ahead of the loop, so the times cover creating the
    // objects but not compiling their QML.
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Buildings/BuildingsPage.qml")));
    if (component.isError()) {
        s.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    QQmlComponent plain(&engine);
    // The URL serves as the base for relative paths and as the name in error messages; no file has
    // to exist there.
    plain.setData(PlainList, QUrl::fromLocalFile(QStringLiteral("/bench/PlainList.qml")));
    while (plain.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!plain.isReady()) {
        s.SkipWithError(plain.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();
    double openMs = 0;
    double searchMs = 0;
    double plainOpenMs = 0;
    double plainSearchMs = 0;
    // A ListView makes delegates for the height it has, so the size has to be set before a frame
    // is drawn. setParentItem sets the visual parent only; the caller's unique_ptr still owns the
    // object.
    const auto place = [&](QObject* object) {
        auto* item = qobject_cast<QQuickItem*>(object);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1440, 900));
        return item;
    };
    bench::againstReference(
        s, "plain",
        [&] {
            QElapsedTimer timer;
            timer.start();
            // Destroyed as the lambda returns, after both times are taken, so tear-down is not
            // measured and the other side does not draw this page too.
            std::unique_ptr<QObject> object(component.create());
            auto* page = place(object.get())->property("pageState").value<BuildingsPageState*>();
            // Without this wait the frame below could be drawn before the floors are there.
            waitLoaded(*page);
            window.grabWindow(); // one frame drawn with the floors in view
            const double open = timer.nsecsElapsed() / 1e6;
            timer.restart();
            page->setSearch(QStringLiteral("12"));
            // grabWindow renders before it returns, so the time includes layout, drawing and
            // reading the pixels back; the plain side pays the same.
            window.grabWindow();
            const double search = timer.nsecsElapsed() / 1e6;
            openMs += open;
            searchMs += search;
            return open + search;
        },
        [&] {
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<QObject> object(plain.create());
            place(object.get());
            const PlainDirectory d = readPlainly();
            object->setProperty("floors", floorsPlainly(d, QString()));
            window.grabWindow();
            const double open = timer.nsecsElapsed() / 1e6;
            timer.restart();
            // A new list replaces the ListView's model, so the floor delegates in view are built
            // again.
            object->setProperty("floors", floorsPlainly(d, QStringLiteral("12")));
            window.grabWindow();
            const double search = timer.nsecsElapsed() / 1e6;
            plainOpenMs += open;
            plainSearchMs += search;
            return open + search;
        });
    // The sums are divided by the number of iterations through kAvgIterations. The ratios below
    // use the sums directly, since each iteration adds to both sides; the check guards against
    // dividing by zero.
    s.counters["open_ms"] = benchmark::Counter(openMs, benchmark::Counter::kAvgIterations);
    s.counters["search_ms"] = benchmark::Counter(searchMs, benchmark::Counter::kAvgIterations);
    if (plainOpenMs > 0 && plainSearchMs > 0) {
        s.counters["open_ratio"] = openMs / plainOpenMs;
        s.counters["search_ratio"] = searchMs / plainSearchMs;
    }
}
BENCHMARK(BM_PageOpenAndSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen as QGuiApplication is constructed, so the variable has to be
    // set before that. A value given from outside is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppFonts::load();
    // The style has to be set before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
