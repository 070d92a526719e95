/*
 * Checks how InventoryService keeps items and their pictures: the item list as JSON text under one
 * preferences key, the pictures as files in a folder per item. The fixture builds the environment,
 * then the time zone, and only then takes the service instance. Its helpers make items, write
 * source files and read the stored list back without the service. Tests run the service's tasks to
 * their end with runTask and compare the answers with what lies in the preferences or on disk.
 * Pictures arrive by copying a local file or by downloading from a local HTTPS server.
 */
#include "core/inventory/barcode_product_service.h"
#include "core/inventory/inventory_service.h"

#include "core/saas/data/organization_media_storage.h"
#include "platform/app_error.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/local_https_server.h"
#include "support/local_zone.h"
#include "support/log_capture.h"
#include "support/record_ids.h"
#include "support/stored_list_text.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Gives real picture bytes, needed where a picture is converted to PNG and so must decode. Kinds
// that are stored as they come get by with placeholder text such as "jpeg-bytes".
QByteArray inventoryPictureBytes(const char* format)
{
    // Qt writes no GIF: a 1x1 picture as the format spells it.
    if (QByteArray(format) == "GIF")
        return QByteArray::fromHex(
            "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes into bytes through this pointer, so bytes is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct InventoryStoreTest : ::testing::Test {
    TestEnv env;
    // The item times below carry no zone and are therefore local times; a fixed zone makes them
    // the same instant on every machine. In January New York is five hours behind UTC, so 08:00
    // here is 13:00 UTC.
    LocalZone zone{"America/New_York"};
    InventoryService& store = InventoryService::instance();
    const QString key = InventoryService::BaseKey + QStringLiteral(".local");

    PreferencesStore& prefs() { return env.env().prefs(); }

    // Only minute moves updatedAt, so it alone decides the order of a listing: item("INV-2", 5) is
    // from 08:05 and comes before item("INV-3", 3) from 08:03. Keep it from 0 to 59, as QTime is
    // invalid beyond that.
    InventoryItem item(const QString& id, int minute, const QString& name = QStringLiteral("Bleach"))
    {
        InventoryItem i;
        i.id = id;
        i.name = name;
        i.quantity = 3;
        i.createdAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
        i.updatedAt = QDateTime(QDate(2026, 1, 5), QTime(8, minute));
        return i;
    }
    // Makes the parent folders first, because opening a QFile does not create them. An existing
    // file of that name is overwritten, and the file is closed on return, so its bytes are on disk
    // before the caller uses the path.
    QString writeFile(const QString& relative, const QByteArray& bytes = "jpeg-bytes")
    {
        const QString path = QDir(env.dir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The canonical path has links and ".." resolved and is empty for a missing file, so a true
    // answer also shows that the file exists. The added slash keeps a sibling out: "INV-70/a.jpg"
    // is not inside "INV-7".
    static bool inside(const QString& path, const QString& folder)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return !canonical.isEmpty() && canonical.startsWith(QFileInfo(folder).canonicalFilePath() + u'/');
    }
    // Parses the stored text instead of asking the store, so elements that a listing leaves out
    // are still counted.
    QJsonArray storedArray() { return QJsonDocument::fromJson(storedListText(key).toUtf8()).array(); }
};

} // namespace

// Local mode: a save of a known id replaces it in place, a new id is added, and reads come
// newest update first; every save answers true (no cloud is owed anything).
TEST_F(InventoryStoreTest, SavesReplaceOrAddAndReadsComeNewestFirst)
{
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    EXPECT_TRUE(runTask(store.save(item("INV-1", 1))));
    EXPECT_TRUE(runTask(store.save(item("INV-2", 5))));
    EXPECT_TRUE(runTask(store.save(item("INV-3", 3))));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"INV-2", "INV-3", "INV-1"}));

    // The same id with a later time: 08:09 moves INV-1 to the front of the listing, while the
    // stored size of three shows that its old entry was replaced and not joined by a fourth.
    InventoryItem changed = item("INV-1", 9, QStringLiteral("Bleach 2L"));
    EXPECT_TRUE(runTask(store.save(changed)));
    const QList<InventoryItem> listed = runTask(store.all());
    EXPECT_EQ(ids(listed), (QStringList{"INV-1", "INV-2", "INV-3"}));
    EXPECT_EQ(listed.first(), changed);
    EXPECT_EQ(storedArray().size(), 3);
    // The list of owed writes may never have been stored, which counts as empty here.
    EXPECT_TRUE(
        prefs().getStringList(key + InventoryService::PendingWritesSuffix).value_or(QStringList()).isEmpty());
}

