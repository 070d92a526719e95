// Every local-first store through an outage: the workspace server (a process of the test's own)
// stops after 70 of 200 saves and comes back after 140. Every record stays on this computer,
// the next read brings each one to the cloud exactly once, and the two lists then agree.
//
// Each store is one row: how its page saves one record, how it lists them (the read that
// replays the queue) and what the cloud holds, through the store's public interface only.

#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/directory/supabase_directory_repository.h"
#include "core/front_desk/package_service.h"
#include "core/incidents/incident_report_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/inventory/inventory_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/owed_effects.h"
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "support/counting_network.h"
#include "support/local_zone.h"
#include "support/prefs_write_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

struct OutageFixture;

// id → what the list shows of the record.
using OutageListing = QMap<QString, QString>;
// One entry per cloud row, so that a record written twice shows twice.
using OutageRows = QList<QPair<QString, QString>>;

struct OutageStore {
    const char* name;
    // Saves record i as its page does: true when the cloud took it at once.
    std::function<bool(OutageFixture&, int i)> save;
    // The records this computer lists, through the read that replays what waits for the cloud.
    std::function<OutageListing(OutageFixture&)> listLocal;
    // The organization's rows in the cloud.
    std::function<OutageRows(OutageFixture&)> listCloud;
    // What else the store owes each record once it is in the cloud (e-mails, notices, photos).
    std::function<void(OutageFixture&)> owed = {};
};

void PrintTo(const OutageStore& s, std::ostream* os)
{
    *os << s.name;
}

std::string outageLines(const OutageListing& listing)
{
    QStringList lines;
    for (auto it = listing.begin(); it != listing.end(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value());
    return lines.join(u'\n').toStdString();
}

struct OutageFixture : PrivateServerE2eFixture {
    LocalZone zone{"America/New_York"};
    QString org;
    qint64 base = 0;
    QString residentEmail;

    void SetUp() override
    {
        PrivateServerE2eFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
        org = workspace.organizationId;
        runTask(env.context().tenantSession().setActiveOrganization(org));
        const QString building = ws.serviceInsert(QStringLiteral("buildings"),
                                                  QJsonObject{{"organization_id", org}, {"name", "Tower"}})
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("id"))
                                     .toString();
        ws.serviceInsert(
            QStringLiteral("apartments"),
            QJsonObject{{"organization_id", org}, {"building_id", building}, {"apartment_number", "101"}});
        base = WorkspaceServer::uniqueRecordNumber();
        residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
    }

    QString idOf(int i) const { return QString::number(base + i); }

    OutageRows cloudRows(const QString& table, const QString& idColumn, const QString& labelColumn)
    {
        OutageRows rows;
        for (const QJsonValue& row : ws.serviceSelect(
                 table, QStringLiteral("select=%1,%2&organization_id=eq.%3").arg(idColumn, labelColumn, org)))
            rows.append(
                {row.toObject().value(idColumn).toString(), row.toObject().value(labelColumn).toString()});
        return rows;
    }
};

struct StoreOutageTest : OutageFixture, ::testing::WithParamInterface<OutageStore> {};

// The i-th service request a resident files in the outage tables.
WorkOrder outageRequest(const OutageFixture& t, int i)
{
    WorkOrder w;
    w.id = t.idOf(i);
    w.requestNumber = ServiceRequestNumberService::format(i + 1);
    w.title = QStringLiteral("Leak %1").arg(i);
    w.apartmentNumber = QStringLiteral("101");
    w.residentEmail = t.residentEmail;
    w.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i);
    return w;
}

