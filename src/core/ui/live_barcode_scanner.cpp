/*
 * Runs one camera scan from opening to at most one outcome, in coroutines that share the session,
 * the decoder and a few flags. start() launches initialize(), which opens the camera, connects its
 * frames, starts the decoder and then the stream. processFrame() thins the frames and hands some
 * to decodeFrame(). A good read and cancel() both go through shutDown(), where close() sets
 * m_closed and takes the session before the first wait. A wait can outlast the object, so code
 * after one checks that it still exists before touching members.
 */
#include "live_barcode_scanner.h"

#include "core/localization/app_strings.h"
#include "platform/app_error.h"
#include "platform/environment.h"

#include <QVideoSink>

#include <algorithm>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBarcodeScanner, "korvalinde.scanner")

namespace {

// The camera service's failure for a stream that was asked to start and did not.
AppError streamNotStarted()
{
    return AppError::generic(QStringLiteral("Camera image stream did not start. (stream_not_started)"));
}

} // namespace

LiveBarcodeScannerDialogState::LiveBarcodeScannerDialogState(QObject* parent)
    : QObject(parent), m_status(stringsOf().scanStarting())
{
}

// Going away lets the camera and the worker go; a read still running is dropped.
LiveBarcodeScannerDialogState::~LiveBarcodeScannerDialogState()
{
    // Set first because a QPointer to this object is cleared only in ~QObject: a coroutine resumed
    // during this body still finds the object and turns back on m_closed.
    m_closed = true;
    m_decoder.stop();
    if (m_session)
        m_session->disconnect(this);
    m_session.reset();
}

QString LiveBarcodeScannerDialogState::statusLine() const
{
    // While the camera and the decoder are starting, this text stands in for m_status, whatever
    // that holds.
    QString line = m_initializing ? stringsOf().scanInitializing() : m_status;
    if (!m_formatLabel.isEmpty())
        line += QStringLiteral("  •  ") + m_formatLabel;
    return line;
}

bool LiveBarcodeScannerDialogState::previewShown() const
{
    return m_session && m_session->isInitialized();
}

QString LiveBarcodeScannerDialogState::title() const
{
    return stringsOf().scanTitle();
}

QString LiveBarcodeScannerDialogState::subtitle() const
{
    return stringsOf().scanSubtitle();
}

QString LiveBarcodeScannerDialogState::cancelTip() const
{
    return stringsOf().scanCancel();
}

QSizeF LiveBarcodeScannerDialogState::dialogSizeFor(qreal width, qreal height)
{
    // Example: a window 800 wide gives 768, one 300 wide gives 268, raised to 280. A height of 700
    // gives 668, cut to 650.
    const qreal w0 = width > 980 ? 900 : width - 32;
    const qreal h0 = height > 760 ? 650 : height - 32;
    return {std::clamp<qreal>(w0, 280, 900), std::clamp<qreal>(h0, 360, 650)};
}

QSizeF LiveBarcodeScannerDialogState::guideSizeFor(qreal width, qreal height)
{
    const qreal w0 = width > 980 ? 900 : width - 32;
    const qreal h0 = height > 760 ? 650 : height - 32;
    // Works from the sizes before dialogSizeFor's clamp. For an 800 x 500 window: 768 - 40 = 728,
    // cut to 620, and 468 * 0.3 = 140.4.
    return {std::clamp<qreal>(w0 - 40, 240, 620), std::clamp<qreal>(h0 * 0.3, 120, 190)};
}

void LiveBarcodeScannerDialogState::start(const QString& cameraId, const QString& cameraName)
{
    start(CameraInfo{cameraId, cameraName});
}

void LiveBarcodeScannerDialogState::start(const CameraInfo& camera)
{
    // m_started is never reset, so one object serves one scan, and a cancel before the start rules
    // it out too.
    if (m_started || m_closed)
        return;
    m_started = true;
    m_camera = camera;
    initialize();
}

void LiveBarcodeScannerDialogState::setPreviewSink(QObject* sink)
{
    // Kept even without a session, as the sink may come before the camera is open; initialize()
    // then passes it on.
    m_sink = sink;
    if (m_session)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(sink));
}

void LiveBarcodeScannerDialogState::setStatus(const QString& status)
{
    m_status = status;
    emit displayChanged();
}

