/*
 * Runs the new inspection page, the camera page and the apartment picker as live QML. The
 * checklist tests open the page inside a StackView, click items by names built from their section
 * and item, and then compare the screen, the page state and the inspections stored by the database
 * service. Camera tests use a fake service, except for one that takes the real one to see the page
 * without a camera. The picker has a small host of its own that collects its results.
 */
#include "core/saas/saas_test_support.h"

#include "core/app_context.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_locale_controller.h"
#include "features/inspections/camera_capture_page_state.h"
#include "features/inspections/new_inspection_page_state.h"
#include "platform/camera/qt_camera_service.h"
#include "support/fake_camera.h"
#include "support/qml_page_test.h"

#include <QImage>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QScopeGuard>

#include <algorithm>

namespace {

// A StackView holding one new inspection page, as the buildings page opens it; closed() is
// recorded on the view.
const QByteArray StackedPage = R"(
import QtQuick
import QtQuick.Controls
import Korvalinde.Inspections

StackView {
    id: view
    objectName: "testStack"
    property var closedWith: []
    property string apartment: "4B"
    property string resident: ""
    initialItem: Item {}
    Component.onCompleted: view.push(pageComponent, { apartmentNumber: view.apartment, residentName: view.resident,
                                                      inspectionType: "Move In Inspection" })
    Component {
        id: pageComponent
        NewInspectionPage {
            onClosed: (saved, message) => view.closedWith = [saved, message]
        }
    }
}
)";

// Adds a fake camera service to the service environment and the QML helpers. A test that needs a
// camera adds it before opening the camera page, as none is listed at the start.
struct InspectionPagesSmokeTest : SaasFixture, QmlPageTest {
    std::unique_ptr<FakeCameraService> cameras;
    QString image;

    void SetUp() override
    {
        SaasFixture::SetUp();
        env.clock().set(QDateTime(QDate(2026, 1, 10), QTime(15, 0), Qt::UTC));
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x14, 0x6C, 0xBE));
        image = env.dir() + QStringLiteral("/view.png");
        ASSERT_TRUE(picture.save(image));
        env.env().setCamera(cameras->share());
    }
    // The pages go first because they may still hold a camera. The environment then drops its
    // handle before the fake service itself is destroyed.
    void TearDown() override
    {
        qml.reset();
        env.env().setCamera(nullptr);
    }

    // A failed ASSERT in here leaves only this function, not the test that called it.
    void open(QSize size = QSize(1180, 860))
    {
        qml = std::make_unique<QmlHarness>(size);
        ASSERT_NE(qml->loadQml(StackedPage, {{QStringLiteral("width"), size.width()},
                                             {QStringLiteral("height"), size.height()}}),
                  nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("newInspectionPage")); }));
    }
    QQuickItem* top() const { return stackTop(QStringLiteral("testStack")); }
    // Looks at the stack once without waiting, so after a push or pop it has to be called from
    // within waitFor().
    bool topIs(const QString& name) const { return stackSettledOn(QStringLiteral("testStack"), name); }
    // Works only while the checklist page exists, because the found item is used without a null
    // check.
    NewInspectionPageState* page() const
    {
        return qml->find("newInspectionPage")->property("pageState").value<NewInspectionPageState*>();
    }
    // Scrolls the checklist until the named item is in view.
    void reveal(const QString& name) { revealIn(QStringLiteral("newInspectionScroller"), name, 120); }
    // Hands the key event directly to the window, so it doesn't depend on the desktop giving the
    // window the keyboard focus.
    void pressEscape()
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(qml->window(), &escape);
        qml->settle();
    }
    // Empty until the page reports that it has closed, then holds two values: whether it saved,
    // and the message. Tests therefore wait for a size of 2, or check for empty to show that the
    // page is still open.
    QVariantList closedWith() const { return qml->find("testStack")->property("closedWith").toList(); }
};