const OutageStore OutageStores[] = {
    {"work_orders",
     [](OutageFixture& t, int i) {
         WorkOrder w = outageRequest(t, i);
         // Filed once with its confirmation e-mail owed; while the cloud is away the e-mail waits.
         w.notificationStatus = WorkOrder::Pending;
         WorkOrderService store;
         if (runTask(store.saveOwingConfirmation(w))) {
             EXPECT_EQ(runTask(store.notifyResident(w)).status, WorkOrder::Sent) << i;
             return true;
         }
         return false;
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const WorkOrder& w : runTask(WorkOrderService().all()))
             listed.insert(w.id, w.title);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("work_orders"), QStringLiteral("client_record_id"),
                            QStringLiteral("title"));
     },
     [](OutageFixture& t) {
         // Each request's confirmation went out once: those filed during the outage when
         // their rows reached the cloud.
         for (const WorkOrder& w : runTask(WorkOrderService().all()))
             EXPECT_EQ(w.notificationStatus, WorkOrder::Sent) << w.id.toStdString();
         QMap<QString, int> emailsPerRequest;
         for (const RecordedEmail& e : t.ws.emailsTo(t.residentEmail)) {
             const qsizetype at = e.body.indexOf(QStringLiteral("Request id: "));
             emailsPerRequest[e.body.mid(at + 12).trimmed()] += 1;
         }
         EXPECT_EQ(emailsPerRequest.size(), 200);
         for (auto it = emailsPerRequest.begin(); it != emailsPerRequest.end(); ++it)
             EXPECT_EQ(it.value(), 1) << it.key().toStdString();
     }},

    {"parcels",
     [](OutageFixture& t, int i) {
         PackageRecord p;
         p.id = QStringLiteral("PKG-") + t.idOf(i);
         p.residentId = QStringLiteral("res-101");
         p.apartmentNumber = QStringLiteral("101");
         p.residentName = QStringLiteral("Ana Ruiz");
         p.barcode = QStringLiteral("1Z") + t.idOf(i);
         p.carrier = QStringLiteral("UPS");
         p.description = QStringLiteral("Parcel %1").arg(i);
         p.receivedAt = QDateTime(QDate(2026, 3, 4), QTime(8, 0)).addSecs(i);
         p.notificationPreference = QStringLiteral("None");
         p.notificationStatus = PackageRecord::NotSent;
         // Received at the front desk: saved, then the resident notified.
         PackageService store;
         const bool current = runTask(store.save(p));
         runTask(store.notifyResident(p));
         return current;
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const PackageRecord& p : runTask(PackageService().all()))
             listed.insert(p.id, p.description);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("packages"), QStringLiteral("id"), QStringLiteral("description"));
     },
     [](OutageFixture&) {
         // Those received during the outage were announced once their rows reached the cloud.
         for (const PackageRecord& p : runTask(PackageService().all()))
             EXPECT_NE(p.notificationStatus, PackageRecord::Pending) << p.id.toStdString();
     }},

    {"incidents",
     [](OutageFixture& t, int i) {
         IncidentReport r;
         r.id = t.idOf(i);
         r.apartmentNumber = QStringLiteral("101");
         r.dateTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60);
         r.description = QStringLiteral("Incident %1").arg(i);
         // With a photo, which reaches the cloud with its report.
         const QString folder =
             QDir(t.env.env().documentsDir()).filePath(QStringLiteral("Korvalinde/incidents/") + r.id);
         QDir().mkpath(folder);
         QFile photo(QDir(folder).filePath(QStringLiteral("photo.png")));
         EXPECT_TRUE(photo.open(QIODevice::WriteOnly));
         photo.write(QByteArray("png ") + r.id.toLatin1());
         photo.close();
         r.attachments = {QDir::toNativeSeparators(photo.fileName())};
         return runTask(IncidentReportService().save(r));
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const IncidentReport& r : runTask(IncidentReportService().all(QStringLiteral("101"))))
             listed.insert(r.id, r.description);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("incidents"), QStringLiteral("client_record_id"),
                            QStringLiteral("description"));
     },
     [](OutageFixture& t) {
         for (const IncidentReport& r : runTask(IncidentReportService().all(QStringLiteral("101"))))
             EXPECT_EQ(r.attachments.size(), 1) << r.id.toStdString();
         EXPECT_EQ(t.ws.serviceSelect(QStringLiteral("incident_photos"),
                                      QStringLiteral("select=id&organization_id=eq.") + t.org)
                       .size(),
                   200);
     }},

    {"apartment_inspections",
     [](OutageFixture& t, int i) {
         InspectionDraft d;
         d.id = t.idOf(i) + QStringLiteral("_101");
         d.apartmentNumber = QStringLiteral("101");
         d.residentName = QStringLiteral("Resident %1").arg(i);
         d.inspector = QStringLiteral("Sam");
         d.inspectedAt =
             InspectionDateTime::instant(QDateTime(QDate(2025, 1, 10), QTime(15, 0), Qt::UTC).addSecs(i));
         d.total = 1;
         d.defects = 1;
         d.payload = {{"version", 2},
                      {"inspectionType", "Move Out Inspection"},
                      {"items", QJsonObject{{"KITCHEN::Stove", QJsonObject{{"section", "KITCHEN"},
                                                                           {"item", "Stove"},
                                                                           {"status", "Defect"},
                                                                           {"photos", QJsonArray{}}}}}}};
         d.itemOrder = {QStringLiteral("KITCHEN::Stove")};
         return runTask(InspectionDatabaseService::shared().saveInspection(d));
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const InspectionRecord& r : runTask(InspectionDatabaseService::shared().allInspections()))
             listed.insert(r.id, r.residentName);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("inspections"), QStringLiteral("client_record_id"),
                            QStringLiteral("resident_name_snapshot"));
     }},

    {"property_inspections",
     [](OutageFixture& t, int i) {
         PropertyInspectionRecord r;
         r.id = QStringLiteral("PI-") + t.idOf(i);
         r.inspectedAt =
             InspectionDateTime::instant(QDateTime(QDate(2025, 3, 12), QTime(15, 0), Qt::UTC).addSecs(i));
         r.inspector = QStringLiteral("Inspector %1").arg(i);
         r.propertyName = QStringLiteral("North Tower");
         r.areas = {
             {"Lobby",
              QJsonArray{QJsonObject{
                  {"name", "Doors"}, {"status", "Issue"}, {"notes", "Hinge"}, {"photos", QJsonArray{}}}}}};
         return runTask(PropertyInspectionService::instance().save(r));
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const PropertyInspectionRecord& r : runTask(PropertyInspectionService::instance().all()))
             listed.insert(r.id, r.inspector);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("property_inspections"), QStringLiteral("client_record_id"),
                            QStringLiteral("inspector_name_snapshot"));
     }},

    {"inventory",
     [](OutageFixture& t, int i) {
         InventoryItem item;
         item.id = InventoryItem::IdPrefix + t.idOf(i);
         item.name = QStringLiteral("Item %1").arg(i);
         item.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
         item.updatedAt = item.createdAt.addSecs(i);
         // With a photo copied in, which reaches the cloud with its item.
         const QString source = QDir(t.env.dir()).filePath(QStringLiteral("label.png"));
         QFile photo(source);
         EXPECT_TRUE(photo.open(QIODevice::WriteOnly));
         photo.write(QByteArray("png ") + item.id.toLatin1());
         photo.close();
         item.photos = {runTask(InventoryService::instance().copyPhoto(item.id, source))};
         return runTask(InventoryService::instance().save(item));
     },
     [](OutageFixture&) {
         OutageListing listed;
         for (const InventoryItem& item : runTask(InventoryService::instance().all()))
             listed.insert(item.id, item.name);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("inventory_items"), QStringLiteral("client_record_id"),
                            QStringLiteral("name"));
     },
     [](OutageFixture& t) {
         EXPECT_EQ(t.ws.serviceSelect(QStringLiteral("inventory_photos"),
                                      QStringLiteral("select=id&organization_id=eq.") + t.org)
                       .size(),
                   200);
     }},

    // The directory: a saved resident is queued in the same step as the list is written, then
    // the queue is replayed in one batch; the next pull replays what is left.
    {"residents",
     [](OutageFixture& t, int i) {
         Resident r;
         r.id = QStringLiteral("res-") + t.idOf(i);
         r.apartmentNumber = QStringLiteral("101");
         r.name = QStringLiteral("Resident %1").arg(i);
         DirectorySyncService sync;
         runTask(sync.saveForCloud([&](QList<Resident> residents) {
             residents.append(r);
             return residents;
         }));
         return runTask(sync.retryPending());
     },
     [](OutageFixture&) {
         // The directory page: a pull replaces the list, keeping the pending residents.
         if (const auto snapshot = runTask(DirectorySyncService().pull()))
             runTask(
                 DirectorySyncService().replaceLocalResidents(snapshot->organizationId, snapshot->residents));
         OutageListing listed;
         for (const Resident& r : runTask(ResidentDirectoryService().loadSaved()))
             listed.insert(r.id, r.name);
         return listed;
     },
     [](OutageFixture& t) {
         return t.cloudRows(QStringLiteral("residents"), QStringLiteral("client_record_id"),
                            QStringLiteral("name"));
     },
     [](OutageFixture&) { EXPECT_TRUE(runTask(DirectorySyncService().pendingResidentIds()).isEmpty()); }},
};

