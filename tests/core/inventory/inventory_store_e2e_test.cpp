/*
 * Drives the inventory store against a workspace server and checks what ends up in the cloud
 * tables, in the local preferences and on disk. A save or removal is tried in the cloud at once;
 * if that fails, its identifier waits in a queue in the preferences, and the next full read sends
 * it and merges the cloud rows with the local list. Fault rules on the server make chosen requests
 * fail or hang, and lifting them lets the next read recover. The fixture signs in and chooses the
 * organization before anything else, because the preference keys and cloud queries are built from
 * it.
 */
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/tenant/tenant_session.h"
#include "platform/prefs/preferences_store.h"
#include "support/local_https_server.h"
#include "support/local_zone.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Encodes a small one-colour picture in the format asked for. The GIF branch returns fixed bytes
// and ignores the colour.
QByteArray inventoryCloudPicture(const char* format, Qt::GlobalColor colour = Qt::darkRed)
{
    // Qt writes no GIF: a 1x1 picture as the format spells it.
    if (QByteArray(format) == "GIF")
        return QByteArray::fromHex(
            "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Helpers that go through ws read and write the cloud tables directly, past the store, so a test
// can check the store's result independently or play the part of another computer.
struct InventoryE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    // One store instance serves the whole process, so it is held by reference and outlives each
    // fixture.
    InventoryService& store = InventoryService::instance();
    QString org;
    // Identifiers count up from a number unique to this fixture: the first item gets base, the
    // second base + 1, and so on.
    qint64 base = WorkspaceServer::uniqueRecordNumber();
    int next = 0;

    void SetUp() override
    {
        // The order matters: the base fixture provides the workspace, signing in gives the
        // session, and only then can the organization be made active.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(env.context().tenantSession().setActiveOrganization(org));
    }

    // An item whose identifier no other test uses, so that fault rules can match it.
    InventoryItem item(const QString& name = QStringLiteral("Bleach"), int minute = 0)
    {
        InventoryItem i;
        i.id = InventoryItem::IdPrefix + QString::number(base + next++);
        i.name = name;
        i.quantity = 4;
        i.unit = QStringLiteral("bottles");
        i.createdAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
        // The minute sets the update time and with it the place in the list, as reads return the
        // newest first: an item of minute 2 comes before one of minute 1.
        i.updatedAt = QDateTime(QDate(2026, 1, 5), QTime(8, minute));
        return i;
    }
    // Without a suffix this is the key of the organization's item list; with one it names a queue
    // or flag kept beside it.
    QString key(const QString& suffix = {}) const
    {
        return InventoryService::BaseKey + ".org." + org + suffix;
    }
    // A queue that was never written reads as empty, so tests need not tell "no key" from "no
    // entries".
    QStringList queue(const QString& suffix)
    {
        return prefs().getStringList(key(suffix)).value_or(QStringList());
    }
    // Without a second argument the active organization is asked. The identifier is
    // percent-encoded because one test uses slashes and dots in it.
    QJsonArray rows(const QString& id, const QString& organization = {})
    {
        return ws.serviceSelect(SupabaseInventoryRepository::Table,
                                "select=*&organization_id=eq." +
                                    (organization.isEmpty() ? org : organization) + "&client_record_id=eq." +
                                    QString(QUrl::toPercentEncoding(id)));
    }
    // Photo rows hang on the cloud row's own id, not on the item's identifier, so the item row has
    // to be read first.
    QJsonArray photoRows(const QString& rowId)
    {
        return ws.serviceSelect(SupabaseInventoryRepository::PhotosTable,
                                "select=*&organization_id=eq." + org + "&inventory_item_id=eq." + rowId);
    }
    // Makes the folders on the way and writes under the test's own directory. The file is closed
    // when the function ends, so the caller can read the full content from the returned path.
    QString writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = QDir(env.dir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives null when the identifier is not in the list, so tests assert the pointer before they
    // follow it.
    const InventoryItem* listed(const QList<InventoryItem>& items, const QString& id)
    {
        return findById(items, id);
    }
    // A pointer into a list gone at the end of the statement: keep the list in a variable.
    const InventoryItem* listed(QList<InventoryItem>&& items, const QString& id) = delete;
};

} // namespace

// A save goes up with its photos: the row (tools under their cloud name, the writer as creator),
// one photo row per object; a photo dropped later leaves the cloud too. Read back, the photos are
// copies in the media cache, each photo once though this computer also holds its original.
TEST_F(InventoryE2eTest, ASavedItemReachesTheCloudWithItsPhotos)
{
    InventoryItem tool = item(QStringLiteral("Drill"));
    tool.inventoryType = InventoryItem::MaintenanceTools;
    // Photos are copied under the item's identifier before the first save; the save then gets the
    // paths of the copies, not of the source files.
    const QString label =
        runTask(store.copyPhoto(tool.id, writeFile("Pictures/label.png", inventoryCloudPicture("PNG"))));
    const QString side = runTask(
        store.copyPhoto(tool.id, writeFile("Pictures/side.gif", inventoryCloudPicture("GIF", Qt::darkBlue))));
    tool.photos = {label, side};
    ASSERT_TRUE(runTask(store.save(tool)));
    // An empty queue shows that the upload finished within the save and was not put off to a later
    // read.
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());

    const QJsonObject row = rows(tool.id).at(0).toObject();
    EXPECT_EQ(row.value("inventory_type").toString(), QStringLiteral("Maintenance Tools"));
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);
    EXPECT_EQ(row.value("unit").toString(), QStringLiteral("bottles"));
    QJsonArray photos = photoRows(row.value("id").toString());
    ASSERT_EQ(photos.size(), 2);
    // Each object lies under organization, then inventory, then item, which keeps the files of
    // different items and organizations apart.
    for (const QJsonValue& photo : photos)
        EXPECT_TRUE(photo.toObject()
                        .value("storage_path")
                        .toString()
                        .startsWith(org + "/inventory/" + tool.id + "/"));

    // Kept in a variable because the pointer taken from it next is used until the end of the test.
    const QList<InventoryItem> first = runTask(store.all());
    const InventoryItem* back = listed(first, tool.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->inventoryType, InventoryItem::MaintenanceTools);
    // The cached copies only: the originals are the same two photos.
    ASSERT_EQ(back->photos.size(), 2) << back->photos.join(" | ").toStdString();
    for (const QString& photo : back->photos)
        EXPECT_TRUE(
            QDir::fromNativeSeparators(photo).contains("/Korvalinde/cloud_media/" + org + "/inventory/"))
            << photo.toStdString();
    // A later read, from the list stored by the first, still counts two.
    const QList<InventoryItem> again = runTask(store.all());
    ASSERT_TRUE(listed(again, tool.id));
    EXPECT_EQ(listed(again, tool.id)->photos, back->photos);

    // Starts from the item as read, so its photos are cache paths. The save must recognise the
    // remaining one as already uploaded instead of adding it a second time.
    InventoryItem fewer = *back;
    fewer.photos = {back->photos.first()};
    ASSERT_TRUE(runTask(store.save(fewer)));
    // The same row id is asked again, so this also needs the second save to update the row in
    // place: under a new id the query would find nothing.
    photos = photoRows(row.value("id").toString());
    ASSERT_EQ(photos.size(), 1);
}

