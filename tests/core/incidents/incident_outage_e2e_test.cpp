/*
 * Makes fifty incident saves while the workspace server is stopped and started again, then does a
 * single load and compares the returned list, the stored queue and the server's tables. A save
 * that fails is only counted; the load afterwards has to finish its work. The server is private to
 * the fixture because the test stops it.
 */
#include "core/incidents/incident_report_service.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/prefs/preferences_store.h"
#include "support/local_zone.h"

#include <QDir>
#include <QFile>

namespace {

struct IncidentOutageE2eTest : PrivateServerE2eFixture {
    LocalZone zone{"America/New_York"};
};

} // namespace

// The workspace server goes away during 50 saves with an attachment each and comes back: the
// next load brings every report, its photo row and its object to the cloud, and the queue empties.
TEST_F(IncidentOutageE2eTest, ReportsSavedWhileTheServerIsAwayReachTheCloud)
{
    ASSERT_NO_FATAL_FAILURE(signInOnOwnServer());
    const QString org = workspace.organizationId;
    ws.serviceInsert(QStringLiteral("buildings"), QJsonObject{{"organization_id", org}, {"name", "Tower"}});
    const qint64 base = WorkspaceServer::uniqueRecordNumber();

    IncidentReportService store;
    constexpr int Count = 50;
    int refused = 0;
    for (int i = 0; i < Count; ++i) {
        // Saves 15 to 34 meet a stopped server, twenty in all, which is the lower bound for
        // refused.
        if (i == 15)
            own->stop();
        if (i == 35)
            own->start();
        IncidentReport r;
        r.id = QString::number(base + i);
        r.apartmentNumber = QStringLiteral("101");
        r.dateTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60);
        r.description = QStringLiteral("Incident %1").arg(i);
        const QString folder =
            QDir(env.env().documentsDir()).filePath(QStringLiteral("Korvalinde/incidents/") + r.id);
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("photo.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("png ") + r.id.toLatin1());
        file.close();
        r.attachments = {QDir::toNativeSeparators(file.fileName())};
        if (!runTask(store.save(r)))
            ++refused;
    }
    // A bound and not an exact count, which leaves room for a save that still fails around the
    // restart.
    EXPECT_GE(refused, 20);

    const QList<IncidentReport> listed = runTask(store.all(QStringLiteral("101")));
    ASSERT_EQ(listed.size(), Count);
    for (const IncidentReport& r : listed)
        EXPECT_EQ(r.attachments.size(), 1) << r.id.toStdString();
    const QString key = IncidentReportService::BaseKey + QStringLiteral(".org.") + org;
    EXPECT_TRUE(prefs()
                    .getStringList(key + IncidentReportService::PendingWritesSuffix)
                    .value_or(QStringList())
                    .isEmpty());
    EXPECT_EQ(
        ws.serviceSelect(QStringLiteral("incidents"), QStringLiteral("select=id&organization_id=eq.") + org)
            .size(),
        Count);
    // Exactly one photo row per report: fewer would mean a lost attachment, more would mean that a
    // retry added a duplicate.
    EXPECT_EQ(ws.serviceSelect(QStringLiteral("incident_photos"),
                               QStringLiteral("select=id&organization_id=eq.") + org)
                  .size(),
              Count);
}
