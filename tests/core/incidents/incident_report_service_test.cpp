#include "core/incidents/incident_report_service.h"

#include "core/saas/saas_test_support.h"
#include "support/local_zone.h"
#include "support/record_ids.h"
#include "support/recording_network.h"
#include "support/stored_list_text.h"

namespace {

const QString ReportsKey = QStringLiteral("vantorel.incident_reports.v1.local");

IncidentReport reportAt(const QString& id, const QString& apartment, int hour)
{
    IncidentReport r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.dateTime = QDateTime(QDate(2026, 2, 1), QTime(hour, 0));
    r.location = QStringLiteral("Apartment");
    r.peopleInvolved = QStringLiteral("Resident");
    r.description = QStringLiteral("Report ") + id;
    r.actionsTaken = QStringLiteral("Logged");
    return r;
}

struct IncidentLocalTest : SaasFixture {
    LocalZone zone{"America/New_York"};
    IncidentReportService store;
    RecordingNetworkManager* network = nullptr;

    void SetUp() override
    {
        SaasFixture::SetUp();
        auto recording = std::make_unique<RecordingNetworkManager>();
        network = recording.get();
        env.env().setNetwork(std::move(recording));
        env.clock().set(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    }
};

} // namespace

// In local mode a save stores under ".local", gives false and queues nothing; the list is the
// apartment's reports (exact text), latest first; no request leaves the computer.
TEST_F(IncidentLocalTest, LocalModeKeepsEveryApartmentAndShowsOneWithoutTheCloud)
{
    EXPECT_FALSE(runTask(store.save(reportAt("a", "4B", 9))));
    EXPECT_FALSE(runTask(store.save(reportAt("b", "4B", 11))));
    EXPECT_FALSE(runTask(store.save(reportAt("c", "4b", 12))));
    EXPECT_FALSE(runTask(store.save(reportAt("d", " 4B", 13))));
    EXPECT_FALSE(runTask(store.save(reportAt("e", "4B", 10))));

    EXPECT_EQ(ids(runTask(store.all(QStringLiteral("4B")))), (QStringList{"b", "e", "a"}));
    EXPECT_EQ(ids(runTask(store.all(QStringLiteral("4b")))), QStringList{"c"});
    EXPECT_EQ(ids(runTask(store.all(QStringLiteral(" 4B")))), QStringList{"d"});
    // A save puts a new report first and leaves the others where they were.
    EXPECT_EQ(ids(IncidentReportService::decode(storedListText(ReportsKey))),
              (QStringList{"e", "d", "c", "b", "a"}));

    // Saving a known report replaces it in place.
    IncidentReport changed = reportAt("c", "4b", 12);
    changed.status = IncidentReport::Closed;
    EXPECT_FALSE(runTask(store.save(changed)));
    const QList<IncidentReport> stored = IncidentReportService::decode(storedListText(ReportsKey));
    EXPECT_EQ(ids(stored), (QStringList{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(stored[2].status, QStringLiteral("Closed"));

    for (const QString& key : prefs().keys())
        EXPECT_FALSE(key.startsWith(ReportsKey + QLatin1Char('.'))) << key.toStdString();
    EXPECT_TRUE(network->requests().isEmpty());
}

// A stored time that cannot be read is now: that report moves to the top of its apartment.
TEST_F(IncidentLocalTest, AnUnreadableTimeReadsAsNowAndComesFirst)
{
    runTask(store.save(reportAt("old", "7", 9)));
    runTask(store.save(reportAt("new", "7", 10)));
    QString text = storedListText(ReportsKey);
    text.replace(QStringLiteral("2026-02-01T09:00:00.000"), QStringLiteral("not a time"));
    prefs().setString(ReportsKey, text);

    const QList<IncidentReport> listed = runTask(store.all(QStringLiteral("7")));
    EXPECT_EQ(ids(listed), (QStringList{"old", "new"}));
    EXPECT_EQ(listed.first().dateTime, env.clock().now());
}

// A stored list that is not JSON fails both operations and is left as it was, so no report is
// lost by the next write; a field of an unexpected type only reads with its default.
TEST_F(IncidentLocalTest, AStoredListThatIsNotJsonFailsAndIsKept)
{
    const QString broken = QStringLiteral(R"([{"id":"a","apartmentNumber":"1"},)");
    prefs().setString(ReportsKey, broken);
    EXPECT_THROW(runTask(store.save(reportAt("b", "1", 9))), AppError);
    EXPECT_THROW(runTask(store.all(QStringLiteral("1"))), AppError);
    EXPECT_EQ(prefs().stringOr(ReportsKey), broken);

    prefs().setString(ReportsKey,
                      QStringLiteral(R"([{"id":"a","apartmentNumber":"1","attachments":"x.jpg",)"
                                     R"("police911":"yes","dateTime":"2026-02-01T08:00:00"},7])"));
    const QList<IncidentReport> listed = runTask(store.all(QStringLiteral("1")));
    ASSERT_EQ(ids(listed), QStringList{"a"});
    EXPECT_TRUE(listed.first().attachments.isEmpty());
    EXPECT_FALSE(listed.first().police911);
    EXPECT_FALSE(runTask(store.save(reportAt("b", "1", 9))));
    EXPECT_EQ(ids(runTask(store.all(QStringLiteral("1")))), (QStringList{"b", "a"}));
}
