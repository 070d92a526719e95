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
#include <QPointer>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace {

QString dataUrl(const QByteArray& png)
{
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
    image.save(&buffer, "PNG");
    return bytes;
}

// A reply value that must be text; else the status is not usable.
QString textValue(const QJsonObject& reply, const QString& key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isString())
        throw AppError::state(QStringLiteral("The handover session answered without a %1.").arg(key));
    return value.toString();
}

QByteArray pictureOf(const QJsonObject& reply)
{
    const QString text = textValue(reply, QStringLiteral("signature_png"));
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppError::format(QStringLiteral("The session's signature is not Base64 text."));
    return *decoded;
}

// Switches a started pad off, then closes its client; a failure is not reported.
QCoro::Task<void> switchOff(std::shared_ptr<TopazSignaturePad> pad)
{
    try {
        co_await pad->stop();
    } catch (...) {
    }
    pad->dispose();
}

} // namespace

ParcelHandoverDialogState::ParcelHandoverDialogState(QObject* parent)
    : QObject(parent), m_topaz(std::make_shared<TopazSignaturePad>())
{
    connect(&m_signature, &SignatureController::changed, this, &ParcelHandoverDialogState::changed);
}

ParcelHandoverDialogState::~ParcelHandoverDialogState()
{
    m_closed = true;
    m_pollTimer.reset();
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
    return stringsOf().hoApartment() + m_parcel.value(QStringLiteral("apartmentNumber")).toString() +
           QStringLiteral(" · ") + m_parcel.value(QStringLiteral("residentName")).toString();
}

QString ParcelHandoverDialogState::stage() const
{
    if (m_session.isEmpty())
        return m_busy ? QStringLiteral("connecting") : QStringLiteral("notConnected");
    if (m_signaturePng.isEmpty())
        return QStringLiteral("capturing");
    return m_sessionSigned ? QStringLiteral("signedOnSession") : QStringLiteral("reviewing");
}

QString ParcelHandoverDialogState::signingUrl() const
{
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
    if (m_recipientName == name)
        return;
    m_recipientName = name;
    emit recipientNameChanged();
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
    return !m_signaturePng.isEmpty() && !m_busy && m_acknowledged && trimmedName().size() >= 2;
}

bool ParcelHandoverDialogState::canReview() const
{
    return !m_session.isEmpty() && m_inputMethod == QLatin1String("touch") && m_signaturePng.isEmpty();
}

void ParcelHandoverDialogState::setError(const QString& text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit changed();
}

void ParcelHandoverDialogState::setSession(const QJsonObject& session)
{
    m_session = session;
    m_qrImage = qrCode(signingUrl());
    m_qrSource = dataUrl(pngOf(m_qrImage));
    emit changed();
}

void ParcelHandoverDialogState::close(bool finalized)
{
    if (m_closed)
        return;
    m_closed = true;
    m_pollTimer.reset();
    emit closeRequested(finalized);
}

void ParcelHandoverDialogState::open(const QVariantMap& parcel)
{
    m_parcel = parcel;
    emit parcelChanged();
    setRecipientName(parcel.value(QStringLiteral("residentName")).toString());
    create();
}

void ParcelHandoverDialogState::retry()
{
    create();
}

void ParcelHandoverDialogState::chooseMethod(const QString& key)
{
    if (m_busy || m_inputMethod == key)
        return;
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
    if (m_busy || m_sessionSigned)
        return;
    m_signaturePng.clear();
    emit changed();
}

void ParcelHandoverDialogState::clearSignature()
{
    if (!m_busy)
        m_signature.clear();
}

void ParcelHandoverDialogState::confirm()
{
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
    co_await run(&ParcelHandoverDialogState::doCreate);
}
QCoro::Task<void> ParcelHandoverDialogState::reviewSignature()
{
    co_await run(&ParcelHandoverDialogState::doReview);
}
QCoro::Task<void> ParcelHandoverDialogState::startPad()
{
    co_await run(&ParcelHandoverDialogState::doStartPad);
}
QCoro::Task<void> ParcelHandoverDialogState::capturePad()
{
    co_await run(&ParcelHandoverDialogState::doCapturePad);
}
QCoro::Task<void> ParcelHandoverDialogState::confirmHandover()
{
    co_await run(&ParcelHandoverDialogState::doConfirm);
}
QCoro::Task<void> ParcelHandoverDialogState::cancelHandover()
{
    co_await run(&ParcelHandoverDialogState::doCancel);
}

