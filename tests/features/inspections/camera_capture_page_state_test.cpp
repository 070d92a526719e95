/*
 * Tests the state of the camera page against a fake camera service that can hold, fail and count
 * its work. The run calls are carried through to their end by runTask(), while start() and
 * takePicture() only set work going, so those tests wait for the effect. The counts of opened,
 * released and live sessions show whether the page gives each camera back.
 */
#include "features/auth/signal_recorder.h"
#include "features/inspections/camera_capture_page_state.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The fixture keeps the fake service to steer it, while the environment gets a shared handle that
// the page state works with.
struct CameraPageTest : ::testing::Test {
    TestEnv env;
    std::unique_ptr<FakeCameraService> cameras;
    QString image;

    void SetUp() override
    {
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        image = env.dir() + QStringLiteral("/view.png");
        ASSERT_TRUE(picture.save(image));
        env.env().setCamera(cameras->share());
    }
    // The environment is declared before the fake service and so outlives it; the handle is taken
    // back here, before the service is destroyed.
    void TearDown() override { env.env().setCamera(nullptr); }

    void withCameras(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            cameras->addCamera(QString::fromLatin1(name), image);
    }
};

TEST_F(CameraPageTest, OpensTheFirstCameraAndOffersNoSwitchWithOnlyOne)
{
    withCameras({"Front"});
    CameraCapturePageState page;
    EXPECT_FALSE(page.ready());
    runTask(page.runStart());
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(page.ready());
    EXPECT_FALSE(page.canSwitch());
    EXPECT_EQ(cameras->opened(), QStringList{QStringLiteral("Front")});
    // With a single camera the switch must do nothing, not even reopen the same one, so the list
    // of opened cameras stays at one.
    runTask(page.runSwitch());
    EXPECT_EQ(cameras->opened().size(), 1) << "a lone camera was switched";
}

TEST_F(CameraPageTest, TwoSwitchesReturnToTheFirstCameraReleasingEachOnTheWay)
{
    withCameras({"Front", "Rear"});
    CameraCapturePageState page;
    runTask(page.runStart());
    EXPECT_TRUE(page.canSwitch());
    runTask(page.runSwitch());
    EXPECT_EQ(page.cameraName(), QStringLiteral("Rear"));
    runTask(page.runSwitch());
    EXPECT_EQ(page.cameraIndex(), 0);
    EXPECT_TRUE(page.ready());
    // Three openings and two releases leave one live session: each camera is given up on the way
    // to the next.
    EXPECT_EQ(cameras->opened(),
              (QStringList{QStringLiteral("Front"), QStringLiteral("Rear"), QStringLiteral("Front")}));
    EXPECT_EQ(cameras->releasedSessions(), 2);
    EXPECT_EQ(cameras->liveSessions(), 1);
}

TEST_F(CameraPageTest, ADoubleCaptureGivesOnePictureAndOneResult)
{
    withCameras({"Front"});
    CameraCapturePageState page;
    runTask(page.runStart());
    SignalRecorder captured(&page, &CameraCapturePageState::captured);
    // Holding the capture keeps the first one unfinished, so that the second press surely falls
    // while it is running.
    cameras->setHoldCaptures(true);
    page.takePicture();
    page.takePicture();
    EXPECT_TRUE(page.capturing());
    cameras->finishHeldCaptures();
    ASSERT_TRUE(waitUntil([&] { return captured.size() == 1; }));
    EXPECT_EQ(cameras->picturesTaken(), 1);
    EXPECT_TRUE(QFile::exists(captured.at(0)[0].toString()));

    // A later picture is the next result: had the second press slipped through, its picture
    // would have come before this one.
    ASSERT_FALSE(page.capturing());
    cameras->setHoldCaptures(false);
    // Lets go of anything still held, so that a picture from the second press would be counted
    // below too.
    cameras->finishHeldCaptures();
    page.takePicture();
    ASSERT_TRUE(waitUntil([&] { return captured.size() >= 2 && !page.capturing(); }));
    EXPECT_EQ(captured.size(), 2);
    EXPECT_EQ(cameras->picturesTaken(), 2);
}

