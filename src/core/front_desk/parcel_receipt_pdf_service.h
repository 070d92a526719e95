#pragma once

#include "core/front_desk/parcel_receipt.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

// The signed parcel receipt as an A4 document: heading, receipt line, the parcel's nine lines,
// the consent text, the signature, its SHA-256 and a closing sentence, flowing onto a further
// page only when the content does not fit.
class ParcelReceiptPdfService {
public:
    ParcelReceiptPdfService() = delete;

    static inline const QString Heading = QStringLiteral("Korvalinde - Signed parcel receipt");
    static inline const QString Closing =
        QStringLiteral("Cloud record saved by Korvalinde. Times shown in New York Eastern Time.");

    // Draws off the caller's thread.
    static QCoro::Task<QByteArray> build(ParcelReceipt receipt);
    // The document, drawn on the calling thread.
    static QByteArray render(const ParcelReceipt& receipt);
};
