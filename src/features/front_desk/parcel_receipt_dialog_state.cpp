/*
 * Holds the signed receipt of one parcel and turns it into the lines, picture and PDF a dialog
 * shows or saves. load() starts a coroutine that fetches the reply for the current package id and
 * replaces the held receipt, then a single changed() signal makes the bindings read all derived
 * texts again. Until a receipt has arrived the getters return empty strings and save() does
 * nothing. The open flag is tested after the fetch, so a reply that comes after closing is
 * dropped.
 */
#include "features/front_desk/parcel_receipt_dialog_state.h"

#include "core/front_desk/parcel_handover_service.h"
#include "core/front_desk/parcel_receipt_pdf_service.h"
#include "core/localization/app_strings.h"

#include <QBuffer>

namespace {

// The id is taken by value and the service is a local, so both live in the coroutine's frame while
// the call is suspended.
QCoro::Task<QJsonObject> callReceipt(QString packageId)
{
    ParcelHandoverService service;
    const QString action = QStringLiteral("receipt");
    const QJsonObject payload{{QStringLiteral("package_id"), packageId}};
    const QJsonObject reply = co_await service.call(action, payload);
    co_return reply;
}

} // namespace

ParcelReceiptDialogState::ParcelReceiptDialogState(QObject* parent) : PageState(parent) {}

ParcelReceiptDialogState::~ParcelReceiptDialogState()
{
    m_open = false;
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
    // Six lines joined by newlines. The apartment line passes both values to one arg() call, which
    // fills the places in a single pass, so a "%1" inside a name is not replaced.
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
    // Both a missing receipt and a signature that does not decode give an empty source.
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
    if (!m_receipt)
        return QString();
    const AppStrings strings = stringsOf();
    const QString status = m_receipt->pickupStatus();
    // Just the "no notification" value is translated; another status is shown as the receipt has
    // it.
    return strings.rcPickupLine().arg(status == ParcelReceipt::NoNotification ? strings.rcNoNotification()
                                                                              : status);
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
    // Copies of the id and the loader stay in the coroutine's frame, so setting another one during
    // the fetch does not touch the call under way.
    const QString id = m_packageId;
    const Loader loader = m_loader ? m_loader : Loader(callReceipt);
    QJsonObject reply;
    // Only the first load shows busy; a receipt already shown stays, and so does an earlier
    // failure's line.
    const PageWork how{.busy = !m_receipt, .keepError = true};
    const bool done = co_await work([&]() -> QCoro::Task<void> { reply = co_await loader(id); }, how);
    if (!done || !m_open)
        co_return;
    // Reached after a completed fetch, so a failed refresh leaves the earlier receipt on screen.
    m_receipt = ParcelReceipt(reply);
    emit changed();
}

QCoro::Task<void> ParcelReceiptDialogState::runSave()
{
    if (busy() || !m_receipt)
        co_return;
    // A copy, because a load finishing during the save may replace m_receipt. The build function
    // refers to this copy, which lives until savePdf() has ended.
    const ParcelReceipt receipt = *m_receipt;
    const PdfSave words{.title = stringsOf().rcSaveDialogTitle(),
                        .suggestedName = receipt.suggestedFileName(),
                        .failedAsError = true};
    const auto build = [&receipt] { return ParcelReceiptPdfService::build(receipt); };
    co_await savePdf(words, build);
}
