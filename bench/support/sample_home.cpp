/*
 * Makes up residents and work orders and seeds a complete local home with them. Values follow from
 * the index, so the same count gives the same records again. seedLocalHome() installs an
 * environment for the given folders, stores the four kinds of record, reads them back, and
 * uninstalls the environment before it compares the counts.
 */
#include "sample_home.h"

#include "bench_workspace.h"
#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/work_orders/work_order_service.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"
#include "sample_inspections.h"
#include "sample_parcels.h"

#include <QDateTime>
#include <QVariantMap>

#include <stdexcept>

namespace bench {

QList<Resident> sampleDirectory(int count)
{
    QList<Resident> residents;
    residents.reserve(count);
    for (int i = 0; i < count; ++i) {
        Resident r;
        r.id = QStringLiteral("res-%1").arg(i);
        // The number changes first and the letter after 40 residents: index 41 gets 2B. From index
        // 1040 on the apartments repeat, starting at 1A.
        r.apartmentNumber = QStringLiteral("%1%2").arg(i % 40 + 1).arg(QChar(u'A' + (i / 40) % 26));
        r.name = QStringLiteral("Resident number %1").arg(i);
        r.email = QStringLiteral("resident%1@example.test").arg(i);
        r.phone = QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 9 == 0)
            r.status = Resident::MovedOut;
        residents.append(r);
    }
    return residents;
}

QList<WorkOrder> sampleOrders(int count)
{
    static const char* statuses[] = {"Open", "In Progress", "Completed"};
    static const char* priorities[] = {"Low", "Medium", "High", "Emergency"};
    QList<WorkOrder> orders;
    orders.reserve(count);
    // No time zone is given, so this is eight o'clock local time.
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        WorkOrder w;
        w.id = QString::number(1'735'718'400'000'000LL + i);
        w.apartmentNumber = QStringLiteral("%1A").arg(i % 40 + 1);
        w.residentName = QStringLiteral("Resident number %1").arg(i % 5000);
        w.title = QStringLiteral("Request %1").arg(i);
        w.description = QStringLiteral("The kitchen faucet drips steadily after use.");
        // 3 and 4 share no factor, so twelve orders in a row cover each pairing of status and
        // priority once.
        w.status = QString::fromLatin1(statuses[i % 3]);
        w.priority = QString::fromLatin1(priorities[i % 4]);
        w.createdAt = start.addSecs(qint64(i) * 600);
        orders.append(w);
    }
    return orders;
}

void seedLocalHome(const QString& appDataDir, const QString& documentsDir, int count)
{
    Environment::Parts parts;
    parts.appDataDir = appDataDir;
    parts.documentsDir = documentsDir;
    parts.clock = std::make_unique<SystemClock>();
    parts.secrets = std::make_shared<InMemorySecretStore>();
    // Installed before anything is written: the services below are given no folder, and the
    // preferences come from Environment::current().
    AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
    PreferencesStore& prefs = Environment::current().prefs();
    // The lists in the older layout, moved into rows by a read as the application moves them.
    prefs.setString(WorkOrderService::LocalKey, WorkOrderService::encode(sampleOrders(count)));
    prefs.setString(PackageService::BaseKey + QStringLiteral(".local"),
                    PackageService::encode(sampleParcels(count, 1'735'718'400'000'000LL)));
    run(ResidentDirectoryService().save(sampleDirectory(count)));
    // These two reads do the moving, so they must follow the setString() calls above; their sizes
    // serve the check at the end.
    const WorkOrderService::Listing orders = run(WorkOrderService().listing());
    const PackageService::Listing parcels = run(PackageService().listing());
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(storedInspectionRow(sampleInspection(i)));
    // Inspections go past the store, straight into the file whose path the service gives.
    insertInspectionRows(run(InspectionDatabaseService::shared().database()), rows);
    const int inspections = run(InspectionDatabaseService::shared().inspectionCount());
    const qsizetype residents = run(ResidentDirectoryService().loadSaved()).size();
    AppContext::uninstall();
    // Compared after uninstall(), so a short count throws with no home left installed.
    if (orders.records.size() != count || parcels.records.size() != count || inspections != count ||
        residents != count)
        throw std::runtime_error("the home was not seeded whole");
}

} // namespace bench
