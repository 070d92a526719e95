/*
 * Runs the pickup signing dialog as a series of server calls around one session. open() leads to
 * create(), which stores the session, builds its QR code and starts the poll timer; a signature
 * then comes from the drawing, the pad or the session itself and lands in m_signaturePng. stage(),
 * canConfirm() and canReview() are worked out from that state on each read. The awaitable actions
 * start only when idle() allows it, and results that arrive after closing are dropped through
 * m_closed. confirmHandover() submits a local signature, reads back what the session holds, and
 * finalizes.
 */
#include "parcel_handover_dialog_state.h"

#include "core/app_error.h"
#include "core/front_desk/parcel_handover_service.h"
#include "core/localization/app_strings.h"
#include "platform/environment.h"
#include "platform/files/clipboard.h"
#include "platform/links/link_opener.h"
#include "platform/signature_pad/topaz_signature_pad.h"
#include "platform/timers.h"

#include <QBuffer>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace {

QString dataUrl(const QByteArray& png)
{
    // Without this case an empty picture would become a data URL with no content, and the source
    // would not read as empty.
    return png.isEmpty() ? QString()
                         : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The link as a QR code: one module per 6 pixels, a quiet zone of 2 modules, error correction M.
QImage qrCode(const QString& text)
{
    if (text.isEmpty())
        return {};
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(2).setEccLevel(4);
    const std::string utf8 = text.toStdString();
    // Size 0 by 0 asks for the smallest matrix, one cell per module with the margin included. A
    // code of 25 modules gives 29 cells, so the image is 174 pixels wide.
    const ZXing::BitMatrix matrix = writer.encode(utf8, 0, 0);
    constexpr int scale = 6;
    QImage image(matrix.width() * scale, matrix.height() * scale, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (!matrix.get(x, y))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar* line = image.scanLine(y * scale + dy);
                // Grayscale8 has one byte per pixel, so pixel offsets are byte offsets: x = 3
                // fills bytes 18 to 23. The row start must come from scanLine(), because rows are
                // padded to four bytes (176 for 174 pixels).
                std::fill(line + x * scale, line + (x + 1) * scale, uchar(0));
            }
        }
    }
    return image;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image writes nothing, so a session without a link ends up with an empty QR source.
    image.save(&buffer, "PNG");
    return bytes;
}

// A reply value that must be text; else the status is not usable.
QString textValue(const QJsonObject& reply, const QString& key)
{
    const QJsonValue value = reply.value(key);
    // toString() alone would turn a missing or non-text value into an empty string and hide the
    // bad reply. Text that is present but empty passes.
    if (!value.isString())
        throw AppError::state(QStringLiteral("The handover session answered without a %1.").arg(key));
    return value.toString();
}

QByteArray pictureOf(const QJsonObject& reply)
{
    const QString text = textValue(reply, QStringLiteral("signature_png"));
    // The abort option makes malformed text an error; by default Qt skips invalid characters and
    // would return damaged bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppError::format(QStringLiteral("The session's signature is not Base64 text."));
    return *decoded;
}

QCoro::Task<QJsonObject> callHandover(QString action, QJsonObject payload)
{
    // The service lives in the coroutine's frame until the answer is in. The parameters are taken
    // by value for the same reason: references could dangle once the caller's temporaries are
    // gone.
    ParcelHandoverService service;
    co_return co_await service.call(action, payload);
}

// Switches a started pad off, then closes its client; a failure is only logged.
QCoro::Task<void> switchOff(std::shared_ptr<TopazSignaturePad> pad)
{
    try {
        // The by-value shared pointer keeps the pad alive here after the dialog's state has been
        // destroyed. As the catch swallows a failure, dispose() is reached either way.
        co_await pad->stop();
    } catch (...) {
        qCWarning(lcPageWork).noquote()
            << "The signature pad could not be switched off:" << currentErrorText();
    }
    pad->dispose();
}

// Gives the session up on the server; the dialog closes whatever the server answers.
QCoro::Task<void> cancelSession(QJsonValue sessionId)
{
    const QString action = QStringLiteral("cancel");
    const QJsonObject payload{{QStringLiteral("session_id"), sessionId}};
    try {
        co_await callHandover(action, payload);
    } catch (...) {
        qCWarning(lcPageWork).noquote()
            << "The handover session could not be cancelled:" << currentErrorText();
    }
}

} // namespace

ParcelHandoverDialogState::ParcelHandoverDialogState(QObject* parent)
    : PageState(parent), m_topaz(std::make_shared<TopazSignaturePad>())
{
    connect(&m_signature, &SignatureController::changed, this, &ParcelHandoverDialogState::changed);
    // The stage and what may be pressed follow busy.
    connect(this, &PageState::busyChanged, this, &ParcelHandoverDialogState::changed);
}