// A stored element this version cannot read is left out of the list (logged once), the others
// show, and later writes of the list keep it as it was stored.
TEST_F(InventoryStoreTest, AnUnreadableStoredElementIsSkippedAndKept)
{
    // The quantity is text instead of a number, which makes the element unreadable. Its time of
    // 08:07 is later than both readable items, so it would head the listing if it were let
    // through.
    const QJsonObject odd{
        {"id", "INV-odd"}, {"name", "Mop"}, {"quantity", "lots"}, {"updatedAt", "2026-01-05T08:07:00"}};
    QJsonArray list{item("INV-1", 1).toJson(), odd, item("INV-2", 2).toJson(), 17};
    // Written straight to the preferences, since the store's own save takes only well-formed
    // items.
    prefs().setString(key, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));

    // Must be in place before the first read, which is the one that logs; the second read adds no
    // further line.
    LogCapture log;
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"INV-2", "INV-1"}));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"INV-2", "INV-1"}));
    EXPECT_EQ(log.lines().filter(QStringLiteral("INV-odd")).size(), 1) << log.text().toStdString();

    EXPECT_TRUE(runTask(store.save(item("INV-3", 9))));
    EXPECT_TRUE(runTask(store.remove(QStringLiteral("INV-1"))));
    EXPECT_EQ(ids(runTask(store.all())), (QStringList{"INV-3", "INV-2"}));
    const QJsonArray stored = storedArray();
    EXPECT_TRUE(stored.contains(odd)) << storedListText(key).toStdString();
    // Four elements, plus INV-3, less INV-1, would leave four. Three means that the odd object
    // stays beside INV-2 and INV-3, while the bare 17 is not carried over.
    EXPECT_EQ(stored.size(), 3);
}

TEST_F(InventoryStoreTest, RemovingAnItemDeletesItsOwnPhotoFilesOnly)
{
    const QString copy = runTask(store.copyPhoto("INV-1", writeFile("Pictures/label.jpg")));
    const QString elsewhere = writeFile("Pictures/keep.jpg");
    InventoryItem i = item("INV-1", 1);
    // Four kinds of path: the item's own copy, a local file elsewhere, a cloud reference and a
    // file that does not exist. Only the first is deleted, and the other three do not make the
    // removal fail.
    i.photos = {copy, elsewhere, QStringLiteral("org-storage://inspection-media/o/inventory/INV-1/a.jpg"),
                QDir(env.dir()).filePath("gone.jpg")};
    ASSERT_TRUE(runTask(store.save(i)));
    EXPECT_TRUE(runTask(store.remove(QStringLiteral("INV-1"))));
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    // Removing an unknown id counts as done, so a repeated removal does no harm.
    EXPECT_TRUE(runTask(store.remove(QStringLiteral("INV-none"))));
}

