/*
 * Gives front desk tests a fixed local evening, shortcuts that write packages and residents to
 * storage, and a sample log with a spread of parcel states. SetUp fixes the clock after the base
 * fixture has prepared env; a test then stores its records and lets the code under test load them.
 */
#pragma once

#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_test_support.h"
#include "core/front_desk/package_service.h"
#include "core/front_desk/package_test_support.h"
#include "core/saas/saas_test_support.h"
#include "features/front_desk/front_desk_page_state.h"
#include "features/front_desk/receive_parcel_dialog_state.h"
#include "platform/prefs/preferences_store.h"

// Local mode with the clock at 23:45 on 4 March 2026 in a zone five hours behind UTC.
struct FrontDeskFixture : SaasFixture {
    // At 23:45 here it is already 04:45 on 5 March in UTC, so code that takes the day from UTC
    // gets "today" wrong.
    LocalZone zone{"EST5"};
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(23, 45));

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(now);
    }
    QString localKey() const { return PackageService::BaseKey + QStringLiteral(".local"); }
    void store(const QList<PackageRecord>& packages)
    {
        // Written straight to the preferences in the service's own encoding, so a test can set the
        // log without going through the service's actions.
        prefs().setString(localKey(), PackageService::encode(packages));
    }
    void storeResidents(const QList<Resident>& residents)
    {
        runTask(ResidentDirectoryService().save(residents));
    }

    // A varied log: two awaiting pickup (UPS at 23:30 today, LaserShip yesterday), one picked up
    // without a receipt, one signed for, one returned.
    QList<PackageRecord> sampleLog() const
    {
        PackageRecord ups = parcel("PKG-1", QDateTime(QDate(2026, 3, 4), QTime(23, 30)));
        ups.notificationStatus = QStringLiteral("Not Sent");
        PackageRecord laser = parcel("PKG-2", QDateTime(QDate(2026, 3, 3), QTime(9, 5)));
        laser.carrier = QStringLiteral("LaserShip");
        laser.apartmentNumber = QStringLiteral("202");
        laser.residentName = QStringLiteral("Bo Chen");
        // One record without a barcode, for code that has to cope with the empty value.
        laser.barcode.clear();
        laser.notificationStatus = QStringLiteral("Pending");
        PackageRecord picked =
            parcel("PKG-3", QDateTime(QDate(2026, 3, 2), QTime(14, 0)), PackageRecord::PickedUp);
        picked.carrier = QStringLiteral("FedEx");
        picked.notificationStatus = QStringLiteral("Sent");
        PackageRecord signedFor =
            parcel("PKG-4", QDateTime(QDate(2026, 3, 1), QTime(12, 0)), PackageRecord::PickedUp);
        signedFor.carrier = QStringLiteral("Amazon");
        signedFor.signedReceiptId = QStringLiteral("receipt-4");
        signedFor.notificationStatus = QStringLiteral("Sent");
        // Fifteen minutes after midnight on the last day of February, close to both a day and a
        // month boundary.
        PackageRecord returned =
            parcel("PKG-5", QDateTime(QDate(2026, 2, 28), QTime(0, 15)), PackageRecord::Returned);
        returned.carrier = QStringLiteral("DHL");
        returned.notificationStatus = QStringLiteral("Failed");
        returned.description = QStringLiteral("Refrigerated item");
        return {ups, laser, picked, signedFor, returned};
    }
};