QCoro::Task<void> LiveBarcodeScannerDialogState::initialize()
{
    QPointer<LiveBarcodeScannerDialogState> self(this);
    try {
        CameraInfo camera = m_camera;
        CameraPreset preset = CameraPreset::Medium;
        std::unique_ptr<CameraSession> session =
            co_await Environment::current().camera().open(camera, preset);
        // Closed while the camera opened: the camera goes at once (dropping it lets it go).
        if (!self || m_closed)
            co_return;
        m_session = std::move(session);
        // Connected before the stream is started, so the first frame already finds its receiver.
        connect(m_session.get(), &CameraSession::frameArrived, this,
                &LiveBarcodeScannerDialogState::processFrame);
        connect(m_session.get(), &CameraSession::stateChanged, this,
                &LiveBarcodeScannerDialogState::previewChanged);
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
        emit previewChanged();

        co_await m_decoder.start();
        if (!self)
            co_return;
        // The stop made by shutDown() may have come while the decoder was still starting, so it is
        // stopped again here.
        if (m_closed) {
            m_decoder.stop();
            co_return;
        }
        m_initializing = false;
        setStatus(stringsOf().scanPointCamera());

        CameraSession* streaming = m_session.get();
        co_await streaming->startFrameStream();
        if (!self || m_closed)
            co_return;
        // A start that returns without throwing is not taken as success. This throw lands in the
        // handler below and shows as a camera error.
        if (!m_session->isStreamingFrames())
            throw streamNotStarted();
    } catch (...) {
        if (self) {
            // The decoder stops even when the dialog is already closed; only the status text is
            // held back then. A session already stored stays held until cancel() or destruction.
            m_decoder.stop();
            if (!m_closed) {
                m_initializing = false;
                const AppStrings s = stringsOf();
                setStatus(s.scanCameraError() + s.failure(currentErrorText()));
            }
        }
    }
}

void LiveBarcodeScannerDialogState::processFrame(const CameraFrame& frame)
{
    if (m_closed || m_processing)
        return;
    // Frames that arrive during a read are dropped uncounted. Frames 1 and 2 are skipped and 3 is
    // read; the next one accepted after that read counts as 4, so 6 is the next to be read.
    m_processing = true;
    ++m_frameCount;
    if (m_frameCount % 3 != 0) {
        m_processing = false;
        return;
    }
    decodeFrame(frame);
}

// Takes the frame by value: the coroutine goes on after processFrame() has returned, when the
// signal's reference may no longer be valid.
QCoro::Task<void> LiveBarcodeScannerDialogState::decodeFrame(CameraFrame frame)
{
    QPointer<LiveBarcodeScannerDialogState> self(this);
    try {
        BarcodeCrop crop = centredBarcodeCrop(frame.size());
        CameraFrame handed = frame;
        const BarcodeRead read = co_await m_decoder.decode(handed, crop);
        if (!self)
            co_return;
        const QString code = read.text.trimmed();
        // A cancel during the read wins: m_closed is then set and the code is dropped, so scanned
        // never follows cancelled.
        if (read.valid && !code.isEmpty() && !m_closed) {
            // The read stands even when the camera will not stop its stream.
            const bool stillThere = co_await shutDown();
            if (stillThere) {
                m_processing = false;
                // Emitted last, with no member touched afterwards, so a receiver may delete this
                // object.
                emit scanned(code);
            }
            co_return;
        }
        if (!m_closed) {
            m_status = stringsOf().scanScanning();
            m_formatLabel = frame.formatName();
            emit displayChanged();
        }
    } catch (...) {
        qCInfo(lcBarcodeScanner).noquote() << "A frame could not be read:" << currentErrorText();
        // A failed read does not end the scan; the flag is cleared below and a later frame tries
        // again.
        if (self && !m_closed)
            setStatus(stringsOf().scanRetrying());
    }
    if (self)
        m_processing = false;
}

void LiveBarcodeScannerDialogState::cancel()
{
    if (m_closed)
        return;
    runCancel();
}

QCoro::Task<void> LiveBarcodeScannerDialogState::runCancel()
{
    const bool stillThere = co_await shutDown();
    if (stillThere)
        emit cancelled();
}

QCoro::Task<bool> LiveBarcodeScannerDialogState::shutDown()
{
    QPointer<LiveBarcodeScannerDialogState> self(this);
    // From here the camera belongs to this coroutine, so it is stopped and released even if the
    // object is destroyed during a wait. The decoder is a member and needs the check below.
    std::unique_ptr<CameraSession> session = close();
    if (session && session->isStreamingFrames()) {
        try {
            co_await session->stopFrameStream();
        } catch (...) {
            // The camera is let go below all the same.
            qCWarning(lcBarcodeScanner).noquote() << "The frame stream did not stop:" << currentErrorText();
        }
    }
    if (self)
        m_decoder.stop();
    if (session)
        co_await session->release();
    co_return !self.isNull();
}

std::unique_ptr<CameraSession> LiveBarcodeScannerDialogState::close()
{
    m_closed = true;
    std::unique_ptr<CameraSession> session = std::move(m_session);
    if (session)
        session->disconnect(this);
    // Both signals follow the state change, so a handler already reads closed as true and
    // previewShown as false.
    emit closedChanged();
    emit previewChanged();
    return session;
}
