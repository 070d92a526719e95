/*
 * Tests the parts of the directory sync that work without a server: recognising images, turning
 * text into dates, building object paths, merging pending residents into a pulled list, and
 * listing apartments without residents. Most tests call static functions with plain values. The
 * one that builds a DirectorySyncService does so in an environment with no cloud connected, to
 * show which calls then do nothing and which throw.
 */
#include "core/directory/supabase_directory_repository.h"

#include "core/app_error.h"
#include "core/directory/directory_state.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Repo = SupabaseDirectoryRepository;

// Gives the error text for refused bytes, or a marker when they are accepted, so a missing
// exception fails the comparison too.
QString extensionError(const QByteArray& bytes, Repo::ImageSubject subject)
{
    try {
        Repo::imageExtension(bytes, subject);
    } catch (const AppError& e) {
        return e.text();
    }
    return QStringLiteral("<accepted>");
}

Resident rowResident(const QString& id, const QString& name)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = QStringLiteral("1");
    r.name = name;
    return r;
}

} // namespace

TEST(DirectoryRepositoryFormats, ImagesAreKnownByTheirFirstBytes)
{
    // A RIFF container has four size bytes between its two tags; zeros will do, so the size is not
    // checked. Cutting the text to 11 bytes below removes the last letter of "WEBP".
    const QByteArray webp = QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WEBP");
    EXPECT_EQ(Repo::imageExtension(QByteArray::fromHex("89504e470d0a1a0a")), QStringLiteral("png"));
    EXPECT_EQ(Repo::imageExtension(QByteArray::fromHex("ffd8ff")), QStringLiteral("jpeg"));
    EXPECT_EQ(Repo::imageExtension(webp), QStringLiteral("webp"));
    // Too short for its signature, or another kind.
    for (const QByteArray& bad : {QByteArray::fromHex("89504e47"), QByteArray::fromHex("ffd8"), webp.left(11),
                                  QByteArray("GIF89a......")}) {
        EXPECT_EQ(extensionError(bad, Repo::ImageSubject::Logo),
                  QStringLiteral("FormatException: The property logo must be PNG, JPG, or WebP."));
        EXPECT_EQ(extensionError(bad, Repo::ImageSubject::ResidentPhoto),
                  QStringLiteral("FormatException: The resident photo must be PNG, JPG, or WebP."));
    }
}

TEST(DirectoryRepositoryFormats, OnlyIsoDatesReachTheCloudAsUtcCalendarDates)
{
    // A zone can move the date: 23:30 at -05:00 is 04:30 UTC on the 16th, and 01:00 at +0200 is
    // 23:00 UTC on the 14th. February 30 is refused, not rolled over into March.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"2024-03-15", "2024-03-15"},
        {"  2024-03-15 ", "2024-03-15"},
        {"20240315", "2024-03-15"},
        {"2024-03-15T10:30:00", "2024-03-15"},
        {"2024-03-15 23:30", "2024-03-15"},          // no zone: the date as written
        {"2024-03-15T23:30:00-05:00", "2024-03-16"}, // a zone: the UTC date
        {"2024-03-15T01:00:00+0200", "2024-03-14"},
        {"2024-03-15T10:00:00.123Z", "2024-03-15"},
        {"03/15/2024", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"15 March 2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Repo::dateOrNull(QString::fromLatin1(text)), expected) << text;
}

TEST(DirectoryRepositoryFormats, ObjectPathsStayInsideTheOrganizationsFolders)
{
    // Slashes and spaces become underscores while dots stay, so "../" turns into ".._" and cannot
    // climb out of the folder.
    EXPECT_EQ(Repo::residentPhotoPath("org1", "12B_3_../x y", "png"),
              QStringLiteral("org1/residents/12B_3_.._x_y.png"));
    EXPECT_EQ(Repo::logoPath("org1", "b7", "jpeg"), QStringLiteral("org1/buildings/b7/logo.jpeg"));
}

TEST(DirectoryRepositoryPending, PendingResidentsReplaceTheirPulledCopyOrFollowTheList)
{
    const QList<Resident> pulled{rowResident("a", "Cloud A"), rowResident("b", "Cloud B")};
    const QList<Resident> local{rowResident("b", "Local B"), rowResident("c", "Local C"),
                                rowResident("d", "Local D")};
    // "b" takes its local copy in the pulled position, "c" is not in the pulled list and is
    // appended, "gone" has no local resident and is skipped, and "d" is left out because it is not
    // pending.
    const QList<Resident> merged =
        DirectorySyncService::withPendingResidents(pulled, local, {"b", "c", "gone"});
    QStringList names;
    for (const Resident& r : merged)
        names.append(r.name);
    EXPECT_EQ(names, (QStringList{"Cloud A", "Local B", "Local C"}));
    EXPECT_EQ(DirectorySyncService::withPendingResidents(pulled, local, {}), pulled);
}

TEST(DirectoryRepositoryPending, WithoutTheCloudNothingIsMarkedOrPulled)
{
    TestEnv env;
    DirectoryState state;
    DirectorySyncService sync(state);
    // Without a cloud the mark is not stored, so there is nothing to retry and retryPending
    // reports success.
    runTask(sync.markPending({"a"}));
    EXPECT_FALSE(runTask(sync.isPending("a")));
    EXPECT_TRUE(runTask(sync.retryPending()));
    EXPECT_EQ(runTask(sync.pull()), std::nullopt);
    try {
        // Unlike the calls above, a push asked for without a cloud is an error, not a silent
        // no-op.
        runTask(sync.pushLocal());
        ADD_FAILURE() << "pushed without a cloud";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Bad state: Cloud workspace is not connected."));
    }
}

TEST(DirectoryRepositorySnapshot, ExtraApartmentsAreThoseNoResidentLivesIn)
{
    CloudDirectorySnapshot s;
    EXPECT_FALSE(s.hasData());
    s.apartments = {"2", "10", "101", "PH"};
    s.residents = {rowResident("a", "Ana")};
    s.residents[0].apartmentNumber = QStringLiteral("10");
    EXPECT_TRUE(s.hasData());
    // Ana lives in 10, so that number drops out and the others keep their order.
    EXPECT_EQ(s.apartmentsWithoutResidents(), (QStringList{"2", "101", "PH"}));
}
