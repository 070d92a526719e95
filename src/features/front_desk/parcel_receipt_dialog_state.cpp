#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "core/app_error.h"
#include "core/front_desk/parcel_handover_service.h"
#include "core/front_desk/parcel_receipt_pdf_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/document_file_writer.h"
#include "core/pdf/pdf_worker.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QBuffer>
#include <QPointer>

namespace {

ParcelReceiptDialogState::Loader& loaderSlot()
{
    static ParcelReceiptDialogState::Loader loader;
    return loader;
}

QCoro::Task<QJsonObject> callReceipt(QString packageId)
{
    ParcelHandoverService service;
    const QString action = QStringLiteral("receipt");
    const QJsonObject payload{{QStringLiteral("package_id"), packageId}};
    const QJsonObject reply = co_await service.call(action, payload);
    co_return reply;
}

} // namespace

ParcelReceiptDialogState::ParcelReceiptDialogState(QObject* parent) : QObject(parent) {}

ParcelReceiptDialogState::~ParcelReceiptDialogState()
{
    m_open = false;
}

void ParcelReceiptDialogState::setLoader(Loader loader)
{
    loaderSlot() = std::move(loader);
}

void ParcelReceiptDialogState::setPackageId(const QString& id)
{
    if (m_packageId == id)
        return;
    m_packageId = id;
    emit packageIdChanged();
}

QString ParcelReceiptDialogState::summary() const
{
    if (!m_receipt)
        return {};
    const ParcelReceipt& r = *m_receipt;
    const AppStrings s = stringsOf();
    return QStringList{
        r.snapshot(QStringLiteral("carrier")) + QStringLiteral(" · ") +
            r.snapshot(QStringLiteral("tracking_number")),
        s.rcApartmentLine().arg(r.snapshot(QStringLiteral("apartment")),
                                r.snapshot(QStringLiteral("resident"))),
        s.rcRecipientLine().arg(r.text(QStringLiteral("recipient_name"))),
        s.rcHandedOverByLine().arg(r.text(QStringLiteral("staff_name"))),
        s.rcSignedLine().arg(r.time(QStringLiteral("signed_at"))),
        s.rcHandoverLine().arg(r.time(QStringLiteral("handed_over_at"))),
    }
        .join(u'\n');
}

QString ParcelReceiptDialogState::consentText() const
{
    return m_receipt ? m_receipt->text(QStringLiteral("consent_text")) : QString();
}

QString ParcelReceiptDialogState::signatureSource() const
{
    if (!m_receipt)
        return {};
    const QImage image = m_receipt->signature();
    if (image.isNull())
        return {};
    // The picture as it decoded, so an Image shows what was checked here.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString ParcelReceiptDialogState::receiptIdLine() const
{
    return m_receipt ? stringsOf().rcReceiptIdLine().arg(m_receipt->text(QStringLiteral("id"))) : QString();
}

QString ParcelReceiptDialogState::pickupLine() const
{
    return m_receipt ? stringsOf().rcPickupLine().arg(m_receipt->pickupStatus()) : QString();
}

QString ParcelReceiptDialogState::pickupError() const
{
    return m_receipt ? m_receipt->pickupError() : QString();
}

void ParcelReceiptDialogState::load()
{
    runLoad();
}

void ParcelReceiptDialogState::save()
{
    runSave();
}

QCoro::Task<void> ParcelReceiptDialogState::runLoad()
{
    const QPointer<ParcelReceiptDialogState> self(this);
    const QString id = m_packageId;
    try {
        const Loader loader = loaderSlot() ? loaderSlot() : Loader(callReceipt);
        const QJsonObject reply = co_await loader(id);
        if (!self || !m_open)
            co_return;
        m_receipt = ParcelReceipt(reply);
    } catch (...) {
        const QString text = currentErrorText();
        if (!self || !m_open)
            co_return;
        // A receipt already shown stays.
        m_error = text;
    }
    emit changed();
}

QCoro::Task<void> ParcelReceiptDialogState::runSave()
{
    if (m_saving || !m_receipt)
        co_return;
    const QPointer<ParcelReceiptDialogState> self(this);
    m_saving = true;
    emit changed();
    const ParcelReceipt receipt = *m_receipt;
    try {
        const QByteArray pdf = co_await ParcelReceiptPdfService::build(receipt);
        SaveFileRequest request;
        request.title = QStringLiteral("Save signed parcel receipt");
        request.suggestedName = receipt.suggestedFileName();
        request.extensions = QStringList{QStringLiteral("pdf")};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (path) {
            const QString target = *path;
            std::function<bool()> write = [target, pdf] {
                DocumentFileWriter::write(target, pdf);
                return true;
            };
            co_await runDocumentWork<bool>(std::move(write));
        }
    } catch (...) {
        const QString text = currentErrorText();
        if (self && m_open)
            m_error = text;
    }
    if (!self || !m_open)
        co_return;
    m_saving = false;
    emit changed();
}
