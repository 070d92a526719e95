/*
 * Tests the state object behind the property inspection page without any QML, through the record
 * it stores and the signals it sends. openPage() stands in for the QML engine: it builds the
 * object, records its notices and completes it. Most steps call the run... tasks, which runTask()
 * carries to their end, so results can be checked on the next line; savePdf() and cancelCamera()
 * return at once and need a wait. The fixture's clock, camera and file picker belong to the
 * environment and must be set before the step that uses them. A last test checks the PDF file name
 * on its own.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/property_settings_service.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "features/inspections/property_inspection_page_state.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/fake_file_picker.h"
#include "support/local_https_server.h"
#include "support/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QUrl>

namespace {

// The notices list gathers the messages of the pages made by openPage() in the order they came.
// Tests that check several steps clear it in between, so that a size of 1 speaks of the last step
// alone.
struct PropertyInspectionPageTest : SaasFixture {
    std::unique_ptr<FakeCameraService> cameras;
    QString image;
    QStringList notices;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // 02:30 UTC on 5 March is 21:30 on 4 March in New York. The hour is useful because the UTC
        // date and the Eastern date differ, so a file name dated in the wrong zone fails the PDF
        // test.
        env.clock().set(QDateTime(QDate(2025, 3, 5), QTime(2, 30), Qt::UTC));
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The .jpg ending matters: the photo picking test tells this file from a .png by the
        // ending of its copy.
        image = env.dir() + QStringLiteral("/view.jpg");
        ASSERT_TRUE(picture.save(image));
    }
    void TearDown() override { env.env().setCamera(nullptr); }

    // A page as QML opens it, with its messages recorded.
    std::unique_ptr<PropertyInspectionPageState> openPage()
    {
        auto page = std::make_unique<PropertyInspectionPageState>();
        // Connected before componentComplete(), so that a message sent while the page completes is
        // recorded too.
        QObject::connect(page.get(), &PropertyInspectionPageState::notice,
                         [this](const QString& text) { notices.append(text); });
        // Without an engine nobody else makes this call, which QML makes once an object's
        // properties are set.
        page->componentComplete();
        return page;
    }
    void withCamera()
    {
        cameras->addCamera(QStringLiteral("Front"), image);
        env.env().setCamera(cameras->share());
    }
    FakeFilePicker& picker(std::unique_ptr<FakeFilePicker> fake)
    {
        // The environment takes over the fake, so the reference is taken before the move. It must
        // not be used after another picker has been installed.
        FakeFilePicker& ref = *fake;
        env.env().setFilePicker(std::move(fake));
        return ref;
    }
};

TEST_F(PropertyInspectionPageTest, ANewPageHoldsTheWholeCatalogueSatisfactoryAndOpen)
{
    auto page = openPage();
    // The id is the clock's time in microseconds since 1970 behind "PI-": 2025-03-05 02:30 UTC is
    // 1741141800 seconds, followed by six zeros.
    EXPECT_EQ(page->inspectionId(), QStringLiteral("PI-1741141800000000"));
    EXPECT_EQ(page->areaCount(), 19);
    EXPECT_EQ(page->itemTotal(), 151);
    EXPECT_EQ(page->satisfactoryCount(), 151);
    EXPECT_EQ(page->issueCount(), 0);
    EXPECT_EQ(page->naCount(), 0);
    EXPECT_EQ(page->photoCount(), 0);
    EXPECT_EQ(page->areaLine("Lobby"), QStringLiteral("8 inspection items • 0 issues"));
    EXPECT_EQ(page->expandedAreas(), PropertyInspectionCatalogue::areaNames());
    // Items per area in catalogue order. They add up to the 151 checked above, so a change to the
    // catalogue has to be made in both places, and in the page test's chips.
    const QList<int> counts{8, 7, 8, 8, 8, 8, 8, 9, 6, 8, 8, 8, 7, 9, 7, 8, 10, 8, 8};
    for (qsizetype i = 0; i < counts.size(); ++i)
        EXPECT_EQ(page->itemCount(page->areaNames()[i]), counts[i]) << page->areaNames()[i].toStdString();
    EXPECT_EQ(page->itemName("Sprinkler and Standpipe", 6), QStringLiteral("Fire Department Connection"));
    page->setExpanded("Roof", false);
    EXPECT_FALSE(page->isExpanded("Roof"));
    // All 19 areas start open; folding the Roof leaves 18.
    EXPECT_EQ(page->expandedAreas().size(), 18);
}

// The three status counts are kept over all areas, while the line on a card counts its own area
// only.
TEST_F(PropertyInspectionPageTest, AnIssueOnTheRoofCountsOnItsCardAndInTheChips)
{
    auto page = openPage();
    page->setStatus("Roof", 3, "Issue");
    EXPECT_EQ(page->areaLine("Roof"), QStringLiteral("7 inspection items • 1 issues"));
    EXPECT_EQ(page->issueCount(), 1);
    EXPECT_EQ(page->satisfactoryCount(), 150);
    page->setStatus("Gym", 0, "N/A");
    EXPECT_EQ(page->naCount(), 1);
    // A cleared choice is "Satisfactory"; an unknown status or item changes nothing.
    page->setStatus("Gym", 0, "");
    page->setStatus("Roof", 3, "Broken");
    // The Roof has 7 items, indexes 0 to 6, so 7 is the first index past the end. The next line
    // tries an area that is not in the catalogue.
    page->setStatus("Roof", 7, "Issue");
    page->setStatus("Basement", 0, "Issue");
    EXPECT_EQ(page->status("Gym", 0), QStringLiteral("Satisfactory"));
    EXPECT_EQ(page->issueCount(), 1);
    EXPECT_EQ(page->itemTotal(), 151);
}

// Gym goes from 8 items to 10: two names are accepted and two blank ones are dropped. The total
// follows, from 151 to 153.
TEST_F(PropertyInspectionPageTest, AnAddedItemIsTrimmedAndABlankNameAddsNothing)
{
    auto page = openPage();
    page->addItem("Gym", "   Emergency lighting  ");
    ASSERT_EQ(page->itemCount("Gym"), 9);
    EXPECT_EQ(page->itemName("Gym", 8), QStringLiteral("Emergency lighting"));
    EXPECT_EQ(page->status("Gym", 8), QStringLiteral("Satisfactory"));
    page->addItem("Gym", "  ");
    page->addItem("Gym", "");
    page->addItem("Gym", "Mirrors"); // a name may repeat
    EXPECT_EQ(page->itemCount("Gym"), 10);
    EXPECT_EQ(page->itemTotal(), 153);
    EXPECT_EQ(page->areaLine("Gym"), QStringLiteral("10 inspection items • 0 issues"));
}

TEST_F(PropertyInspectionPageTest, ASaveStoresTheRecordWithDefaultsForBlankFieldsAndOpensTheDialog)
{
    PropertySettings settings;
    settings.buildingName = QStringLiteral("Harbor View");
    runTask(PropertySettingsService().save(settings));
    auto page = openPage();
    int completed = 0;
    QObject::connect(page.get(), &PropertyInspectionPageState::completed, [&] { ++completed; });
    // The building name is loaded after the page opens. Waiting for it here keeps the load from
    // arriving after the fields are changed below and filling the emptied property name again.
    ASSERT_TRUE(waitUntil([&] { return page->propertyName() == "Harbor View"; }));
    EXPECT_FALSE(page->canSavePdf()) << "SAVE PDF before the first save";

    // Blanks only and an empty text are the two forms of a field left out; the record gets
    // "Current User" and "Property" in their place.
    page->setInspector("   ");
    page->setPropertyName("");
    page->setNotes("Lobby", 1, "  Scuffed near the door ");
    page->setStatus("Lobby", 1, "Issue");
    runTask(page->runSave());

    const QList<PropertyInspectionRecord> stored = runTask(PropertyInspectionService::instance().all());
    ASSERT_EQ(stored.size(), 1);
    const PropertyInspectionRecord& record = stored.first();
    // The record takes the id the page had from the start, which is what lets the second save
    // below find and replace it.
    EXPECT_EQ(record.id, page->inspectionId());
    EXPECT_EQ(record.inspector, QStringLiteral("Current User"));
    EXPECT_EQ(record.propertyName, QStringLiteral("Property"));
    EXPECT_EQ(record.areas.size(), 19);
    const QJsonObject lobby = record.areas.value("Lobby").toArray().at(1).toObject();
    // The notes are stored with their blanks, though the same save replaces a blank inspector.
    EXPECT_EQ(lobby.value("notes").toString(), QStringLiteral("  Scuffed near the door "));
    EXPECT_EQ(lobby.value("status").toString(), QStringLiteral("Issue"));
    EXPECT_EQ(PropertyInspectionRecord::countItems(record.areas).total, 151);

    EXPECT_TRUE(notices.isEmpty()) << "local mode says nothing of the cloud: "
                                   << notices.join('|').toStdString();
    // The dialog is asked for once, and only the successful save makes the PDF available.
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(page->canSavePdf());
    EXPECT_FALSE(page->saving());

    // Saving again replaces the same record.
    page->setInspector("Dana");
    runTask(page->runSave());
    const QList<PropertyInspectionRecord> again = runTask(PropertyInspectionService::instance().all());
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().inspector, QStringLiteral("Dana"));

    // DONE in the completion dialog closes the page and tells the list a record was saved.
    QList<bool> finished;
    QObject::connect(page.get(), &PropertyInspectionPageState::finished,
                     [&](bool saved) { finished.append(saved); });
    page->done();
    EXPECT_EQ(finished, QList<bool>{true});
}

TEST_F(PropertyInspectionPageTest, ACloudWriteThatFailsIsToldBeforeTheCompletionDialog)
{
    // The cloud is ready but nobody is signed in: the cloud write fails and waits in the queue.
    LocalHttpsServer server;
    server.setReply(QStringLiteral("/auth/v1/settings"), {200, R"({"external":{"email":true}})"});
    // The server's reply and the stored setup must be in place before initialize(), which decides
    // from them whether the cloud is ready.
    storeCloudSetup(server.origin(), QStringLiteral("sb_publishable_test_key"));
    runTask(SaasRuntime::initialize());
    ASSERT_TRUE(SaasRuntime::cloudReady());
    auto page = openPage();
    // Both signals write into one list, because their order is the point: a user has to read that
    // the sync will be retried before the dialog covers the page.
    QStringList order;
    QObject::connect(page.get(), &PropertyInspectionPageState::notice,
                     [&](const QString& t) { order.append(t); });
    QObject::connect(page.get(), &PropertyInspectionPageState::completed, [&] { order.append("<dialog>"); });
    runTask(page->runSave());
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("Inspection saved on this computer. Cloud sync will retry when the "
                                          "connection is available."),
                           QStringLiteral("<dialog>")}));
}

TEST_F(PropertyInspectionPageTest, WithoutACameraTakePhotoSaysSoAndOpensNoDialog)
{
    auto page = openPage();
    // The camera starts (a ring), and no dialog is ever shown.
    int shownOpen = 0;
    // cameraChanged also comes while the camera is only starting, so the count goes up only when
    // the dialog would really be open.
    QObject::connect(page.get(), &PropertyInspectionPageState::cameraChanged, [&] {
        if (page->cameraOpen())
            ++shownOpen;
    });
    runTask(page->runTakePhoto("Lobby", 0));
    EXPECT_EQ(notices, QStringList{QStringLiteral("No camera was detected on this device.")});
    EXPECT_FALSE(page->cameraOpen());
    EXPECT_FALSE(page->cameraStarting());
    EXPECT_EQ(shownOpen, 0);
}

// Follows the camera session along with the photo: one live session while the dialog is open, none
// after a capture or a cancel.
TEST_F(PropertyInspectionPageTest, ACapturedPhotoJoinsItsItemAndTheCameraIsReleased)
{
    withCamera();
    auto page = openPage();
    runTask(page->runTakePhoto("Pool", 2));
    ASSERT_TRUE(page->cameraOpen());
    EXPECT_EQ(cameras->liveSessions(), 1);
    runTask(page->runCapture());
    EXPECT_FALSE(page->cameraOpen());
    EXPECT_EQ(cameras->liveSessions(), 0);
    ASSERT_EQ(page->items("Pool")[2].photos.size(), 1);
    // The attached path is a copy in the folder of this inspection, not the camera's own file, so
    // the record does not depend on the original staying in place.
    const QString copied = page->items("Pool")[2].photos.first();
    EXPECT_TRUE(copied.startsWith(*PropertyInspectionService::photoFolder(page->inspectionId())))
        << copied.toStdString();
    EXPECT_TRUE(QFile::exists(copied));
    EXPECT_EQ(page->photoLabel("Pool", 2), QStringLiteral("1 photo attached"));
    EXPECT_EQ(page->photoCount(), 1);

    // A second photo on the same item adds to the first and changes the label to its plural form.
    runTask(page->runTakePhoto("Pool", 2));
    runTask(page->runCapture());
    EXPECT_EQ(page->photoLabel("Pool", 2), QStringLiteral("2 photos attached"));

    // CANCEL attaches nothing and lets the camera go.
    runTask(page->runTakePhoto("Pool", 2));
    page->cancelCamera();
    // cancelCamera() is no task that could be run to its end, so the release of the session has to
    // be waited for.
    EXPECT_TRUE(waitUntil([&] { return cameras->liveSessions() == 0; }));
    EXPECT_FALSE(page->cameraOpen());
    EXPECT_EQ(page->photoCount(), 2);
}

// The two failures end differently. A failed capture leaves the dialog and its session open until
// the user cancels; a failed open never shows the dialog. Both give one notice, with the device's
// own reason in it.
TEST_F(PropertyInspectionPageTest, AFailedCaptureKeepsTheDialogAndAFailedOpenIsOneSentence)
{
    withCamera();
    auto page = openPage();
    runTask(page->runTakePhoto("Gym", 0));
    cameras->failCaptures(QStringLiteral("sensor busy"));
    runTask(page->runCapture());
    EXPECT_TRUE(page->cameraOpen()) << "the dialog stays for CANCEL";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith("Photo capture failed: ")) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains("sensor busy"));
    page->cancelCamera();
    // The first session must be gone before the next open, so that only the failure set up below
    // decides the result.
    EXPECT_TRUE(waitUntil([&] { return cameras->liveSessions() == 0; }));

    notices.clear();
    cameras->failOpen(QStringLiteral("Front"), QStringLiteral("device in use"));
    runTask(page->runTakePhoto("Gym", 0));
    EXPECT_FALSE(page->cameraOpen());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith("Camera could not be opened: ")) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains("device in use"));
}

TEST_F(PropertyInspectionPageTest, PickedPhotosAreCopiedInOrderAndACancelledPickChangesNothing)
{
    auto page = openPage();
    const QString second = env.dir() + QStringLiteral("/second.png");
    ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(second));
    FakeFilePicker& files = picker(FakeFilePicker::several(QStringList{image, second}));
    runTask(page->runAddPhotos("Lounge", 4));
    EXPECT_EQ(files.multipleRequests(), 1);
    const QStringList photos = page->items("Lounge")[4].photos;
    ASSERT_EQ(photos.size(), 2);
    // The endings show the order: the .jpg was picked first, the .png second. Copies keep the
    // ending of their source.
    EXPECT_TRUE(photos[0].endsWith(".jpg") && photos[1].endsWith(".png"));
    EXPECT_EQ(page->photoUrls("Lounge", 4).first(), QUrl::fromLocalFile(photos[0]).toString());

    // An answer of nullopt is a dialog closed without a choice, while a list is a choice of files.
    picker(FakeFilePicker::several(std::nullopt));
    runTask(page->runAddPhotos("Lounge", 4));
    EXPECT_EQ(page->items("Lounge")[4].photos, photos);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(PropertyInspectionPageTest, SavePdfWritesTheReportWhereTheDialogSaysAndIsDisabledMeanwhile)
{
    auto page = openPage();
    page->setPropertyName("Main St. Tower");
    runTask(page->runSave());
    const QString target = env.dir() + QStringLiteral("/out/report.pdf");
    // The folder has to exist beforehand; the last step of this test shows that saving into a
    // missing one fails.
    QDir().mkpath(env.dir() + QStringLiteral("/out"));
    FakeFilePicker& files = picker(std::make_unique<FakeFilePicker>(std::nullopt));
    files.answerSave(target);

    // Called directly and not through runTask(), because the state between the press and the end
    // of the work is what counts here. busy() must already be true when the call returns.
    page->savePdf();
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->canSavePdf()) << "SAVE PDF while the PDF is built";
    // Both calls come while the first PDF is being built and must do nothing. One save request and
    // one notice at the end prove it.
    page->savePdf();
    page->share();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }, 20000));
    ASSERT_EQ(files.saveRequests().size(), 1) << "a second press built a second PDF";
    const SaveFileRequest request = files.saveRequests().first();
    EXPECT_EQ(request.title, QStringLiteral("Save Property Inspection PDF"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("Property_Inspection_Main_St_Tower_2025-03-04.pdf"));
    EXPECT_EQ(request.extensions, QStringList{QStringLiteral("pdf")});
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("PDF saved successfully:\n") + QDir::toNativeSeparators(target)});
    // One overview page, nine pages of findings and one completion page make 11.
    EXPECT_EQ(pdf_text::pageCount(target), 11) << "151 findings: overview, 9 findings pages, completion";

    // A cancelled dialog says nothing; a folder that cannot be written is one sentence.
    notices.clear();
    files.answerSave(std::nullopt);
    runTask(page->runSavePdf());
    EXPECT_TRUE(notices.isEmpty());
    files.answerSave(env.dir() + QStringLiteral("/missing/folder/report.pdf"));
    runTask(page->runSavePdf());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith("Unable to save PDF: ")) << notices.first().toStdString();
}

TEST_F(PropertyInspectionPageTest, SharingWithoutAShareServiceGivesTheSaveAdvice)
{
    auto page = openPage();
    runTask(page->runSave());
    runTask(page->runShare());
    ASSERT_EQ(notices.size(), 1);
    // The notice has two parts: the advice to use SAVE PDF, then on a new line the printer
    // service's own message. Only the start and that message are checked.
    EXPECT_TRUE(
        notices.first().startsWith(QStringLiteral("Sharing is not available on this device. Use SAVE PDF and "
                                                  "send the PDF to the staff member.\n")))
        << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains(DocumentPrinter::noShareMessage()));
    EXPECT_FALSE(page->busy());
}

TEST(PropertyInspectionFileName, KeepsLettersDigitsUnderscoresAndDashesAndDatesInEasternTime)
{
    // Each run of other characters becomes one underscore: ". " in "Main St. Tower" gives "_", and
    // so does " / ". "../../etc" turns into "_etc", which after the prefix makes two underscores.
    // For the dates, 04:59 UTC on 1 January is 23:59 on 31 December in New York, while 16:00 UTC
    // in July is noon of the same day.
    const struct {
        const char* property;
        const char* when;
        const char* expected;
    } cases[] = {
        {"Main St. Tower", "2025-03-05T02:30:00Z", "Property_Inspection_Main_St_Tower_2025-03-04.pdf"},
        {"Property", "2025-07-04T16:00:00Z", "Property_Inspection_Property_2025-07-04.pdf"},
        {"North-Wing_2 / Block #7", "2025-01-01T04:59:00Z",
         "Property_Inspection_North-Wing_2_Block_7_2024-12-31.pdf"},
        {"../../etc", "2025-01-01T12:00:00Z", "Property_Inspection__etc_2025-01-01.pdf"},
    };
    for (const auto& c : cases) {
        PropertyInspectionRecord r;
        r.propertyName = QString::fromUtf8(c.property);
        r.inspectedAt = *PropertyInspectionRecord::parseInstant(QString::fromLatin1(c.when));
        EXPECT_EQ(PropertyInspectionPageState::pdfFileName(r), QString::fromLatin1(c.expected)) << c.property;
    }
}

} // namespace