// The store lists `count` records, and the cloud holds each of them once, as listed here.
void expectListedOnceInTheCloud(OutageFixture& t, const OutageStore& store, int count)
{
    const OutageListing local = store.listLocal(t);
    EXPECT_EQ(local.size(), count);
    OutageListing cloud;
    for (const auto& [id, label] : store.listCloud(t)) {
        EXPECT_FALSE(cloud.contains(id)) << "in the cloud twice: " << id.toStdString();
        cloud.insert(id, label);
    }
    EXPECT_EQ(outageLines(cloud), outageLines(local));
}

} // namespace

TEST_P(StoreOutageTest, RecordsSavedWhileTheServerIsAwayReachTheCloudOnceAndNoneIsLost)
{
    const OutageStore& store = GetParam();
    // The page has been open before: the store has met the cloud once.
    store.listLocal(*this);

    constexpr int Count = 200;
    int refused = 0;
    for (int i = 0; i < Count; ++i) {
        if (i == 70)
            own->stop();
        if (i == 140)
            own->start();
        if (!store.save(*this, i))
            ++refused;
    }
    EXPECT_GE(refused, 70); // a kept connection may fail once more after the restart

    expectListedOnceInTheCloud(*this, store, Count);
    if (store.owed)
        store.owed(*this);
}

