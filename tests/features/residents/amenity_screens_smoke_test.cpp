/*
 * Loads the amenity reservations page from a small piece of QML and checks what a user reads on it
 * when there is no cloud connection. Each test begins with open(), which builds the harness, waits
 * until the page's state stops loading and lets the scene settle, so the checks that follow look
 * at a finished page. The two flags passed to open() decide which headings, cards and buttons are
 * expected.
 */
#include "core/saas/saas_test_support.h"

#include "features/residents/amenity_reservations_page_state.h"
#include "support/qml_page_test.h"

#include <QQuickItem>

namespace {

const QByteArray PageQml = R"(
import QtQuick
import Korvalinde.Residents
AmenityReservationsPage {}
)";

struct AmenityScreensSmokeTest : SaasFixture, QmlPageTest {

    AmenityReservationsPageState* open(bool manage, bool staff)
    {
        qml = std::make_unique<QmlHarness>(QSize(900, 800));
        // The size and both flags go in together with the QML text, so the one-line component
        // above can stay free of values and serve every role.
        QObject* root = qml->loadQml(
            PageQml, {{"width", 900}, {"height", 800}, {"canManageAmenities", manage}, {"staffMode", staff}});
        EXPECT_NE(root, nullptr);
        auto* state = root->property("pageState").value<AmenityReservationsPageState*>();
        // The texts and cards are checked for the state after loading. Looking earlier could find
        // the page still waiting.
        EXPECT_TRUE(qml->waitFor([&] { return !state->loading(); }));
        qml->settle();
        return state;
    }
    // False both for an item that does not exist and for one that is hidden, itself or through a
    // parent, so a negative check does not tell these apart.
    bool shown(const QString& name) const
    {
        auto* item = qml->find(name);
        return item && item->isVisible();
    }
};

} // namespace

// Without a cloud: the sentence on the error card, the manager's headings and empty cards.
TEST_F(AmenityScreensSmokeTest, WithoutACloudTheManagerSeesTheConnectSentence)
{
    open(true, true);
    EXPECT_TRUE(shown("amenityErrorCard"));
    EXPECT_EQ(text("amenityErrorCardText"),
              QStringLiteral("Connect to the company cloud to schedule amenities."));
    EXPECT_TRUE(qml->find("amenityErrorCardRefresh")->isEnabled());
    EXPECT_FALSE(shown("amenityUnlinkedCard"));
    EXPECT_TRUE(shown("addAmenityButton"));
    EXPECT_EQ(text("amenityHeading"), QStringLiteral("AMENITIES"));
    EXPECT_EQ(text("amenityEmptyCardText"),
              QStringLiteral("No amenities are set up yet. Add the spaces residents can reserve."));
    EXPECT_EQ(text("reservationHeading"), QStringLiteral("UPCOMING RESERVATIONS"));
    EXPECT_EQ(text("reservationEmptyCardText"), QStringLiteral("No upcoming reservations."));
    qml->screenshot(QStringLiteral("amenities_no_cloud.png"));
}

// A resident without a link sees the yellow card and its own headings.
TEST_F(AmenityScreensSmokeTest, AResidentWithoutALinkSeesTheYellowCard)
{
    open(false, false);
    EXPECT_TRUE(shown("amenityUnlinkedCard"));
    EXPECT_FALSE(shown("addAmenityButton"));
    EXPECT_EQ(text("amenityHeading"), QStringLiteral("AVAILABLE AMENITIES"));
    EXPECT_EQ(text("amenityEmptyCardText"), QStringLiteral("No amenities are available to reserve yet."));
    EXPECT_EQ(text("reservationHeading"), QStringLiteral("MY UPCOMING RESERVATIONS"));
}

// Without a cloud an amenity has nowhere to be kept: the dialog says so and keeps what was typed.
TEST_F(AmenityScreensSmokeTest, AddingAnAmenityWithoutACloudSaysWhyAndKeepsTheInput)
{
    open(true, true);
    ASSERT_TRUE(qml->click("addAmenityButton"));
    // Filling in the fields has to wait for the dialog, so a dialog that never opens ends the test
    // here.
    ASSERT_TRUE(qml->waitFor([&] { return opened("amenityEditDialog"); }));
    ASSERT_TRUE(qml->setText("amenityNameInput", "Rooftop Pool"));
    ASSERT_TRUE(qml->setText("amenityDescriptionInput", "Level 12"));
    ASSERT_TRUE(qml->click("amenityEditSave"));
    qml->settle();
    // Still open after the save was pressed: the refusal must not close the dialog, or the typed
    // name and description would be lost.
    EXPECT_TRUE(qml->findObject("amenityEditDialog")->property("visible").toBool());
    EXPECT_TRUE(shown("amenitySaveProblem"));
    EXPECT_EQ(text("amenitySaveProblem"),
              QStringLiteral("Amenities are kept in the company cloud: connect to it to add or change one."));
    EXPECT_EQ(text("amenityNameInput"), QStringLiteral("Rooftop Pool"));
    EXPECT_EQ(text("amenityDescriptionInput"), QStringLiteral("Level 12"));
    shoot(QStringLiteral("amenity_add_without_cloud.png"));
}
