// The inventory store's list load over 2,000 items with a photo each.
//
// Local at 10,000: the same first read of 10,000 items, the list stored as the store first finds
// it (one JSON text, moved into rows by a read before the timing), against a plain parse of the
// same stored bytes.
//
// Local: the first `all` in local mode after a start (a fresh home over the same folder: the store
// file opened, the stored rows read and converted, newest first) beside the same list read
// plainly: its JSON text from a file, parsed, each object converted, sorted.
//
// Cloud, nothing changed: `all` against the workspace server (the one cloud read of rows and
// photo rows, the photos found current in the download cache and not fetched again, the merge
// and the local write) beside the same two table reads made plainly through the backend client.
//
// Starts its own PostgreSQL and server (tools/workspace-server/test-fixture.sh) in a temporary
// folder, or uses a running one: KORVALINDE_WORKSPACE_STATE=<dir>/state.json.
// Not part of ctest. Run: build/bench/inventory_store_bench

#include "against_reference.h"
#include "bench_workspace.h"
#include "cold_first_read.h"
#include "core/app_context.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "durable_write.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

constexpr int Count = 2000;

InventoryItem sampleItem(int i, const QString& photo)
{
    InventoryItem item;
    item.id = InventoryItem::IdPrefix + QString::number(1'735'718'400'000'000LL + i * 1'000'003LL);
    item.inventoryType = i % 3 ? InventoryItem::CleaningSupplies : InventoryItem::MaintenanceTools;
    item.name = QStringLiteral("Product number %1").arg(i);
    item.description = QStringLiteral("Concentrated multi-surface cleaner, dilute 1:10 before use.");
    item.category = QStringLiteral("Household, Cleaning");
    item.brand = QStringLiteral("Brand %1").arg(i % 40);
    item.quantity = i % 17 + 0.5;
    item.unit = QStringLiteral("bottles");
    item.location = QStringLiteral("Storage room B%1").arg(i % 4);
    item.scannedText = QString::number(4'000'000'000'000LL + i);
    item.photos = {photo};
    item.createdAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i * 60LL);
    item.updatedAt = item.createdAt.addSecs(static_cast<qint64>(i) * 7919 % (Count * 60));
    return item;
}

void installHome(const QTemporaryDir& dir)
{
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    bench::installHome(dir, std::move(parts));
}

