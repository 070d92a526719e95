// Every store reads what it stored for a company before and during an outage
// (tests/data/stored/<store>/organization.json and organization.db, under the organization's key
// and the test's own organization and user): while the server is away the list reads back
// unchanged; once it is back, the next process's first read finds the queues, the seeded flag,
// the parked records and the records saved without a company, and brings the cloud in step.

#include "core/store/stored_fixtures.h"

#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/incidents/incident_report_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/work_orders/work_order_service.h"
#include "support/local_zone.h"

#include <algorithm>
#include <functional>

namespace {

struct StoredCloudTest;

struct StoredCloudCase {
    const char* store;
    // The store's preferences keys begin with one of these.
    QStringList prefixes;
    // Writes, through the store while the server answers, the cloud rows the stored state
    // refers to (records already in the cloud, records whose deletion is queued).
    std::function<void(StoredCloudTest&)> putInCloud;
    // A read of the list as its page makes it, each record as one text.
    std::function<QStringList(StoredCloudTest&)> read;
    std::function<QStringList()> whileAway;
    std::function<QStringList()> afterReplay;
    // The organization's cloud rows, as record ids (sorted) or as the row's values.
    std::function<QStringList(StoredCloudTest&)> cloud;
    std::function<QStringList()> inCloud;
};

void PrintTo(const StoredCloudCase& c, std::ostream* os)
{
    *os << c.store;
}

struct StoredCloudTest : PrivateServerE2eFixture, ::testing::WithParamInterface<StoredCloudCase> {
    LocalZone zone{"America/New_York"};
    QString org;

    void SetUp() override
    {
        PrivateServerE2eFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
        org = workspace.organizationId;
        runTask(env.context().tenantSession().setActiveOrganization(org));
        const QString building = ws.serviceInsert(QStringLiteral("buildings"),
                                                  QJsonObject{{"organization_id", org}, {"name", "Main"}})
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("id"))
                                     .toString();
        ws.serviceInsert(
            QStringLiteral("apartments"),
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", "4B"}});
    }

    // One column of the organization's rows of the table, sorted.
    QStringList cloudColumn(const QString& table, const QString& column)
    {
        QStringList values;
        for (const QJsonValue& row :
             ws.serviceSelect(table, QStringLiteral("select=%1&organization_id=eq.%2").arg(column, org)))
            values.append(row.toObject().value(column).toVariant().toString());
        values.sort();
        return values;
    }

