/*
 * Runs the camera page as a chain of coroutines: runStart() lists the devices and hands over to
 * openCurrent(), which runSwitch() also uses after moving the index on. openCurrent() lets the old
 * session go, opens the new one and passes it to adopt(), which ties its signals and the preview
 * sink to the page. The getters compute their answers from the session, the list and the index, so
 * each change of those is followed by changed(). runTakePicture() works on the adopted session and
 * ends in captured().
 */
#include "camera_capture_page_state.h"

#include "core/localization/app_strings.h"
#include "platform/environment.h"

#include <QVideoSink>

CameraCapturePageState::CameraCapturePageState(QObject* parent) : PageState(parent)
{
    // ready() follows both.
    connect(this, &PageState::busyChanged, this, &CameraCapturePageState::changed);
    connect(this, &PageState::errorChanged, this, &CameraCapturePageState::changed);
}

CameraCapturePageState::~CameraCapturePageState()
{
    // The session's own destructor lets the device go.
    m_session.reset();
}

QString CameraCapturePageState::cameraName() const
{
    // With no cameras listed the index is 0 and so is the size, which gives an empty name instead
    // of a read past the end.
    return m_index < m_cameras.size() ? m_cameras[m_index].name : QString();
}

bool CameraCapturePageState::ready() const
{
    return !busy() && error().isEmpty() && m_session && m_session->isInitialized();
}

bool CameraCapturePageState::capturing() const
{
    return m_session && m_session->isTakingPicture();
}

void CameraCapturePageState::adopt(std::unique_ptr<CameraSession> session)
{
    m_session = std::move(session);
    if (m_session) {
        connect(m_session.get(), &CameraSession::stateChanged, this, &CameraCapturePageState::changed);
        // A sink set before any camera was open reaches the session here. m_sink is a QPointer, so
        // a sink destroyed meanwhile is passed as null.
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink));
    }
    emit changed();
}

void CameraCapturePageState::setPreviewSink(QObject* sink)
{
    m_sink = qobject_cast<QVideoSink*>(sink);
    if (m_session)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink));
}

void CameraCapturePageState::start()
{
    // The returned task is dropped: a QCoro task starts at once and runs on without being awaited.
    runStart();
}

QCoro::Task<void> CameraCapturePageState::runStart()
{
    const AppStrings strings = stringsOf();
    QList<CameraInfo> listed;
    const auto list = [&]() -> QCoro::Task<void> {
        listed = co_await Environment::current().camera().listCameras();
    };
    const PageWork listing{.failure = strings.cameraAccessFailed()};
    if (!co_await work(list, listing))
        co_return;
    m_cameras = listed;
    if (m_cameras.isEmpty()) {
        setError(strings.cameraNone());
        emit changed();
        co_return;
    }
    // The index outlives a retry while the list may shrink: index 2 with two cameras left falls
    // back to 0.
    if (m_index >= m_cameras.size())
        m_index = 0;
    emit changed();
    const QString failure = strings.cameraAccessFailed();
    co_await openCurrent(failure);
}

void CameraCapturePageState::switchCamera()
{
    runSwitch();
}

QCoro::Task<void> CameraCapturePageState::runSwitch()
{
    // A picture in progress belongs to the open camera: switching waits until it is done.
    if (m_cameras.size() < 2 || busy() || capturing())
        co_return;
    // Wraps round: with three cameras, index 2 goes to (2 + 1) % 3 = 0.
    m_index = (m_index + 1) % int(m_cameras.size());
    const QString failure = stringsOf().cameraSwitchFailed();
    co_await openCurrent(failure);
}

QCoro::Task<bool> CameraCapturePageState::openCurrent(QString failure)
{
    // The open camera goes first: a retry or a switch replaces it.
    std::unique_ptr<CameraSession> previous = std::move(m_session);
    // Sent after the session has moved out, so that listeners read ready() as false before the
    // device is released.
    emit changed();
    const CameraInfo camera = m_cameras[m_index];
    std::unique_ptr<CameraSession> session;
    const auto open = [&]() -> QCoro::Task<void> {
        if (previous)
            co_await previous->release();
        const CameraPreset preset = CameraPreset::High;
        session = co_await Environment::current().camera().open(camera, preset);
    };
    const PageWork how{.failure = failure};
    if (!co_await work(open, how)) {
        // Opened for a page closed meanwhile: nobody holds it.
        if (session)
            co_await session->release();
        co_return false;
    }
    adopt(std::move(session));
    co_return true;
}

void CameraCapturePageState::takePicture()
{
    runTakePicture();
}

QCoro::Task<void> CameraCapturePageState::runTakePicture()
{
    if (!ready() || capturing())
        co_return;
    CameraSession* const session = m_session.get();
    QString path;
    const auto take = [&]() -> QCoro::Task<void> { path = co_await session->takePicture(); };
    // Not marked busy, because ready() is false while the page is busy and the preview would
    // vanish during the picture.
    const PageWork how{.busy = false, .asNotice = true, .failure = stringsOf().cameraCaptureFailed()};
    if (co_await work(take, how))
        emit captured(path);
}