// Records saved while the server is away are replayed once it is back, and the cloud refuses them
// for good just when their parked notes cannot be written (a failing disk, or a kill at that
// write). Leaving the queue and being parked are one write: the records stay queued, no read's
// merge drops them, and once the disk and the cloud take them they go up once.
TEST_P(StoreOutageTest, ARecordRefusedForGoodIsKeptWhenItsParkedNoteCannotBeWritten)
{
    const OutageStore& store = GetParam();
    store.listLocal(*this);

    constexpr int Count = 6;
    own->stop();
    for (int i = 0; i < Count; ++i)
        store.save(*this, i);
    own->start();

    const QString refused = own->addFault({.method = QStringLiteral("POST"),
                                           .pathPrefix = QStringLiteral("/rest/v1/"),
                                           .status = 422,
                                           .body = R"({"message":"Refused by the test"})",
                                           .count = -1});
    {
        PrefsWriteLog disk(prefs().filePath());
        disk.refuseKeysEndingWith(StoreKeys{}.parked);
        store.listLocal(*this);
        disk.allowWrites();
    }
    own->removeFault(refused);

    // Read as the next process would.
    restart();
    connectCloud();
    signIn(workspace.manager);
    runTask(env.context().tenantSession().setActiveOrganization(org));
    store.listLocal(*this);
    expectListedOnceInTheCloud(*this, store, Count);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreOutageTest, ::testing::ValuesIn(OutageStores),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct DirectoryImportOutageTest : StoreOutageTest {};

} // namespace

// A workbook of 5,000 residents imported while the server is away waits in the directory's
// queue; once the server is back, the next pull sends them in a few batched requests, not one
// request per resident.
TEST_F(DirectoryImportOutageTest, AnImportQueuedDuringAnOutageIsReplayedInBatches)
{
    constexpr int Count = 5000;
    QList<Resident> imported;
    imported.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        Resident r;
        r.id = QStringLiteral("imp-") + idOf(i);
        r.apartmentNumber = QString::number(200 + i / 50);
        r.name = QStringLiteral("Resident %1").arg(i);
        imported.append(r);
    }

    own->stop();
    // As the directory page imports: merged and queued in one step, then pushed, which fails.
    DirectorySyncService sync;
    runTask(sync.saveForCloud(
        [&](QList<Resident> stored) { return ResidentSpreadsheetImport::mergeInto(stored, imported); }));
    EXPECT_THROW(runTask(sync.pushLocal()), std::exception);
    EXPECT_EQ(runTask(sync.pendingResidentIds()).size(), Count);

    own->start();
    CountingNetwork* network = CountingNetwork::install();
    std::optional<CloudDirectorySnapshot> snapshot;
    // A connection kept from before the outage may fail once more.
    for (int attempt = 0; attempt < 2 && !runTask(sync.pendingResidentIds()).isEmpty(); ++attempt) {
        try {
            snapshot = runTask(sync.pull());
        } catch (...) {
        }
    }
    EXPECT_TRUE(runTask(sync.pendingResidentIds()).isEmpty());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->residents.size(), Count);
    // Each resident once in the cloud (the server answers a thousand rows a read).
    QSet<QString> inCloud;
    for (int offset = 0; offset <= Count; offset += 1000) {
        for (const QJsonValue& row : ws.serviceSelect(
                 QStringLiteral("residents"),
                 QStringLiteral("select=client_record_id&organization_id=eq.%1&order=id&limit=1000&offset=%2")
                     .arg(org)
                     .arg(offset)))
            inCloud.insert(row.toObject().value(QStringLiteral("client_record_id")).toString());
    }
    EXPECT_EQ(inCloud.size(), Count);

    const int residentWrites = network->count("POST", QStringLiteral("/rest/v1/residents"));
    const int requests = int(network->requests.size());
    RecordProperty("resident_writes", residentWrites);
    RecordProperty("requests", requests);
    EXPECT_LE(residentWrites, 2 * Count / SupabaseDirectoryRepository::WriteBatchSize);
    EXPECT_LE(requests, 60) << network->requests.join(u'\n').toStdString();
}