TEST_F(InspectionPagesSmokeTest, ChecklistShowsItsSectionsAndSavesAfterTheQuestion)
{
    open();
    EXPECT_EQ(text("newInspectionTitle"), QStringLiteral("New Inspection • Apartment 4B"));
    // The stack passes an empty resident name, which is shown as "Vacant".
    EXPECT_EQ(text("metaResidentValue"), QStringLiteral("Vacant"));
    EXPECT_EQ(text("metaTypeValue"), QStringLiteral("Move In Inspection"));
    // Compared with the page's own label instead of a fixed text, so the check doesn't depend on
    // the local time zone.
    EXPECT_EQ(text("metaDateValue"), page()->dateLabel());
    EXPECT_EQ(qml->find("inspectorField")->property("hint").toString(), QStringLiteral("Current User"));
    EXPECT_EQ(text("pillTotalText"), QStringLiteral("TOTAL  61"));
    for (const char* section : {"KITCHEN", "BATHROOM", "LIVING ROOM", "BEDROOM", "GENERAL / APARTMENT"})
        EXPECT_TRUE(shown(QStringLiteral("section-") + QString::fromLatin1(section))) << section;
    EXPECT_EQ(text("section-KITCHEN-summary"), QStringLiteral("11 remaining"));
    shoot(QStringLiteral("new_inspection_top.png"));

    // Gives three kitchen items one status each: a defect, a not applicable and a satisfactory.
    // The numbers checked below all follow from these three clicks.
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Stove-Defect")));
    reveal(QStringLiteral("item-KITCHEN::Dishwasher-N/A"));
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Dishwasher-N/A")));
    reveal(QStringLiteral("item-KITCHEN::Sink-Satisfactory"));
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Sink-Satisfactory")));
    // A defect takes the place of the remaining count in the summary: 8 of the 11 kitchen items
    // are still open, yet it reads "1 defect".
    EXPECT_EQ(text("section-KITCHEN-summary"), QStringLiteral("1 defect"));
    EXPECT_EQ(text("pillDefectsText"), QStringLiteral("DEFECTS  1"));
    EXPECT_EQ(text("pillSatisfactoryText"), QStringLiteral("SATISFACTORY  1"));
    // Only an item marked as a defect shows its description field, so Stove has one and Sink has
    // not.
    EXPECT_TRUE(shown(QStringLiteral("description-KITCHEN::Stove")));
    EXPECT_FALSE(shown(QStringLiteral("description-KITCHEN::Sink")));
    ASSERT_TRUE(
        qml->setText(QStringLiteral("description-KITCHEN::Stove"), QStringLiteral("Front burner loose")));
    EXPECT_EQ(page()->description(QStringLiteral("KITCHEN::Stove")), QStringLiteral("Front burner loose"));
    ASSERT_TRUE(qml->setText(QStringLiteral("inspectorField"), QStringLiteral("Rosa")));
    // Goes back to the stove after the typing, so that the picture shows the marked item.
    reveal(QStringLiteral("item-KITCHEN::Stove-Defect"));
    EXPECT_EQ(page()->inspectorName(), QStringLiteral("Rosa"));
    shoot(QStringLiteral("new_inspection_checklist.png"));

    // The question; CONTINUE INSPECTION leaves the page as it was.
    ASSERT_TRUE(qml->click(QStringLiteral("saveInspectionTop")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("incompleteInspectionDialog")); }));
    // 61 items less the 3 answered ones leave 58; N/A counts as an answer.
    EXPECT_EQ(text("incompleteInspectionText"),
              QStringLiteral("58 checklist items still need a status. You can save anyway."));
    shoot(QStringLiteral("new_inspection_incomplete.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("continueInspection")));
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("incompleteInspectionDialog")); }));
    EXPECT_TRUE(closedWith().isEmpty());
    EXPECT_TRUE(topIs(QStringLiteral("newInspectionPage")));

    // Escape is no answer either; SAVE ANYWAY saves and the page closes with true.
    ASSERT_TRUE(qml->click(QStringLiteral("saveInspectionBottom")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("incompleteInspectionDialog")); }));
    pressEscape();
    ASSERT_TRUE(qml->waitFor([&] { return !shown(QStringLiteral("incompleteInspectionDialog")); }));
    EXPECT_TRUE(closedWith().isEmpty());
    ASSERT_TRUE(qml->click(QStringLiteral("saveInspectionBottom")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("incompleteInspectionDialog")); }));
    ASSERT_TRUE(qml->click(QStringLiteral("saveAnyway")));
    ASSERT_TRUE(qml->waitFor([&] { return closedWith().size() == 2; }));
    EXPECT_TRUE(closedWith()[0].toBool());
    EXPECT_EQ(closedWith()[1].toString(), QStringLiteral("Inspection saved permanently for Apartment 4B."));
    // The page reports that it closed while the stack may still be moving, so the depth is read
    // only once the stack is at rest.
    ASSERT_TRUE(qml->waitFor([&] { return !qml->find("testStack")->property("busy").toBool(); }));
    // The one item left is the empty one at the bottom, which means that the checklist page was
    // taken off.
    EXPECT_EQ(qml->find("testStack")->property("depth").toInt(), 1);
    const QList<InspectionRecord> saved = runTask(InspectionDatabaseService::shared().allInspections());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().inspector, QStringLiteral("Rosa"));
}

