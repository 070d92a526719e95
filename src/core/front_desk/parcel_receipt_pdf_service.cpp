#include "core/front_desk/parcel_receipt_pdf_service.h"

#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_palette.h"
#include "core/pdf/pdf_worker.h"

#include <QPageSize>

namespace {

constexpr double Margin = 56.69; // 2 cm
constexpr double Millimetre = 72 / 25.4;
constexpr double SignatureHeight = 150;

} // namespace

QCoro::Task<QByteArray> ParcelReceiptPdfService::build(ParcelReceipt receipt)
{
    // Faces are registered where the application's fonts are: on its own thread.
    PdfFonts::ensureLoaded();
    std::function<QByteArray()> work = [receipt] { return render(receipt); };
    co_return co_await runDocumentWork<QByteArray>(std::move(work));
}

QByteArray ParcelReceiptPdfService::render(const ParcelReceipt& receipt)
{
    PdfFlow flow(QPageSize(QPageSize::A4), QMarginsF(Margin, Margin, Margin, Margin));
    const QColor black = PdfPalette::Black;

    // The heading with its rule 1 mm under the text and 5 mm of space after the rule.
    flow.block(
        [](const PdfCanvas& c, double) { return c.lineHeight(c.font(24)) + Millimetre + 1 + 5 * Millimetre; },
        [black](const PdfCanvas& c, const QRectF& rect) {
            const QFont font = c.font(24);
            c.text(QRectF(rect.left(), rect.top(), rect.width(), c.lineHeight(font)), Heading, font, black);
            c.box(QRectF(rect.left(), rect.top() + c.lineHeight(font) + Millimetre, rect.width(), 1), black);
        });
    flow.paragraph(QStringLiteral("Receipt: ") + receipt.text(QStringLiteral("id")), 12, false, black);
    flow.gap(16);
    const QStringList lines{
        QStringLiteral("Tracking number: ") + receipt.snapshot(QStringLiteral("tracking_number")),
        QStringLiteral("Carrier: ") + receipt.snapshot(QStringLiteral("carrier")),
        QStringLiteral("Apartment: ") + receipt.snapshot(QStringLiteral("apartment")),
        QStringLiteral("Resident: ") + receipt.snapshot(QStringLiteral("resident")),
        QStringLiteral("Recipient: ") + receipt.text(QStringLiteral("recipient_name")),
        QStringLiteral("Staff: ") + receipt.text(QStringLiteral("staff_name")),
        QStringLiteral("Signed: ") + receipt.time(QStringLiteral("signed_at")),
        QStringLiteral("Handed over: ") + receipt.time(QStringLiteral("handed_over_at")),
        QStringLiteral("Capture method: ") + receipt.text(QStringLiteral("input_method")),
    };
    flow.paragraph(lines.join(u'\n'), 12, false, black);
    flow.gap(18);
    flow.paragraph(receipt.text(QStringLiteral("consent_text")), 12, false, black);
    flow.gap(10);

    // A signature that is no picture is left out.
    const QImage signature = receipt.signature();
    if (!signature.isNull()) {
        const auto fitted = [signature](double width) {
            return QSizeF(signature.size()).scaled(QSizeF(width, SignatureHeight), Qt::KeepAspectRatio);
        };
        flow.block([fitted](const PdfCanvas&, double width) { return fitted(width).height(); },
                   [fitted, signature](const PdfCanvas& c, const QRectF& rect) {
                       c.image(QRectF(rect.topLeft(), fitted(rect.width())), signature);
                   });
    }
    flow.gap(18);
    flow.paragraph(QStringLiteral("Signature SHA-256: ") + receipt.text(QStringLiteral("signature_sha256")),
                   8, false, black);
    flow.gap(12);
    flow.paragraph(Closing, 12, false, black);

    return flow.toPdf({QStringLiteral("Signed parcel receipt"), QStringLiteral("Korvalinde"),
                       QStringLiteral("Parcel ") + receipt.snapshot(QStringLiteral("tracking_number"))});
}
