/*
 * Exercises how a record's photo lists move between local files and references under an
 * organization's object path, with no cloud connected. The path and name helpers come first, then
 * upload and download of whole lists, then the walks that find "photos" lists inside nested JSON.
 * Upload, download and removal are coroutines driven through runTask. Many cases write real files,
 * in the environment's documents folder or in a separate temporary folder, because the outcome
 * depends on where a file lies and whether it exists.
 */
#include "core/saas/data/organization_media_storage.h"

#include "core/saas/saas_test_support.h"
#include "platform/environment.h"
#include "support/recording_network.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using Media = OrganizationMediaStorage;

namespace {

const QString P = QStringLiteral("3f2a9c0e-org-p");
const QString Q = QStringLiteral("7b1d0e4a-org-q");
const QString Incidents = Media::IncidentsModule;

// Joins without checking, so tests can also build references that must be refused, such as one
// with "/../" in its path.
QString ref(const QString& path)
{
    return Media::ReferencePrefix + path;
}

struct MediaStorageTest : SaasFixture {
    QTemporaryDir outside; // a folder of the user's that is not the application's

    // Creates the parent folders first, because QFile::open does not. The file is closed when the
    // method returns, so the bytes are on disk before the code under test looks at them.
    QString writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // QDir::filePath leaves ".." segments as they are, which the escaping path in the download
    // test relies on.
    QString documents(const QString& relative) { return QDir(env.env().documentsDir()).filePath(relative); }

    // Turns a thrown AppError into its text. A task that completes gives a marker no message
    // equals, so a missing failure shows up as a mismatch; exceptions of other types pass through
    // and fail the test.
    static QString stateErrorOf(QCoro::Task<QStringList> task)
    {
        try {
            runTask(std::move(task));
        } catch (const AppError& e) {
            return e.text();
        }
        return QStringLiteral("<no error>");
    }
};

} // namespace

// --- references and object paths --------------------------------------------------------------

TEST_F(MediaStorageTest, ReferencesAreThePrefixAndANonEmptyObjectPath)
{
    EXPECT_EQ(Media::ReferencePrefix.size(), 31);
    EXPECT_EQ(Media::objectPathFromReference(ref(QStringLiteral("P/incidents/42/a.jpg"))),
              QStringLiteral("P/incidents/42/a.jpg"));
    // The bare prefix gives no value rather than an empty path, so callers need not test for
    // emptiness as well.
    EXPECT_EQ(Media::objectPathFromReference(Media::ReferencePrefix), std::nullopt);
    EXPECT_EQ(Media::objectPathFromReference(QStringLiteral("Unit 5A.jpg")), std::nullopt);
    // Matching is exact: a leading blank or another letter case makes the text no reference.
    // Upload trims its entries itself, as its tests show.
    EXPECT_FALSE(Media::isCloudReference(QStringLiteral(" ") + ref(QStringLiteral("P/a.jpg"))));
    EXPECT_FALSE(Media::isCloudReference(QStringLiteral("ORG-STORAGE://inspection-media/P/a.jpg")));
    EXPECT_EQ(Media::referenceForObjectPath(QStringLiteral("P/a.jpg")), ref(QStringLiteral("P/a.jpg")));
}

TEST_F(MediaStorageTest, APathBelongsToAnOrganizationByItsFirstSegmentWithoutDotSegments)
{
    EXPECT_TRUE(Media::belongsToOrganization(P + QStringLiteral("/incidents/42/a.jpg"), P));
    EXPECT_FALSE(Media::belongsToOrganization(P + QStringLiteral("/incidents/42/a.jpg"), Q));
    // A plain "starts with" test would accept this path; the whole first segment has to equal the
    // id.
    EXPECT_FALSE(Media::belongsToOrganization(P + QStringLiteral("x/incidents/a.jpg"), P));
    // The first segment is P, yet once resolved the path would lie under Q, so a dot segment rules
    // the path out.
    EXPECT_FALSE(Media::belongsToOrganization(P + QStringLiteral("/../") + Q + QStringLiteral("/a.jpg"), P));
    EXPECT_FALSE(Media::belongsToOrganization(P + QStringLiteral("/./a.jpg"), P));
    // Here the empty first segment equals the empty id, and the answer must still be no.
    EXPECT_FALSE(Media::belongsToOrganization(QStringLiteral("/a.jpg"), QString()));
}

