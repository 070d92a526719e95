/*
 * Runs photo storage end to end against a workspace server: local files go up as objects filed
 * under organization, module and record, and come back down into a cache folder on disk. Uploads
 * and downloads go through the signed-in client, while the results are checked from outside it, by
 * reading the stored object with the server's key and the cached file's bytes. Where a request
 * must not be made, a test plants a fault for it and expects that fault never to be taken. The
 * cases also cover failed downloads, objects replaced in place and entries of another
 * organization.
 */
#include "core/saas/data/organization_media_storage.h"

#include "core/saas/data/data_e2e_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Media = OrganizationMediaStorage;

namespace {

const QString Incidents = Media::IncidentsModule;
const QString Record = QStringLiteral("42");

struct MediaE2eTest : DataE2eFixture {
    QTemporaryDir picked; // where the user's files lie
    QString org;

    // The base set-up creates the organization and connects the client, so signing in and reading
    // the organization's id must come after it.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
    }

    // Creates missing folders and replaces an existing file, which lets a test also damage a
    // cached copy. The file is closed by the time the caller gets the path.
    QString writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Only for cloud references: the optional is dereferenced unchecked, so the caller must know
    // that a path is there.
    static QString pathOf(const QString& reference) { return *Media::objectPathFromReference(reference); }

    // The stored object as the server holds it (past the row rules).
    WorkspaceReply object(const QString& objectPath)
    {
        // The path is encoded for the URL. Reading with the server key shows what is stored, not
        // what the signed-in user may see, so a status other than 200 can be read as "gone".
        return serviceRequest("GET", QStringLiteral("/storage/v1/object/inspection-media/") +
                                         QString::fromLatin1(storageEncodePath(objectPath)));
    }
    // Where the client fetches this test's objects from.
    static QString downloadPrefix()
    {
        return QStringLiteral("/storage/v1/object/authenticated/inspection-media/");
    }
    QString upload(const QString& localPath)
    {
        const QStringList refs = runTask(Media::uploadPhotoList(Incidents, org, {localPath}, Record));
        // Gives an empty string when the upload returned no entry, so a later check on the
        // reference fails instead of an index running out of range.
        return refs.value(0);
    }
    QStringList download(const QStringList& entries)
    {
        return runTask(Media::downloadPhotoList(Incidents, org, entries, Record));
    }
};

} // namespace

TEST_F(MediaE2eTest, ALocalPhotoBecomesAnObjectOfTheRecordWithItsContentType)
{
    const QString file = writeFile(picked.filePath(QStringLiteral("Unit 5A #2.JPG")), "jpeg bytes");
    const QString reference = upload(file);
    ASSERT_TRUE(Media::isCloudReference(reference)) << reference.toStdString();
    const QString path = pathOf(reference);
    // The space and the "#" each become an underscore, so "Unit 5A #2" turns into "Unit_5A__2",
    // and a further part follows before the extension. The extension keeps its capitals and is
    // still recognised as JPEG below.
    EXPECT_TRUE(path.startsWith(org + QStringLiteral("/incidents/42/Unit_5A__2_"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".JPG")));
    const WorkspaceReply stored = object(path);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, "jpeg bytes");
    EXPECT_TRUE(stored.header("Content-Type").startsWith("image/jpeg"));
}

TEST_F(MediaE2eTest, TwoFilesOfOneNameInARecordStayTwoObjects)
{
    // Both files are called photo.jpg but differ in content; sharing one object would lose the
    // first photo.
    const QString first = writeFile(picked.filePath(QStringLiteral("kitchen/photo.jpg")), "first photo");
    const QString second = writeFile(picked.filePath(QStringLiteral("bath/photo.jpg")), "second photo!");
    const QStringList refs = runTask(Media::uploadPhotoList(Incidents, org, {first, second}, Record));
    ASSERT_EQ(refs.size(), 2);
    EXPECT_NE(refs[0], refs[1]);
    EXPECT_EQ(object(pathOf(refs[0])).body, "first photo");
    EXPECT_EQ(object(pathOf(refs[1])).body, "second photo!");

    const QStringList local = download(refs);
    // Results come back in the order of the input, so each index can be matched with its own
    // photo.
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(readFile(local[0]), "first photo");
    EXPECT_EQ(readFile(local[1]), "second photo!");
}

