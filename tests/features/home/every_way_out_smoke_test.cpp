#include "core/saas/saas_test_support.h"

#include "core/directory/resident_directory_service.h"
#include "core/inventory/barcode_product_service.h"
#include "features/home/way_out_walk.h"
#include "platform/prefs/preferences_store.h"
#include "support/barcode_images.h"
#include "support/fake_camera.h"
#include "support/local_https_server.h"

#include <QDir>
#include <QImage>

namespace {

// The whole window (Main.qml) in local mode, signed in as the manager, with a form holding what
// the user typed; every way out of that form must ask the one question first.
struct EveryWayOutTest : SaasFixture, WayOutWalk {
    void TearDown() override
    {
        resetLanguage();
        SaasFixture::TearDown();
    }
};

} // namespace

// Settings: typed company details are asked for by a module change, sign-out and closing; read
// or saved, the details ask nothing.
TEST_F(EveryWayOutTest, SettingsAsksBeforeItsTypedCompanyDetailsGo)
{
    openWindow(8);
    ASSERT_TRUE(qml->waitFor([&] { return shown("companyNameField"); }));
    // Read and untouched, the page holds no input.
    QObject* settings =
        qml->findObject(QStringLiteral("settingsPage"))->property("pageState").value<QObject*>();
    ASSERT_TRUE(qml->waitFor([&] { return !settings->property("loading").toBool(); }));
    qml->settle();
    EXPECT_FALSE(settings->property("unsavedInput").toBool());

    ASSERT_TRUE(qml->setText(QStringLiteral("companyNameField"), QStringLiteral("Harbor Living")));
    eachWayAsksAndKeeps({{"sidebar", choosingModule(0)},
                         {"sign-out", clicking("sidebarSignOutButton")},
                         {"closing the window", [this] { closeWindow(); }}},
                        QStringLiteral("Discard the unsaved changes?"), "companyNameField",
                        QStringLiteral("Harbor Living"), [&] { return shell()->index() == 8; });
    closeWindow();
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    shoot(QStringLiteral("unsaved_question_window_close.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));

    // Saved, the details are kept: nothing is asked any more.
    QQuickItem* page = qml->find(QStringLiteral("settingsList"));
    page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
    qml->settle();
    ASSERT_TRUE(qml->click(QStringLiteral("saveSettingsButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !settings->property("unsavedInput").toBool(); }));
    choosingModule(0)();
    ASSERT_TRUE(qml->waitFor([&] { return shell()->index() == 0; }));
    EXPECT_FALSE(asking());
}

// The common-area inspection: its back arrow, a module, sign-out and closing the window all ask.
TEST_F(EveryWayOutTest, AnInspectionAsksFromEveryWayOutOfTheShell)
{
    openWindow(3);
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Ann Lee")));
    eachWayAsksAndKeeps({{"back arrow", clicking("propertyInspectionBack")},
                         {"sidebar", choosingModule(4)},
                         {"sign-out", clicking("sidebarSignOutButton")},
                         {"closing the window", [this] { closeWindow(); }}},
                        QStringLiteral("Discard the unsaved inspection?"), "inspectorField",
                        QStringLiteral("Ann Lee"),
                        [&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); });

    // Sign-out after "discard" goes to the sign-in page.
    ASSERT_TRUE(qml->click(QStringLiteral("sidebarSignOutButton")));
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    ASSERT_TRUE(qml->click(QStringLiteral("discardInputButton")));
    EXPECT_TRUE(qml->waitFor([&] { return RootApp::current()->screen() == RootApp::SignInScreen; }));
}

// A kit dialog (the vendor form): Escape, a click beside it, CANCEL and closing the window ask,
// in English and in Spanish; untouched, a click beside closes it at once.
TEST_F(EveryWayOutTest, AKitDialogAsksFromEveryWayOut)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        openWindow(0, language);
        if (!shown("addVendorButton"))
            shell()->toggleVendorsExpanded();
        ASSERT_TRUE(qml->waitFor([&] { return shown("addVendorButton"); }));
        walkDialog({.dialog = "vendorDialog",
                    .open = clicking(QStringLiteral("addVendorButton")),
                    .field = QStringLiteral("vendorNameField"),
                    .typed = QStringLiteral("Acme Plumbing"),
                    .cancel = QStringLiteral("vendorCancel"),
                    .question = language == QLatin1String("en") ? AnyChanges : AnyChangesEs,
                    .shot = QStringLiteral("unsaved_question_dialog_%1.png").arg(language)});
        // Nothing is held any more: closing the window asks nothing.
        closeWindow();
        EXPECT_TRUE(qml->waitFor([&] { return !qml->window()->isVisible(); }));
        EXPECT_FALSE(asking());
    }
}

// The editors in dialogs of the local shell, each through every way out: the inventory item
// editor (a kit dialog), the work order editor and the resident editor (popups of their own).
TEST_F(EveryWayOutTest, EveryEditorInADialogAsksFromEveryWayOut)
{
    Resident resident;
    resident.id = "r1";
    resident.apartmentNumber = "4B";
    resident.name = "Zoe Park";
    runTask(ResidentDirectoryService().save({resident}));

    openWindow(10);
    ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryAddButton"); }));
    walkDialog({.dialog = "inventoryEditorDialog",
                .open =
                    [this] {
                        if (!shown("inventoryAddManually")) {
                            ASSERT_TRUE(qml->click(QStringLiteral("inventoryAddButton")));
                        }
                        ASSERT_TRUE(qml->waitFor([&] { return shown("inventoryAddManually"); }));
                        ASSERT_TRUE(qml->click(QStringLiteral("inventoryAddManually")));
                    },
                .field = QStringLiteral("inventoryEditorNameInput"),
                .typed = QStringLiteral("Floor cleaner"),
                .cancel = QStringLiteral("inventoryEditorCancel"),
                .shot = QStringLiteral("unsaved_question_inventory_editor.png")});

    choosingModule(4)();
    ASSERT_TRUE(qml->waitFor([&] { return shown("newServiceRequestButton"); }));
    walkDialog({.dialog = "workOrderDialog",
                .open = clicking(QStringLiteral("newServiceRequestButton")),
                .field = QStringLiteral("descriptionField"),
                .typed = QStringLiteral("The hall light flickers."),
                .cancel = QStringLiteral("workOrderCancel"),
                .closeButton = QStringLiteral("workOrderDialogClose"),
                .question = QStringLiteral("Discard the unsaved work order?"),
                .inside = QStringLiteral("workOrderDialogTitle")});

    choosingModule(2)();
    ASSERT_TRUE(qml->waitFor([&] { return shown("buildingsPage") && qml->find("apartmentTouch-4B"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("apartmentTouch-4B")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "apartmentProfilePage"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("residentRow-0Touch")));
    ASSERT_TRUE(qml->waitFor([&] { return stackSettledOn("buildingsStack", "residentProfilePage"); }));
    walkDialog({.dialog = "residentEditDialog",
                .open = clicking(QStringLiteral("profileEditIconButton")),
                .field = QStringLiteral("nameField"),
                .typed = QStringLiteral("Zoe Parker"),
                .cancel = QStringLiteral("editCancelButton"),
                .closeButton = QStringLiteral("editCloseButton"),
                .question = QStringLiteral("Discard the unsaved resident changes?")});
    ASSERT_EQ(runTask(ResidentDirectoryService().loadSaved()).size(), 1);
    EXPECT_EQ(runTask(ResidentDirectoryService().loadSaved()).first().name, QStringLiteral("Zoe Park"));
}

// The other dialogs of the local shell that take input, each through every way out: its own CANCEL
// asks as Escape and a press beside do, and what was chosen or switched counts as much as what was
// typed: the parcel receipt, the new apartment, the apartment inspection's kind and the monthly
// inspection's schedule.
TEST_F(EveryWayOutTest, EveryDialogTakingInputAsksFromEveryWayOut)
{
    // An apartment to inspect.
    Resident resident;
    resident.id = "r1";
    resident.apartmentNumber = "4B";
    resident.name = "Zoe Park";
    runTask(ResidentDirectoryService().save({resident}));
    const auto selected = [this](const char* name) {
        return [this, name] {
            QObject* item = qml->findObject(QString::fromLatin1(name));
            return item && item->property("selected").toBool() ? QStringLiteral("chosen") : QString();
        };
    };
    const auto checked = [this](const char* name) {
        return [this, name] {
            QObject* item = qml->findObject(QString::fromLatin1(name));
            return item && item->property("checked").toBool() ? QStringLiteral("on") : QStringLiteral("off");
        };
    };

    openWindow(6);
    ASSERT_TRUE(qml->waitFor([&] { return shown("receiveParcelButton"); }));
    walkDialog({.dialog = "receiveParcelDialog",
                .open = clicking(QStringLiteral("receiveParcelButton")),
                .field = QStringLiteral("barcodeField"),
                .typed = QStringLiteral("1Z999AA1"),
                .besideCloses = false,
                .cancel = QStringLiteral("receiveCancelButton"),
                .shot = QStringLiteral("unsaved_question_receive_parcel_en.png")});

    choosingModule(2)();
    ASSERT_TRUE(qml->waitFor([&] { return shown("addApartmentButton"); }));
    walkDialog({.dialog = "addApartmentDialog",
                .open = clicking(QStringLiteral("addApartmentButton")),
                .field = QStringLiteral("addApartmentNumber"),
                .typed = QStringLiteral("9C"),
                .besideCloses = false,
                .cancel = QStringLiteral("addApartmentCancel")});

    choosingModule(3)();
    ASSERT_TRUE(qml->waitFor([&] { return shown("inspectionsHub"); }));
    walkDialog({.dialog = "inspectionTypePicker",
                .open = clicking(QStringLiteral("apartmentModuleCardStart")),
                .field = QStringLiteral("inspectionType-2"),
                .typed = QStringLiteral("chosen"),
                .fill = clicking(QStringLiteral("inspectionType-2")),
                .kept = selected("inspectionType-2"),
                .cancel = QStringLiteral("pickerCancel")});
    walkDialog({.dialog = "scheduleDialog",
                .open = clicking(QStringLiteral("scheduleButton")),
                .field = QStringLiteral("scheduleSwitch"),
                .typed = QStringLiteral("on"),
                .fill = clicking(QStringLiteral("scheduleSwitch")),
                .kept = checked("scheduleSwitch"),
                .cancel = QStringLiteral("scheduleCancel")});

    // The parcel receipt's CANCEL asks in Spanish too.
    openWindow(6, QStringLiteral("es"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("receiveParcelButton"); }));
    walkDialog({.dialog = "receiveParcelDialog",
                .open = clicking(QStringLiteral("receiveParcelButton")),
                .field = QStringLiteral("barcodeField"),
                .typed = QStringLiteral("1Z999AA1"),
                .besideCloses = false,
                .cancel = QStringLiteral("receiveCancelButton"),
                .question = AnyChangesEs,
                .shot = QStringLiteral("unsaved_question_receive_parcel_es.png")});
}

// The other local dialogs taking input, through every way out: an apartment's details, an item added
// to the common-area inspection, the label text typed for an inventory item and a scanned product
// the catalogue does not know.
TEST_F(EveryWayOutTest, EveryOtherLocalDialogAsksFromEveryWayOut)
{
    Resident resident;
    resident.id = "r1";
    resident.apartmentNumber = "4B";
    resident.name = "Zoe Park";
    runTask(ResidentDirectoryService().save({resident}));
    // A camera that reads a shelf code, and product catalogues that know nothing.
    LocalHttpsServer products;
    LocalHttpsServer food;
    prefs().setString(BarcodeProductService::ProductsOriginKey, products.origin());
    prefs().setString(BarcodeProductService::FoodOriginKey, food.origin());
    FakeCameraService cameras(QDir(env.dir()).filePath("pictures"));
    QImage view(640, 480, QImage::Format_RGB32);
    view.fill(QColor(0x8D, 0x6E, 0x63));
    ASSERT_TRUE(view.save(QDir(env.dir()).filePath("view.png")));
    cameras.addCamera(QStringLiteral("back"), QDir(env.dir()).filePath("view.png"));
    env.env().setCamera(cameras.share());
    const auto scannedProduct = [&] {
        const int sessions = cameras.streamingSessions();
        // The page of the supplies once the module change has settled.
        ASSERT_TRUE(qml->waitFor([&] {
            return qml->findAll(QStringLiteral("inventoryAddButton")).size() == 1 &&
                   firstShown(QStringLiteral("inventoryAddButton"));
        }));
        ASSERT_TRUE(qml->click(firstShown(QStringLiteral("inventoryAddButton"))));
        ASSERT_TRUE(qml->waitFor([&] {
            QObject* scanner = qml->findObject(QStringLiteral("liveBarcodeScanner"));
            return scanner && scanner->property("opened").toBool() && cameras.streamingSessions() > sessions;
        }));
        const QImage frame = pictureWith(
            QSize(1280, 720), barcodeImage(TestBarcode::Ean13, QStringLiteral("4006381333931"), 3, 120));
        for (int i = 0; i < 3; ++i)
            cameras.deliverImage(frame, CameraPixelFormat::NV12);
        // No photo taken of it.
        ASSERT_TRUE(qml->waitFor([&] { return shown("productPhotoCameraCancel"); }, 15000));
        ASSERT_TRUE(qml->click(QStringLiteral("productPhotoCameraCancel")));
    };
    const auto apartmentDetails = [this] {
        // A right click or a long press on the apartment asks for its details.
        QMetaObject::invokeMethod(qml->findObject(QStringLiteral("apartmentCard-4B")), "editRequested");
    };
    const auto toPropertyInspection = [this] {
        toModule(3)();
        if (!stackSettledOn("inspectionsStack", "propertyInspectionPage")) {
            ASSERT_TRUE(qml->waitFor([&] { return shown("propertyModuleCardStart"); }));
            ASSERT_TRUE(qml->click(QStringLiteral("propertyModuleCardStart")));
        }
        ASSERT_TRUE(
            qml->waitFor([&] { return stackSettledOn("inspectionsStack", "propertyInspectionPage"); }));
    };
    // The editor of a new tool, then its label text typed by hand (as offered when no text was read).
    const auto labelText = [this] {
        if (!opened(QStringLiteral("inventoryEditorDialog"))) {
            ASSERT_TRUE(qml->click(QStringLiteral("inventoryAddButton")));
            ASSERT_TRUE(qml->waitFor([&] { return opened(QStringLiteral("inventoryEditorDialog")); }));
        }
        QObject* form =
            qml->findObject(QStringLiteral("inventoryEditorDialog"))->property("form").value<QObject*>();
        QMetaObject::invokeMethod(form, "manualTextRequested", Q_ARG(QString, QString()));
    };
    const struct {
        std::function<void()> arrive;
        DialogForm form;
    } cases[] = {
        {toModule(2),
         {.dialog = "apartmentDetailsDialog",
          .open = apartmentDetails,
          .field = QStringLiteral("detailsFootage"),
          .typed = QStringLiteral("850"),
          .cancel = QStringLiteral("detailsCancel")}},
        {toModule(2),
         {.dialog = "apartmentDetailsDialog",
          .open = apartmentDetails,
          .field = QStringLiteral("detailsType"),
          .typed = QStringLiteral("1"),
          .fill = choosing(QStringLiteral("detailsType"), 1),
          .kept = boxIndex(QStringLiteral("detailsType")),
          .cancel = QStringLiteral("detailsCancel")}},
        {toPropertyInspection,
         {.dialog = "addItemDialog",
          .open = clickingInSight(QStringLiteral("area-Gym-addItem")),
          .field = QStringLiteral("addItemName"),
          .typed = QStringLiteral("Sauna"),
          .cancel = QStringLiteral("addItemCancel")}},
        {toModule(11),
         {.dialog = "inventoryManualText",
          .open = labelText,
          .field = QStringLiteral("inventoryManualTextField"),
          .typed = QStringLiteral("DCD771 20V MAX"),
          .cancel = QStringLiteral("inventoryManualTextCancel")}},
        {toModule(10),
         {.dialog = "barcodeProductDialog",
          .open = scannedProduct,
          .field = QStringLiteral("barcodeProductBrandInput"),
          .typed = QStringLiteral("Mr. Clean"),
          .besideCloses = false,
          .cancel = QStringLiteral("barcodeProductCancel")}},
    };
    openWindow(2);
    ASSERT_TRUE(qml->waitFor([&] { return shown("buildingsPage") && qml->find("apartmentCard-4B"); }));
    for (const auto& c : cases) {
        c.arrive();
        walkDialog(c.form);
        // The editor under the label text, untouched, closes without a word.
        if (shown("inventoryEditorDialog")) {
            ASSERT_TRUE(qml->click(QStringLiteral("inventoryEditorCancel")));
            ASSERT_TRUE(qml->waitFor([&] { return !shown("inventoryEditorDialog"); }));
            EXPECT_FALSE(asking());
        }
    }
    closeWindow();
    EXPECT_TRUE(qml->waitFor([&] { return !qml->window()->isVisible(); }));
    EXPECT_FALSE(asking());
}

// Closing the window over the shell, in Spanish.
TEST_F(EveryWayOutTest, ClosingTheWindowAsksInSpanishToo)
{
    openWindow(8, QStringLiteral("es"));
    ASSERT_TRUE(qml->waitFor([&] { return shown("companyNameField"); }));
    ASSERT_TRUE(qml->setText(QStringLiteral("companyNameField"), QStringLiteral("Harbor Living")));
    closeWindow();
    ASSERT_TRUE(qml->waitFor([&] { return asking(); }));
    EXPECT_EQ(text("discardQuestion"), QStringLiteral("¿Descartar los cambios sin guardar?"));
    shoot(QStringLiteral("unsaved_question_window_close_es.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("keepInputButton")));
    ASSERT_TRUE(qml->waitFor([&] { return !asking(); }));
    EXPECT_TRUE(qml->window()->isVisible());
    closingDiscardsAndCloses();
}