// In Spanish the checklist's words are shown in Spanish and stored as they are in English.
TEST_F(InspectionPagesSmokeTest, InSpanishTheChecklistIsShownInSpanishAndStoredInEnglish)
{
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    // The guard runs however the test is left, also when an ASSERT returns early, so later tests
    // find the language back in English.
    const auto english =
        qScopeGuard([] { runTask(AppContext::current().locale().setLanguage(QStringLiteral("en"))); });
    open();
    EXPECT_EQ(text("metaTypeValue"), QStringLiteral("Inspección de Entrada"));
    // The object names keep the English keys while the text in them is translated, so the same
    // names find the items in either language.
    EXPECT_EQ(text("section-KITCHEN-name"), QStringLiteral("COCINA"));
    EXPECT_EQ(text("section-GENERAL / APARTMENT-name"), QStringLiteral("GENERAL / APARTAMENTO"));
    EXPECT_EQ(text("item-KITCHEN::Stove-name"), QStringLiteral("Estufa"));
    EXPECT_EQ(text("item-KITCHEN::Walls / Ceiling-name"), QStringLiteral("Paredes / Techo"));
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Stove-Satisfactory")));
    shoot(QStringLiteral("new_inspection_es.png"));

    ASSERT_TRUE(qml->click(QStringLiteral("saveInspectionTop")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("incompleteInspectionDialog")); }));
    ASSERT_TRUE(qml->click(QStringLiteral("saveAnyway")));
    ASSERT_TRUE(qml->waitFor([&] { return closedWith().size() == 2; }));
    const QList<InspectionRecord> saved = runTask(InspectionDatabaseService::shared().allInspections());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().inspectionType, QStringLiteral("Move In Inspection"));
    // The record is read again by its id to look into its payload, where the answers are kept.
    const std::optional<InspectionRecord> whole =
        runTask(InspectionDatabaseService::shared().inspection(saved.first().id));
    ASSERT_TRUE(whole);
    // Items are stored under the English section and name joined by "::", the same key that the
    // object names on the page use.
    const QJsonObject stove = whole->payload.value("items").toObject().value("KITCHEN::Stove").toObject();
    EXPECT_EQ(stove.value("section").toString(), QStringLiteral("KITCHEN"));
    EXPECT_EQ(stove.value("item").toString(), QStringLiteral("Stove"));
    EXPECT_EQ(stove.value("status").toString(), QStringLiteral("Satisfactory"));
}

