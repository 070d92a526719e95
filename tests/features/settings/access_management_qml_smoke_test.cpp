/*
 * Loads the access card alone in a small QML window over SaasFixture and checks that the connect
 * sentence is shown while the invitation button and the online section stay hidden.
 */
#include "features/settings/access_management_page_state.h"

#include "core/saas/saas_test_support.h"
#include "support/qml_page_test.h"

namespace {

struct AccessCardQmlSmokeTest : SaasFixture, QmlPageTest {};

} // namespace

// Without a cloud the card is its title and one line, in either language.
TEST_F(AccessCardQmlSmokeTest, WithoutACloudTheCardAsksForTheWorkspace)
{
    qml = std::make_unique<QmlHarness>(QSize(1000, 300));
    QObject* card = qml->load(QStringLiteral("AccessManagementPage"), {{"width", 960}});
    // Ends the test on a failed load, since card is dereferenced below.
    ASSERT_NE(card, nullptr);
    qml->settle();
    EXPECT_EQ(text("accessNoCloud"),
              QStringLiteral("Connect the company workspace to invite users and assign access levels."));
    EXPECT_FALSE(shown("accessInviteButton"));
    EXPECT_FALSE(shown("accessOnlineSection"));
    EXPECT_FALSE(card->property("cardState").value<AccessManagementPageState*>()->loading());
    shoot(QStringLiteral("access_local.png"));
    qml->checkNoWarnings();
}