TEST_F(MediaStorageTest, ObjectNamesKeepTheSanitisedNameAndExtensionAndDifferByContent)
{
    // Only the last part of the path counts, with backslashes as separators too. The blank in
    // "Unit 5A #2" becomes "_" and " #" becomes "__", giving "Unit_5A__2"; a part that depends on
    // the bytes follows, then the extension in its own letter case.
    const QString name = Media::objectFileName(QStringLiteral("C:\\Users\\desk\\Unit 5A #2.JPG"), "first");
    EXPECT_TRUE(name.startsWith(QStringLiteral("Unit_5A__2_"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".JPG")));
    EXPECT_EQ(Media::contentType(name), QStringLiteral("image/jpeg"));
    EXPECT_NE(name, Media::objectFileName(QStringLiteral("/other/Unit 5A #2.JPG"), "second"));
    // The folder differs but name and bytes are equal, so the result is equal: uploading the same
    // photo again leads to the same object.
    EXPECT_EQ(name, Media::objectFileName(QStringLiteral("/other/Unit 5A #2.JPG"), "first"));
    // A downloaded copy carries its object's name and goes back under it.
    EXPECT_EQ(Media::objectFileName(QStringLiteral("/cache/") + name, "first"), name);
    EXPECT_EQ(Media::objectPath(QStringLiteral("P"), Incidents, QStringLiteral("42"), name),
              QStringLiteral("P/incidents/42/") + name);
}

TEST_F(MediaStorageTest, DotSegmentsNeverReachAnObjectPathOrTheCacheFolder)
{
    // A record id of "..", "." or nothing gives no path at all, rather than one that points at
    // another level of the tree.
    EXPECT_EQ(Media::objectPath(P, Incidents, QStringLiteral(".."), QStringLiteral("a.jpg")), std::nullopt);
    EXPECT_EQ(Media::objectPath(P, Incidents, QStringLiteral("."), QStringLiteral("a.jpg")), std::nullopt);
    EXPECT_EQ(Media::objectPath(P, Incidents, QString(), QStringLiteral("a.jpg")), std::nullopt);
    EXPECT_EQ(Media::cacheFolder(Incidents, P, QStringLiteral("..")), std::nullopt);
    EXPECT_EQ(Media::cacheFolder(Incidents, QStringLiteral(".."), QStringLiteral("42")), std::nullopt);
    // "../x" is no dot segment once sanitised: its slash becomes "_".
    const auto folder = Media::cacheFolder(Incidents, P, QStringLiteral("../x"));
    // Must stop the test here, since the next check dereferences the optional.
    ASSERT_TRUE(folder);
    EXPECT_TRUE(
        folder->endsWith(QStringLiteral("Korvalinde/cloud_media/") + P + QStringLiteral("/incidents/.._x")));
}