// Leaving while the camera still opens must not leave the device held by nobody.
TEST_F(CameraPageTest, APageClosedWhileTheCameraOpensReleasesItOnceOpen)
{
    withCameras({"Front"});
    cameras->setHoldOpens(true);
    auto page = std::make_unique<CameraCapturePageState>();
    page->start();
    // Wait until the opening has really begun; a page destroyed earlier would not have asked for
    // the camera yet, and the case would not be tested.
    ASSERT_TRUE(waitUntil([&] { return cameras->heldOpens() == 1; }));
    page.reset();
    cameras->finishHeldOpens();
    ASSERT_TRUE(waitUntil([&] { return cameras->releasedSessions() == 1; }));
    EXPECT_EQ(cameras->liveSessions(), 0);
}

TEST_F(CameraPageTest, ClosingThePageReleasesTheOpenCamera)
{
    withCameras({"Front"});
    auto page = std::make_unique<CameraCapturePageState>();
    runTask(page->runStart());
    EXPECT_EQ(cameras->liveSessions(), 1);
    // Nothing is waited for between this and the next check, so the release has to happen within
    // the destructor.
    page.reset();
    EXPECT_EQ(cameras->liveSessions(), 0);
}

TEST_F(CameraPageTest, NoCameraListedShowsTheNoCameraSentence)
{
    // withCameras() isn't called, so the service lists no camera at all. That is a result of its
    // own and not a failed listing.
    CameraCapturePageState page;
    runTask(page.runStart());
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.ready());
    EXPECT_EQ(page.error(), QStringLiteral("No camera was found on this device."));
}

TEST_F(CameraPageTest, FailuresToListOrOpenAreShownAndTryAgainRecovers)
{
    withCameras({"Front"});
    cameras->failListing(QStringLiteral("the device list is busy"));
    CameraCapturePageState page;
    runTask(page.runStart());
    EXPECT_EQ(page.error(),
              QStringLiteral("Unable to access the camera. Exception: the device list is busy"));

    cameras->clearFailures();
    // The failure is tied to the camera by name. The listing failure was cleared first, so the
    // page now gets as far as opening.
    cameras->failOpen(QStringLiteral("Front"), QStringLiteral("in use by another program"));
    runTask(page.runStart());
    EXPECT_EQ(page.error(),
              QStringLiteral("Unable to access the camera. Exception: in use by another program"));
    EXPECT_EQ(cameras->liveSessions(), 0);

    cameras->clearFailures();
    runTask(page.runStart());
    EXPECT_EQ(page.error(), QString());
    EXPECT_TRUE(page.ready());
}

// The index survives a failed switch: TRY AGAIN retries the camera that failed.
TEST_F(CameraPageTest, AFailedSwitchIsShownAndTryAgainRetriesThatCamera)
{
    withCameras({"Front", "Rear"});
    CameraCapturePageState page;
    runTask(page.runStart());
    cameras->failOpen(QStringLiteral("Rear"), QStringLiteral("unplugged"));
    runTask(page.runSwitch());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.error(), QStringLiteral("Unable to switch camera. Exception: unplugged"));
    // Front was released before Rear was tried, and Rear never opened, so no session is left.
    EXPECT_EQ(cameras->liveSessions(), 0) << "the first camera stays released after the failed switch";

    cameras->clearFailures();
    // Starting again opens the camera at the kept index, 1, which is Rear and not the first in the
    // list.
    runTask(page.runStart());
    EXPECT_EQ(page.cameraName(), QStringLiteral("Rear"));
    EXPECT_TRUE(page.ready());
}

TEST_F(CameraPageTest, AFailedCaptureIsAPassingMessageAndThePreviewStays)
{
    withCameras({"Front"});
    CameraCapturePageState page;
    runTask(page.runStart());
    cameras->failCaptures(QStringLiteral("no space left"));
    // Both recorders are attached before the capture so that they miss no signal. A failed capture
    // goes out as a notice and leaves the page ready, unlike a failed opening, which sets error().
    SignalRecorder notices(&page, &CameraCapturePageState::notice);
    SignalRecorder captured(&page, &CameraCapturePageState::captured);
    runTask(page.runTakePicture());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0)[0].toString(), QStringLiteral("Photo capture failed: Exception: no space left"));
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_TRUE(page.ready());
    EXPECT_FALSE(page.capturing());
}

} // namespace
