/*
 * Loads the vendor sidebar panel into a small window and drives it as a user would, clicking its
 * buttons, filling its dialog and reading the texts that show. Each test calls open() before it
 * touches the panel, since that builds the harness the other helpers work through. From there the
 * add button leads to the dialog, and fill() types and submits. The language belongs to the
 * application context and outlives a harness, so the tests that switch it set English again at
 * their end.
 */
#include "features/home/vendor_contacts_state.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QQuickItem>

namespace {

// The panel without a ready cloud, as a manager has it (everyone is a manager then).
struct VendorContactsQmlSmokeTest : SaasFixture, QmlPageTest {
    // Null until open() has run; each further open() points it at the newly loaded panel.
    QQuickItem* panel = nullptr;

    // Can be called repeatedly in one test: each call replaces the harness and its window, so
    // items and dialogs found earlier must be looked up again. An ASSERT in here ends this
    // function only, not the test that called it.
    void open(bool expanded)
    {
        qml = std::make_unique<QmlHarness>(QSize(260, 400));
        // The expanded sidebar's width inside its margins.
        panel = qobject_cast<QQuickItem*>(qml->load(
            QStringLiteral("VendorContactsSidebar"),
            {{"canManage", true}, {"expanded", expanded}, {"width", 220}, {"height", expanded ? 162 : 38}}));
        ASSERT_NE(panel, nullptr);
        qml->settle();
    }
    VendorContactsState* state() const { return panel->property("panelState").value<VendorContactsState*>(); }
    // Needs the dialog open already. Settling after the press lets the error texts catch up before
    // the caller reads them.
    void fill(const QString& name, const QString& phone)
    {
        ASSERT_TRUE(qml->setText(QStringLiteral("vendorNameField"), name));
        ASSERT_TRUE(qml->setText(QStringLiteral("vendorPhoneField"), phone));
        ASSERT_TRUE(qml->click(QStringLiteral("vendorPrimary")));
        qml->settle();
    }
};

} // namespace

