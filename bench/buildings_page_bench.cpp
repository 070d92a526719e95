// The buildings page over a building of 1,000 apartments on 40 floors (25 a floor, 1,600
// residents): the state's load from the local stores, a search over it, and the page itself
// opened in a window and drawn, then searched and drawn again. The list makes only the floor
// cards in view, so opening and searching cost the same whatever the building's size beyond a
// screenful. Offscreen, no display needed:
//   QT_QPA_PLATFORM=offscreen build/bench/buildings_page_bench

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
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Floors = 40;
constexpr int PerFloor = 25;

struct BenchEnv {
    QTemporaryDir dir;

    BenchEnv()
    {
        Environment::Parts parts;
        parts.appDataDir = dir.filePath(QStringLiteral("appdata"));
        parts.documentsDir = dir.filePath(QStringLiteral("documents"));
        parts.clock = std::make_unique<SystemClock>();
        AppContext::install(std::make_unique<AppContext>(std::make_unique<Environment>(std::move(parts))));
        QList<Resident> residents;
        QStringList extra;
        QMap<QString, QString> types;
        QMap<QString, qint64> footages;
        const QStringList kinds = ApartmentTypeService::unitTypes();
        for (int floor = 1; floor <= Floors; ++floor) {
            for (int unit = 1; unit <= PerFloor; ++unit) {
                const QString number = QString::number(floor * 100 + unit);
                types.insert(number, kinds[(floor + unit) % kinds.size()]);
                footages.insert(number, 600 + 25 * unit);
                const int occupants = (floor * unit) % 3; // 0, 1 or 2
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
        QCoro::waitFor(ResidentDirectoryService().save(residents));
        QCoro::waitFor(BuildingService().saveExtraApartments(extra));
        QCoro::waitFor(ApartmentTypeService().replaceWithCloudMetadata(QString(), footages, types));
    }
    ~BenchEnv() { AppContext::uninstall(); }
};

void waitLoaded(const BuildingsPageState& page)
{
    while (page.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The state alone: read the stores, group 1,000 apartments by floor, then one search.
void BM_StateLoadAndSearch(benchmark::State& s)
{
    BenchEnv env;
    for (auto _ : s) {
        BuildingsPageState page;
        page.start();
        waitLoaded(page);
        page.setSearch(QStringLiteral("12"));
        benchmark::DoNotOptimize(page.matchCount());
    }
    s.counters["apartments"] = Floors * PerFloor;
}
BENCHMARK(BM_StateLoadAndSearch)->Unit(benchmark::kMillisecond);

// The page in a 1440 x 900 window: made, loaded and drawn; then a search drawn.
void BM_PageOpenAndSearch(benchmark::State& s)
{
    BenchEnv env;
    QQmlEngine engine;
    AppStartup::prepareEngine(engine);
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Korvalinde/Buildings/BuildingsPage.qml")));
    if (component.isError()) {
        s.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();
    double openMs = 0;
    double searchMs = 0;
    for (auto _ : s) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QObject> object(component.create());
        auto* item = qobject_cast<QQuickItem*>(object.get());
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1440, 900));
        auto* page = item->property("pageState").value<BuildingsPageState*>();
        waitLoaded(*page);
        window.grabWindow(); // one frame drawn with the floors in view
        openMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        page->setSearch(QStringLiteral("12"));
        window.grabWindow();
        searchMs += timer.nsecsElapsed() / 1e6;
    }
    s.counters["open_ms"] = benchmark::Counter(openMs, benchmark::Counter::kAvgIterations);
    s.counters["search_ms"] = benchmark::Counter(searchMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageOpenAndSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppFonts::load();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
