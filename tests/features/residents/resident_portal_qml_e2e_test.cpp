/*
 * Opens the resident's portal page in a QML window against the workspace server and works it as a
 * resident would, by clicking and typing. Checks look at what is drawn, what the page's state
 * holds and what the cloud stored. A test seeds its rows, calls open(), and from then on finds
 * items by object name. Much happens asynchronously, so a click is followed by a wait for its
 * visible effect before the next step; clicks on a newly opened screen also wait for the stack's
 * transition to end.
 */
#include "features/residents/resident_portal_page_state.h"
#include "features/residents/resident_service_requests_page_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/portal/resident_notification_e2e_fixture.h"
#include "core/work_orders/service_request_number_service.h"
#include "support/qml_harness.h"
#include "support/qml_typed_markup.h"

#include <QQuickItem>

namespace {

// Used for both the window and the page's root item, so the page fills the window exactly.
const QSize Window(1280, 900);

// The signed-in resident's portal in a window, on the workspace server.
struct ResidentPortalQmlTest : ResidentNotificationE2eFixture {
    // Empty until open() is called; the lookup helpers below go through it and must not be used
    // earlier.
    std::unique_ptr<QmlHarness> qml;
    QString apartment101;

    void TearDown() override
    {
        // The page goes first, while the client and session it works with still exist; the base
        // fixture takes those down afterwards.
        qml.reset();
        ResidentNotificationE2eFixture::TearDown();
    }
    // May be called again: a new window then replaces the old one, and items found earlier are no
    // longer valid. The ASSERT macros leave this function and not the calling test.
    void open()
    {
        qml = std::make_unique<QmlHarness>(Window);
        QObject* root =
            qml->load(QStringLiteral("ResidentPortalPage"), {{QStringLiteral("width"), Window.width()},
                                                             {QStringLiteral("height"), Window.height()}});
        ASSERT_NE(root, nullptr);
        // The state is reached through the root item, hence the null check before it. Both the
        // load and the subscription go to the server, so up to ten seconds are allowed.
        ASSERT_TRUE(qml->waitFor([&] { return !portal()->busy() && portal()->connected(); }, 10000));
        qml->settle();
    }
    // Read from the root each time and not kept, since a second open() brings a new root with its
    // own state.
    ResidentPortalPageState* portal() const
    {
        return qvariant_cast<ResidentPortalPageState*>(qml->root()->property("portalState"));
    }
    QString text(const QString& objectName) const
    {
        QObject* item = qml->findObject(objectName);
        // A missing item yields a text that names it, so a failed comparison says which one was
        // absent. It also lets a wait ask for an item that has not been made yet.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    bool visible(const QString& objectName) const
    {
        QQuickItem* item = qml->find(objectName);
        // An item that does not exist counts as not visible, and so does one inside a hidden
        // parent.
        return item && item->isVisible();
    }
    // The stack's transition has ended: input reaches the page.
    bool idle()
    {
        return qml->waitFor(
            [&] { return !qml->find(QStringLiteral("residentPortalStack"))->property("busy").toBool(); });
    }
    // 1 means the portal alone, 2 the requests screen on top of it.
    int depth() const { return qml->find(QStringLiteral("residentPortalStack"))->property("depth").toInt(); }
    void cloudDirectory()
    {
        const QString org = workspace.organizationId;
        const QString building =
            ws.serviceInsert("buildings", QJsonObject{{"organization_id", org}, {"name", "Tower"}})
                .at(0)
                .toObject()
                .value("id")
                .toString();
        apartment101 = ws.serviceInsert("apartments", QJsonObject{{"organization_id", org},
                                                                  {"building_id", building},
                                                                  {"apartment_number", "101"}})
                           .at(0)
                           .toObject()
                           .value("id")
                           .toString();
        // The sign-in address is stored unchanged here, so the match does not depend on case or
        // blanks.
        ws.serviceInsert("residents", QJsonObject{{"organization_id", org},
                                                  {"building_id", building},
                                                  {"apartment_id", apartment101},
                                                  {"name", "Ana Ruiz"},
                                                  {"email", resident.email}});
    }
};

} // namespace

// The portal's cards, pill, chip and tiles in English and Spanish; a tap on a read tile sends
// nothing; "Mark all as read" empties the pill and disables itself.
TEST_F(ResidentPortalQmlTest, ThePortalShowsTheNotificationsInBothLanguages)
{
    // Three rows, oldest first, while the tiles run newest first: this read delivery ends at index
    // 2, the untitled parcel at 1 and the newest at 0.
    mine({{"is_read", true},
          {"body", "Your dry cleaning was delivered."},
          {"title", "Delivery"},
          {"title_es", "Entrega"},
          {"body_es", "Su tintorería fue entregada."}});
    // Both titles are blank, so this tile has to show the stock title of each language.
    mine({{"title", ""}, {"title_es", ""}, {"body", "A parcel from FedEx is waiting for you."}});
    const QString newest = mine().value("id").toString();
    open();

    EXPECT_EQ(text("portalLiveChipText"), QStringLiteral("Live notifications connected"));
    EXPECT_EQ(text("portalUnreadPillText"), QStringLiteral("2 new"));
    EXPECT_TRUE(qml->find("portalMarkAllRead")->isEnabled());
    const QList<QObject*> titles = qml->findAll(QStringLiteral("portalTileTitle"));
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles.at(0)->property("text").toString(), QStringLiteral("New parcel at the front desk"));
    EXPECT_EQ(titles.at(1)->property("text").toString(), QStringLiteral("Front Desk Parcel"));
    int dots = 0;
    // Counts the dots that can be seen and not those that exist, since a read tile may keep a
    // hidden one. Three tiles with one read give 2.
    for (QObject* dot : qml->findAll(QStringLiteral("portalTileDot")))
        dots += qobject_cast<QQuickItem*>(dot)->isVisible() ? 1 : 0;
    EXPECT_EQ(dots, 2);
    EXPECT_TRUE(visible(QStringLiteral("portalServiceCardTop")));
    EXPECT_TRUE(visible(QStringLiteral("portalServiceCardBottom")));
    qml->screenshot(QStringLiteral("resident_portal_en.png"));

    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    qml->settle();
    EXPECT_EQ(text("portalLiveChipText"), QStringLiteral("Notificaciones en tiempo real conectadas"));
    EXPECT_EQ(text("portalUnreadPillText"), QStringLiteral("2 nuevas"));
    // Looked up again, because the switch may have rebuilt the tiles and left the earlier pointers
    // stale.
    const QList<QObject*> spanish = qml->findAll(QStringLiteral("portalTileTitle"));
    EXPECT_EQ(spanish.at(1)->property("text").toString(), QStringLiteral("Paquete en Recepción"));
    EXPECT_EQ(spanish.at(2)->property("text").toString(), QStringLiteral("Entrega"));
    qml->screenshot(QStringLiteral("resident_portal_es.png"));
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    qml->settle();