ParcelHandoverDialogState::~ParcelHandoverDialogState()
{
    m_closed = true;
    m_pollTimer.reset();
    // A destructor cannot await the stop, so a started pad is handed to a task that holds its own
    // share of it and finishes alone.
    if (m_topazStarted)
        switchOff(m_topaz);
    else
        m_topaz->dispose();
}

QString ParcelHandoverDialogState::carrierLine() const
{
    return m_parcel.value(QStringLiteral("carrier")).toString() + QStringLiteral(" · ") +
           m_parcel.value(QStringLiteral("barcode")).toString();
}

QString ParcelHandoverDialogState::apartmentLine() const
{
    return stringsOf().apartmentPrefix() + m_parcel.value(QStringLiteral("apartmentNumber")).toString() +
           QStringLiteral(" · ") + m_parcel.value(QStringLiteral("residentName")).toString();
}

QString ParcelHandoverDialogState::stage() const
{
    // The order of the tests matters: without a session only busy counts, and m_sessionSigned is
    // looked at only once there is a picture.
    if (m_session.isEmpty())
        return busy() ? QStringLiteral("connecting") : QStringLiteral("notConnected");
    if (m_signaturePng.isEmpty())
        return QStringLiteral("capturing");
    return m_sessionSigned ? QStringLiteral("signedOnSession") : QStringLiteral("reviewing");
}

QString ParcelHandoverDialogState::signingUrl() const
{
    // Gives empty text when there is no session or it has no "url"; qrCode() and copyLink() both
    // handle that.
    return m_session.value(QStringLiteral("url")).toString();
}

QVariantList ParcelHandoverDialogState::inputMethods()
{
    const AppStrings s = stringsOf();
    auto method = [](const QString& key, const QString& label) {
        return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
    };
    return {method(QStringLiteral("touch"), s.hoMethodTouch()),
            method(QStringLiteral("tablet"), s.hoMethodTablet()),
            method(QStringLiteral("topaz"), s.hoMethodTopaz())};
}

void ParcelHandoverDialogState::setRecipientName(const QString& name)
{
    // An unchanged name emits nothing, which ends the echo when a bound field writes back the
    // value it was just given.
    if (m_recipientName == name)
        return;
    m_recipientName = name;
    emit recipientNameChanged();
    // canConfirm depends on the name but is announced by changed(), so recipientNameChanged()
    // alone would leave it stale.
    emit changed();
}

void ParcelHandoverDialogState::setAcknowledged(bool value)
{
    if (m_acknowledged == value)
        return;
    m_acknowledged = value;
    emit changed();
}

QString ParcelHandoverDialogState::signatureSource() const
{
    return dataUrl(m_signaturePng);
}

bool ParcelHandoverDialogState::canConfirm() const
{
    // The name is measured after trimming: " A " counts as one character and is refused.
    return !m_signaturePng.isEmpty() && !busy() && m_acknowledged && trimmedName().size() >= 2;
}

bool ParcelHandoverDialogState::canReview() const
{
    // The name and the acknowledgement are left out here; reviewSignature() checks them and
    // reports a lack as the error line.
    return !m_session.isEmpty() && m_inputMethod == QLatin1String("touch") && m_signaturePng.isEmpty();
}

void ParcelHandoverDialogState::setSession(const QJsonObject& session)
{
    // Stored first, because signingUrl() reads the link from m_session. The signal waits until the
    // QR code matches the new session.
    m_session = session;
    m_qrImage = qrCode(signingUrl());
    m_qrSource = dataUrl(pngOf(m_qrImage));
    emit changed();
}

void ParcelHandoverDialogState::close(bool finalized)
{
    if (m_closed)
        return;
    // Set before the signal, so a handler that calls back into this object finds idle() false.
    // Together with the test above it also limits closeRequested() to one emission.
    m_closed = true;
    m_pollTimer.reset();
    emit closeRequested(finalized);
}

void ParcelHandoverDialogState::open(const QVariantMap& parcel)
{
    m_parcel = parcel;
    emit parcelChanged();
    // Only a starting value, which the user may change. m_parcel has to be set before create(),
    // which takes the parcel's id from it.
    setRecipientName(parcel.value(QStringLiteral("residentName")).toString());
    create();
}

void ParcelHandoverDialogState::retry()
{
    create();
}