// The rows are put straight into the table with few columns, as if written by something other than
// this store. One has no client identifier, the other carries the cloud's name for the tools type.
TEST_F(InventoryE2eTest, CloudRowsReadWithTheirDefaults)
{
    ws.serviceInsert(SupabaseInventoryRepository::Table,
                     QJsonArray{QJsonObject{{"organization_id", org}, {"name", "No id"}},
                                QJsonObject{{"organization_id", org},
                                            {"client_record_id", "INV-tools"},
                                            {"inventory_type", "Maintenance Tools"},
                                            {"name", "Ladder"}}});
    // The server makes the id, so it is looked up by name. The space is written as %20 because
    // this query text is not encoded elsewhere.
    const QJsonObject bare = ws.serviceSelect(SupabaseInventoryRepository::Table,
                                              "select=id&organization_id=eq." + org + "&name=eq.No%20id")
                                 .at(0)
                                 .toObject();
    const QList<InventoryItem> items = runTask(store.all());
    // With no client_record_id, the item is listed under the row's id.
    const InventoryItem* noId = listed(items, bare.value("id").toString());
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->inventoryType, InventoryItem::CleaningSupplies);
    EXPECT_EQ(noId->unit, QStringLiteral("each"));
    const InventoryItem* tools = listed(items, QStringLiteral("INV-tools"));
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->inventoryType, InventoryItem::MaintenanceTools);
}

