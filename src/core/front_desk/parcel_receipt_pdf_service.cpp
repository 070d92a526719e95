/*
 * Lays the receipt out as an A4 PDF. build() gathers fonts and strings on the calling thread, then
 * has a worker run render(), which works from its arguments alone. render() feeds one PdfFlow from
 * top to bottom, so the order of its calls is the order on paper, and toPdf() yields the bytes at
 * the end.
 */
#include "core/front_desk/parcel_receipt_pdf_service.h"

#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_palette.h"
#include "platform/run_on_worker.h"

#include <QPageSize>

namespace {

// Lengths are in points, 72 to the inch: 2 / 2.54 * 72 = 56.69.
constexpr double Margin = 56.69; // 2 cm
constexpr double Millimetre = 72 / 25.4;
constexpr double SignatureHeight = 150;

} // namespace

QCoro::Task<QByteArray> ParcelReceiptPdfService::build(ParcelReceipt receipt)
{
    // Faces are registered where the application's fonts are: on its own thread.
    PdfFonts::ensureLoaded();
    // Taken before the work is handed over and captured by value like the receipt, so the lambda
    // refers to nothing in this coroutine.
    const AppStrings strings = stringsOf();
    std::function<QByteArray()> work = [receipt, strings] { return render(receipt, strings); };
    co_return co_await runOnWorker<QByteArray>(std::move(work));
}

QByteArray ParcelReceiptPdfService::render(const ParcelReceipt& receipt, const AppStrings& s)
{
    const QString heading = s.prHeading();
    PdfFlow flow(QPageSize(QPageSize::A4), QMarginsF(Margin, Margin, Margin, Margin));
    const QColor black = PdfPalette::Black;

    // The heading with its rule 1 mm under the text and 5 mm of space after the rule.
    flow.block(
        [](const PdfCanvas& c, double) { return c.lineHeight(c.font(24)) + Millimetre + 1 + 5 * Millimetre; },
        [black, heading](const PdfCanvas& c, const QRectF& rect) {
            // Must be the size the height callback measured with, or the text and rule no longer
            // fit the reserved block.
            const QFont font = c.font(24);
            c.text(QRectF(rect.left(), rect.top(), rect.width(), c.lineHeight(font)), heading, font, black);
            // The rule is a filled box 1 point high. The 5 mm below it are reserved by the height
            // callback and left undrawn.
            c.box(QRectF(rect.left(), rect.top() + c.lineHeight(font) + Millimetre, rect.width(), 1), black);
        });
    flow.paragraph(s.prReceiptLine().arg(receipt.text(QStringLiteral("id"))), 12, false, black);
    flow.gap(16);
    // Each pattern takes a single arg() call, so a "%1" inside a received value is printed and not
    // replaced by the next value.
    const QStringList lines{
        s.prTrackingLine().arg(receipt.snapshot(QStringLiteral("tracking_number"))),
        s.prCarrierLine().arg(receipt.snapshot(QStringLiteral("carrier"))),
        s.prApartmentLine().arg(receipt.snapshot(QStringLiteral("apartment"))),
        s.prResidentLine().arg(receipt.snapshot(QStringLiteral("resident"))),
        s.rcRecipientLine().arg(receipt.text(QStringLiteral("recipient_name"))),
        s.prStaffLine().arg(receipt.text(QStringLiteral("staff_name"))),
        s.rcSignedLine().arg(receipt.time(QStringLiteral("signed_at"))),
        s.prHandedOverLine().arg(receipt.time(QStringLiteral("handed_over_at"))),
        s.prCaptureMethodLine().arg(receipt.text(QStringLiteral("input_method"))),
    };
    flow.paragraph(lines.join(u'\n'), 12, false, black);
    flow.gap(18);
    flow.paragraph(receipt.text(QStringLiteral("consent_text")), 12, false, black);
    flow.gap(10);

    // A signature that is no picture is left out.
    const QImage signature = receipt.signature();
    if (!signature.isNull()) {
        // Shared by the height and drawing callbacks so that both get the same size. At a width of
        // 480, a 600 x 200 picture becomes 450 x 150, limited by the height; a 900 x 150 one
        // becomes 480 x 80, limited by the width. Small pictures are enlarged too.
        const auto fitted = [signature](double width) {
            return QSizeF(signature.size()).scaled(QSizeF(width, SignatureHeight), Qt::KeepAspectRatio);
        };
        flow.block([fitted](const PdfCanvas&, double width) { return fitted(width).height(); },
                   [fitted, signature](const PdfCanvas& c, const QRectF& rect) {
                       c.image(QRectF(rect.topLeft(), fitted(rect.width())), signature);
                   });
    }
    flow.gap(18);
    // The hash is printed as the server sent it, not computed from the picture, and appears even
    // when the picture was left out.
    flow.paragraph(s.prSignatureHashLine().arg(receipt.text(QStringLiteral("signature_sha256"))), 8, false,
                   black);
    flow.gap(12);
    flow.paragraph(s.prClosing(), 12, false, black);

    return flow.toPdf({s.rcTitle(), QStringLiteral("Korvalinde"),
                       s.prParcelSubject().arg(receipt.snapshot(QStringLiteral("tracking_number")))});
}