namespace {

// How the notify call fails during the replay that first brings the records to the cloud.
enum class NotifyFault {
    FailsOnce,  // answered 503: nothing was sent
    AnswerLost, // the server sent, and its answer never came back (as a kill right after it leaves)
};

struct OwedNoticeStore {
    const char* name;
    const char* function; // the server function that sends the notice
    // Saves record i as its page does, owing its resident a notice.
    std::function<void(OutageFixture&, int i)> save;
    // The read that replays what waits; answers id → notification status.
    std::function<QMap<QString, QString>()> list;
    // The text in a notice's body just before the record's id.
    const char* idMark;
    // The cloud table, the column holding the record's id there, and the store's base key.
    const char* table;
    const char* idColumn;
    QString baseKey;
};

void PrintTo(const OwedNoticeStore& s, std::ostream* os)
{
    *os << s.name;
}

struct OwedNoticeCase {
    OwedNoticeStore store;
    NotifyFault fault;
};

void PrintTo(const OwedNoticeCase& c, std::ostream* os)
{
    *os << c.store.name << (c.fault == NotifyFault::FailsOnce ? "/fails_once" : "/answer_lost");
}

const OwedNoticeStore OwedNoticeStores[] = {
    {"work_orders", "notify_service_request",
     [](OutageFixture& t, int i) {
         WorkOrder w = outageRequest(t, i);
         w.notificationStatus = WorkOrder::Pending;
         WorkOrderService store;
         if (runTask(store.saveOwingConfirmation(w)))
             runTask(store.notifyResident(w));
     },
     [] {
         QMap<QString, QString> listed;
         for (const WorkOrder& w : runTask(WorkOrderService().all()))
             listed.insert(w.id, w.notificationStatus);
         return listed;
     },
     "Request id: ", "work_orders", "client_record_id", WorkOrderService::BaseKey},
    {"parcels", "notify_package_arrival",
     [](OutageFixture& t, int i) {
         PackageRecord p;
         p.id = QStringLiteral("PKG-") + t.idOf(i);
         p.residentId = QStringLiteral("res-101");
         p.apartmentNumber = QStringLiteral("101");
         p.residentName = QStringLiteral("Ana Ruiz");
         p.residentEmail = t.residentEmail;
         p.barcode = QStringLiteral("1Z") + t.idOf(i);
         p.carrier = QStringLiteral("UPS");
         p.receivedAt = QDateTime(QDate(2026, 3, 4), QTime(8, 0)).addSecs(i);
         p.notificationPreference = QStringLiteral("Email");
         PackageService store;
         runTask(store.receive(p));
         runTask(store.notifyResident(p));
     },
     [] {
         QMap<QString, QString> listed;
         for (const PackageRecord& p : runTask(PackageService().all()))
             listed.insert(p.id, p.notificationStatus);
         return listed;
     },
     "Parcel id: ", "packages", "id", PackageService::BaseKey},
};

std::vector<OwedNoticeCase> owedNoticeCases()
{
    std::vector<OwedNoticeCase> cases;
    for (const OwedNoticeStore& store : OwedNoticeStores) {
        cases.push_back({store, NotifyFault::FailsOnce});
        cases.push_back({store, NotifyFault::AnswerLost});
    }
    return cases;
}

struct OwedNoticeOutageTest : OutageFixture, ::testing::WithParamInterface<OwedNoticeCase> {};

// The notices the resident received, by the record id each names after the mark.
QMap<QString, int> noticesPerRecord(OutageFixture& t, const QString& mark)
{
    QMap<QString, int> counted;
    for (const RecordedEmail& e : t.ws.emailsTo(t.residentEmail)) {
        const qsizetype at = e.body.indexOf(mark);
        counted[e.body.mid(at + mark.size()).trimmed()] += 1;
    }
    return counted;
}

// Every one of `count` records reads "Sent" in the store's list, and its resident received exactly
// one notice naming it.
void expectEachNoticedOnce(OutageFixture& t, const QMap<QString, QString>& listed, const QString& mark,
                           int count)
{
    EXPECT_EQ(listed.size(), count);
    for (auto it = listed.begin(); it != listed.end(); ++it)
        EXPECT_EQ(it.value(), QStringLiteral("Sent")) << it.key().toStdString();
    const QMap<QString, int> notices = noticesPerRecord(t, mark);
    EXPECT_EQ(notices.size(), count);
    for (auto it = notices.begin(); it != notices.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

} // namespace

// Records saved while the server is away owe their residents a notice. The replay that brings
// them to the cloud cannot send it (the call fails, or its answer is lost after the server sent);
// the next replay sends what is still owed, and each resident gets exactly one notice per record.
TEST_P(OwedNoticeOutageTest, EveryOwedNoticeIsSentExactlyOnceAfterAFailedReplay)
{
    const OwedNoticeStore& store = GetParam().store;
    store.list(); // the page has been open before

    constexpr int Count = 12;
    own->stop();
    for (int i = 0; i < Count; ++i)
        store.save(*this, i);
    own->start();

    FaultRule fault{.method = QStringLiteral("POST"),
                    .pathPrefix = QStringLiteral("/functions/v1/") + QLatin1String(store.function),
                    .count = -1,
                    .answerLost = GetParam().fault == NotifyFault::AnswerLost};
    const QString added = own->addFault(fault);
    store.list(); // the rows reach the cloud; no notice gets through
    own->removeFault(added);
    // A notice that failed more than once waits before its next try; the next read after the wait.
    env.clock().advanceMs(60 * 60 * 1000);
    const QMap<QString, QString> listed = store.list();

    expectEachNoticedOnce(*this, listed, QLatin1String(store.idMark), Count);
}

INSTANTIATE_TEST_SUITE_P(EveryStoreThatNotifies, OwedNoticeOutageTest, ::testing::ValuesIn(owedNoticeCases()),
                         [](const auto& info) {
                             return std::string(info.param.store.name) +
                                    (info.param.fault == NotifyFault::FailsOnce ? "_FailsOnce"
                                                                                : "_AnswerLost");
                         });

namespace {

struct OwedNoticeRefusalTest : OutageFixture {};

} // namespace

// A notice the server refuses for good is listed with its reason for the page to name, and the
// reads ask for it no more; asking again from the page tries once more.
TEST_F(OwedNoticeRefusalTest, ARefusedNoticeIsListedWithItsReasonAndNotAskedAgainByReads)
{
    PackageRecord p;
    p.id = QStringLiteral("PKG-") + idOf(0);
    p.apartmentNumber = QStringLiteral("101");
    p.residentName = QStringLiteral("Ana Ruiz");
    p.residentEmail = residentEmail;
    p.receivedAt = QDateTime(QDate(2026, 3, 4), QTime(8, 0));
    p.notificationPreference = QStringLiteral("Pigeon"); // no channel the server knows
    PackageService store;
    EXPECT_TRUE(runTask(store.receive(p)));
    runTask(store.notifyResident(p));

    const PackageService::Listing listed = runTask(store.listing());
    ASSERT_TRUE(listed.effectsRefused.contains(p.id));
    EXPECT_TRUE(listed.effectsRefused.value(p.id).contains(QStringLiteral("Unknown notification channel")))
        << listed.effectsRefused.value(p.id).toStdString();

    CountingNetwork* network = CountingNetwork::install();
    runTask(store.listing());
    EXPECT_EQ(network->count("POST", QStringLiteral("/functions/v1/notify_package_arrival")), 0);
    runTask(store.notifyResident(p)); // the page's own send
    EXPECT_EQ(network->count("POST", QStringLiteral("/functions/v1/notify_package_arrival")), 1);
    EXPECT_TRUE(ws.emailsTo(residentEmail).isEmpty());
}

namespace {

// Parcels as stored before a save noted the notice it owes: the row and its queue entry only.
struct OwedNoticeUpgradeTest : OutageFixture {
    PreferencesStore& prefs() { return Environment::current().prefs(); }
    PackageRecord parcel(int i, const QString& notificationStatus)
    {
        PackageRecord p;
        p.id = QStringLiteral("PKG-") + idOf(i);
        p.apartmentNumber = QStringLiteral("101");
        p.residentName = QStringLiteral("Ana Ruiz");
        p.residentEmail = residentEmail;
        p.barcode = QStringLiteral("1Z") + idOf(i);
        p.carrier = QStringLiteral("UPS");
        p.receivedAt = QDateTime(QDate(2026, 3, 4), QTime(8, 0)).addSecs(i);
        p.notificationPreference = QStringLiteral("Email");
        p.notificationStatus = notificationStatus;
        return p;
    }
    QMap<QString, int> notices() { return noticesPerRecord(*this, QStringLiteral("Parcel id: ")); }
};

} // namespace

// An older version sent a queued parcel's pending notice when the replay brought its row up, and
// noted nothing else: such parcels are owed their notice, sent once by the next reads; a queued
// parcel whose notice went out is not announced again.
TEST_F(OwedNoticeUpgradeTest, ParcelsAnOlderVersionLeftQueuedWithTheirNoticePendingAreAnnouncedOnce)
{
    const PackageRecord a = parcel(0, PackageRecord::Pending), b = parcel(1, PackageRecord::Pending),
                        sent = parcel(2, QStringLiteral("Sent"));
    const QString key = PackageService::BaseKey + QStringLiteral(".org.") + org;
    ASSERT_TRUE(prefs().setString(key, PackageService::encode({sent, b, a})));
    ASSERT_TRUE(prefs().setStringList(key + PackageService::PendingWritesSuffix, {a.id, b.id, sent.id}));
    ASSERT_TRUE(prefs().setBool(key + PackageService::SeededSuffix, true));

    QMap<QString, QString> listed;
    for (int read = 0; read < 2; ++read) {
        for (const PackageRecord& p : runTask(PackageService().all()))
            listed.insert(p.id, p.notificationStatus);
    }
    EXPECT_EQ(listed.value(a.id), QStringLiteral("Sent"));
    EXPECT_EQ(listed.value(b.id), QStringLiteral("Sent"));
    EXPECT_EQ(notices(), (QMap<QString, int>{{a.id, 1}, {b.id, 1}}));
}

// A parcel received before the workspace was joined owes its notice beside the records saved
// without an organization; joining takes the parcel into the organization's list and queue, and
// its owed notice with it: sent once, and nothing left owed outside the organization.
TEST_F(OwedNoticeUpgradeTest, AParcelReceivedBeforeJoiningTakesItsOwedNoticeIntoTheOrganization)
{
    const PackageRecord p = parcel(0, PackageRecord::Pending);
    const QString local = PackageService::BaseKey + QStringLiteral(".local");
    const QString userId = SaasRuntime::client()->auth().currentUser()->id;
    ASSERT_TRUE(prefs().setString(local, PackageService::encode({p})));
    ASSERT_TRUE(prefs().setStringList(
        local + QStringLiteral(".user.") + userId + PackageService::PendingWritesSuffix, {p.id}));
    const QString unscopedOwed = local + QStringLiteral(".owed_effects.v1");
    ASSERT_TRUE(prefs().setString(unscopedOwed, QStringLiteral("{\"%1\":{}}").arg(p.id)));

    runTask(PackageService().all());
    runTask(PackageService().all());
    EXPECT_EQ(notices(), (QMap<QString, int>{{p.id, 1}}));
    EXPECT_TRUE(prefs().stringOr(unscopedOwed).isEmpty()) << prefs().stringOr(unscopedOwed).toStdString();
}

namespace {

// The killed process's settings, from the test that starts it: its home (the test's own folder),
// the store, the organization, the time its clock shows, and whom it signs in as.
const char* const KillReplayHome = "KORVALINDE_KILL_REPLAY_HOME";
const char* const KillReplayStore = "KORVALINDE_KILL_REPLAY_STORE";
const char* const KillReplayOrganization = "KORVALINDE_KILL_REPLAY_ORG";
const char* const KillReplayClock = "KORVALINDE_KILL_REPLAY_CLOCK_MS";
const char* const KillReplayEmail = "KORVALINDE_KILL_REPLAY_EMAIL";
const char* const KillReplayPassword = "KORVALINDE_KILL_REPLAY_PASSWORD";

const OwedNoticeStore* owedNoticeStoreNamed(const QString& name)
{
    for (const OwedNoticeStore& store : OwedNoticeStores) {
        if (name == QLatin1String(store.name))
            return &store;
    }
    return nullptr;
}

// What the server holds of the test's records: their rows, and the notices sent by record.
struct KillReplayServerSide {
    QSet<QString> rows;
    QMap<QString, int> notices;
};

// One kill: when it is made, seen from the server, and how long after that.
struct KillReplayMoment {
    const char* where;
    std::function<bool(const KillReplayServerSide&, int count)> reached;
    int afterMs = 0;
};

const KillReplayMoment KillReplayMoments[] = {
    {"during the upload",
     [](const KillReplayServerSide& s, int count) { return s.rows.size() >= count / 3; }},
    {"between the upload and the notices",
     [](const KillReplayServerSide& s, int count) { return s.rows.size() == count && s.notices.isEmpty(); }},
    {"right after the first notice", [](const KillReplayServerSide& s, int) { return !s.notices.isEmpty(); }},
    // The next notify call is then held by the server: it sends after the kill, unanswered.
    {"during a notify call",
     [](const KillReplayServerSide& s, int count) { return s.notices.size() >= count / 2; }, 150},
};

struct OwedNoticeKillTest : OutageFixture, ::testing::WithParamInterface<OwedNoticeStore> {
    KillReplayServerSide serverSide()
    {
        const OwedNoticeStore& store = GetParam();
        KillReplayServerSide side;
        for (const auto& [id, label] : cloudRows(QLatin1String(store.table), QLatin1String(store.idColumn),
                                                 QLatin1String(store.idColumn)))
            side.rows.insert(id);
        side.notices = noticesPerRecord(*this, QLatin1String(store.idMark));
        return side;
    }
    // The ids whose notice this home still owes (read from the folder as a new process would).
    QStringList owedHere()
    {
        restart();
        const QString key = GetParam().baseKey + QStringLiteral(".org.") + org + StoreKeys{}.owed;
        return OwedEffects(key, {}).all().keys();
    }
};

} // namespace

// The process that is killed: signs in on the home the test names and replays the store's queue.
TEST(OwedNoticeKillChild, ReplaysUntilKilled)
{
    const QString dir = qEnvironmentVariable(KillReplayHome);
    if (dir.isEmpty())
        GTEST_SKIP() << "started by OwedNoticeKillTest";
    const OwedNoticeStore* store = owedNoticeStoreNamed(qEnvironmentVariable(KillReplayStore));
    ASSERT_NE(store, nullptr);
    WorkspaceServer::shared(); // trusts the test servers' certificate
    Environment::Parts parts;
    parts.appDataDir = dir + QStringLiteral("/appdata");
    parts.documentsDir = dir + QStringLiteral("/documents");
    // The test's time, which the ledger's waits are measured against.
    parts.clock = std::make_unique<ManualClock>(
        QDateTime::fromMSecsSinceEpoch(qEnvironmentVariable(KillReplayClock).toLongLong(), Qt::UTC));
    parts.secrets = std::make_shared<InMemorySecretStore>();
    AppContext::install(AppContext::compose(std::make_unique<Environment>(std::move(parts))));
    SaasRuntime::setBuildConfig(SaasConfig{});
    runTask(SaasRuntime::initialize());
    ASSERT_TRUE(SaasRuntime::cloudReady());
    runTask(SaasRuntime::client()->auth().signInWithPassword(qEnvironmentVariable(KillReplayEmail),
                                                             qEnvironmentVariable(KillReplayPassword)));
    runTask(AppContext::current().tenantSession().setActiveOrganization(
        qEnvironmentVariable(KillReplayOrganization)));
    std::printf("replaying\n");
    std::fflush(stdout);
    store->list();
    std::printf("replayed\n");
    std::fflush(stdout);
    AppContext::uninstall();
}

// Records saved while the server is away owe their residents a notice. The process replaying
// them is killed (SIGKILL) four times: while the rows go up, once they are up and before any
// notice, right after the first notice went out, and while the server holds a notify call it
// carries out after the kill. The next process's reads send what is still owed: every resident
// gets exactly one notice per record, and every record is in the cloud once.
TEST_P(OwedNoticeKillTest, EveryOwedNoticeIsSentExactlyOnceThoughTheReplayIsKilled)
{
    const OwedNoticeStore& store = GetParam();
    store.list(); // the page has been open before

    constexpr int Count = 10;
    own->stop();
    for (int i = 0; i < Count; ++i)
        store.save(*this, i);
    own->start();
    ASSERT_EQ(owedHere().size(), Count);

    // Slow enough for each kill to land where it is meant to: the rows' writes and reads, and
    // the notify calls (answered after the server carried them out).
    constexpr int RowDelayMs = 80, NoticeDelayMs = 250;
    const QString rowsHeld =
        own->addFault({.pathPrefix = QStringLiteral("/rest/v1/") + QLatin1String(store.table),
                       .count = -1,
                       .delayMs = RowDelayMs});
    const QString noticesHeld =
        own->addFault({.method = QStringLiteral("POST"),
                       .pathPrefix = QStringLiteral("/functions/v1/") + QLatin1String(store.function),
                       .count = -1,
                       .delayMs = NoticeDelayMs});

    int sentUnnoted = 0, owedInCloud = 0;
    for (const KillReplayMoment& moment : KillReplayMoments) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(KillReplayHome), env.dir());
        environment.insert(QString::fromLatin1(KillReplayStore), QLatin1String(store.name));
        environment.insert(QString::fromLatin1(KillReplayOrganization), org);
        environment.insert(QString::fromLatin1(KillReplayClock),
                           QString::number(env.clock().now().toMSecsSinceEpoch()));
        environment.insert(QString::fromLatin1(KillReplayEmail), workspace.manager.email);
        environment.insert(QString::fromLatin1(KillReplayPassword), workspace.manager.password);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=OwedNoticeKillChild.ReplaysUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        while (!output.contains("replaying") && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("replaying")) << child.readAllStandardError().toStdString();
        KillReplayServerSide atKill = serverSide();
        while (!moment.reached(atKill, Count) && child.state() == QProcess::Running) {
            QThread::msleep(5);
            atKill = serverSide();
        }
        QThread::msleep(moment.afterMs);
        const bool running = child.state() == QProcess::Running;
        if (running) {
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
        }
        output += child.readAllStandardOutput();
        EXPECT_TRUE(running && !output.contains("replayed")) << moment.where << ": the replay ended first";

        // Once the server has carried out what it held, where the kill landed: the records this
        // home still owes a notice, with their row in the cloud and the notice not sent, or sent.
        QThread::msleep(NoticeDelayMs + 2 * RowDelayMs);
        const KillReplayServerSide after = serverSide();
        const QStringList owed = owedHere();
        int owedUp = 0, owedSent = 0;
        for (const QString& id : owed) {
            if (after.notices.contains(id))
                ++owedSent;
            else if (after.rows.contains(id))
                ++owedUp;
        }
        owedInCloud += owedUp;
        sentUnnoted += owedSent;
        const std::string landed =
            QStringLiteral("%1 rows, %2 notices at the kill; %3 rows, %4 notices after; %5 owed here: "
                           "%6 with the row up and no notice, %7 with the notice sent")
                .arg(atKill.rows.size())
                .arg(atKill.notices.size())
                .arg(after.rows.size())
                .arg(after.notices.size())
                .arg(owed.size())
                .arg(owedUp)
                .arg(owedSent)
                .toStdString();
        RecordProperty(moment.where, landed);
        std::printf("%s killed %s: %s\n", store.name, moment.where, landed.c_str());
    }
    // The kills landed in both windows: a row in the cloud owing a notice not yet sent, and a
    // notice sent whose success was never noted.
    EXPECT_GT(owedInCloud, 0);
    EXPECT_GT(sentUnnoted, 0);

    own->removeFault(rowsHeld);
    own->removeFault(noticesHeld);
    restart();
    connectCloud();
    signIn(workspace.manager);
    runTask(env.context().tenantSession().setActiveOrganization(org));
    store.list();
    // A notice whose call failed waits before its next try; the next read after the wait.
    env.clock().advanceMs(60 * 60 * 1000);
    const QMap<QString, QString> listed = store.list();

    expectEachNoticedOnce(*this, listed, QLatin1String(store.idMark), Count);
    const OutageRows rows =
        cloudRows(QLatin1String(store.table), QLatin1String(store.idColumn), QLatin1String(store.idColumn));
    EXPECT_EQ(rows.size(), Count);
    EXPECT_EQ(QSet<QString>(listed.keyBegin(), listed.keyEnd()).size(), Count);
    EXPECT_TRUE(owedHere().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryStoreThatNotifies, OwedNoticeKillTest, ::testing::ValuesIn(OwedNoticeStores),
                         [](const auto& info) { return std::string(info.param.name); });