// A change whose write failed keeps its local version over a newer cloud row until it is sent.
TEST_F(InventoryE2eTest, AQueuedChangeBeatsANewerCloudRow)
{
    const InventoryItem first = item(QStringLiteral("Bleach"), 1);
    ASSERT_TRUE(runTask(store.save(first)));
    // The rule matches on the item's identifier, so only writes of this item fail, and they fail
    // until the rule is lifted.
    const QString fault = faults.failRequests("POST", "/rest/v1/inventory_items", first.id);
    // One minute is added, from 08:01 to 08:02, so the local change is newer than the first save
    // but far older than the cloud time of 2027 set below.
    const InventoryItem mine = first.copyWith(std::nullopt, first.updatedAt.addSecs(60));
    InventoryItem changed = mine;
    changed.name = QStringLiteral("Bleach (mine)");
    // False means the change is kept here but has not reached the cloud; the queue then holds its
    // identifier.
    EXPECT_FALSE(runTask(store.save(changed)));
    EXPECT_EQ(queue(InventoryService::PendingWritesSuffix), QStringList{first.id});
    // By update time alone this row would win, so the local name can survive only because the item
    // is queued.
    ws.serviceUpdate(SupabaseInventoryRepository::Table,
                     "organization_id=eq." + org + "&client_record_id=eq." + first.id,
                     {{"name", "Bleach (cloud)"}, {"updated_at", "2027-01-01T00:00:00Z"}});

    // The fault still stands, so this read cannot send the change and must list the local version
    // all the same.
    const QList<InventoryItem> beforeSending = runTask(store.all());
    const InventoryItem* kept = listed(beforeSending, first.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, QStringLiteral("Bleach (mine)"));

    faults.lift(fault);
    // Nothing but a read is needed to recover: it sends the waiting change, which overwrites the
    // cloud's name and empties the queue.
    const QList<InventoryItem> afterSending = runTask(store.all());
    const InventoryItem* sent = listed(afterSending, first.id);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->name, QStringLiteral("Bleach (mine)"));
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());
    EXPECT_EQ(rows(first.id).at(0).toObject().value("name").toString(), QStringLiteral("Bleach (mine)"));
}

// A deletion that could not be sent must hide the item although its row is still in the cloud.
// Without the queue, the next read would take that row for a new item and bring it back.
TEST_F(InventoryE2eTest, AQueuedDeletionDoesNotComeBack)
{
    const InventoryItem gone = item(QStringLiteral("Old mop"));
    ASSERT_TRUE(runTask(store.save(gone)));
    const QString fault = faults.failRequests("DELETE", "/rest/v1/inventory_items", gone.id);
    EXPECT_FALSE(runTask(store.remove(gone.id)));
    EXPECT_EQ(queue(InventoryService::PendingDeletesSuffix), QStringList{gone.id});
    const QList<InventoryItem> whileQueued = runTask(store.all());
    // The item is missing from the list while the next check still finds its one row, so it is the
    // queued deletion that hides it.
    EXPECT_FALSE(listed(whileQueued, gone.id));
    EXPECT_EQ(rows(gone.id).size(), 1);

    faults.lift(fault);
    // This read sends the deletion, so afterwards the row is gone as well and the queue has
    // nothing left to hide.
    const QList<InventoryItem> afterSending = runTask(store.all());
    EXPECT_FALSE(listed(afterSending, gone.id));
    EXPECT_TRUE(queue(InventoryService::PendingDeletesSuffix).isEmpty());
    EXPECT_TRUE(rows(gone.id).isEmpty());
}

// What the cloud no longer has and nothing waits for was removed elsewhere: it goes here too. A
// queued write of an item that is gone here leaves the queue.
TEST_F(InventoryE2eTest, AnItemRemovedInTheCloudDisappearsHere)
{
    const InventoryItem elsewhere = item(QStringLiteral("Sponges"));
    const InventoryItem stays = item(QStringLiteral("Gloves"));
    ASSERT_TRUE(runTask(store.save(elsewhere)));
    ASSERT_TRUE(runTask(store.save(stays)));
    runTask(store.all()); // the one-time upload of what was here is behind
    // The row is deleted past the store, so the local list still holds the item and no deletion is
    // queued here.
    serviceRequest("DELETE", "/rest/v1/inventory_items?organization_id=eq." + org + "&client_record_id=eq." +
                                 elsewhere.id);
    // An identifier that neither the local list nor the cloud knows. There is nothing to send for
    // it, so it would stay in the queue for ever if the read did not drop it.
    prefs().setStringList(key(InventoryService::PendingWritesSuffix), {QStringLiteral("INV-nothing-here")});

    EXPECT_EQ(ids(runTask(store.all())), QStringList{stays.id});
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());
}

