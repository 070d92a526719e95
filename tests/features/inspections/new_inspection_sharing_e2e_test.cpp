/*
 * Saves a new inspection as a signed-in manager and checks what the page says when the cloud
 * refuses the photo. The fixture builds the setting in order: sign-in, active company, building,
 * apartment, clock, then the page. The test attaches a photo, makes its upload fail, saves, and
 * reads the last notice.
 */
#include "features/inspections/new_inspection_page_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/auth/signal_recorder.h"

#include <QDir>
#include <QFile>

namespace {

// A new apartment inspection saved in a company whose cloud answers.
struct NewInspectionSharingE2eTest : DataE2eFixture {
    std::unique_ptr<NewInspectionPageState> page;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        runTask(env.context().tenantSession().setActiveOrganization(workspace.organizationId));
        // The apartment row refers to its building, so the building is inserted first and its id
        // taken from the returned row.
        const QString building =
            ws.serviceInsert(QStringLiteral("buildings"),
                             QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Main"}})
                .first()
                .toObject()
                .value(QStringLiteral("id"))
                .toString();
        ws.serviceInsert(QStringLiteral("apartments"),
                         QJsonObject{{"organization_id", workspace.organizationId},
                                     {"building_id", building},
                                     {"apartment_number", "4B"}});
        // 14:30 UTC is 9:30 AM Eastern Standard Time, the time the notice is expected to show.
        env.clock().set(QDateTime(QDate(2026, 1, 10), QTime(14, 30, 5), Qt::UTC));
        page = std::make_unique<NewInspectionPageState>();
        page->setApartmentNumber(QStringLiteral("4B"));
        page->setInspectionType(QStringLiteral("Move Out Inspection"));
        page->classBegin();
        page->componentComplete();
    }
};

} // namespace

// An inspection whose photo the media storage refuses is told as not shared, with the reason:
// no promise of a retry that would never work.
TEST_F(NewInspectionSharingE2eTest, ASaveTheCloudRefusesForGoodSaysSoWithTheReason)
{
    const QString picture = QDir(env.dir()).filePath(QStringLiteral("stove.jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff\xe0 stove");
    // Closed before attaching, so the copy finds the bytes on disk.
    file.close();
    runTask(page->runAttachPhoto(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Stove"), picture));
    // The refused path contains the record id, so it can only be set up once the page is open. The
    // message in the 413 answer is the reason expected in the notice.
    faults.failRequests(
        QStringLiteral("POST"),
        QStringLiteral("/storage/v1/object/inspection-media/") + workspace.organizationId +
            QStringLiteral("/apartment-inspections/") + page->recordId(),
        QString(), 413,
        R"({"statusCode":"413","error":"Payload too large","message":"The object exceeded the maximum allowed size"})");

    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    SignalRecorder finished(page.get(), &NewInspectionPageState::finished);
    runTask(page->runSave());
    // The page still finishes: a refusal by the cloud does not keep it open, since the inspection
    // stays on this computer.
    ASSERT_EQ(finished.size(), 1);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(
        notices.at(notices.size() - 1)[0].toString(),
        QStringLiteral("The inspection of Apartment 4B on Saturday, January 10, 2026, 9:30 AM EST could not "
                       "be shared with the cloud: The object exceeded the maximum allowed size. It stays on "
                       "this computer."));
}
