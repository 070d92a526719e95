#include "camera_capture_page_state.h"

#include "core/localization/app_strings.h"
#include "platform/app_error.h"
#include "platform/environment.h"

#include <QVideoSink>

namespace {
// A failure's text after the page's own sentence.
QString failureText()
{
    return currentErrorText();
}
} // namespace

CameraCapturePageState::CameraCapturePageState(QObject* parent) : QObject(parent) {}

CameraCapturePageState::~CameraCapturePageState()
{
    // The session's own destructor lets the device go.
    m_session.reset();
}

QString CameraCapturePageState::cameraName() const
{
    return m_index < m_cameras.size() ? m_cameras[m_index].name : QString();
}

bool CameraCapturePageState::ready() const
{
    return !m_loading && m_errorText.isEmpty() && m_session && m_session->isInitialized();
}

bool CameraCapturePageState::capturing() const
{
    return m_capturing || (m_session && m_session->isTakingPicture());
}

void CameraCapturePageState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit changed();
}

void CameraCapturePageState::setError(const QString& text)
{
    m_errorText = text;
    emit changed();
}

void CameraCapturePageState::adopt(std::unique_ptr<CameraSession> session)
{
    m_session = std::move(session);
    if (m_session) {
        connect(m_session.get(), &CameraSession::stateChanged, this, &CameraCapturePageState::changed);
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
    runStart();
}

QCoro::Task<void> CameraCapturePageState::runStart()
{
    const QPointer<CameraCapturePageState> self(this);
    m_loading = true;
    m_errorText.clear();
    emit changed();
    CameraService& cameras = Environment::current().camera();
    try {
        const QList<CameraInfo> listed = co_await cameras.listCameras();
        if (!self)
            co_return;
        if (listed.isEmpty()) {
            m_cameras.clear();
            m_errorText = stringsOf().cameraNone();
            m_loading = false;
            emit changed();
            co_return;
        }
        m_cameras = listed;
        if (m_index >= m_cameras.size())
            m_index = 0;
        const CameraInfo camera = m_cameras[m_index];
        const CameraPreset preset = CameraPreset::High;
        std::unique_ptr<CameraSession> session = co_await cameras.open(camera, preset);
        if (!self) {
            co_await session->release();
            co_return;
        }
        // A retry replaces a camera that stayed open behind an error.
        if (m_session)
            co_await m_session->release();
        m_loading = false;
        adopt(std::move(session));
    } catch (...) {
        if (!self)
            co_return;
        m_errorText = stringsOf().cameraAccessFailed().arg(failureText());
        m_loading = false;
        emit changed();
    }
}

void CameraCapturePageState::switchCamera()
{
    runSwitch();
}

QCoro::Task<void> CameraCapturePageState::runSwitch()
{
    // A picture in progress belongs to the open camera: switching waits until it is done.
    if (m_cameras.size() < 2 || m_loading || capturing())
        co_return;
    const QPointer<CameraCapturePageState> self(this);
    setLoading(true);
    if (m_session) {
        std::unique_ptr<CameraSession> previous = std::move(m_session);
        emit changed();
        co_await previous->release();
        if (!self)
            co_return;
    }
    m_index = (m_index + 1) % int(m_cameras.size());
    emit changed();
    const CameraInfo camera = m_cameras[m_index];
    const CameraPreset preset = CameraPreset::High;
    try {
        std::unique_ptr<CameraSession> session =
            co_await Environment::current().camera().open(camera, preset);
        if (!self) {
            co_await session->release();
            co_return;
        }
        m_loading = false;
        m_errorText.clear();
        adopt(std::move(session));
    } catch (...) {
        // The new camera never became a session here: nothing is left open to release.
        if (!self)
            co_return;
        m_errorText = stringsOf().cameraSwitchFailed().arg(failureText());
        m_loading = false;
        emit changed();
    }
}

void CameraCapturePageState::takePicture()
{
    runTakePicture();
}

QCoro::Task<void> CameraCapturePageState::runTakePicture()
{
    if (!ready() || capturing())
        co_return;
    const QPointer<CameraCapturePageState> self(this);
    m_capturing = true;
    emit changed();
    CameraSession* session = m_session.get();
    QString path;
    QString failure;
    try {
        path = co_await session->takePicture();
    } catch (...) {
        failure = failureText();
    }
    if (!self)
        co_return;
    m_capturing = false;
    emit changed();
    if (!failure.isEmpty()) {
        emit notice(stringsOf().cameraCaptureFailed().arg(failure));
        co_return;
    }
    emit captured(path);
}