// Items kept here before the workspace was joined go up once; one whose upload fails is queued,
// not lost, and goes up with the next read.
TEST_F(InventoryE2eTest, AnItemTheSeedingFailsToWriteIsQueued)
{
    const InventoryItem a = item(QStringLiteral("A"), 1);
    const InventoryItem b = item(QStringLiteral("B"), 2);
    // The list is written straight into the preferences, as no save may happen first: a save would
    // upload the items itself and leave nothing to seed.
    prefs().setString(key(), QString::fromUtf8(QJsonDocument(QJsonArray{a.toJson(), b.toJson()}).toJson()));
    // Only B is refused, which shows that one failed upload does not stop the other.
    const QString fault = faults.failRequests("POST", "/rest/v1/inventory_items", b.id);

    // Both items are listed although B is not in the cloud yet, the newer B (08:02) before A
    // (08:01).
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{b.id, a.id}));
    EXPECT_EQ(queue(InventoryService::PendingWritesSuffix), QStringList{b.id});
    // The seeded flag stays off while an upload is outstanding, so a partly finished seeding is
    // not taken for a complete one.
    EXPECT_FALSE(prefs().boolOr(key(InventoryService::CloudSeededSuffix), false));
    EXPECT_EQ(rows(a.id).size(), 1);

    faults.lift(fault);
    // The second read sends B from the queue and only then sets the flag.
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{b.id, a.id}));
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());
    EXPECT_TRUE(prefs().boolOr(key(InventoryService::CloudSeededSuffix), false));
    EXPECT_EQ(rows(b.id).size(), 1);
}

// Signed in without an organization: the list read is the local one, unchanged, and a removal
// owes no organization anything.
TEST_F(InventoryE2eTest, WithoutAnOrganizationTheLocalListStaysAsItIs)
{
    // Without an organization the list lives under its own key, so the helper key(), which builds
    // in the organization, cannot be used here.
    const QString local = InventoryService::BaseKey + ".local";
    const InventoryItem a = item(QStringLiteral("A"), 1);
    const InventoryItem b = item(QStringLiteral("B"), 2);
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{a.toJson(), b.toJson()}).toJson());
    prefs().setString(local, text);
    // Replaces the manager signed in by SetUp with a new user who has not been added to the
    // workspace, hence has no active organization.
    signIn(ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain)));

    EXPECT_EQ(ids(runTask(store.all())), (QStringList{b.id, a.id}));
    const QJsonArray stored = QJsonDocument::fromJson(storedListText(local).toUtf8()).array();
    EXPECT_EQ(stored.size(), 2);
    // Looks for both items without regard to order: the list is written as A, B but shown as B, A,
    // and only the content has to stay as it was.
    EXPECT_TRUE(stored.contains(a.toJson()) && stored.contains(b.toJson()))
        << storedListText(local).toStdString();
    // True although nothing was sent: with no organization, the local removal is the whole job,
    // and a queued deletion would have nowhere to go.
    EXPECT_TRUE(runTask(store.remove(a.id)));
    EXPECT_TRUE(prefs()
                    .getStringList(local + InventoryService::PendingDeletesSuffix)
                    .value_or(QStringList())
                    .isEmpty());
    EXPECT_EQ(ids(runTask(store.all())), QStringList{b.id});
}