TEST_F(MediaStorageTest, ContentTypesFollowTheLowerCasedEnding)
{
    EXPECT_EQ(Media::contentType(QStringLiteral("a.JPEG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(Media::contentType(QStringLiteral("a.Png")), QStringLiteral("image/png"));
    EXPECT_EQ(Media::contentType(QStringLiteral("a.webp")), QStringLiteral("image/webp"));
    EXPECT_EQ(Media::contentType(QStringLiteral("a.pdf")), QStringLiteral("application/pdf"));
    // An ending that is not known gives an empty type. The same ending serves as the refused file
    // in the upload test.
    EXPECT_EQ(Media::contentType(QStringLiteral("a.gif")), QString());
}

// --- upload without a cloud -----------------------------------------------------------------

TEST_F(MediaStorageTest, UploadKeepsTheOrganizationsTrimmedReferencesAndDropsBlanksAndMissingFiles)
{
    const QString own = ref(P + QStringLiteral("/incidents/42/a_0123456789ab.jpg"));
    // The three entries meet three fates: the padded reference is trimmed and kept, the blank one
    // is dropped, and the file that does not exist is dropped without an error. Nothing is left to
    // send, so the call succeeds without a cloud.
    const QStringList result =
        runTask(Media::uploadPhotoList(Incidents, P,
                                       {QStringLiteral("  ") + own + QStringLiteral(" "),
                                        QStringLiteral("   "), outside.filePath(QStringLiteral("gone.jpg"))},
                                       QStringLiteral("42")));
    EXPECT_EQ(result, QStringList{own});
}

TEST_F(MediaStorageTest, UploadFailsForAnotherOrganizationsReferenceOrTheBarePrefix)
{
    // A refusal no retry cures: the stores park the record rather than queue it for ever.
    const QString message = QStringLiteral("FormatException: A photo belongs to a different organization.");
    const QString own = ref(P + QStringLiteral("/incidents/42/a.jpg"));
    // The reference itself is well formed; it fails only because the upload runs for Q while the
    // path starts with P.
    EXPECT_EQ(stateErrorOf(Media::uploadPhotoList(Incidents, Q, {own}, QStringLiteral("42"))), message);
    // With no object path it belongs to nobody, and it is refused as foreign instead of being
    // dropped as a missing file.
    EXPECT_EQ(
        stateErrorOf(Media::uploadPhotoList(Incidents, P, {Media::ReferencePrefix}, QStringLiteral("42"))),
        message);
    // Begins with P's own segment, so only the check for dot segments can refuse it.
    const QString sneaky = ref(P + QStringLiteral("/../") + Q + QStringLiteral("/incidents/1/a.jpg"));
    EXPECT_EQ(stateErrorOf(Media::uploadPhotoList(Incidents, P, {sneaky}, QStringLiteral("42"))), message);
}

TEST_F(MediaStorageTest, UploadChecksTheFileTypeBeforeTheConnection)
{
    // Both files have to exist, because a missing one would be dropped silently before its type
    // mattered.
    const QString gif = writeFile(outside.filePath(QStringLiteral("a.gif")), "GIF");
    const QString jpg = writeFile(outside.filePath(QStringLiteral("a.jpg")), "JPG");
    // No cloud is connected for either file, so getting the type message here proves that the type
    // is checked first. The JPG passes that check and fails at the connection.
    EXPECT_EQ(stateErrorOf(Media::uploadPhotoList(Incidents, P, {gif}, QStringLiteral("42"))),
              QStringLiteral("FormatException: Cloud attachments must be JPG, PNG, WebP, or PDF."));
    EXPECT_EQ(stateErrorOf(Media::uploadPhotoList(Incidents, P, {jpg}, QStringLiteral("42"))),
              QStringLiteral("Bad state: Cloud storage is not connected."));
}

// --- download without a cloud ---------------------------------------------------------------

TEST_F(MediaStorageTest, DownloadKeepsOnlyLocalFilesInsideTheApplicationsFolders)
{
    const QString photo =
        writeFile(documents(QStringLiteral("Vantorel/inspections/org/1/photo_1_0.jpg")), "a");
    const QString cached = writeFile(
        documents(QStringLiteral("Korvalinde/cloud_media/") + P + QStringLiteral("/incidents/42/a.jpg")),
        "b");
    const QString attachment = writeFile(documents(QStringLiteral("Korvalinde/incidents/42/1_a.pdf")), "c");
    const QString userFile = writeFile(outside.filePath(QStringLiteral("tax-return.pdf")), "secret");
    // Lies in the documents folder but in none of the application's own folders, so being under
    // documents is not enough to be kept.
    const QString otherDocument = writeFile(documents(QStringLiteral("tax-return.pdf")), "secret");
    // The three ".." cancel "42", "incidents" and the application's folder. Comparing the
    // beginning of the text alone would take this path for an inside one.
    const QString escaping =
        documents(QStringLiteral("Korvalinde/incidents/42/../../../tax-return.pdf")); // names otherDocument
    // The link lies inside an allowed folder while its target does not, so the decision must rest
    // on the resolved target. Its folder exists already because the attachment was written there.
    const QString link = documents(QStringLiteral("Korvalinde/incidents/42/link.pdf"));
    // Without the link the entry would be dropped as missing, and the test would pass for the
    // wrong reason.
    ASSERT_TRUE(QFile::link(userFile, link));

    // The three kept entries come back in their order, with the blank before the cached path
    // trimmed away. The missing file and the empty entry disappear like the outside ones, without
    // an error.
    const QStringList result = runTask(Media::downloadPhotoList(
        Incidents, P,
        {photo, QStringLiteral(" ") + cached, attachment, userFile, otherDocument, escaping, link,
         documents(QStringLiteral("Korvalinde/incidents/42/missing.jpg")), QString()},
        QStringLiteral("42")));
    EXPECT_EQ(result, (QStringList{photo, cached, attachment}));
}

TEST_F(MediaStorageTest, DownloadWithoutACloudDropsEveryReference)
{
    // Upload throws for another organization's reference; download just leaves it out, along with
    // the own one that cannot be fetched.
    const QStringList result = runTask(Media::downloadPhotoList(
        Incidents, P, {ref(P + QStringLiteral("/incidents/42/a.jpg")), ref(Q + QStringLiteral("/x/1/a.jpg"))},
        QStringLiteral("42")));
    EXPECT_TRUE(result.isEmpty());
}

// --- record walks ---------------------------------------------------------------------------

TEST_F(MediaStorageTest, FieldWalksReplaceEveryPhotosListAtAnyDepthAndLeaveTheRest)
{
    const QString own = ref(P + QStringLiteral("/incidents/42/a.jpg"));
    // Covers the shapes a walk can meet: a "photos" value that is no list and must stay, a list
    // two levels down with mixed entries, and an empty list inside a further object. The number 7
    // is read as the file name "7", which does not exist, so it goes like the missing JPG.
    const QJsonObject record{
        {QStringLiteral("id"), QStringLiteral("42")},
        {QStringLiteral("photos"), QStringLiteral("not a list")},
        {QStringLiteral("items"),
         QJsonArray{
             QJsonObject{
                 {QStringLiteral("name"), QStringLiteral("Kitchen")},
                 {QStringLiteral("photos"),
                  QJsonArray{QStringLiteral(" "), own, 7, outside.filePath(QStringLiteral("gone.jpg"))}}},
             QJsonObject{{QStringLiteral("notes"), QJsonObject{{QStringLiteral("photos"), QJsonArray{}}}}}}},
    };
    const QJsonValue uploaded = runTask(Media::uploadPhotoFields(Incidents, P, QStringLiteral("42"), record));
    // The expectation is the input with just the kitchen's list changed, so a change anywhere else
    // in the record fails the comparison.
    QJsonObject expected = record;
    // QJsonObject and QJsonArray hand out copies, so each changed level has to be put back into
    // the one above it.
    QJsonArray items = expected.value(QStringLiteral("items")).toArray();
    QJsonObject kitchen = items.at(0).toObject();
    kitchen.insert(QStringLiteral("photos"), QJsonArray{own});
    items.replace(0, kitchen);
    expected.insert(QStringLiteral("items"), items);
    EXPECT_EQ(uploaded, QJsonValue(expected));
}

TEST_F(MediaStorageTest, PhotoEntriesAreReadAsTextNumbersIncluded)
{
    QTemporaryDir cwd;
    // The working directory belongs to the whole process. It is restored before the temporary
    // folder is removed, and the checks in between do not end the test early, so the restore is
    // reached.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    writeFile(cwd.filePath(QStringLiteral("42")), "x");
    const QJsonObject record{
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("photos"), QJsonArray{42}}}}}};
    // The number 42 becomes the relative name "42", which exists in the working directory; 43 in
    // the next check names nothing.
    EXPECT_TRUE(Media::hasLocalPhotos(record));
    EXPECT_FALSE(Media::hasLocalPhotos(QJsonObject{{QStringLiteral("photos"), QJsonArray{43}}}));
    QDir::setCurrent(previous);
}