TEST_F(InventoryStoreTest, CopiedPhotosKeepTheirExtensionAndLandInTheItemsFolder)
{
    struct Case {
        const char* source;
        QByteArray bytes;
        const char* extension;
    };
    // A kept extension keeps its letter case, so LABEL.JPG gives ".JPG". In "v1.2/label" the only
    // dot belongs to the folder, so the file has no extension and gets ".jpg".
    const Case cases[] = {
        {"Pictures/label.jpg", "jpeg-bytes", ".jpg"},
        {"Pictures/LABEL.JPG", "jpeg-bytes", ".JPG"},
        {"Pictures/v1.2/label", "jpeg-bytes", ".jpg"},
        {"Pictures/shelf.webp", "webp-bytes", ".webp"},
        // Kinds the cloud storage refuses are stored as PNG.
        {"Pictures/anim.gif", inventoryPictureBytes("GIF"), ".png"},
        {"Pictures/scan.BMP", inventoryPictureBytes("BMP"), ".png"},
    };
    const QString folder = QDir(env.env().documentsDir()).filePath("Vantorel/inventory/INV-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = writeFile(QString::fromLatin1(c.source), c.bytes);
        const QString copy = runTask(store.copyPhoto("INV-7", source));
        const QString name = QFileInfo(copy).fileName();
        EXPECT_TRUE(name.startsWith("photo_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1String(c.extension))) << name.toStdString();
        EXPECT_TRUE(inside(copy, folder)) << copy.toStdString();
        // A converted picture has new bytes, so it is decoded to prove it is a picture. The others
        // hold placeholder text that no decoder would read, and their unchanged size is compared
        // instead.
        if (QLatin1String(c.extension) == QLatin1String(".png"))
            EXPECT_FALSE(QImage(copy).isNull());
        else
            EXPECT_EQ(QFile(copy).size(), c.bytes.size());
    }
    // A source that is not there raises no error: the caller gets its own path back.
    const QString missing = QDir(env.dir()).filePath("nothing.jpg");
    EXPECT_EQ(runTask(store.copyPhoto("INV-7", missing)), missing);
}

// An identifier from a cloud row is one folder name under the inventory folder, whatever it holds.
TEST_F(InventoryStoreTest, AnItemIdentifierNeverLeadsOutsideTheInventoryFolder)
{
    const QString root = InventoryService::photoRoot();
    for (const char* id : {"../../x", "..\\..\\x", "a/../../b", "/etc", "C:\\Windows"}) {
        SCOPED_TRACE(id);
        const std::optional<QString> folder = InventoryService::photoFolder(QString::fromLatin1(id));
        ASSERT_TRUE(folder);
        // Dropping the last part of the folder's path must give the root itself, so the whole
        // identifier has become a single name, separators and all.
        EXPECT_EQ(QFileInfo(*folder).absolutePath(), root);
        const QString copy = runTask(store.copyPhoto(QString::fromLatin1(id), writeFile("Pictures/a.png")));
        EXPECT_TRUE(inside(copy, root)) << copy.toStdString();
    }
    // These names would mean the root itself or its parent, so there is no folder for them, and
    // copyPhoto throws instead of choosing another place.
    for (const char* id : {"", ".", ".."})
        EXPECT_FALSE(InventoryService::photoFolder(QString::fromLatin1(id))) << id;
    EXPECT_THROW(runTask(store.copyPhoto(QStringLiteral(".."), writeFile("Pictures/b.png"))), AppError);
}

TEST_F(InventoryStoreTest, PictureExtensionsComeFromTheContentTypeThenThePath)
{
    struct Case {
        std::optional<QString> type;
        const char* path;
        const char* extension;
    };
    // A known picture type wins over the path, with letter case and parameters ignored. Without
    // one the path decides: "front.JPEG" becomes ".jpg", and "/a.png.jpg" gives ".png", so it is
    // not simply the last suffix that counts. With no hint at all the answer is ".jpg".
    const Case cases[] = {
        {QStringLiteral("image/png"), "/x.jpg", ".png"},
        {QStringLiteral("IMAGE/JPEG; charset=binary"), "/x", ".jpg"},
        {QStringLiteral("image/jpg"), "/x", ".jpg"},
        {QStringLiteral("image/webp"), "/x", ".webp"},
        {QStringLiteral("image/gif"), "/x", ".gif"},
        {QStringLiteral("image/bmp"), "/x", ".bmp"},
        {std::nullopt, "/images/front.JPEG", ".jpg"},
        {QStringLiteral("application/octet-stream"), "/a.png.jpg", ".png"},
        {std::nullopt, "/a.webp", ".webp"},
        {std::nullopt, "/picture", ".jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InventoryService::imageExtension(c.type, QString::fromLatin1(c.path)),
                  QLatin1String(c.extension))
            << c.path;
}

TEST_F(InventoryStoreTest, DownloadedPicturesAreStoredUnderTheirKindOrNotAtAll)
{
    LocalHttpsServer server;
    LocalHttpsServer::Reply jpeg(200, "jpeg-bytes");
    jpeg.contentType = "image/jpeg; charset=binary";
    server.setReply("/front", jpeg);
    LocalHttpsServer::Reply untyped(200, "jpeg-bytes");
    // With no content type, the extension has to come from the path of the address.
    untyped.contentType = "";
    server.setReply("/images/front.jpeg", untyped);
    LocalHttpsServer::Reply gif(200, inventoryPictureBytes("GIF"));
    gif.contentType = "image/gif";
    server.setReply("/anim", gif);
    server.setReply("/empty", {200, ""});
    // One byte over the limit, the smallest size that must be refused.
    LocalHttpsServer::Reply huge(200, QByteArray(BarcodeProductService::PictureMaxBytes + 1, 'x'));
    huge.contentType = "image/jpeg";
    server.setReply("/huge", huge);
    LocalHttpsServer::Reply late(200, "jpeg-bytes");
    late.delayMs = 2000;
    server.setReply("/late", late);
    // Far below the 2000 ms that "/late" waits, yet long enough for the other local replies.
    store.setDownloadTimeout(std::chrono::milliseconds(300));

    const QString folder = QDir(env.env().documentsDir()).filePath("Vantorel/inventory/INV-9");
    const std::optional<QString> first = runTask(store.downloadPhoto("INV-9", server.origin() + "/front"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith("product_"));
    EXPECT_TRUE(first->endsWith(".jpg"));
    EXPECT_TRUE(inside(*first, folder));
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("jpeg-bytes"));
    EXPECT_EQ(server.requests().first().header("Accept"), QByteArray("image/*"));

    // The query is not part of the path, so "?size=2" does not hide the ".jpeg" before it.
    const std::optional<QString> byPath =
        runTask(store.downloadPhoto("INV-9", server.origin() + "/images/front.jpeg?size=2"));
    ASSERT_TRUE(byPath);
    EXPECT_TRUE(byPath->endsWith(".jpg"));
    const std::optional<QString> converted = runTask(store.downloadPhoto("INV-9", server.origin() + "/anim"));
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->endsWith(".png"));
    EXPECT_FALSE(QImage(*converted).isNull());

    // Outside the item's folder nothing is written for an identifier from elsewhere.
    const std::optional<QString> hostile =
        runTask(store.downloadPhoto("../../x", server.origin() + "/front"));
    ASSERT_TRUE(hostile);
    EXPECT_TRUE(inside(*hostile, InventoryService::photoRoot()));

    // Each failure answers with no value instead of throwing: no such picture, an empty body, a
    // reply that is too late, schemes other than HTTPS, and text that is no address.
    for (const QString& url : {server.origin() + "/missing", server.origin() + "/empty",
                               server.origin() + "/late", QStringLiteral("ftp://127.0.0.1/front.jpg"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("not a url")}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(runTask(store.downloadPhoto("INV-9", url)));
    }
    // A picture over the product pictures' limit is not taken, however soon it comes.
    store.setDownloadTimeout(std::chrono::seconds(30));
    EXPECT_FALSE(runTask(store.downloadPhoto("INV-9", server.origin() + "/huge")));
    // The three are "/front", "/images/front.jpeg" and "/anim". The picture for "../../x" went to
    // a different folder, and the refused downloads added no file here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}