// An identifier from a cloud row names one folder under the inventory folder: its photos are
// copied and fetched there, and nothing is written outside it.
TEST_F(InventoryE2eTest, AHostileIdentifierFromTheCloudStaysInsideTheInventoryFolder)
{
    // Joined to a folder as it stands, this identifier would climb two levels up, so the store has
    // to turn it into a single folder name before using it in a path.
    ws.serviceInsert(
        SupabaseInventoryRepository::Table,
        QJsonObject{{"organization_id", org}, {"client_record_id", "../../x"}, {"name", "Trap"}});
    const QList<InventoryItem> items = runTask(store.all());
    // The item keeps the identifier unchanged; only the folder name made from it may differ.
    // Otherwise a later save would not find its row.
    const InventoryItem* trap = listed(items, QStringLiteral("../../x"));
    ASSERT_TRUE(trap);

    LocalHttpsServer pictures;
    LocalHttpsServer::Reply png(200, inventoryCloudPicture("PNG"));
    png.contentType = "image/png";
    pictures.setReply("/p.png", png);
    InventoryItem changed = *trap;
    // Both ways a photo comes in are tried, a copy from disk and a download, since each builds a
    // path from the identifier.
    changed.photos = {
        runTask(store.copyPhoto(trap->id, writeFile("Pictures/a.jpg", inventoryCloudPicture("JPEG")))),
        runTask(store.downloadPhoto(trap->id, pictures.origin() + "/p.png")).value_or(QString())};
    // The canonical form resolves ".." and links, so a path that only begins with the root as text
    // does not pass. It is empty for a file that does not exist, so the check also shows that both
    // files were written. The added slash keeps out a sibling folder whose name merely starts the
    // same.
    const QString root = QFileInfo(InventoryService::photoRoot()).canonicalFilePath();
    for (const QString& photo : changed.photos)
        EXPECT_TRUE(QFileInfo(photo).canonicalFilePath().startsWith(root + "/")) << photo.toStdString();
    ASSERT_TRUE(runTask(store.save(changed)));
    // Both photos also reach the cloud, so the unusual identifier does not block the upload.
    EXPECT_EQ(photoRows(rows("../../x").at(0).toObject().value("id").toString()).size(), 2);
    // Reads once more so that the media cache, which also places photos by item, has had its turn
    // before the folders are searched.
    runTask(store.all());

    // Nothing named "x" anywhere in the test's folder but under the inventory's and the cache's.
    QDirIterator it(env.dir(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Visits files and folders at every depth and compares the whole name, so a folder whose name
    // just contains an x is accepted.
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_NE(QFileInfo(path).fileName(), QStringLiteral("x")) << path.toStdString();
    }
    // The search starts inside the test's folder, so the place one level above it is checked
    // separately.
    EXPECT_FALSE(QFileInfo::exists(QDir(env.dir()).filePath("../x")));
}

// A GIF or BMP product picture is stored as PNG, so the item reaches the cloud instead of
// waiting for ever.
TEST_F(InventoryE2eTest, AGifOrBmpPictureIsConvertedSoTheItemSyncs)
{
    // One picture arrives by download as BMP and the other by copy as GIF, so the conversion is
    // checked on both ways in.
    LocalHttpsServer pictures;
    LocalHttpsServer::Reply bmp(200, inventoryCloudPicture("BMP"));
    bmp.contentType = "image/bmp";
    pictures.setReply("/front.bmp", bmp);
    InventoryItem product = item(QStringLiteral("Soap"));
    product.photos = {
        runTask(store.downloadPhoto(product.id, pictures.origin() + "/front.bmp")).value_or(QString()),
        runTask(store.copyPhoto(product.id, writeFile("Pictures/shelf.gif", inventoryCloudPicture("GIF"))))};
    // A true result, an empty queue and two photo rows together show that no picture was refused
    // or left waiting.
    EXPECT_TRUE(runTask(store.save(product)));
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());
    EXPECT_EQ(photoRows(rows(product.id).at(0).toObject().value("id").toString()).size(), 2);
}

