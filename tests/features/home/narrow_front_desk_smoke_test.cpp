/*
 * Loads the home page in a narrow window at module 6, once per language, and checks by scene
 * coordinates and scroll position that the front desk's long parcel list starts at its top, below
 * the bar.
 */
#include "features/front_desk/front_desk_test_support.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "support/qml_page_test.h"

#include <QQuickItem>

namespace {

// The narrow shell (800×900) opening on the front desk with a log longer than the window.
struct NarrowFrontDeskTest : FrontDeskFixture, QmlPageTest {
    void TearDown() override
    {
        // The window goes first, while the services its page uses still stand; the language is
        // reset before the base fixture takes them down.
        qml.reset();
        runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
        FrontDeskFixture::TearDown();
    }
};

} // namespace

// The page opens at its top: its title stands below the shell's top bar, in both languages.
TEST_F(NarrowFrontDeskTest, TheFrontDeskOpensWithItsTitleUnderTheTopBar)
{
    QList<PackageRecord> log = sampleLog();
    // Twelve more parcels, PKG-10 to PKG-21, each ten minutes older than the one before: i = 10
    // gives 6000 seconds ago.
    for (int i = 10; i < 22; ++i)
        log.append(parcel(QStringLiteral("PKG-%1").arg(i), now.addSecs(-600 * i)));
    store(log);
    for (const QString language : {"en", "es"}) {
        SCOPED_TRACE(language.toStdString());
        runTask(AppContext::current().locale().setLanguage(language));
        RootApp::current()->showShell(6);
        qml = std::make_unique<QmlHarness>(QSize(800, 900));
        ASSERT_NE(
            qml->load(QStringLiteral("HomePage"), {{"initialIndex", 6}, {"width", 800}, {"height", 900}}),
            nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return shown("parcelRow-PKG-10") && shown("frontDeskTitle"); }));
        qml->settle();
        QQuickItem* bar = qml->find(QStringLiteral("narrowTopBar"));
        QQuickItem* title = qml->find(QStringLiteral("frontDeskTitle"));
        ASSERT_TRUE(bar && title);
        const qreal barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
        EXPECT_GE(title->mapToScene(QPointF(0, 0)).y(), barBottom);
        QQuickItem* list = qml->find(QStringLiteral("parcelList"));
        // A list's top is its originY, which need not be 0, so the two are compared with each
        // other.
        EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), list->property("originY").toReal());
        // Were the list to fit its view, it could not be scrolled and the check above would pass
        // for nothing.
        EXPECT_GT(list->property("contentHeight").toReal(), list->height());
        shoot(QStringLiteral("front_desk_shell_%1_800x900.png").arg(language));
        qml.reset();
    }
}