TEST_F(MediaStorageTest, HasLocalPhotosLooksForAnExistingFileThatIsNoReference)
{
    const QString file = writeFile(outside.filePath(QStringLiteral("a.jpg")), "x");
    const QString own = ref(P + QStringLiteral("/incidents/42/a.jpg"));
    EXPECT_FALSE(Media::hasLocalPhotos(QJsonObject{{QStringLiteral("photos"), QJsonArray{own}}}));
    EXPECT_FALSE(Media::hasLocalPhotos(QJsonObject{{QStringLiteral("photos"), file}})); // not a list
    // Entries are not trimmed here, so the padded path names no existing file.
    EXPECT_FALSE(Media::hasLocalPhotos(
        QJsonObject{{QStringLiteral("photos"), QJsonArray{QStringLiteral(" ") + file}}}));
    // The walk may start at an array, and one local file is enough even when a reference comes
    // before it.
    EXPECT_TRUE(Media::hasLocalPhotos(QJsonArray{
        QJsonObject{{QStringLiteral("a"), QJsonObject{{QStringLiteral("photos"), QJsonArray{own, file}}}}}}));
}

TEST_F(MediaStorageTest, CloudPhotoReferencesAreListedOnceInTheOrderMet)
{
    const QString a = ref(P + QStringLiteral("/incidents/42/a.jpg"));
    const QString b = ref(P + QStringLiteral("/incidents/42/b.jpg"));
    // QJsonObject keeps its keys sorted, so "a" is walked before "b". The walk meets b, skips the
    // local path, then meets a and b again, which gives b, a: neither sorted nor repeated.
    const QJsonObject record{
        {QStringLiteral("a"),
         QJsonObject{{QStringLiteral("photos"), QJsonArray{b, QStringLiteral("/local.jpg")}}}},
        {QStringLiteral("b"), QJsonArray{QJsonObject{{QStringLiteral("photos"), QJsonArray{a, b}}}}},
    };
    EXPECT_EQ(Media::cloudPhotoReferences(record), (QStringList{b, a}));
}

TEST_F(MediaStorageTest, RemovalWithoutACloudDoesNothing)
{
    auto network = std::make_unique<RecordingNetworkManager>();
    // Ownership moves to the environment on the next line; this pointer is kept to read the
    // recorded requests afterwards.
    RecordingNetworkManager* sent = network.get();
    env.env().setNetwork(std::move(network));
    // Its path ends like the object path being removed, so the last check shows that no local file
    // is deleted in its place.
    const QString local = writeFile(documents(QStringLiteral("incidents/42/a.jpg")), "kept");
    EXPECT_NO_THROW(runTask(Media::removeObjectPaths({ref(P + QStringLiteral("/incidents/42/a.jpg"))}, P)));
    EXPECT_TRUE(sent->requests().isEmpty());
    EXPECT_TRUE(QFile::exists(local));
}