TEST_F(InspectionPagesSmokeTest, APhotoTakenOnTheCameraPageJoinsTheItem)
{
    cameras->addCamera(QStringLiteral("Front"), image);
    open();
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Stove-camera")));
    ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("cameraCapturePage")); }));
    // Being on top isn't enough: the capture button has to appear before it can be pressed.
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("cameraCapture")); }));
    EXPECT_FALSE(shown(QStringLiteral("cameraSwitch"))) << "one camera has no switch button";
    shoot(QStringLiteral("camera_preview.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("cameraCapture")));
    // Nothing is clicked to go back; taking the picture closes the camera page by itself.
    ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("newInspectionPage")); }));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("item-KITCHEN::Stove-photos")); }));
    EXPECT_EQ(page()->photosOf(QStringLiteral("KITCHEN::Stove")).size(), 1);
    EXPECT_TRUE(shown(QStringLiteral("item-KITCHEN::Stove-photoCount")));
    EXPECT_EQ(text("newInspectionNoticeText"), QStringLiteral("Photo saved to Stove."));
    EXPECT_EQ(cameras->liveSessions(), 0) << "the camera page kept its camera after closing";

    // The defect panel's button says another photo now.
    ASSERT_TRUE(qml->click(QStringLiteral("item-KITCHEN::Stove-Defect")));
    // The wording depends on the item's own photos: Stove now has one, Sink has none and keeps the
    // first text.
    EXPECT_EQ(text("defectPhoto-KITCHEN::Stove"), QStringLiteral("TAKE ANOTHER PHOTO"));
    EXPECT_EQ(text("defectPhoto-KITCHEN::Sink"), QStringLiteral("TAKE PHOTO"));
    shoot(QStringLiteral("new_inspection_photo.png"));
}

TEST_F(InspectionPagesSmokeTest, BackOnTheCameraPageAttachesNothing)
{
    // Two cameras are listed, so the switch button must be there, unlike in the test above.
    cameras->addCamera(QStringLiteral("Front"), image);
    cameras->addCamera(QStringLiteral("Rear"), image);
    open();
    reveal(QStringLiteral("item-BEDROOM::Closets-camera"));
    ASSERT_TRUE(qml->click(QStringLiteral("item-BEDROOM::Closets-camera")));
    ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("cameraCapturePage")); }));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("cameraCapture")); }));
    EXPECT_TRUE(shown(QStringLiteral("cameraSwitch")));
    ASSERT_TRUE(qml->click(QStringLiteral("cameraBack")));
    ASSERT_TRUE(qml->waitFor([&] { return topIs(QStringLiteral("newInspectionPage")); }));
    // Gives a photo that arrives late the time to be attached before the list is checked for being
    // empty.
    qml->settle();
    EXPECT_TRUE(page()->photoUrls().isEmpty());
    EXPECT_EQ(cameras->picturesTaken(), 0);
    // The session may be given back a little after the page has gone, so this is waited for
    // instead of read once.
    EXPECT_TRUE(qml->waitFor([&] { return cameras->liveSessions() == 0; }));
}

// Without any camera on the computer (the real service under a virtual display), the page says
// so and offers TRY AGAIN.
TEST_F(InspectionPagesSmokeTest, WithoutACameraThePageShowsTheNoCameraState)
{
    // Takes the place of the fake service set in SetUp(); TearDown() removes it again.
    env.env().setCamera(std::make_unique<QtCameraService>());
    qml = std::make_unique<QmlHarness>(QSize(1000, 700));
    // The camera page is loaded by itself here, with no stack or checklist around it, as only its
    // own error state matters.
    ASSERT_NE(qml->load(QStringLiteral("CameraCapturePage"),
                        {{QStringLiteral("width"), 1000}, {QStringLiteral("height"), 700}}),
              nullptr);
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("cameraError")); }, 10000));
    EXPECT_EQ(text("cameraErrorText"), QStringLiteral("No camera was found on this device."));
    EXPECT_TRUE(shown(QStringLiteral("cameraTryAgain")));
    EXPECT_FALSE(shown(QStringLiteral("cameraCapture")));
    EXPECT_FALSE(shown(QStringLiteral("cameraSwitch")));
    EXPECT_EQ(text("cameraTitle"), QStringLiteral("Take Inspection Photo"));
    shoot(QStringLiteral("camera_no_camera.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("cameraTryAgain")));
    ASSERT_TRUE(qml->waitFor([&] { return shown(QStringLiteral("cameraError")); }));
}

// Collects each outcome of the picker in order. The result is wrapped in a list before being
// joined on, so that an empty outcome is added as an entry too and can be counted.
const QByteArray PickerHost = R"(
import QtQuick
import Korvalinde.Inspections

Item {
    id: host
    property var results: []
    property alias picker: picker
    ApartmentInspectionPicker {
        id: picker
        onFinished: (result) => host.results = host.results.concat([result])
    }
}
)";

