/*
 * Checks how a PackageRecord is written to local JSON and to a cloud row, how it is read back from
 * each form, and what copyWith carries over. The fixture pins the two things the expected times
 * rest on: the clock, which supplies the time of receipt when the stored one is unreadable, and a
 * local zone five hours behind UTC. Local JSON keeps the time form the record holds while a cloud
 * row is converted to UTC, so the tests look at the written text as well as the instant.
 */
#include "core/front_desk/package_record.h"

#include "core/front_desk/package_test_support.h"
#include "support/test_env.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct PackageRecordTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"EST5"};
    void SetUp() override { env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC)); }
};

QJsonObject parsePackage(const char* json)
{
    // Malformed text gives an empty object rather than an error, so a typo in a literal would show
    // up as a record full of defaults.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// A stored parcel of an older version (keys missing) must still read with the documented
// defaults, and text columns that came back as numbers must not vanish.
TEST_F(PackageRecordTest, MissingKeysTakeTheDefaultsAndNumbersReadAsText)
{
    const PackageRecord p = PackageRecord::fromJson(
        parsePackage(R"({"id":"PKG-1","apartmentNumber":101,"receivedAt":"yesterday"})"));
    EXPECT_EQ(p.apartmentNumber, QStringLiteral("101"));
    EXPECT_EQ(p.carrier, QStringLiteral("Other"));
    EXPECT_EQ(p.status, QStringLiteral("Received"));
    EXPECT_EQ(p.notificationPreference, QStringLiteral("Auto"));
    EXPECT_EQ(p.notificationStatus, QStringLiteral("Pending"));
    EXPECT_EQ(p.parcelType, QStringLiteral("Parcel"));
    EXPECT_EQ(p.receivedAt, env.clock().now()); // unparsable: now
    EXPECT_FALSE(p.pickedUpAt.has_value());

    // A null counts as a missing key and takes the default, whereas a text that is present is kept
    // even when empty.
    const PackageRecord nulls = PackageRecord::fromJson(parsePackage(R"({"carrier":null,"status":""})"));
    EXPECT_EQ(nulls.carrier, QStringLiteral("Other"));
    EXPECT_EQ(nulls.status, QString()); // an empty text stays empty
}

// A parcel logged here keeps local time (no zone designator); one read from the cloud keeps UTC
// ("Z"); both survive a round trip as the same instant and the same form.
TEST_F(PackageRecordTest, JsonKeepsLocalAndUtcTimesAsHeld)
{
    PackageRecord local = parcel(QStringLiteral("PKG-1"), QDateTime(QDate(2026, 3, 3), QTime(21, 0)));
    const QJsonObject json = local.toJson();
    EXPECT_EQ(json.value("receivedAt").toString(), QStringLiteral("2026-03-03T21:00:00.000"));
    // An absent key would read as undefined, not null, so this also proves that the key is
    // written.
    EXPECT_TRUE(json.value("pickedUpAt").isNull());
    EXPECT_EQ(json.keys().size(), 19);
    EXPECT_EQ(PackageRecord::fromJson(json), local);
    // QDateTime equality compares instants, so a switch to UTC would pass the comparison above;
    // the form needs its own check.
    EXPECT_EQ(PackageRecord::fromJson(json).receivedAt.timeSpec(), Qt::LocalTime);

    const PackageRecord cloud = PackageRecord::fromCloudRow(parsePackage(
        R"({"id":"PKG-2","received_at":"2026-03-04T02:00:00+00:00","picked_up_at":"2026-03-04T03:30:00.123456+00:00","signed_receipt_id":"r-1"})"));
    EXPECT_EQ(cloud.receivedAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(cloud.receivedAt, local.receivedAt); // 21:00 at UTC-5 is 02:00Z
    EXPECT_EQ(cloud.toJson().value("receivedAt").toString(), QStringLiteral("2026-03-04T02:00:00.000Z"));
    ASSERT_TRUE(cloud.pickedUpAt.has_value());
    // QTime holds milliseconds, so .123456 reads back as 123.
    EXPECT_EQ(cloud.pickedUpAt->toUTC().time(), QTime(3, 30, 0, 123));
    EXPECT_EQ(cloud.signedReceiptId, QStringLiteral("r-1"));
    EXPECT_EQ(cloud.carrier, QStringLiteral("Other"));
}

TEST_F(PackageRecordTest, TheCloudRowIsInUtcAndNeverCarriesTheReceipt)
{
    PackageRecord p = parcel(QStringLiteral("PKG-3"), QDateTime(QDate(2026, 3, 3), QTime(21, 0)));
    p.signedReceiptId = QStringLiteral("r-9");
    const QJsonObject row = p.toCloudRow(QStringLiteral("org-1"));
    EXPECT_EQ(row.value("received_at").toString(), QStringLiteral("2026-03-04T02:00:00.000Z"));
    EXPECT_EQ(row.value("organization_id").toString(), QStringLiteral("org-1"));
    EXPECT_TRUE(row.value("picked_up_at").isNull());
    // The record holds r-9, so the key is left out on purpose and not for want of a value; a null
    // member would fail too.
    EXPECT_FALSE(row.contains("signed_receipt_id"));
    EXPECT_EQ(row.keys().size(), 19);
}

TEST_F(PackageRecordTest, CopyWithChangesOnlyTheNotification)
{
    PackageRecord p = parcel(QStringLiteral("PKG-4"), QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    p.pickedUpAt = QDateTime(QDate(2026, 3, 3), QTime(9, 0));
    const PackageRecord copy = p.copyWith(QStringLiteral("Sent"), QString());
    // Comparing against a full copy with one field changed catches any other field that copyWith
    // drops, the optional pickup time included.
    PackageRecord expected = p;
    expected.notificationStatus = QStringLiteral("Sent");
    EXPECT_EQ(copy, expected);
}
