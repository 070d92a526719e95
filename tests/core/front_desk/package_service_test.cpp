#include "core/front_desk/package_service.h"

#include "core/front_desk/package_test_support.h"
#include "core/saas/saas_test_support.h"
#include "platform/prefs/preferences_store.h"

namespace {

const QString PackagesKey = QStringLiteral("korvalinde.front_desk.packages.v1.local");

struct PackageLocalTest : SaasFixture {
    PackageService store;
    QDateTime at(int hour, int minute = 0) const { return QDateTime(QDate(2026, 3, 4), QTime(hour, minute)); }
};

} // namespace

// Without a ready cloud the list lives here alone, newest first; save is always current and no
// queue is written; the notification is stored as "Pending" with the local-mode sentence.
TEST_F(PackageLocalTest, WithoutACloudTheListIsLocalNewestFirst)
{
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    EXPECT_TRUE(runTask(store.save(parcel("PKG-1", at(8)))));
    EXPECT_TRUE(runTask(store.save(parcel("PKG-2", at(10)))));
    EXPECT_TRUE(runTask(store.save(parcel("PKG-3", at(9)))));
    EXPECT_EQ(idsOf(runTask(store.all())), (QStringList{"PKG-2", "PKG-3", "PKG-1"}));

    PackageRecord none = parcel("PKG-3", at(9));
    none.notificationPreference = QStringLiteral("None");
    none.notificationStatus = QStringLiteral("Not Sent");
    const QString savedLocally = QStringLiteral(
        "Parcel saved locally. Connect the cloud notification service to send email or text messages.");
    const PackageNotificationResult result = runTask(store.notifyResident(none));
    EXPECT_EQ(result, (PackageNotificationResult{"Pending", savedLocally, {}}));
    const PackageRecord stored = runTask(store.all()).at(1);
    EXPECT_EQ(stored.notificationStatus, QStringLiteral("Pending"));
    EXPECT_EQ(stored.notificationError, savedLocally);
    for (const QString& key : prefs().keys())
        EXPECT_FALSE(key.startsWith(PackagesKey + QLatin1Char('.'))) << key.toStdString();
}

// Text under the key that is not JSON must never be replaced by a list without it: all and save
// fail with one sentence and write nothing.
TEST_F(PackageLocalTest, StoredTextThatIsNotJsonFailsAndIsKept)
{
    const QString broken = QStringLiteral("[{\"id\":\"PKG-1\",");
    prefs().setString(PackagesKey, broken);
    try {
        runTask(store.all());
        ADD_FAILURE() << "all() read broken text";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("The parcels stored on this computer could not be read: ")))
            << error.message().toStdString();
    }
    EXPECT_THROW(runTask(store.save(parcel("PKG-2", at(9)))), AppError);
    const PackageNotificationResult result = runTask(store.notifyResident(parcel("PKG-2", at(9))));
    EXPECT_EQ(result.status, QStringLiteral("Pending"));
    EXPECT_EQ(prefs().stringOr(PackagesKey), broken);

    // JSON that is no list, and elements that are no objects, read as nothing.
    prefs().setString(PackagesKey, QStringLiteral("{\"id\":\"PKG-1\"}"));
    EXPECT_TRUE(runTask(store.all()).isEmpty());
    prefs().setString(PackagesKey, QStringLiteral("[1, \"x\", {\"id\":\"PKG-5\"}]"));
    EXPECT_EQ(idsOf(runTask(store.all())), QStringList{"PKG-5"});
}