    const QList<QObject*> touches = qml->findAll(QStringLiteral("portalTileTouch"));
    ASSERT_EQ(touches.size(), 3);
    qml->click(qobject_cast<QQuickItem*>(touches.at(2))); // the read one
    qml->settle();
    EXPECT_EQ(network->writes, 0);
    // The newest tile is unread, so this tap takes the count from 2 to 1.
    qml->click(qobject_cast<QQuickItem*>(touches.at(0)));
    ASSERT_TRUE(qml->waitFor([&] { return portal()->unread() == 1; }));
    // Read as soon as the count drops, so the cloud must already hold the change by the time the
    // screen shows it.
    EXPECT_TRUE(stored(newest).value("is_read").toBool());

    qml->click(QStringLiteral("portalMarkAllRead"));
    ASSERT_TRUE(qml->waitFor([&] { return portal()->unread() == 0; }));
    qml->settle();
    EXPECT_FALSE(visible(QStringLiteral("portalUnreadPill")));
    // With nothing left to mark, the pill is hidden and the button stays in place but cannot be
    // pressed.
    EXPECT_FALSE(qml->find("portalMarkAllRead")->isEnabled());
}

// A notification naming a resident whose name was typed as markup: both languages draw it as
// typed, and the picture in it is never asked for.
TEST_F(ResidentPortalQmlTest, ANameTypedAsMarkupIsDrawnAsTyped)
{
    MarkupBait bait;
    // The typed name stands in the title and the body of both languages, so either language should
    // draw exactly two texts that hold it.
    mine({{"title", bait.text()},
          {"body", QStringLiteral("A parcel for %1 is at the front desk.").arg(bait.text())},
          {"title_es", bait.text()},
          {"body_es", QStringLiteral("Un paquete para %1 le espera en la recepción.").arg(bait.text())}});
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        runTask(AppContext::current().locale().setLanguage(language));
        // Opened afresh for each language, so the texts are also laid out from the start in that
        // language and not just updated.
        open();
        const DrawnTexts drawn = textsHolding(qml->window(), bait.text());
        // This count gives the next check its weight: if no text were found, the list of those
        // drawn as markup would be empty as well.
        EXPECT_EQ(drawn.count, 2) << language.toStdString();
        EXPECT_EQ(drawn.asMarkup.join(QLatin1Char('\n')).toStdString(), "") << language.toStdString();
        qml->screenshot(QStringLiteral("typed_markup_resident_portal_%1.png").arg(language));
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
    // Asked at the very end, so it covers both windows.
    EXPECT_FALSE(bait.fetched());
}