QCoro::Task<void> ParcelHandoverDialogState::run(Action action)
{
    if (m_busy || m_closed)
        co_return;
    QPointer<ParcelHandoverDialogState> self(this);
    m_busy = true;
    m_error.clear();
    emit changed();
    QString failure;
    bool failed = false;
    try {
        co_await (this->*action)();
    } catch (...) {
        failed = true;
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failed && !m_closed)
        m_error = failure;
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::doCreate()
{
    QPointer<ParcelHandoverDialogState> self(this);
    ParcelHandoverService service;
    const QString action = QStringLiteral("create");
    const QJsonObject payload{
        {QStringLiteral("package_id"), m_parcel.value(QStringLiteral("id")).toString()}};
    const QJsonObject reply = co_await service.call(action, payload);
    if (!self || m_closed)
        co_return;
    setSession(reply);
    if (!m_pollTimer) {
        TimerFactory& timers = m_timers ? *m_timers : Environment::current().timers();
        m_pollTimer = timers.periodic(PollInterval, [this] { poll(); });
    }
}

QCoro::Task<void> ParcelHandoverDialogState::poll()
{
    if (m_polling || m_busy || m_sessionSigned || m_session.isEmpty() || m_closed)
        co_return;
    QPointer<ParcelHandoverDialogState> self(this);
    m_polling = true;
    ++m_pollsSent;
    ParcelHandoverService service;
    const QString action = QStringLiteral("status");
    const QJsonObject payload{{QStringLiteral("session_id"), m_session.value(QStringLiteral("id"))}};
    QString failure;
    bool failed = false;
    try {
        const QJsonObject reply = co_await service.call(action, payload);
        if (self && !m_closed && reply.value(QStringLiteral("state")).toString() == QLatin1String("Signed"))
            takeSessionSignature(reply);
    } catch (...) {
        failed = true;
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    m_polling = false;
    if (failed && !m_closed)
        setError(failure);
}

void ParcelHandoverDialogState::takeSessionSignature(const QJsonObject& status)
{
    const QByteArray picture = pictureOf(status);
    const QString name = textValue(status, QStringLiteral("recipient_name"));
    m_sessionSigned = true;
    m_signaturePng = picture;
    m_acknowledged = true;
    setRecipientName(name);
    emit changed();
}

QCoro::Task<void> ParcelHandoverDialogState::doReview()
{
    if (trimmedName().size() < 2 || !m_acknowledged)
        throw AppError::state(NameAndAckMessage);
    if (m_signaturePng.isEmpty()) {
        m_signaturePng = m_signature.png();
        emit changed();
    }
    co_return;
}

QCoro::Task<void> ParcelHandoverDialogState::doStartPad()
{
    QPointer<ParcelHandoverDialogState> self(this);
    const std::shared_ptr<TopazSignaturePad> pad = m_topaz;
    co_await pad->start();
    if (self && !m_closed)
        m_topazStarted = true;
}

QCoro::Task<void> ParcelHandoverDialogState::doCapturePad()
{
    QPointer<ParcelHandoverDialogState> self(this);
    const std::shared_ptr<TopazSignaturePad> pad = m_topaz;
    const QByteArray picture = co_await pad->capture();
    if (self && !m_closed)
        m_signaturePng = picture;
}

QCoro::Task<void> ParcelHandoverDialogState::doConfirm()
{
    QPointer<ParcelHandoverDialogState> self(this);
    ParcelHandoverService service;
    const QJsonValue sessionId = m_session.value(QStringLiteral("id"));
    if (!m_sessionSigned) {
        const QString name = trimmedName();
        const QByteArray png = m_signaturePng;
        const QString submit = QStringLiteral("submit");
        const QJsonObject submitted{{QStringLiteral("token"), m_session.value(QStringLiteral("token"))},
                                    {QStringLiteral("recipient_name"), name},
                                    {QStringLiteral("signature_png"), QString::fromLatin1(png.toBase64())},
                                    {QStringLiteral("acknowledged"), m_acknowledged},
                                    {QStringLiteral("input_method"), m_inputMethod}};
        co_await service.call(submit, submitted);
        if (!self || m_closed)
            co_return;
        const QString status = QStringLiteral("status");
        const QJsonObject asked{{QStringLiteral("session_id"), sessionId}};
        const QJsonObject held = co_await service.call(status, asked);
        if (!self || m_closed)
            co_return;
        const QByteArray picture = pictureOf(held);
        const QString heldName = textValue(held, QStringLiteral("recipient_name"));
        const bool differs = picture.toBase64() != png.toBase64() || heldName != name;
        m_sessionSigned = true;
        m_signaturePng = picture;
        setRecipientName(heldName);
        emit changed();
        if (differs)
            throw AppError::state(UpdatedFromTabletMessage);
    }
    const QString finalize = QStringLiteral("finalize");
    const QJsonObject finished{{QStringLiteral("session_id"), sessionId}};
    co_await service.call(finalize, finished);
    if (self)
        close(true);
}

QCoro::Task<void> ParcelHandoverDialogState::doCancel()
{
    QPointer<ParcelHandoverDialogState> self(this);
    if (!m_session.isEmpty()) {
        ParcelHandoverService service;
        const QString action = QStringLiteral("cancel");
        const QJsonObject payload{{QStringLiteral("session_id"), m_session.value(QStringLiteral("id"))}};
        try {
            co_await service.call(action, payload);
        } catch (...) {
        }
    }
    if (self)
        close(false);
}