    // A queue or pending mark left after the replay: none, an empty list or false.
    bool isEmptyValue(const QString& key)
    {
        if (const auto list = prefs().getStringList(key))
            return list->isEmpty();
        if (const auto flag = prefs().getBool(key))
            return !*flag;
        const QString text = prefs().stringOr(key);
        return text.isEmpty() || text == QStringLiteral("[]");
    }
};

QStringList sortedIds(std::initializer_list<QString> ids)
{
    QStringList list(ids);
    list.sort();
    return list;
}

PackageRecord inUtc(PackageRecord p)
{
    // Read back from the cloud, a parcel's time is held in UTC.
    p.receivedAt = p.receivedAt.toUTC();
    return p;
}

QList<Resident> residentsAsListed()
{
    const stored::OrganizationResidents r = stored::organizationResidents();
    return {r.a, r.b};
}

// The company's side maps as the cloud's directory left them when the values were stored.
QStringList organizationDirectory(const QStringList& pending)
{
    QStringList texts =
        stored::directoryTexts(residentsAsListed(), stored::extraApartments(),
                               {{QStringLiteral("10B"), QStringLiteral("Other")},
                                {QStringLiteral("2A"), QStringLiteral("Studio")},
                                {QStringLiteral("4B"), QStringLiteral("2 Bedroom 1 Bathroom")}},
                               {{QStringLiteral("4B"), 850}});
    texts.append(QStringLiteral("pending: ") + pending.join(QStringLiteral(", ")));
    return texts;
}

const StoredCloudCase StoredCloudCases[] = {
    {"work_orders",
     {WorkOrderService::BaseKey},
     [](StoredCloudTest&) {
         const auto o = stored::organizationWorkOrders();
         ASSERT_TRUE(runTask(WorkOrderService().save(o.a)));
         ASSERT_TRUE(runTask(WorkOrderService().save(o.d)));
     },
     [](StoredCloudTest&) {
         const WorkOrderService::Listing listed = runTask(WorkOrderService().listing());
         QStringList texts = stored::texts(listed.records);
         for (auto it = listed.parked.begin(); it != listed.parked.end(); ++it)
             texts.append(QStringLiteral("parked %1: %2").arg(it.key(), it.value()));
         return texts;
     },
     [] {
         const auto o = stored::organizationWorkOrders();
         return stored::texts(QList<WorkOrder>{o.u, o.s, o.p, o.c, o.b, o.a}) +
                QStringList{QStringLiteral("parked %1: The request's cost is above the company's limit.")
                                .arg(o.p.id)};
     },
     [] {
         // S was removed in the cloud after the first upload: not uploaded again. D's deletion
         // went through. B's confirmation went out once its row reached the cloud.
         const auto o = stored::organizationWorkOrders();
         const WorkOrder b = o.b.copyWith({.notificationStatus = WorkOrder::Sent});
         return stored::texts(QList<WorkOrder>{o.u, o.p, o.c, b, o.a}) +
                QStringList{QStringLiteral("parked %1: The request's cost is above the company's limit.")
                                .arg(o.p.id)};
     },
     [](StoredCloudTest& t) {
         return t.cloudColumn(QStringLiteral("work_orders"), QStringLiteral("client_record_id"));
     },
     [] {
         const auto o = stored::organizationWorkOrders();
         return sortedIds({o.a.id, o.b.id, o.c.id, o.u.id});
     }},

    {"parcels",
     {PackageService::BaseKey},
     [](StoredCloudTest& t) {
         const auto o = stored::organizationParcels();
         // Parcel ids are the cloud's keys across companies: no row of an earlier run may hold them.
         t.ws.request(
             "DELETE",
             QStringLiteral("/rest/v1/packages?id=in.(%1,%2,%3,%4)").arg(o.a.id, o.b.id, o.c.id, o.s.id), {},
             t.ws.serviceKey());
         ASSERT_TRUE(runTask(PackageService().save(o.a)));
     },
     [](StoredCloudTest&) { return stored::texts(runTask(PackageService().all())); },
     [] {
         const auto o = stored::organizationParcels();
         return stored::texts(QList<PackageRecord>{inUtc(o.s), o.c, o.b, inUtc(o.a)});
     },
     [] {
         const auto o = stored::organizationParcels();
         return stored::texts(QList<PackageRecord>{inUtc(o.c), inUtc(o.b), inUtc(o.a)});
     },
     [](StoredCloudTest& t) { return t.cloudColumn(QStringLiteral("packages"), QStringLiteral("id")); },
     [] {
         const auto o = stored::organizationParcels();
         return sortedIds({o.a.id, o.b.id, o.c.id});
     }},

    {"incidents",
     {IncidentReportService::BaseKey},
     [](StoredCloudTest&) {
         ASSERT_TRUE(runTask(IncidentReportService().save(stored::organizationIncidents().a)));
     },
     [](StoredCloudTest&) {
         return stored::texts(runTask(IncidentReportService().all(QStringLiteral("4B"))));
     },
     [] {
         const auto o = stored::organizationIncidents();
         return stored::texts(QList<IncidentReport>{o.c, o.b, o.a});
     },
     [] {
         const auto o = stored::organizationIncidents();
         return stored::texts(QList<IncidentReport>{o.c, o.b, o.a});
     },
     [](StoredCloudTest& t) {
         return t.cloudColumn(QStringLiteral("incidents"), QStringLiteral("client_record_id"));
     },
     [] {
         const auto o = stored::organizationIncidents();
         return sortedIds({o.a.id, o.b.id, o.c.id});
     }},

    {"apartment_inspections",
     {InspectionDatabaseService::BaseKey + QLatin1Char('.')},
     [](StoredCloudTest& t) {
         const auto o = stored::organizationInspections();
         InspectionDatabaseService& store = InspectionDatabaseService::shared();
         ASSERT_TRUE(runTask(store.saveInspection(o.a)));
         ASSERT_TRUE(runTask(store.saveInspection(o.d)));
         runTask(store.close());
         stored::installFile(QStringLiteral("apartment_inspections"), QStringLiteral("organization.db"),
                             QDir(t.env.env().documentsDir())
                                 .filePath(QStringLiteral("vantorel_") + QString(t.org).remove(u'-') +
                                           QStringLiteral(".db")));
     },
     [](StoredCloudTest&) { return stored::texts(stored::wholeInspections()); },
     [] {
         const auto o = stored::organizationInspections();
         return stored::texts(QList<InspectionDraft>{o.s, o.c, o.b, o.a});
     },
     [] {
         // The pull keeps rows the cloud lacks; S is not uploaded again.
         const auto o = stored::organizationInspections();
         return stored::texts(QList<InspectionDraft>{o.s, o.c, o.b, o.a});
     },
     [](StoredCloudTest& t) {
         return t.cloudColumn(QStringLiteral("inspections"), QStringLiteral("client_record_id"));
     },
     [] {
         const auto o = stored::organizationInspections();
         return sortedIds({o.a.id, o.b.id, o.c.id});
     }},

    {"property_inspections",
     {PropertyInspectionService::BaseKey},
     [](StoredCloudTest&) {
         ASSERT_TRUE(runTask(
             PropertyInspectionService::instance().save(stored::organizationPropertyInspections().a)));
     },
     [](StoredCloudTest&) { return stored::texts(runTask(PropertyInspectionService::instance().all())); },
     [] {
         // U, saved without a company, is taken into the company's list even while the server is away.
         const auto o = stored::organizationPropertyInspections();
         return stored::texts(QList<PropertyInspectionRecord>{o.u, o.s, o.c, o.b, o.a});
     },
     [] {
         const auto o = stored::organizationPropertyInspections();
         return stored::texts(QList<PropertyInspectionRecord>{o.u, o.c, o.b, o.a});
     },
     [](StoredCloudTest& t) {
         return t.cloudColumn(QStringLiteral("property_inspections"), QStringLiteral("client_record_id"));
     },
     [] {
         const auto o = stored::organizationPropertyInspections();
         return sortedIds({o.a.id, o.b.id, o.c.id, o.u.id});
     }},

    {"inspection_schedule",
     {PropertyInspectionScheduleService::BaseKey},
     [](StoredCloudTest&) {
         runTask(PropertyInspectionScheduleService::instance().save(stored::olderCloudSchedule()));
     },
     [](StoredCloudTest&) {
         return QStringList{
             stored::scheduleText(runTask(PropertyInspectionScheduleService::instance().load()))};
     },
     [] { return QStringList{stored::scheduleText(stored::organizationSchedule())}; },
     [] { return QStringList{stored::scheduleText(stored::organizationSchedule())}; },
     [](StoredCloudTest& t) {
         // The change made while the server was away replaces the cloud's older row.
         return t.cloudColumn(QStringLiteral("property_inspection_schedules"),
                              QStringLiteral("day_of_month")) +
                t.cloudColumn(QStringLiteral("property_inspection_schedules"),
                              QStringLiteral("reminder_days_before"));
     },
     [] {
         return QStringList{QStringLiteral("20"), QStringLiteral("3")};
     }},

    {"directory",
     {ResidentDirectoryService::BaseKey, BuildingService::ExtraApartmentsKey, ApartmentTypeService::TypesKey,
      ApartmentTypeService::SquareFootageKey},
     [](StoredCloudTest&) {
         runTask(ResidentDirectoryService().save({stored::organizationResidents().a}));
         runTask(DirectorySyncService().pushLocal());
     },
     [](StoredCloudTest&) {
         // The directory page: a pull (which retries the pending residents) replaces the list.
         try {
             if (const auto snapshot = runTask(DirectorySyncService().pull()))
                 runTask(DirectorySyncService().replaceLocalResidents(snapshot->organizationId,
                                                                      snapshot->residents));
         } catch (...) {
         }
         // In id order: after a pull the list is in the cloud's order.
         QList<Resident> residents = runTask(ResidentDirectoryService().loadSaved());
         std::sort(residents.begin(), residents.end(),
                   [](const Resident& a, const Resident& b) { return a.id < b.id; });
         QStringList texts = stored::directoryTexts(
             residents, runTask(BuildingService().loadExtraApartments()),
             runTask(ApartmentTypeService().load()), runTask(ApartmentTypeService().loadSquareFootages()));
         texts.append(QStringLiteral("pending: ") +
                      runTask(DirectorySyncService().pendingResidentIds()).join(QStringLiteral(", ")));
         return texts;
     },
     [] { return organizationDirectory({stored::organizationResidents().b.id}); },
     [] { return organizationDirectory({}); },
     [](StoredCloudTest& t) {
         return t.cloudColumn(QStringLiteral("residents"), QStringLiteral("client_record_id"));
     },
     [] {
         const auto r = stored::organizationResidents();
         return sortedIds({r.a.id, r.b.id});
     }},
};

} // namespace

TEST_P(StoredCloudTest, TheStoredStateReadsBackUnchangedAndItsQueuesReachTheCloud)
{
    const StoredCloudCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.putInCloud(*this));
    for (const QString& key : prefs().keys()) {
        if (std::any_of(c.prefixes.begin(), c.prefixes.end(),
                        [&](const QString& p) { return key.startsWith(p); }))
            prefs().remove(key);
    }
    const QStringList installed =
        stored::install(prefs(), c.store, QStringLiteral("organization"), org, workspace.manager.id);

    own->stop();
    EXPECT_EQ(stored::lines(c.read(*this)), stored::lines(c.whileAway()));

    own->start();
    restartProcess();
    connectCloud();
    EXPECT_EQ(stored::lines(c.read(*this)), stored::lines(c.afterReplay()));
    EXPECT_EQ(stored::lines(c.cloud(*this)), stored::lines(c.inCloud()));
    for (const QString& key : installed) {
        if (key.contains(QStringLiteral(".pending_"))) {
            EXPECT_TRUE(isEmptyValue(key)) << key.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoredCloudTest, ::testing::ValuesIn(StoredCloudCases),
                         [](const auto& info) { return std::string(info.param.store); });