// The dialog refuses one character, spaces and "12"; "911" passes. Saving without a cloud is
// refused in the dialog, which keeps what was typed, while the body keeps asking for the cloud.
TEST_F(VendorContactsQmlSmokeTest, AManagerWithoutACloudAddsAndTheSaveFails)
{
    open(true);
    EXPECT_EQ(text("vendorTitle"), QStringLiteral("VENDORS & CONTACTS"));
    EXPECT_EQ(text("vendorBodyText"), QStringLiteral("Connect cloud to view vendors."));
    ASSERT_TRUE(shown("addVendorButton"));
    ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
    QObject* dialog = qml->findObject(QStringLiteral("vendorDialog"));
    // A popup's "opened" turns true only once its enter transition has finished, so the checks and
    // the screenshot see the dialog at rest.
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Add vendor"));
    EXPECT_EQ(text("vendorPrimary"), QStringLiteral("ADD VENDOR"));
    shoot(QStringLiteral("vendor_dialog.png"));

    // One field is wrong in each row, and the empty string says the other field must show no
    // error.
    const struct {
        const char* name;
        const char* phone;
        const char* nameError;
        const char* phoneError;
    } refused[] = {
        {"A", "911", "Enter a vendor name.", ""},
        {"   ", "911", "Enter a vendor name.", ""},
        {"Acme", "12", "", "Enter a contact number."},
    };
    // The dialog stays open from row to row, so the last one also proves that an error goes away:
    // "Acme" must clear the name error left by the three spaces.
    for (const auto& c : refused) {
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.phone));
        EXPECT_TRUE(dialog->property("opened").toBool()) << c.name;
        // A hidden label counts as no error, whatever text it still holds.
        EXPECT_EQ(shown("vendorNameError") ? text("vendorNameError") : QString(),
                  QString::fromUtf8(c.nameError));
        EXPECT_EQ(shown("vendorPhoneError") ? text("vendorPhoneError") : QString(),
                  QString::fromUtf8(c.phoneError));
    }
    shoot(QStringLiteral("vendor_dialog_refused.png"));
    // The spaces around the name are deliberate: the name passes the check, and the field must
    // still hold them after the refusal.
    fill(QStringLiteral(" Acme "), QStringLiteral("911"));
    EXPECT_TRUE(dialog->property("opened").toBool());
    EXPECT_EQ(text("vendorFormError"),
              QStringLiteral("Vendors are kept in the company cloud: connect to it to add or change one."));
    EXPECT_TRUE(shown("vendorFormError"));
    EXPECT_EQ(text("vendorNameField"), QStringLiteral(" Acme "));
    EXPECT_EQ(text("vendorPhoneField"), QStringLiteral("911"));
    // The refusal is told in the dialog alone: the panel's state is neither left busy nor given a
    // message.
    EXPECT_FALSE(state()->busy());
    EXPECT_EQ(state()->message(), QString());
    EXPECT_EQ(text("vendorBodyText"), QStringLiteral("Connect cloud to view vendors."));
    shoot(QStringLiteral("vendor_needs_cloud_en.png"));
    // Reopened, the dialog starts clean.
    ASSERT_TRUE(qml->click(QStringLiteral("vendorCancel")));
    // Waits on "visible", which stays true through the exit transition, whereas "opened" drops as
    // soon as closing starts.
    ASSERT_TRUE(qml->waitFor([&] { return !dialog->property("visible").toBool(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    EXPECT_FALSE(shown("vendorFormError"));
}

TEST_F(VendorContactsQmlSmokeTest, TheRefusalWithoutACloudIsInSpanishToo)
{
    // Set before open(), so the panel is built in Spanish from the start.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    open(true);
    ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
    QObject* dialog = qml->findObject(QStringLiteral("vendorDialog"));
    ASSERT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
    fill(QStringLiteral("Acme"), QStringLiteral("911"));
    EXPECT_TRUE(dialog->property("opened").toBool());
    EXPECT_EQ(text("vendorFormError"), QStringLiteral("Los proveedores se guardan en la nube de la empresa: "
                                                      "conéctese a ella para agregar o cambiar uno."));
    // Joined into one string so that a failure prints the very texts that are cut; empty means
    // none.
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot(QStringLiteral("vendor_needs_cloud_es.png"));
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}

// Collapsed, only the header stands, and a manager can still add.
TEST_F(VendorContactsQmlSmokeTest, TheCollapsedHeaderKeepsAddVendor)
{
    open(false);
    EXPECT_FALSE(shown("vendorBody"));
    EXPECT_TRUE(shown("addVendorButton"));
    // The tip names what a press would do, hence "Show" while collapsed.
    EXPECT_EQ(qml->find("vendorToggleButton")->property("tip").toString(),
              QStringLiteral("Show vendor contacts"));
    ASSERT_TRUE(qml->click(QStringLiteral("addVendorButton")));
    QObject* dialog = qml->findObject(QStringLiteral("vendorDialog"));
    EXPECT_TRUE(qml->waitFor([&] { return dialog->property("opened").toBool(); }));
}

// The title stands whole beside the add and show / hide buttons, on two lines where it must, in
// both languages and whether the list shows or not.
TEST_F(VendorContactsQmlSmokeTest, TheTitleShowsWholeBesideItsButtons)
{
    const struct {
        const char* language;
        const char* title;
    } cases[] = {{"en", "VENDORS & CONTACTS"}, {"es", "PROVEEDORES Y CONTACTOS"}};
    for (const auto& c : cases) {
        runTask(AppContext::current().locale().setLanguage(QString::fromUtf8(c.language)));
        for (const bool expanded : {false, true}) {
            open(expanded);
            QQuickItem* title = qml->find(QStringLiteral("vendorTitle"));
            EXPECT_EQ(title->property("text").toString(), QString::fromUtf8(c.title));
            EXPECT_FALSE(title->property("truncated").toBool()) << c.language;
            EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
            // Inside the header, clear of the buttons.
            const QRectF shown = title->mapRectToItem(panel, title->boundingRect());
            // Only the left edge of this rectangle is used below, so its 30 by 30 size does not
            // affect the result.
            const QRectF add =
                qml->find(QStringLiteral("addVendorButton"))->mapRectToItem(panel, QRectF(0, 0, 30, 30));
            EXPECT_GE(shown.top(), 0);
            // 38 is the height open() gives the collapsed panel; the title must keep within it
            // when expanded too.
            EXPECT_LE(shown.bottom(), 38) << c.language;
            // Measured by the width of the laid-out text, so empty room in the title's item does
            // not count as an overlap.
            EXPECT_LE(shown.left() + title->property("contentWidth").toReal(), add.left()) << c.language;
            // One picture per language, such as vendor_title_es.png; the expanded pass would
            // overwrite it under the same name.
            if (!expanded)
                shoot(QStringLiteral("vendor_title_%1.png").arg(QString::fromUtf8(c.language)));
        }
    }
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("en")));
}
