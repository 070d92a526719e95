/*
 * Loads the parking garage manager page in a QML harness without a cloud connection and checks
 * what a user sees with and without the right to manage. The fixture builds the page and hands
 * back its state object, and the test then looks up items and texts by their object names.
 */
#include "core/saas/saas_test_support.h"

#include "features/parking/parking_garage_manager_page_state.h"
#include "support/qml_page_test.h"

namespace {

// A parking garage manager page alone, with or without the right to manage it.
struct ParkingPageQmlSmokeTest : SaasFixture, QmlPageTest {
    // Replaces the previous harness, so work with the state from the latest call. Null means the
    // page did not load or carries no such state.
    ParkingGarageManagerPageState* open(QSize size, bool manager)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root =
            qml->load(QStringLiteral("ParkingGarageManagerPage"),
                      {{"width", size.width()}, {"height", size.height()}, {"canManage", manager}});
        EXPECT_NE(root, nullptr);
        return root ? root->property("pageState").value<ParkingGarageManagerPageState*>() : nullptr;
    }
};

} // namespace

TEST_F(ParkingPageQmlSmokeTest, ANonManagerSeesOnlyTheSentenceAndNoCloudAsksToConnectIt)
{
    ParkingGarageManagerPageState* state = open(QSize(1440, 900), false);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(shown("parkingManagersOnly"));
    EXPECT_EQ(text("parkingManagersOnly"), QStringLiteral("Parking management is available to managers."));
    EXPECT_FALSE(shown("parkingScroller"));

    state = open(QSize(1440, 900), true);
    // The error text and the empty card are judged once the load has ended.
    ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }));
    EXPECT_FALSE(shown("parkingManagersOnly"));
    EXPECT_EQ(text("parkingError"), QStringLiteral("Connect to the company cloud to manage parking."));
    EXPECT_TRUE(shown("noBuildingsCard"));
    EXPECT_FALSE(shown("parkingContent"));
    // Without a building there is nothing to rename, while refresh stays usable for another try.
    EXPECT_FALSE(qml->find("renameBuildingButton")->isEnabled());
    EXPECT_TRUE(qml->find("refreshButton")->isEnabled());
    shoot(QStringLiteral("parking_no_cloud_1440x900.png"));
}
