// Every store reads the values stored on this computer in local mode, as the stores wrote them
// (tests/data/stored/<store>/local.json and local.db), back as exactly the records they came from.

#include "core/store/stored_fixtures.h"

#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/incidents/incident_report_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/saas/saas_test_support.h"
#include "core/work_orders/work_order_service.h"
#include "support/local_zone.h"

#include <functional>

namespace {

struct StoredLocalCase {
    const char* store;
    // What the store lists through its public reads, each record as one text.
    std::function<QStringList()> read;
    std::function<QStringList()> expected;
};

void PrintTo(const StoredLocalCase& c, std::ostream* os)
{
    *os << c.store;
}

const StoredLocalCase StoredLocalCases[] = {
    {"work_orders", [] { return stored::texts(runTask(WorkOrderService().all())); },
     [] { return stored::texts(stored::localWorkOrders()); }},
    {"parcels", [] { return stored::texts(runTask(PackageService().all())); },
     [] { return stored::texts(stored::localParcels()); }},
    {"incidents", [] { return stored::texts(runTask(IncidentReportService().all(QStringLiteral("4B")))); },
     [] { return stored::texts(stored::localIncidents()); }},
    {"apartment_inspections",
     [] {
         stored::installFile("apartment_inspections", "local.db",
                             QDir(Environment::current().documentsDir()).filePath("vantorel_local.db"));
         return stored::texts(stored::wholeInspections());
     },
     [] { return stored::texts(stored::localInspections()); }},
    {"property_inspections",
     [] { return stored::texts(runTask(PropertyInspectionService::instance().all())); },
     [] { return stored::texts(stored::localPropertyInspections()); }},
    {"inspection_schedule",
     [] {
         return QStringList{
             stored::scheduleText(runTask(PropertyInspectionScheduleService::instance().load()))};
     },
     [] { return QStringList{stored::scheduleText(stored::localSchedule())}; }},
    {"directory",
     [] {
         return stored::directoryTexts(runTask(ResidentDirectoryService().loadSaved()),
                                       runTask(BuildingService().loadExtraApartments()),
                                       runTask(ApartmentTypeService().load()),
                                       runTask(ApartmentTypeService().loadSquareFootages()));
     },
     [] {
         return stored::directoryTexts(stored::localResidents(), stored::extraApartments(),
                                       stored::apartmentTypes(), stored::squareFootages());
     }},
};

struct StoredLocalTest : SaasFixture, ::testing::WithParamInterface<StoredLocalCase> {
    // The stored times are local times of the computer that wrote them.
    LocalZone zone{"America/New_York"};
};

} // namespace

TEST_P(StoredLocalTest, TheStoredValuesReadBackAsTheRecordsTheyWereWrittenFrom)
{
    stored::install(prefs(), GetParam().store, QStringLiteral("local"));
    EXPECT_EQ(stored::lines(GetParam().read()), stored::lines(GetParam().expected()));
    // And again after a restart, from the file rather than from what this process wrote.
    restart();
    EXPECT_EQ(stored::lines(GetParam().read()), stored::lines(GetParam().expected()));
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoredLocalTest, ::testing::ValuesIn(StoredLocalCases),
                         [](const auto& info) { return std::string(info.param.store); });
