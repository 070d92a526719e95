/*
 * Takes one still picture as a single long coroutine, take(), steered by the dialog's buttons.
 * take() opens the first camera, stores the session and waits for the finished signal, which
 * runCapture() emits with a path and cancel() with an empty string. m_busy keeps a second take()
 * out, m_starting covers the time before the camera is open, and m_waiting lets finished go out
 * once per wait. After the wait take() alone releases the camera and tells a failure that ended
 * the photo.
 */
#include "still_camera.h"

#include "next_turn.h"
#include "platform/app_error.h"
#include "platform/environment.h"

#include <qcoro/qcorosignal.h>

#include <QVideoSink>

#include <algorithm>
#include <utility>

StillCamera::StillCamera(QObject* parent) : QObject(parent) {}

// A wait still running ends with nothing, letting the camera go.
StillCamera::~StillCamera()
{
    if (m_session) {
        m_session->disconnect(this);
        cancel();
    }
}

bool StillCamera::capturing() const
{
    return m_session && m_session->isTakingPicture();
}

QCoro::Task<std::optional<QString>> StillCamera::take(CameraPreset preset, Words words, Notice notice,
                                                      StillWanted stillWanted)
{
    if (m_busy)
        co_return std::nullopt;
    m_busy = true;
    m_starting = true;
    m_cancelledStarting = false;
    emit changed();
    QPointer<StillCamera> self(this);
    std::unique_ptr<CameraSession> session;
    std::optional<QString> failure;
    bool none = false;
    try {
        CameraService& cameras = Environment::current().camera();
        const QList<CameraInfo> listed = co_await cameras.listCameras();
        if (listed.isEmpty()) {
            none = true;
        } else {
            const CameraInfo first = listed.first();
            session = co_await cameras.open(first, preset);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The session is still a local here, so the camera can be released although the object is
    // gone.
    if (!self) {
        if (session)
            co_await session->release();
        co_return std::nullopt;
    }
    // Told with the outcome: an open camera keeps the dialog shown without a blink.
    m_starting = false;
    if (none || failure) {
        // The state is reset before the notice is told, so its receiver may call take() again.
        m_busy = false;
        emit changed();
        notice(none ? words.noCamera : words.openFailed.arg(withoutExceptionWord(*failure)));
        co_return std::nullopt;
    }
    // A cancel during opening could only leave a mark, as no wait on finished existed yet; it is
    // honoured here, without a notice.
    if (!stillWanted() || m_cancelledStarting) {
        m_busy = false;
        emit changed();
        co_await session->release();
        co_return std::nullopt;
    }
    m_words = std::move(words);
    m_notice = std::move(notice);
    m_session = std::move(session);
    connect(m_session.get(), &CameraSession::stateChanged, this, &StillCamera::changed);
    if (m_sink)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
    emit changed();
    m_waiting = true;
    auto answer = qCoro(this, &StillCamera::finished);
    const QString path = co_await answer;
    co_await NextTurn();
    if (!self)
        co_return std::nullopt;
    // What this photo still needs moves into locals before the release is awaited. With m_busy
    // cleared, a new take() can begin meanwhile without the two sharing a session or a notice.
    std::unique_ptr<CameraSession> closing = std::move(m_session);
    const Notice tell = std::move(m_notice);
    // A moved-from std::function has an unspecified value; emptying it keeps the test in
    // runCapture() reliable.
    m_notice = {};
    const std::optional<QString> endedBy = std::exchange(m_endedBy, std::nullopt);
    m_busy = false;
    if (closing) {
        closing->disconnect(this);
        closing->setPreviewSink(nullptr);
    }
    emit changed();
    if (closing) {
        co_await closing->release();
        // Not deleted here: this may run inside the session's own call that gave the picture.
        closing.release()->deleteLater();
    }
    if (endedBy && tell)
        tell(*endedBy);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void StillCamera::capture()
{
    if (m_session && m_waiting && !m_session->isTakingPicture())
        runCapture();
}

QCoro::Task<void> StillCamera::runCapture()
{
    QPointer<StillCamera> self(this);
    // After the wait this pointer is only compared, never followed: a different or null m_session
    // means the photo it belonged to has ended.
    CameraSession* const session = m_session.get();
    QString picture;
    std::optional<QString> failure;
    try {
        picture = co_await session->takePicture();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The dialog was closed meanwhile: the picture is not wanted.
    if (!self || m_session.get() != session)
        co_return;
    if (failure) {
        const QString told = m_words.pictureFailed.arg(withoutExceptionWord(*failure));
        // When a failure ends the photo, its text is parked for take() to tell after the release.
        // Otherwise m_waiting stays true and capture() can be used again.
        if (m_failedPictureEnds && m_waiting) {
            m_endedBy = told;
            m_waiting = false;
            emit finished(QString());
        } else if (m_notice) {
            m_notice(told);
        }
        co_return;
    }
    // A cancel during the shot clears m_waiting while the session is still held until the next
    // turn, so the late picture is dropped here.
    if (m_waiting) {
        m_waiting = false;
        emit finished(picture);
    }
}

void StillCamera::cancel()
{
    if (m_starting)
        m_cancelledStarting = true;
    if (m_session && m_waiting) {
        m_waiting = false;
        emit finished(QString());
    }
}

void StillCamera::dismiss()
{
    cancel();
}

void StillCamera::setPreviewSink(QObject* sink)
{
    m_sink = sink;
    if (m_session)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
}

QSizeF StillCamera::previewSize(qreal width, qreal height, qreal maxWidth, qreal heightShare, qreal minHeight,
                                qreal maxHeight)
{
    // std::clamp needs its bounds in order: maxWidth at least 280 and minHeight no greater than
    // maxHeight. A width of 400 gives 352; 300 gives 252, raised to 280.
    return {std::clamp<qreal>(width - 48, 280, maxWidth),
            std::clamp<qreal>(height * heightShare, minHeight, maxHeight)};
}
