/*
 * Checks, against a cloud that answers one save with an error, that the inventory page names the
 * refused item and gives the reason. SetUp signs in, makes the organization active, saves one
 * supply the cloud takes, then plants the fault and saves a second. Each test then opens the page
 * on that stored state, reads the problem line, checks that it lies in view and takes a picture.
 * The fault must be in place before the second save, since it is that save's POST it answers.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/inventory/inventory_service.h"
#include "core/inventory/supabase_inventory_repository.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/inventory/inventory_center_page_state.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

namespace {

// A signed-in manager whose cloud refused one supply for good (a check constraint) and took
// another: the page names the refused one, with the reason, above its cards.
struct InventoryRefusedScreenE2eTest : DataE2eFixture, QmlPageTest {
    QString org;
    // Both the cloud's answer and the expected text are built from this one string, so the page
    // has to show the message unaltered, quotes included.
    const QString reason =
        QStringLiteral("new row for relation \"inventory_items\" violates check constraint");

    void SetUp() override
    {
        // The base goes first: the workspace that signIn and org read belongs to it.
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
        runTask(InventoryService::instance().save(supply(QStringLiteral("Glass cleaner"))));
        // The reason itself holds quotes, so each is escaped before it enters the JSON body:
        // "inventory_items" becomes \"inventory_items\". Unescaped, the body would not parse. The
        // copy is there because replace() changes its string in place and reason is const.
        const InventoryItem refused = supply(QStringLiteral("Bleach"));
        // Other tests' fixed clocks make the same ids: the rule holds this test's organization too.
        faults.add({.method = "POST",
                    .pathPrefix = "/rest/v1/" + SupabaseInventoryRepository::Table,
                    .match = refused.id,
                    .status = 400,
                    .body = QStringLiteral(R"({"code":"23514","message":"%1"})")
                                .arg(QString(reason).replace('"', QStringLiteral("\\\"")))
                                .toUtf8(),
                    .count = -1,
                    .alsoMatch = org});
        runTask(InventoryService::instance().save(refused));
    }
    static InventoryItem supply(const QString& name)
    {
        InventoryItem i;
        i.id = InventoryItem::newId();
        i.inventoryType = InventoryItem::CleaningSupplies;
        i.name = name;
        i.quantity = 4;
        i.createdAt = QDateTime::currentDateTime();
        i.updatedAt = i.createdAt;
        return i;
    }
    // Returns void because the ASSERT macros leave by a plain return. The size goes to both the
    // window and the page, so the page fills the window exactly.
    void open(QSize size)
    {
        qml = std::make_unique<QmlHarness>(size);
        QObject* root = qml->load(QStringLiteral("InventoryCenterPage"),
                                  {{QStringLiteral("width"), size.width()},
                                   {QStringLiteral("height"), size.height()},
                                   {QStringLiteral("inventoryType"), InventoryItem::CleaningSupplies}});
        ASSERT_NE(root, nullptr);
        auto* state =
            qml->find("inventoryCenterPage")->property("pageState").value<InventoryCenterPageState*>();
        // Waits for the first load to end before settling, as the problem line and the count are
        // read straight after open().
        ASSERT_TRUE(qml->waitFor([&] { return !state->loading(); }, 15000));
        qml->settle();
    }
    // The line naming the refused item lies whole inside the window, above the first card.
    void expectNamedInView()
    {
        QQuickItem* line = qml->find("sharingProblem");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        // The line's own rectangle starts at 0,0 in its own coordinates; mapped to the scene it
        // can be compared with the window, whatever items it is nested in.
        const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(qml->window()->size())).contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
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
        EXPECT_EQ(text("sharingProblem"),
                  QStringLiteral("Inventory item \"Bleach\" could not be shared with the cloud: %1. "
                                 "Save it again to retry.")
                      .arg(reason));
        // The refused item is still counted: the refusal concerns the sharing, and the local copy
        // stays on the page.
        EXPECT_EQ(text("inventoryCount"), QStringLiteral("2 items"));
        expectNamedInView();
        shoot(QStringLiteral("inventory_refused_%1.png").arg(sizeName(size)));
        // Takes the old window down before the next is built; assigning in open() alone would make
        // the new harness while the old one still lived.
        qml.reset();
    }
}

TEST_F(InventoryRefusedScreenE2eTest, TheRefusedItemIsNamedInSpanish)
{
    const SpanishChosen spanish;
    open(QSize(1280, 800));
    EXPECT_TRUE(text("sharingProblem").startsWith(QStringLiteral("El artículo de inventario \"Bleach\"")))
        << text("sharingProblem").toStdString();
    // The two item names and the cloud's message are data, not the application's wording, so they
    // may stay in English.
    EXPECT_EQ(spanishScreenFaults(qml->window(), {"Bleach", "Glass cleaner", reason}), "");
    expectNamedInView();
    shoot(QStringLiteral("inventory_refused_es_1280x800.png"));
}