void ParcelHandoverDialogState::chooseMethod(const QString& key)
{
    if (busy() || m_inputMethod == key)
        return;
    // Only keys from inputMethods() are accepted; an unknown one leaves the current choice and
    // emits nothing.
    for (const QVariant& method : inputMethods()) {
        if (method.toMap().value(QStringLiteral("key")).toString() == key) {
            m_inputMethod = key;
            emit changed();
            return;
        }
    }
}

void ParcelHandoverDialogState::review()
{
    reviewSignature();
}

void ParcelHandoverDialogState::startTopaz()
{
    startPad();
}

void ParcelHandoverDialogState::captureTopaz()
{
    capturePad();
}

void ParcelHandoverDialogState::signAgain()
{
    // A signature held by the session cannot be dropped from here. Otherwise only the captured
    // picture goes; the drawing in m_signature is not touched.
    if (busy() || m_sessionSigned)
        return;
    m_signaturePng.clear();
    emit changed();
}

void ParcelHandoverDialogState::clearSignature()
{
    if (!busy())
        m_signature.clear();
}

void ParcelHandoverDialogState::confirm()
{
    // confirmHandover() itself tests only idle(), so a direct caller has to check the picture,
    // name and acknowledgement first.
    if (canConfirm())
        confirmHandover();
}

void ParcelHandoverDialogState::cancel()
{
    cancelHandover();
}

void ParcelHandoverDialogState::copyLink()
{
    if (!signingUrl().isEmpty())
        Clipboard::setText(signingUrl());
}

void ParcelHandoverDialogState::openTopazSetup()
{
    Environment::current().links().open(TopazSignaturePad::setupPageUrl());
}

QCoro::Task<void> ParcelHandoverDialogState::create()
{
    if (!idle())
        co_return;
    const QString action = QStringLiteral("create");
    const QJsonObject payload{
        {QStringLiteral("package_id"), m_parcel.value(QStringLiteral("id")).toString()}};
    QJsonObject session;
    const bool done =
        co_await work([&]() -> QCoro::Task<void> { session = co_await callHandover(action, payload); });
    // The order counts: done is also false when the dialog is gone, and then m_closed must not be
    // read.
    if (!done || m_closed)
        co_return;
    setSession(session);
    // A later create() keeps the timer already running, so polls do not double up. poll() reads
    // m_session on each tick and so follows a replaced session.
    if (!m_pollTimer) {
        TimerFactory& timers = m_timers ? *m_timers : Environment::current().timers();
        m_pollTimer = timers.periodic(PollInterval, [this] { poll(); });
    }
}

QCoro::Task<void> ParcelHandoverDialogState::poll()
{
    // m_polling stops a second request when an answer takes longer than the interval, and busy()
    // keeps a new poll from starting during an action. After a session signature the timer still
    // ticks, but each tick ends here.
    if (m_polling || busy() || m_sessionSigned || m_session.isEmpty() || m_closed)
        co_return;
    ++m_pollsSent;
    const QString action = QStringLiteral("status");
    const QJsonObject payload{{QStringLiteral("session_id"), m_session.value(QStringLiteral("id"))}};
    std::optional<SessionSignature> signature;
    // Unseen: the error line stays as it is unless the poll itself fails.
    const PageWork how{.busy = false, .keepError = true, .flag = [this](bool on) { m_polling = on; }};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> {
            const QJsonObject reply = co_await callHandover(action, payload);
            // Other states leave the optional empty, so the poll changes nothing. Reading the
            // signature inside the work turns a malformed reply into the poll's error.
            if (reply.value(QStringLiteral("state")).toString() == QLatin1String("Signed"))
                signature = signatureOf(reply);
        },
        how);
    if (done && !m_closed && signature)
        takeSessionSignature(*signature);
}

ParcelHandoverDialogState::SessionSignature ParcelHandoverDialogState::signatureOf(const QJsonObject& status)
{
    return {pictureOf(status), textValue(status, QStringLiteral("recipient_name"))};
}