// SERVICE REQUEST opens "My Service Requests" over the portal: the apartment's list embedded in
// resident mode; the dialog's defaults, its refusal of a blank description, a cancel that takes
// no number, and a submitted request confirmed; BACK TO APARTMENT returns to the portal.
TEST_F(ResidentPortalQmlTest, TheOwnRequestsScreenFilesARequestAndReturns)
{
    // Filled before the page opens; without the record the requests screen would show the no-match
    // card instead.
    cloudDirectory();
    open();
    qml->click(QStringLiteral("portalServiceCardTopButton"));
    ASSERT_TRUE(
        qml->waitFor([&] { return depth() == 2 && visible(QStringLiteral("ownRequestsHeader")); }, 10000));
    ASSERT_TRUE(qml->waitFor([&] { return visible(QStringLiteral("workOrdersPage")); }));
    // The filters over several locations have no place in a resident's list, so the embedded page
    // must not show them.
    EXPECT_FALSE(visible(QStringLiteral("locationFilters")));
    ASSERT_TRUE(idle());
    qml->settle();

    // The embedded list's own button, once its first load is shown.
    ASSERT_TRUE(qml->waitFor([&] { return visible(QStringLiteral("newServiceRequestButton")); }, 10000));
    qml->settle();
    ASSERT_TRUE(qml->click(QStringLiteral("newServiceRequestButton")));
    // The dialog is made when first asked for.
    QObject* dialog = nullptr;
    // The pointer is kept for the rest of the test: the same dialog object is opened again after
    // the cancel.
    ASSERT_TRUE(qml->waitFor([&] {
        dialog = qml->findObject(QStringLiteral("residentRequestDialog"));
        return dialog && dialog->property("opened").toBool();
    }));
    auto* form = qvariant_cast<ResidentRequestDialogState*>(dialog->property("form"));
    // The values the dialog offers before the resident has touched anything.
    EXPECT_EQ(form->category(), QStringLiteral("Appliances"));
    EXPECT_EQ(form->requestType(), QStringLiteral("Stove"));
    EXPECT_EQ(form->priority(), QStringLiteral("Medium"));
    qml->click(QStringLiteral("ownRequestCancel"));
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }));

    // The second opening goes through the screen's own button, the first went through the embedded
    // list's, and both must lead to the same dialog.
    qml->click(QStringLiteral("ownRequestsNew"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    // Only the category is set. The stored title further down ends in "Glass Broken", so the
    // change must also have replaced the type "Stove" with one of the new category.
    form->setCategory(QStringLiteral("Windows"));
    qml->click(QStringLiteral("ownRequestSubmit"));
    qml->settle();
    // The description is still blank, so the submit is refused inside the dialog, which stays open
    // with the other choices kept.
    EXPECT_EQ(text("ownRequestDialogNoticeText"), QStringLiteral("Please describe the issue."));
    EXPECT_TRUE(dialog->property("visible").toBool());
    qml->screenshot(QStringLiteral("resident_request_dialog.png"));

    qml->setText(QStringLiteral("ownRequestDescription"), QStringLiteral("Cracked pane in the bedroom"));
    qml->click(QStringLiteral("ownRequestSubmit"));
    // The confirmation comes after the request is stored and the mail is sent, hence the longer
    // limit; once it shows, the row can be read from the cloud.
    ASSERT_TRUE(qml->waitFor(
        [&] { return text("ownRequestsNoticeText").startsWith("Confirmation email sent"); }, 10000));
    const QJsonArray rows =
        ws.serviceSelect("work_orders", "select=*&organization_id=eq." + workspace.organizationId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("title").toString(), QStringLiteral("Windows · Glass Broken"));
    // Number 1 proves that neither the cancelled dialog nor the refused submit used one up.
    EXPECT_EQ(rows.at(0).toObject().value("request_number").toString(), QStringLiteral("SR-000001"));
    // The embedded list shows it when its realtime watch reports the new row.
    ASSERT_TRUE(qml->waitFor(
        [&] {
            // The card is named after the row's client_record_id and not its id, so the name is
            // built from the stored row.
            return qml->findObject(QStringLiteral("orderCard-") +
                                   rows.at(0).toObject().value("client_record_id").toString());
        },
        10000));
    qml->settle();
    qml->screenshot(QStringLiteral("resident_own_requests.png"));

    qml->click(QStringLiteral("backToApartmentButton"));
    ASSERT_TRUE(qml->waitFor([&] { return depth() == 1; }));
}

// Without a resident record: the no-match card, and its back button returns to the portal.
TEST_F(ResidentPortalQmlTest, WithoutAResidentRecordTheCardSaysSoAndLeadsBack)
{
    // No directory rows are made, so the account has nothing to be matched with.
    open();
    // The lower card's button is used here and the upper one's in the test above, so both ways
    // into the requests screen are covered.
    qml->click(QStringLiteral("portalServiceCardBottomButton"));
    ASSERT_TRUE(qml->waitFor([&] { return visible(QStringLiteral("ownRequestsNoMatch")); }, 10000));
    EXPECT_EQ(
        text("ownRequestsNoMatchText"),
        QStringLiteral("Your resident account could not be matched to a resident record. Please contact the "
                       "concierge or property manager."));
    EXPECT_FALSE(visible(QStringLiteral("ownRequestsHeader")));
    qml->settle();
    // The back button can be clicked once the transition has ended; before that the input would
    // not reach the page.
    ASSERT_TRUE(idle());
    qml->screenshot(QStringLiteral("resident_own_requests_no_match.png"));
    qml->click(QStringLiteral("ownRequestsBack"));
    ASSERT_TRUE(qml->waitFor([&] { return depth() == 1; }));
}
