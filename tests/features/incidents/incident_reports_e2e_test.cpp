#include "features/incidents/incident_reports_page_state.h"

#include "core/incidents/incident_report_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/counting_network.h"
#include "support/local_zone.h"
#include "support/manual_timers.h"

#include <QNetworkRequest>

namespace {

struct IncidentPageE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    CountingNetwork* network = nullptr;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        network = CountingNetwork::install();
        ws.serviceInsert(QStringLiteral("buildings"),
                         QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Tower"}});
    }
    int incidentReads() const { return network->countExact("GET", QStringLiteral("/rest/v1/incidents")); }
    bool joined(const OrganizationRealtimeWatch& watch)
    {
        return channelJoined([&](const QString& name) { return name == watch.channelName(); });
    }
};

} // namespace

// A report filed on another workstation (its row, then its photo row) reloads the open list
// once; in the cloud the page's own save says the report reached the organization cloud.
TEST_F(IncidentPageE2eTest, AChangeFromAnotherWorkstationReloadsOnce)
{
    ManualTimerFactory timers;
    IncidentReportsPageState page;
    page.setWatchTimers(&timers);
    page.setApartmentNumber(QStringLiteral("4B"));
    QStringList notices;
    QObject::connect(&page, &IncidentReportsPageState::notice, [&](const QString& t) { notices.append(t); });
    page.start();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    ASSERT_TRUE(joined(*page.watch()));
    EXPECT_EQ(page.countLine(), QStringLiteral("0 incidents recorded"));

    const int before = incidentReads();
    const int heard = timers.createdCount();
    const QJsonArray row = ws.serviceInsert(QStringLiteral("incidents"),
                                            QJsonObject{{"organization_id", workspace.organizationId},
                                                        {"client_record_id", "1767000000000000"},
                                                        {"apartment_number_snapshot", "4B"},
                                                        {"incident_at", "2026-02-02T15:00:00Z"},
                                                        {"incident_type", "Security Incident"}});
    ws.serviceInsert(
        QStringLiteral("incident_photos"),
        QJsonObject{{"organization_id", workspace.organizationId},
                    {"incident_id", row.at(0).toObject().value("id")},
                    {"storage_path", workspace.organizationId + "/incidents/1767000000000000/a.jpg"}});
    // Both rows heard (each restarts the debounce), then its time passes: one reload, and no
    // timer is left to start another.
    ASSERT_TRUE(waitUntil([&] { return timers.createdCount() == heard + 2; }));
    timers.advance(std::chrono::milliseconds(OrganizationRealtimeWatch::DebounceMs));
    ASSERT_TRUE(waitUntil([&] { return page.shown().size() == 1 && !page.busy(); }));
    EXPECT_EQ(timers.activeCount(), 0);
    const int reloadReads = incidentReads() - before;
    // What one load reads of the table now, to compare with what the change brought.
    const int loaded = incidentReads();
    runTask(page.load());
    EXPECT_GT(reloadReads, 0);
    EXPECT_EQ(reloadReads, incidentReads() - loaded);
    EXPECT_EQ(page.shown().first().type, QStringLiteral("Security Incident"));
    // The photo's object does not exist: the attachment stays a cloud reference.
    EXPECT_EQ(page.detailsAt(0).value("attachments").toList().value(0).toMap().value("missing"),
              QVariant(true));

    IncidentReport mine;
    mine.id = QStringLiteral("1767000000000001");
    mine.apartmentNumber = QStringLiteral("4B");
    mine.dateTime = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    runTask(page.runSave(mine));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Incident saved to the organization cloud.")});
    EXPECT_EQ(page.shown().first().id, mine.id);
}

// A report the cloud refuses for good is named on the page with the reason, and no later read
// tries it again (nor says it will); saved again once the cloud takes it, it reaches the cloud and
// the sentence goes.
TEST_F(IncidentPageE2eTest, ARefusedReportIsNamedUntilItIsSavedAgain)
{
    IncidentReportsPageState page;
    page.setApartmentNumber(QStringLiteral("4B"));
    QStringList notices;
    QObject::connect(&page, &IncidentReportsPageState::notice, [&](const QString& t) { notices.append(t); });
    page.start();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));

    IncidentReport refused;
    refused.id = QString::number(WorkspaceServer::uniqueRecordNumber());
    refused.apartmentNumber = QStringLiteral("4B");
    refused.dateTime = QDateTime(QDate(2026, 2, 3), QTime(14, 30));
    refused.type = QStringLiteral("Water Leak / Flood");
    const QString rule = faults.failRequests(
        QStringLiteral("POST"), QStringLiteral("/rest/v1/incidents"), refused.id, 400,
        R"({"code":"23514","message":"new row for relation \"incidents\" violates check constraint \"incidents_type_check\""})");
    runTask(page.runSave(refused));
    const QString sentence = QStringLiteral(
        "Incident \"Water Leak / Flood\" (2/3/2026, 2:30 PM) could not be shared with the cloud: new row for "
        "relation \"incidents\" violates check constraint \"incidents_type_check\". It stays on this "
        "computer.");
    EXPECT_EQ(notices, QStringList{sentence});
    EXPECT_EQ(page.sharingProblem(), sentence);

    // A read neither uploads it nor queues it: it waits for its next save.
    const auto cloudRows = [&] {
        return ws.serviceSelect(QStringLiteral("incidents"),
                                QStringLiteral("select=client_record_id&organization_id=eq.") +
                                    workspace.organizationId);
    };
    faults.lift(rule);
    runTask(page.load());
    EXPECT_TRUE(cloudRows().isEmpty());
    EXPECT_EQ(page.sharingProblem(), sentence);
    ASSERT_EQ(page.shown().size(), 1);
    const QString key = IncidentReportService::BaseKey + QStringLiteral(".org.") + workspace.organizationId;
    EXPECT_TRUE(prefs()
                    .getStringList(key + IncidentReportService::PendingWritesSuffix)
                    .value_or(QStringList())
                    .isEmpty());

    runTask(page.runSave(refused));
    EXPECT_EQ(notices.last(), QStringLiteral("Incident saved to the organization cloud."));
    EXPECT_EQ(page.sharingProblem(), QString());
    const QJsonArray rows = cloudRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("client_record_id")).toString(), refused.id);
    runTask(page.load());
    EXPECT_EQ(page.sharingProblem(), QString());
}