void ParcelHandoverDialogState::takeSessionSignature(const SessionSignature& signature)
{
    // Makes confirmHandover() skip the submit and go straight to finalizing.
    m_sessionSigned = true;
    m_signaturePng = signature.png;
    m_acknowledged = true;
    // Comes after the flags and the picture because it may emit changed() itself, and listeners
    // should then see the whole new state.
    setRecipientName(signature.name);
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::reviewSignature()
{
    if (!idle())
        co_return;
    // Nothing is awaited: the checks and the drawing's picture, whose failure is the error line.
    QByteArray png = m_signaturePng;
    const bool done = co_await work([&]() -> QCoro::Task<void> {
        // The same name rule as in canConfirm(), so a reviewed signature does not meet a stricter
        // test on confirm.
        if (trimmedName().size() < 2 || !m_acknowledged)
            throw AppError::state(NameAndAckMessage);
        // A picture already there is kept rather than drawn anew; the comparison after the work
        // then ends the action without a signal.
        if (png.isEmpty())
            png = m_signature.png();
        // Makes the lambda a coroutine: with no co_ keyword in it, it would be a plain function
        // that returns no task.
        co_return;
    });
    if (!done || png == m_signaturePng)
        co_return;
    m_signaturePng = png;
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::startPad()
{
    if (!idle())
        co_return;
    // This local share keeps the pad alive during the await, even if the dialog's state is
    // destroyed meanwhile.
    const std::shared_ptr<TopazSignaturePad> pad = m_topaz;
    const bool done = co_await work([&]() -> QCoro::Task<void> { co_await pad->start(); });
    if (!done || m_closed)
        co_return;
    // Set only after a successful start, since the destructor chooses between switching the pad
    // off and just disposing of it by this flag.
    m_topazStarted = true;
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::capturePad()
{
    if (!idle())
        co_return;
    const std::shared_ptr<TopazSignaturePad> pad = m_topaz;
    QByteArray picture;
    // The capture goes into a local first, so a failure or a closed dialog leaves the current
    // picture as it was.
    const bool done = co_await work([&]() -> QCoro::Task<void> { picture = co_await pad->capture(); });
    if (!done || m_closed)
        co_return;
    m_signaturePng = picture;
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::confirmHandover()
{
    if (!idle())
        co_return;
    const QJsonValue sessionId = m_session.value(QStringLiteral("id"));
    // Skipped when the session already holds the signature, whether from the poll or from an
    // earlier confirm that got this far.
    if (!m_sessionSigned) {
        // The signature captured here goes to the session first; what the session then holds is
        // what is finalized.
        const QString name = trimmedName();
        // Copies of the picture and name as sent: the comparison below needs them unchanged,
        // whatever the members become during the awaits.
        const QByteArray png = m_signaturePng;
        const QString submit = QStringLiteral("submit");
        const QJsonObject submitted{{QStringLiteral("token"), m_session.value(QStringLiteral("token"))},
                                    {QStringLiteral("recipient_name"), name},
                                    {QStringLiteral("signature_png"), QString::fromLatin1(png.toBase64())},
                                    {QStringLiteral("acknowledged"), m_acknowledged},
                                    {QStringLiteral("input_method"), m_inputMethod}};
        const QString status = QStringLiteral("status");
        const QJsonObject asked{{QStringLiteral("session_id"), sessionId}};
        SessionSignature held;
        // Both calls form one piece of work. If either throws, this function leaves
        // m_sessionSigned alone, and a further confirm begins with the submit again.
        const bool done = co_await work([&]() -> QCoro::Task<void> {
            co_await callHandover(submit, submitted);
            const QJsonObject reply = co_await callHandover(status, asked);
            held = signatureOf(reply);
        });
        if (!done || m_closed)
            co_return;
        // Either difference is enough: with "Ann Lee" sent and "Anna Lee" held, the handover is
        // not finalized yet.
        const bool differs = held.png.toBase64() != png.toBase64() || held.name != name;
        // From here the session's copy is the one under review, so the next confirm only
        // finalizes.
        m_sessionSigned = true;
        m_signaturePng = held.png;
        setRecipientName(held.name);
        emit changed();
        if (differs) {
            setError(AppError::state(UpdatedFromTabletMessage).text());
            co_return;
        }
    }
    const QString finalize = QStringLiteral("finalize");
    const QJsonObject finished{{QStringLiteral("session_id"), sessionId}};
    const bool done =
        co_await work([&]() -> QCoro::Task<void> { co_await callHandover(finalize, finished); });
    // After a failure the dialog stays open with m_sessionSigned set, so confirming again repeats
    // just this last call.
    if (done)
        close(true);
}

QCoro::Task<void> ParcelHandoverDialogState::cancelHandover()
{
    // Dropped while another action runs, so a cancel cannot cut into a submit or finalize under
    // way.
    if (!idle())
        co_return;
    // Without a session there is nothing to give up on the server, and the dialog closes at once.
    if (!m_session.isEmpty()) {
        const QJsonValue sessionId = m_session.value(QStringLiteral("id"));
        // cancelSession() fails for no one: false here means the dialog is gone.
        const bool open = co_await work([&]() -> QCoro::Task<void> { co_await cancelSession(sessionId); });
        if (!open)
            co_return;
    }
    close(false);
}