void BM_LocalAll2000WithPhotos(benchmark::State& s)
{
    QTemporaryDir dir;
    installHome(dir);
    InventoryService store;
    const QString photos = InventoryService::photoRoot();
    for (int i = 0; i < Count; ++i)
        bench::run(
            store.save(sampleItem(i, QDir(photos).filePath(QStringLiteral("INV-%1/photo_1.jpg").arg(i)))));
    // The reference's file: the same list as one JSON text.
    QJsonArray list;
    for (const InventoryItem& item : bench::run(store.all()))
        list.append(item.toJson());
    const QString plainPath = QDir(dir.path()).filePath(QStringLiteral("plain.json"));
    QFile plainFile(plainPath);
    plainFile.open(QIODevice::WriteOnly);
    plainFile.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    plainFile.close();

    AppContext::uninstall();
    bench::againstReference(
        s, "plain_json",
        [&] {
            // A fresh home over the same folder: the store file opened and its rows read as at a start.
            installHome(dir);
            const double ms = bench::elapsedMs([&] {
                const QList<InventoryItem> listed = bench::run(InventoryService().all());
                if (listed.size() != Count)
                    s.SkipWithError("items were lost");
                benchmark::DoNotOptimize(listed.size());
            });
            AppContext::uninstall();
            return ms;
        },
        [&] {
            return bench::elapsedMs([&] {
                QFile file(plainPath);
                file.open(QIODevice::ReadOnly);
                const QJsonArray read = QJsonDocument::fromJson(file.readAll()).array();
                QList<InventoryItem> items;
                items.reserve(read.size());
                for (const QJsonValue& value : read)
                    items.append(InventoryItem::fromJson(value.toObject()));
                std::stable_sort(
                    items.begin(), items.end(),
                    [](const InventoryItem& a, const InventoryItem& b) { return a.updatedAt > b.updatedAt; });
                benchmark::DoNotOptimize(items.size());
            });
        });
}
BENCHMARK(BM_LocalAll2000WithPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_LocalAll10000(benchmark::State& s)
{
    QTemporaryDir dir;
    QJsonArray list;
    const QString photos = QDir(dir.path()).filePath(QStringLiteral("photos"));
    for (int i = 0; i < 10000; ++i)
        list.append(
            sampleItem(i, QDir(photos).filePath(QStringLiteral("INV-%1/photo_1.jpg").arg(i))).toJson());
    bench::coldFirstRead(
        s, dir, [&] { installHome(dir); }, InventoryService::BaseKey + QStringLiteral(".local"),
        QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)),
        [] { return bench::run(InventoryService().all()).size(); },
        [](const QByteArray& bytes) {
            QList<InventoryItem> items = bench::plainRecords<InventoryItem>(bytes);
            std::stable_sort(items.begin(), items.end(), [](const InventoryItem& a, const InventoryItem& b) {
                return a.updatedAt > b.updatedAt;
            });
            return items.size();
        });
}
BENCHMARK(BM_LocalAll10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The cache files' names and modification times: unchanged when no photo was fetched again.
// One item saved into 100,000 against one saved into 1,000, each list kept first in the older
// layout (one text): a save writes its own row whatever the size of the list. `ratio` is the save
// at 100,000 / the save at 1,000, `write_ratio` the save at 100,000 / a durable write of the
// item's bytes. With `held`, the page holds the list it shows meanwhile (read again before each
// save, not timed); with `removal`, an item of the list is removed instead (the durable write is
// then of the removed item's bytes).
void saveAtTwoSizes(benchmark::State& s, bool held, bool removal)
{
    QList<InventoryItem> list;
    list.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        list.append(sampleItem(i, QStringLiteral("INV-%1/photo_1.jpg").arg(i)));
    const auto prepare = [&](QTemporaryDir& dir, int count) {
        Environment::Parts parts;
        parts.secrets = std::make_shared<InMemorySecretStore>();
        bench::installHome(dir, std::move(parts));
        QJsonArray stored;
        for (qsizetype i = 0; i < count; ++i)
            stored.append(list[i].toJson());
        Environment::current().prefs().setString(
            InventoryService::BaseKey + QStringLiteral(".local"),
            QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    };
    QList<InventoryItem> shown;
    std::function<void()> hold;
    if (held)
        hold = [&] { shown = bench::run(InventoryService().all()); };
    bench::saveAtTwoSizes(
        s, 1000, 100000, prepare,
        [&](int n) {
            InventoryItem item = list[n % 1000];
            if (removal) {
                // Each round removes another of the first thousand, which both lists hold.
                if (!bench::run(InventoryService().remove(item.id)))
                    return QByteArray();
            } else {
                item.id = InventoryItem::IdPrefix + QString::number(1'900'000'000'000'000LL + n);
                item.updatedAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(n);
                if (!bench::run(InventoryService().save(item)))
                    return QByteArray();
            }
            return QJsonDocument(QJsonArray{item.toJson()}).toJson(QJsonDocument::Compact);
        },
        hold);
}

void BM_SaveAt100000Against1000(benchmark::State& s)
{
    saveAtTwoSizes(s, false, false);
}
BENCHMARK(BM_SaveAt100000Against1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_SaveHeldAt100000Against1000(benchmark::State& s, bool removal)
{
    saveAtTwoSizes(s, true, removal);
}
BENCHMARK_CAPTURE(BM_SaveHeldAt100000Against1000, save, false)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveHeldAt100000Against1000, remove, true)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

QMap<QString, QDateTime> cachedFiles(const QString& folder)
{
    QMap<QString, QDateTime> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, QFileInfo(path).lastModified());
    }
    return files;
}

void BM_CloudAllUnchanged2000WithPhotos(benchmark::State& s)
{
    const bench::WorkspaceServer& ws = bench::workspaceServer(QStringLiteral("inventory-bench"));
    const bench::Workspace workspace = bench::createWorkspace(ws);
    const QString& org = workspace.organizationId;

    QTemporaryDir dir;
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    bench::installHome(dir, std::move(parts));
    SaasRuntime::setBuildConfig(SaasConfig{});
    bench::signInCloud(ws, workspace.email, workspace.password);
    BackendClient* client = SaasRuntime::client();

    QJsonArray rows;
    QJsonArray photoRows;
    for (int i = 0; i < Count; ++i) {
        const InventoryItem item = sampleItem(i, {});
        QJsonObject row = SupabaseInventoryRepository::toRow(item, org, workspace.ownerId);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.insert(QStringLiteral("id"), id);
        rows.append(row);
        const QByteArray bytes = QByteArray("jpeg bytes of ") + item.id.toLatin1();
        // Named as the client names an upload: the content hash marks a cached copy as current.
        const QString path = org + QStringLiteral("/inventory/") + item.id + QLatin1Char('/') +
                             OrganizationMediaStorage::objectFileName(QStringLiteral("photo.jpg"), bytes);
        photoRows.append(
            QJsonObject{{"organization_id", org}, {"inventory_item_id", id}, {"storage_path", path}});
        bench::run(client->storage()
                       .from(OrganizationMediaStorage::Bucket)
                       .upload(path, bytes, QStringLiteral("image/jpeg"), QStringLiteral("3600"), true));
    }
    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/inventory_items"), rows, ws.serviceKey,
                ws.serviceKey);
    bench::call(ws.origin, "POST", QStringLiteral("/rest/v1/inventory_photos"), photoRows, ws.serviceKey,
                ws.serviceKey);

    InventoryService store;
    // The first load seeds, fills the local list and the download cache.
    const QList<InventoryItem> first = bench::run(store.all());
    if (first.size() != Count)
        s.SkipWithError("the first load did not list every item");
    const QString cache =
        QDir(Environment::current().documentsDir()).filePath(QStringLiteral("Korvalinde/cloud_media"));
    const QMap<QString, QDateTime> cachedBefore = cachedFiles(cache);
    if (cachedBefore.size() != Count)
        s.SkipWithError("the photos were not cached");

    bench::againstReference(
        s, "plain_reads",
        [&] {
            return bench::elapsedMs([&] {
                const QList<InventoryItem> listed = bench::run(store.all());
                if (listed.size() != Count ||
                    listed.first().photos.value(0).startsWith(OrganizationMediaStorage::ReferencePrefix))
                    s.SkipWithError("an item or a cached photo was lost");
                benchmark::DoNotOptimize(listed.size());
            });
        },
        [&] {
            return bench::elapsedMs([&] {
                const QJsonArray items = bench::run(client->from(SupabaseInventoryRepository::Table)
                                                        .select(QStringLiteral("*"))
                                                        .eq(QStringLiteral("organization_id"), org)
                                                        .order(QStringLiteral("updated_at"))
                                                        .order(QStringLiteral("id"))
                                                        .executeAll());
                const QJsonArray photos =
                    bench::run(client->from(SupabaseInventoryRepository::PhotosTable)
                                   .select(QStringLiteral("inventory_item_id,storage_path"))
                                   .eq(QStringLiteral("organization_id"), org)
                                   .order(QStringLiteral("id"), true)
                                   .executeAll());
                benchmark::DoNotOptimize(items.size() + photos.size());
            });
        });
    if (cachedFiles(cache) != cachedBefore)
        s.SkipWithError("unchanged photos were downloaded again");
    AppContext::uninstall();
}
BENCHMARK(BM_CloudAllUnchanged2000WithPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
