// The inventory page with 5,000 items: one change of the search text filters the open tab's
// items and hands the shown rows to the list's model. The figure to watch is one keystroke, well
// under a 16 ms frame. Beside the same filter done plainly on the list (the searched fields
// joined, lower-cased and searched for every item at each keystroke, the matches copied out);
// `ratio` is ours / the plain one's.

#include "against_reference.h"
#include "bench_workspace.h"

#include "core/inventory/inventory_service.h"
#include "features/inventory/inventory_center_page_state.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Items = 5000;

QList<InventoryItem> inventory()
{
    static const QStringList brands{QStringLiteral("Clorox"), QStringLiteral("Lysol"),
                                    QStringLiteral("Bosch"), QStringLiteral("DeWalt"),
                                    QStringLiteral("Simple Green")};
    QList<InventoryItem> list;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < Items; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("INV-%1").arg(1767000000000000LL + i);
        item.inventoryType = i % 2 ? InventoryItem::MaintenanceTools : InventoryItem::CleaningSupplies;
        item.name = QStringLiteral("Product %1").arg(i);
        item.category = QStringLiteral("Category %1").arg(i % 23);
        item.brand = brands[i % brands.size()];
        item.model = QStringLiteral("M-%1").arg(i % 97);
        item.serialNumber = QStringLiteral("SN%1").arg(i * 7919);
        item.assetTag = QStringLiteral("AT-%1").arg(i);
        item.location = QStringLiteral("Storage room %1").arg(i % 12);
        item.notes = i % 3 ? QString() : QStringLiteral("Reorder when below ten");
        item.scannedText = QStringLiteral("00446000%1").arg(i, 5, 10, QLatin1Char('0'));
        item.quantity = i % 40;
        item.createdAt = start.addSecs(i * 600);
        item.updatedAt = item.createdAt;
        list.append(item);
    }
    return list;
}

qsizetype plainFilter(const QList<InventoryItem>& list, const QString& type, const QString& search)
{
    const QString q = search.trimmed().toLower();
    QList<InventoryItem> shown;
    for (const InventoryItem& i : list) {
        if (i.inventoryType != type)
            continue;
        const QString text = QStringList{i.name,     i.category, i.brand,  i.model, i.serialNumber,
                                         i.assetTag, i.location, i.status, i.notes, i.scannedText}
                                 .join(u' ')
                                 .toLower();
        if (q.isEmpty() || text.contains(q))
            shown.append(i);
    }
    return shown.size();
}

void BM_SearchKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    bench::installHome(dir);
    const QList<InventoryItem> list = inventory();
    QJsonArray stored;
    for (const InventoryItem& item : list)
        stored.append(item.toJson());
    Environment::current().prefs().setString(
        InventoryService::BaseKey + QStringLiteral(".local"),
        QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    InventoryCenterPageState page;
    page.start();
    bench::run(page.load());
    if (page.loadedItems().size() != Items)
        state.SkipWithError("the items were not loaded");
    // Typing "clorox" one letter at a time, then clearing it.
    const QStringList keystrokes{"c", "cl", "clo", "clor", "cloro", "clorox", ""};
    int next = 0;
    int plainNext = 0;
    bench::againstReference(
        state, "plain_filter",
        [&] {
            return bench::elapsedMs([&] {
                page.setSearchText(keystrokes[next++ % keystrokes.size()]);
                benchmark::DoNotOptimize(page.shownCount());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                benchmark::DoNotOptimize(plainFilter(list, InventoryItem::CleaningSupplies,
                                                     keystrokes[plainNext++ % keystrokes.size()]));
            });
        });
}

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(140);

} // namespace
