#pragma once

#include "core/front_desk/parcel_receipt.h"
#include "core/localization/app_strings.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

// The signed parcel receipt as an A4 document: heading, receipt line, the parcel's nine lines,
// the consent text, the signature, its SHA-256 and a closing sentence, flowing onto a further
// page only when the content does not fit.
class ParcelReceiptPdfService {
public:
    ParcelReceiptPdfService() = delete;

    // Draws off the caller's thread, in the language in use.
    static QCoro::Task<QByteArray> build(ParcelReceipt receipt);
    // The document in the language of the strings, drawn on the calling thread. The receipt's values
    // (the consent text among them) print as the server keeps them.
    static QByteArray render(const ParcelReceipt& receipt,
                             const AppStrings& strings = AppStrings(QLocale(QLocale::English)));
};
