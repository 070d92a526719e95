/*
 * Checks three things about the camera layer: which picture size a preset chooses, how the service
 * answers when there is no such camera, and whether the fake camera behaves closely enough to a
 * real one for other tests to lean on it. The size choice is a pure function run over a table of
 * cases. The fake is driven through the whole order of calls a page makes: list, open, attach a
 * preview sink, take a picture, release, drop. Asynchronous calls go through runTask, which hands
 * back the result or lets the AppError through to the test.
 */
#include "platform/app_error.h"
#include "platform/camera/camera_service.h"
#include "platform/camera/qt_camera_service.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

namespace {

struct ResolutionCase {
    const char* name;
    QList<QSize> offered;
    CameraPreset preset;
    QSize expected;
    // GoogleTest finds this friend by argument lookup and prints the case's name in failure
    // messages instead of a dump of the struct's bytes.
    friend void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }
};

class CameraResolution : public ::testing::TestWithParam<ResolutionCase> {};

// A preset that silently picked the smallest format would give thumbnails as inspection photos.
TEST_P(CameraResolution, PicksTheOfferedSizeNearestThePreset)
{
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(chooseCameraResolution(c.offered, c.preset), c.expected) << c.name;
}

// High takes 1280x720 wherever it stands in the list. When that is not offered, 1600x1200 wins
// over both 640x480 and 2592x1944, and when everything is smaller the largest one, 640x480, is
// taken. Zero and negative sizes never win, and an empty list gives the default, invalid QSize.
INSTANTIATE_TEST_SUITE_P(
    Presets, CameraResolution,
    ::testing::Values(
        ResolutionCase{"exact", {{640, 480}, {1280, 720}, {1920, 1080}}, CameraPreset::High, {1280, 720}},
        ResolutionCase{"unsorted", {{1920, 1080}, {320, 240}, {1280, 720}}, CameraPreset::High, {1280, 720}},
        ResolutionCase{
            "next larger", {{640, 480}, {1600, 1200}, {2592, 1944}}, CameraPreset::High, {1600, 1200}},
        ResolutionCase{"only smaller", {{320, 240}, {640, 480}}, CameraPreset::High, {640, 480}},
        ResolutionCase{"max", {{640, 480}, {3840, 2160}, {1280, 720}}, CameraPreset::Max, {3840, 2160}},
        ResolutionCase{"medium", {{1280, 720}, {640, 480}}, CameraPreset::Medium, {640, 480}},
        ResolutionCase{
            "invalid sizes ignored", {{0, 0}, {-1, -1}, {800, 600}}, CameraPreset::High, {800, 600}},
        ResolutionCase{"nothing offered", {}, CameraPreset::High, QSize()}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in a parameter's name, so "next larger" becomes
        // "next_larger". Names must also stay distinct after the replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Without a registered camera (tools, tests) the service lists none instead of failing.
TEST(CameraServiceSeam, EnvironmentWithoutCameraListsNoneAndRefusesToOpen)
{
    TestEnv env;
    EXPECT_TRUE(runTask(env.env().camera().listCameras()).isEmpty());
    EXPECT_THROW(
        runTask(env.env().camera().open({QStringLiteral("x"), QStringLiteral("X")}, CameraPreset::High)),
        AppError);
}

// The desktop service must not hand out a session for a camera it cannot find.
TEST(QtCameraService, OpeningAnUnknownCameraFailsWithASentence)
{
    QtCameraService service;
    try {
        runTask(
            service.open({QStringLiteral("no-such-device"), QStringLiteral("Ghost")}, CameraPreset::High));
        FAIL() << "an unknown camera was opened";
    } catch (const AppError& error) {
        // The sentence shows the camera's display name, Ghost, and not its device id.
        EXPECT_EQ(error.message(), QStringLiteral("The camera Ghost is not connected."));
    }
}

class FakeCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder and source image.
        ASSERT_TRUE(m_dir.isValid());
        // The small 32x24 size is what the tests later look for in the preview and in the saved
        // picture, to tell that both came from this image.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor(20, 108, 190));
        m_image = m_dir.filePath(QStringLiteral("frame.png"));
        ASSERT_TRUE(image.save(m_image));
    }

    QTemporaryDir m_dir;
    QString m_image;
};

// The pages rely on the fake behaving like a camera: a frame in the preview, a picture file that
// is the caller's, and the device released once.
TEST_F(FakeCameraTest, YieldsAPreviewFrameAndAPictureFileAndCountsReleases)
{
    FakeCameraService cameras(m_dir.filePath(QStringLiteral("pictures")));
    cameras.addCamera(QStringLiteral("Front"), m_image);
    auto service = cameras.share();
    const QList<CameraInfo> list = runTask(service->listCameras());
    ASSERT_EQ(list.size(), 1);
    auto session = runTask(service->open(list.first(), CameraPreset::High));
    EXPECT_TRUE(session->isInitialized());

    QVideoSink sink;
    session->setPreviewSink(&sink);
    // Read without running the event loop in between, so the fake has to deliver its frame before
    // setPreviewSink returns.
    EXPECT_EQ(sink.videoFrame().size(), QSize(32, 24));

    const QString path = runTask(session->takePicture());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QImage(path).size(), QSize(32, 24));

    runTask(session->release());
    EXPECT_FALSE(session->isInitialized());
    // Dropping the session after an explicit release must not release the device again, hence one
    // release and no live session below.
    session.reset();
    EXPECT_EQ(cameras.releasedSessions(), 1) << "a release followed by the drop counted twice";
    EXPECT_EQ(cameras.liveSessions(), 0);
}

// A second press while the first picture is still being taken must not start another.
TEST_F(FakeCameraTest, RefusesASecondPictureWhileOneIsBeingTaken)
{
    FakeCameraService cameras(m_dir.filePath(QStringLiteral("pictures")));
    cameras.addCamera(QStringLiteral("Front"), m_image);
    auto session = runTask(cameras.open(runTask(cameras.listCameras()).first(), CameraPreset::High));
    // Set before the first press, so that capture stays pending until finishHeldCaptures lets it
    // go.
    cameras.setHoldCaptures(true);
    std::optional<QString> first;
    auto pending = [&]() -> QCoro::Task<> { first = co_await session->takePicture(); }();
    // A QCoro task starts running at once and stops at its first suspension, so the capture is
    // already under way here.
    EXPECT_TRUE(session->isTakingPicture());
    EXPECT_THROW(runTask(session->takePicture()), AppError);
    cameras.finishHeldCaptures();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    // One picture in total shows that the refused press did not reach the camera.
    EXPECT_EQ(cameras.picturesTaken(), 1);
    EXPECT_FALSE(session->isTakingPicture());
}

} // namespace
