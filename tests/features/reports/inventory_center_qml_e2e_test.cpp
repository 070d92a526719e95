/*
 * Shows the inventory page in a QML window for a signed-in manager whose organization is active,
 * with the data going through the cloud. A test first stores its items through InventoryService,
 * then opens the page at a given size, reads texts by object name and saves a screenshot. The
 * fixture for the refused supply slips a fault rule in between two saves, so its tests start with
 * one shared item and one refused. The window hangs on the qml pointer, which tests with several
 * rounds reset before they open the next.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/reports/inventory_center_page_state.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>

namespace {

// The cleaning supplies of a signed-in manager's company, on screen.
struct InventoryScreenE2eTest : DataE2eFixture, QmlPageTest {
    // The active organization's id; the fault rule below needs it to match only this test's
    // requests.
    QString org;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }
    static InventoryItem supply(const QString& name)
    {
        InventoryItem i;
        i.id = InventoryItem::newId();
        i.inventoryType = InventoryItem::CleaningSupplies;
        i.name = name;
        i.quantity = 4;
        i.createdAt = QDateTime::currentDateTime();
        // Copied instead of reading the clock again, so a new item's two times are exactly equal.
        i.updatedAt = i.createdAt;
        return i;
    }
    // Returns once the page has finished loading, so texts read afterwards belong to the loaded
    // list. An ASSERT that fails in here leaves only this method, and the calling test goes on.
    void open(QSize size)
    {
        // The new harness is built before the assignment drops the old one, so loops call
        // qml.reset() first to avoid having two at once.
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->load(QStringLiteral("InventoryCenterPage"),
                                  {{QStringLiteral("width"), size.width()},
                                   {QStringLiteral("height"), size.height()},
                                   {QStringLiteral("inventoryType"), InventoryItem::CleaningSupplies}});
        ASSERT_NE(root, nullptr);
        auto* state =
            qml->find("inventoryCenterPage")->property("pageState").value<InventoryCenterPageState*>();
        // The items come by way of the cloud, so this wait has a limit of its own, 15000, instead
        // of the harness default.
        ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }, 15000));
        qml->settle();
    }
};

// A cloud that refused one supply for good (a check constraint) and took another: the page names
// the refused one, with the reason, above its cards.
struct InventoryRefusedScreenE2eTest : InventoryScreenE2eTest {
    // The double quotes matter: they must be escaped inside the JSON answer, yet show as plain
    // quotes on the page.
    const QString reason =
        QStringLiteral("new row for relation \"inventory_items\" violates check constraint");

    // The order makes the case: "Glass cleaner" is saved while no rule exists and goes through,
    // then the rule is set for the id of "Bleach", and only then is "Bleach" saved.
    void SetUp() override
    {
        InventoryScreenE2eTest::SetUp();
        runTask(InventoryService::instance().save(supply(QStringLiteral("Glass cleaner"))));
        const InventoryItem refused = supply(QStringLiteral("Bleach"));
        // Other tests' fixed clocks make the same ids: the rule holds this test's organization too.
        faults.failRequests("POST", "/rest/v1/" + SupabaseInventoryRepository::Table, {refused.id, org}, 400,
                            QStringLiteral(R"({"code":"23514","message":"%1"})")
                                .arg(QString(reason).replace('"', QStringLiteral("\\\"")))
                                .toUtf8());
        // The result is not asserted here; the tests see from the count and the message that the
        // item was kept and refused.
        runTask(InventoryService::instance().save(refused));
    }
    // The line naming the refused item lies whole inside the window, above the first card.
    void expectNamedInView()
    {
        QQuickItem* line = qml->find("sharingProblem");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(qml->window()->size())).contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // This looks over the whole window, not just the line above, and prints the texts it found
        // when it fails.
        EXPECT_TRUE(textsCutShown(qml->window()).isEmpty())
            << textsCutShown(qml->window()).join(" | ").toStdString();
    }
};

} // namespace

TEST_F(InventoryRefusedScreenE2eTest, TheRefusedItemIsNamedWithItsReasonAtEverySize)
{
    for (const QSize size : {QSize(1440, 900), QSize(1280, 800), QSize(800, 900)}) {
        SCOPED_TRACE(sizeName(size).toStdString());
        open(size);
        // The page must show the reason with plain quotes around inventory_items, without the
        // backslashes that carried them through the JSON.
        EXPECT_EQ(text("sharingProblem"),
                  QStringLiteral("Inventory item \"Bleach\" could not be shared with the cloud: %1. "
                                 "Save it again to retry.")
                      .arg(reason));
        // The refused supply still counts: it stays in the list next to the one that was shared.
        EXPECT_EQ(text("inventoryCount"), QStringLiteral("2 items"));
        expectNamedInView();
        shoot(QStringLiteral("inventory_refused_%1.png").arg(sizeName(size)));
        qml.reset();
    }
}

TEST_F(InventoryRefusedScreenE2eTest, TheRefusedItemIsNamedInSpanish)
{
    // Chosen before the page is opened and held to the end of the test, so the page loads with
    // Spanish texts.
    const SpanishChosen spanish;
    open(QSize(1280, 800));
    EXPECT_TRUE(text("sharingProblem").startsWith(QStringLiteral("El artículo de inventario \"Bleach\"")))
        << text("sharingProblem").toStdString();
    // The item names and the server's reason are data and stay as they are in any language, so
    // they are named as exceptions. An empty result means that nothing else was found.
    EXPECT_EQ(spanishScreenFaults(qml->window(), {"Bleach", "Glass cleaner", reason}), "");
    expectNamedInView();
    shoot(QStringLiteral("inventory_refused_es_1280x800.png"));
}

// An item saved with one photo and read back from the cloud counts it once and shows it once,
// though this computer holds both the photo it took and the cloud's copy.
TEST_F(InventoryScreenE2eTest, ACloudItemWithOnePhotoShowsIt)
{
    InventoryItem mop = supply(QStringLiteral("Mop"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString taken = QDir(env.dir()).filePath(QStringLiteral("Pictures/mop.png"));
    // QImage::save does not create folders, so the picture's folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(taken).absolutePath()));
    ASSERT_TRUE(picture.save(taken, "PNG"));
    // The copy is made before the item is saved, so the stored item names what copyPhoto gave
    // back, not the picture's first place.
    mop.photos = {runTask(InventoryService::instance().copyPhoto(mop.id, taken))};
    ASSERT_TRUE(runTask(InventoryService::instance().save(mop)));
    const struct {
        const char* language;
        const char* photoLine;
    } languages[] = {{"en", "1 photo"}, {"es", "1 foto"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        // Set before the page opens, so each round loads a new page in its language.
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(l.language)));
        open(QSize(1280, 800));
        EXPECT_EQ(text("inventoryPhotoLine"), QString::fromLatin1(l.photoLine));
        shoot(QStringLiteral("inventory_one_photo_%1_1280x800.png").arg(QString::fromLatin1(l.language)));
        qml.reset();
    }
    // The last round leaves Spanish chosen.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