TEST_F(MediaE2eTest, RecordFieldsGoUpAndComeBackDownIntoTheCache)
{
    const QString file = writeFile(picked.filePath(QStringLiteral("door.png")), "png bytes");
    // The photo list sits inside an object inside an array, so the fields must be found at depth
    // and not just at the top of the record.
    const QJsonObject record{{QStringLiteral("items"), QJsonArray{QJsonObject{
                                                           {QStringLiteral("photos"), QJsonArray{file}},
                                                       }}}};
    const QJsonValue uploaded = runTask(Media::uploadPhotoFields(Incidents, org, Record, record));
    const QStringList refs = Media::cloudPhotoReferences(uploaded);
    ASSERT_EQ(refs.size(), 1);
    // Each local path must have been exchanged for a reference; one left over would mean nothing
    // on another machine.
    EXPECT_FALSE(Media::hasLocalPhotos(uploaded));

    const QJsonValue downloaded = runTask(Media::downloadPhotoFields(Incidents, org, Record, uploaded));
    const QString cached = downloaded[QStringLiteral("items")][0][QStringLiteral("photos")][0].toString();
    const QString folder = *Media::cacheFolder(Incidents, org, Record);
    // The cached file lies directly in the record's folder and takes the last segment of the
    // object's path as its name.
    EXPECT_EQ(QFileInfo(cached).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(cached.endsWith(pathOf(refs[0]).section(QLatin1Char('/'), -1)));
    EXPECT_EQ(readFile(cached), "png bytes");
    EXPECT_TRUE(Media::hasLocalPhotos(downloaded));

    // Saving the record again puts the cached copy back under the same object.
    const QJsonValue again = runTask(Media::uploadPhotoFields(Incidents, org, Record, downloaded));
    EXPECT_EQ(Media::cloudPhotoReferences(again), refs);
}

TEST_F(MediaE2eTest, AnUnchangedPhotoIsNotFetchedAgain)
{
    const QString reference = upload(writeFile(picked.filePath(QStringLiteral("a.jpg")), "original"));
    const QString cached = download({reference}).value(0);
    ASSERT_EQ(readFile(cached), "original");
    // Were the object fetched again, this reply would land in the cache.
    const QString fault = ws.addFault({.method = QStringLiteral("GET"),
                                       .pathPrefix = downloadPrefix() + pathOf(reference),
                                       .status = 200,
                                       .body = "tampered",
                                       .count = -1,
                                       .guard = true});
    EXPECT_EQ(download({reference}), QStringList{cached});
    // The count shows that no request was made at all; equal bytes alone could also come from a
    // fetch whose result was discarded.
    EXPECT_EQ(ws.faultTaken(fault), 0);
    ws.removeFault(fault);
    EXPECT_EQ(readFile(cached), "original");
}

TEST_F(MediaE2eTest, ASameSizedReplacementOfAnObjectReplacesTheCachedCopy)
{
    // An object stored under a plain name (no content hash in it), replaced in place.
    const QString path = org + QStringLiteral("/incidents/42/plain.jpg");
    // Uploading through the bucket goes around uploadPhotoList, which would have chosen an object
    // name of its own.
    auto bucket = client().storage().from(Media::Bucket);
    runTask(bucket.upload(path, "AAAA", QStringLiteral("image/jpeg"), QStringLiteral("3600"), true));
    const QString reference = Media::referenceForObjectPath(path);
    const QString cached = download({reference}).value(0);
    ASSERT_EQ(readFile(cached), "AAAA");
    // Both contents are four bytes long, so the size cannot reveal the change, and neither can the
    // name. The cached path stays the same while its bytes must become the new ones.
    runTask(bucket.upload(path, "BBBB", QStringLiteral("image/jpeg"), QStringLiteral("3600"), true));
    EXPECT_EQ(download({reference}), QStringList{cached});
    EXPECT_EQ(readFile(cached), "BBBB");
}

TEST_F(MediaE2eTest, AFailedDownloadKeepsTheEarlierCopyElseTheReference)
{
    // Two cases in one list: the first photo gets a cached copy before the failure, the second is
    // never downloaded.
    const QString kept = upload(writeFile(picked.filePath(QStringLiteral("kept.jpg")), "kept"));
    const QString never = upload(writeFile(picked.filePath(QStringLiteral("never.jpg")), "never"));
    const QString cached = download({kept}).value(0);
    // The cached copy no longer matches its object's name: a fetch is needed, and it fails.
    writeFile(cached, "edited");
    // The prefix ends at the organization, so one fault covers the downloads of both photos.
    const QString fault = ws.addFault(
        {QStringLiteral("GET"), downloadPrefix() + org, QString(), 503, R"({"message":"down"})", -1});
    // Each entry falls back by itself: to the path of the older copy if there is one, even an
    // edited one, else to its reference, which can be tried again later. No entry is lost and the
    // order holds.
    EXPECT_EQ(download({kept, never}), (QStringList{cached, never}));
    ws.removeFault(fault);
}

TEST_F(MediaE2eTest, AnotherOrganizationsObjectIsNeitherOverwrittenFetchedNorRemoved)
{
    const TestWorkspace other = ws.createWorkspace();
    const QString theirPath = other.organizationId + QStringLiteral("/incidents/1/theirs.jpg");
    // The other owner stores it with their own token, so the object really exists and its survival
    // can be checked.
    const WorkspaceReply put =
        ws.request("POST", QStringLiteral("/storage/v1/object/inspection-media/") + theirPath, "their bytes",
                   other.manager.accessToken, {{"Content-Type", "image/jpeg"}});
    ASSERT_LT(put.status, 300) << put.body.toStdString();
    const QString theirs = Media::referenceForObjectPath(theirPath);

    // A foreign reference in an upload is an error, while a download leaves the entry out and a
    // removal passes over it without throwing.
    EXPECT_THROW(runTask(Media::uploadPhotoList(Incidents, org, {theirs}, Record)), AppError);
    EXPECT_TRUE(download({theirs}).isEmpty());
    runTask(Media::removeObjectPaths({theirs, theirPath}, org));
    EXPECT_EQ(object(theirPath).body, "their bytes");

    // The server's row rules refuse their path anyway: what counts is that the client never
    // names it. A removal request that carries it is failed here, so naming it shows.
    const QString mine = upload(writeFile(picked.filePath(QStringLiteral("mine.jpg")), "mine"));
    const QString named = ws.addFault({.method = QStringLiteral("DELETE"),
                                       .pathPrefix = QStringLiteral("/storage/v1/object/inspection-media"),
                                       .match = other.organizationId,
                                       .status = 500,
                                       .body = R"({"message":"named another organization"})",
                                       .count = -1,
                                       .guard = true});
    // The own object stands between two foreign entries, one a reference and one a path. Both must
    // be filtered out before the request is built, and the own one must still be removed.
    EXPECT_NO_THROW(runTask(Media::removeObjectPaths({theirs, mine, theirPath}, org)));
    EXPECT_EQ(ws.faultTaken(named), 0);
    ws.removeFault(named);
    EXPECT_NE(object(pathOf(mine)).status, 200);
    EXPECT_EQ(object(theirPath).body, "their bytes");
}

TEST_F(MediaE2eTest, RemovalTakesTheOrganizationsObjectsGivenAsReferencesOrPaths)
{
    const QString a = upload(writeFile(picked.filePath(QStringLiteral("a.jpg")), "a"));
    const QString b = upload(writeFile(picked.filePath(QStringLiteral("b.pdf")), "b"));
    // The list mixes a reference, a bare path and a repeat of the first entry; the duplicate must
    // not make the removal fail.
    runTask(Media::removeObjectPaths({a, pathOf(b), a}, org));
    EXPECT_NE(object(pathOf(a)).status, 200);
    EXPECT_NE(object(pathOf(b)).status, 200);
}