// Another company's items are neither listed here nor written by this user; a resident account
// of this company reads none.
TEST_F(InventoryE2eTest, AnotherOrganizationsItemsAreNeitherReadNorWritten)
{
    const TestWorkspace other = ws.createWorkspace();
    ws.serviceInsert(SupabaseInventoryRepository::Table,
                     QJsonObject{{"organization_id", other.organizationId},
                                 {"client_record_id", "INV-theirs"},
                                 {"name", "Theirs"}});
    const InventoryItem mine = item(QStringLiteral("Mine"));
    ASSERT_TRUE(runTask(store.save(mine)));
    EXPECT_EQ(ids(runTask(store.all())), QStringList{mine.id});
    // The write went to the active organization only: the same identifier finds nothing under the
    // other one.
    EXPECT_TRUE(rows(mine.id, other.organizationId).isEmpty());

    // Used directly, because the store works for the active organization only and could not be
    // pointed at another. What answers here are the server's own access rules.
    SupabaseInventoryRepository repository;
    EXPECT_THROW(runTask(repository.write(item(QStringLiteral("Intruder")), other.organizationId)),
                 std::exception);
    // Still the one row inserted above, so the refused write left nothing behind.
    EXPECT_EQ(ws.serviceSelect(SupabaseInventoryRepository::Table,
                               "select=id&organization_id=eq." + other.organizationId)
                  .size(),
              1);
    // Reading another organization is no error: its rows are simply not visible, so the list is
    // empty.
    EXPECT_TRUE(runTask(repository.list(other.organizationId)).isEmpty());
    // Removing does not throw either, as a filter that matches no visible row deletes nothing.
    // That is why the row is counted afterwards instead of expecting an exception.
    runTask(repository.remove(QStringLiteral("INV-theirs"), other.organizationId));
    EXPECT_EQ(rows(QStringLiteral("INV-theirs"), other.organizationId).size(), 1);

    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));
    // Sent with the resident's own token, not through the signed-in manager. The reply is a
    // success with no rows, so this account is filtered and not refused.
    const WorkspaceReply read = ws.request(
        "GET", "/rest/v1/inventory_items?select=id&organization_id=eq." + org, {}, resident.accessToken);
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.json().toArray().size(), 0) << read.body.toStdString();
}

// The store runs one operation at a time: a reload the realtime watch starts while a save waits
// on a slow cloud write runs after it, and neither undoes the other.
TEST_F(InventoryE2eTest, ARealtimeReloadWaitsForASaveWhoseWriteHangs)
{
    const InventoryItem slow = item(QStringLiteral("Slow"), 5);
    // The delay of 1.5 seconds leaves time for the realtime event to arrive while the save is
    // still waiting. With a count of 1, later writes of the item run at normal speed.
    FaultRule rule{.method = "POST",
                   .pathPrefix = "/rest/v1/inventory_items",
                   .match = slow.id,
                   .count = 1,
                   .delayMs = 1500};
    ws.addFault(rule); // taken by the one write it delays

    // Both coroutines append to this list, and their order in it is what the test judges.
    QStringList events;
    QList<InventoryItem> reloaded;
    // The callback refers to the local variables above, so the watch is disposed before the test
    // ends.
    OrganizationRealtimeWatch watch({SupabaseInventoryRepository::Table}, [&]() -> QCoro::Task<void> {
        events.append(QStringLiteral("reload started"));
        reloaded = co_await store.all();
        events.append(QStringLiteral("reload done"));
    });
    runTask(watch.start());
    // Waits until the channel is joined; a row inserted earlier could go unnoticed and no reload
    // would start.
    ASSERT_TRUE(channelJoined([&](const QString& name) { return name == watch.channelName(); }));

    std::optional<bool> outcome;
    // The lambda needs a name and must stay alive: its coroutine reads the captures from the
    // lambda object each time it resumes.
    auto saving = [&]() -> QCoro::Task<void> {
        outcome = co_await store.save(slow);
        events.append(QStringLiteral("save done"));
    };
    // A QCoro task starts running when it is called and comes back at its first wait, so the save
    // is already under way when the next row is inserted.
    QCoro::Task<void> running = saving();
    // Stands for a change made at another desk; its event is what makes the watch reload.
    ws.serviceInsert(
        SupabaseInventoryRepository::Table,
        QJsonObject{{"organization_id", org}, {"client_record_id", "INV-other-desk"}, {"name", "Other"}});
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("reload done")); }, 15000));
    // The task can only be moved. Waiting for it here makes sure the save has ended before the
    // variables it refers to are read and destroyed.
    runTask(std::move(running));
    runTask(watch.dispose());

    // The optional tells three results apart: no value if the save never finished, false if its
    // write was queued, true if it reached the cloud.
    EXPECT_EQ(outcome, std::optional<bool>(true));
    EXPECT_EQ(events.indexOf("save done") < events.indexOf("reload done"), true)
        << events.join(", ").toStdString();
    // The reload returns both the slow item and the other desk's row, so it ran on the state the
    // save had left and not on an older list.
    EXPECT_TRUE(findById(reloaded, slow.id));
    EXPECT_TRUE(findById(reloaded, QStringLiteral("INV-other-desk")));
    // A last read shows that the reload did not write back a list without the saved item.
    const QList<InventoryItem> now = runTask(store.all());
    EXPECT_TRUE(findById(now, slow.id));
    EXPECT_TRUE(queue(InventoryService::PendingWritesSuffix).isEmpty());
}
