/*
 * Fixture for dashboard tests that fixes the time and seeds the stores a dashboard reads.
 * Residents, extra apartments and settings are saved through their services, while work orders and
 * parcels are written as encoded text straight into the preferences. Seeding belongs after SetUp,
 * which prepares the base fixture and then sets the clock.
 */
#pragma once

#include "app/root_app.h"
#include "core/directory/building_service.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_test_support.h"
#include "core/front_desk/package_service.h"
#include "core/front_desk/package_test_support.h"
#include "core/saas/saas_test_support.h"
#include "core/work_orders/work_order_service.h"
#include "features/dashboard/dashboard_page_state.h"
#include "platform/prefs/preferences_store.h"

// Local mode with the clock at 10:00 on 4 March 2026, in a zone five hours behind UTC.
struct DashboardFixture : SaasFixture {
    // Stands before now because members are initialised in order of declaration, and now is built
    // as a local time.
    LocalZone zone{"EST5"};
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(10, 0));

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(now);
    }

    void storeResidents(const QList<Resident>& residents)
    {
        runTask(ResidentDirectoryService().save(residents));
    }
    void storeExtraApartments(const QStringList& numbers)
    {
        runTask(BuildingService().saveExtraApartments(numbers));
    }
    void storeOrders(const QList<WorkOrder>& orders)
    {
        prefs().setString(WorkOrderService::LocalKey, WorkOrderService::encode(orders));
    }
    void storeParcels(const QList<PackageRecord>& parcels)
    {
        // The key is put together here from BaseKey and the suffix, so it must stay equal to the
        // one the service reads in local mode.
        prefs().setString(PackageService::BaseKey + QStringLiteral(".local"),
                          PackageService::encode(parcels));
    }
    void storeSettings(const QString& building, const QString& address)
    {
        PropertySettings s;
        s.buildingName = building;
        s.address = address;
        runTask(PropertySettingsService().save(s));
    }

    // Callers choose what the tests vary; the rest is constant, so id "7" gives the title "Request
    // 7" in apartment 4B.
    static WorkOrder order(const QString& id, const QString& status, const QString& priority,
                           QDateTime createdAt)
    {
        WorkOrder w;
        w.id = id;
        w.title = QStringLiteral("Request ") + id;
        w.apartmentNumber = QStringLiteral("4B");
        w.requestCategory = QStringLiteral("Plumbing");
        w.residentName = QStringLiteral("mary ann lee");
        w.status = status;
        w.priority = priority;
        w.createdAt = std::move(createdAt);
        return w;
    }
};