TEST_F(InspectionPagesSmokeTest, PickerGivesTheLastSelectionAndNothingWhenDismissed)
{
    qml = std::make_unique<QmlHarness>(QSize(1000, 860));
    QObject* host =
        qml->loadQml(PickerHost, {{QStringLiteral("width"), 1000}, {QStringLiteral("height"), 860}});
    ASSERT_NE(host, nullptr);
    auto* picker = host->property("picker").value<QObject*>();
    // Opens the picker with the given apartments and returns when it is fully open. The list goes
    // in as a QVariant because functions written in QML take their arguments in that form.
    const auto choose = [&](const QStringList& apartments) {
        QMetaObject::invokeMethod(picker, "choose", Q_ARG(QVariant, QVariant(apartments)));
        ASSERT_TRUE(qml->waitFor([&] { return picker->property("opened").toBool(); }));
    };
    const auto results = [&] { return host->property("results").toList(); };

    // At once: the first apartment and Move In.
    choose({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("2A")});
    EXPECT_EQ(qml->find("pickerApartmentBox")->property("displayText").toString(),
              QStringLiteral("Apartment 101"));
    shoot(QStringLiteral("inspection_type_picker.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(qml->waitFor([&] { return results().size() == 1; }));
    EXPECT_EQ(results()[0].toMap(),
              (QVariantMap{{QStringLiteral("apartment"), QStringLiteral("101")},
                           {QStringLiteral("type"), QStringLiteral("Move In Inspection")}}));

    // The last card tapped wins; a new opening starts anew.
    choose({QStringLiteral("101"), QStringLiteral("102")});
    // The numbers follow the order of the cards from 0: 3 is the city agency inspection and 1 is
    // Move Out. Tapping 1 must also take the mark off 3.
    ASSERT_TRUE(qml->click(QStringLiteral("inspectionType-3")));
    ASSERT_TRUE(qml->click(QStringLiteral("inspectionType-1")));
    EXPECT_FALSE(qml->find("inspectionType-3")->property("selected").toBool());
    EXPECT_TRUE(qml->find("inspectionType-1")->property("selected").toBool());
    ASSERT_TRUE(qml->click(QStringLiteral("pickerStart")));
    ASSERT_TRUE(qml->waitFor([&] { return results().size() == 2; }));
    EXPECT_EQ(results()[1].toMap().value(QStringLiteral("type")).toString(),
              QStringLiteral("Move Out Inspection"));

    // Escape, like CANCEL, gives nothing.
    choose({QStringLiteral("7")});
    // Move Out was chosen last time, so finding the first card marked shows that the old choice
    // wasn't kept.
    EXPECT_TRUE(qml->find("inspectionType-0")->property("selected").toBool());
    pressEscape();
    ASSERT_TRUE(qml->waitFor([&] { return results().size() == 3; }));
    // An empty outcome from QML can arrive as a null or as an invalid QVariant, and either one
    // counts as nothing chosen. The growing size shows that the picker did report back.
    EXPECT_TRUE(results()[2].isNull() || !results()[2].isValid());
    choose({QStringLiteral("7")});
    ASSERT_TRUE(qml->click(QStringLiteral("pickerCancel")));
    ASSERT_TRUE(qml->waitFor([&] { return results().size() == 4; }));
    EXPECT_TRUE(results()[3].isNull() || !results()[3].isValid());
}

} // namespace
