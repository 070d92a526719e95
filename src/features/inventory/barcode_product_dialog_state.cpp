/*
 * Holds the editable fields of a scanned product from prefilling to confirmation, and supplies its
 * picture. The constructor fills the fields from the lookup result and shows the photo, if its
 * file exists; loadPicture may then replace it with the product's web picture. confirm() validates
 * the fields, stores the draft and closes, while cancel() or destruction closes without one. The
 * m_finished flag is shared by these three exits, so finished is emitted once per dialog.
 */
#include "barcode_product_dialog_state.h"

#include "core/inventory/inventory_item.h"
#include "core/inventory/inventory_terms.h"
#include "core/localization/app_strings.h"
#include "core/network/timed_get.h"

#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>

BarcodeProductDialogState::BarcodeProductDialogState(std::optional<BarcodeProductResult> result, QString code,
                                                     std::optional<QString> photo, QObject* parent)
    : PageState(parent), m_result(std::move(result)), m_code(std::move(code)), m_photo(std::move(photo))
{
    // Without a result the name, brand and description stay empty, and the category takes the
    // default below.
    if (m_result) {
        m_name = m_result->name;
        m_brand = m_result->brand;
        m_description = m_result->description;
        m_category = m_result->category;
    }
    // The defaults read in the language in use; the draft stores them as their English terms.
    const AppStrings strings = stringsOf();
    // The field holds the translated term, whether it comes from the product or the default;
    // confirm() maps it back with InventoryTerms::stored.
    m_category =
        InventoryTerms::shown(m_category.isEmpty() ? InventoryItem::CleaningSupplies : m_category, strings);
    m_unit = InventoryTerms::shown(QStringLiteral("each"), strings);
    // A note the dialog fills in for the user: in the language in use, as if typed.
    m_notes = strings.invBarcodeLine().arg(m_code);
    if (m_result && !m_result->source.isEmpty())
        m_notes += u'\n' + strings.invProductSourceLine().arg(m_result->source);
    m_picture = photoPicture();
}

BarcodeProductDialogState::~BarcodeProductDialogState()
{
    // A dialog destroyed while still open counts as cancelled, so whoever waits for finished gets
    // an answer.
    if (!m_finished)
        emit finished(false);
}

QString BarcodeProductDialogState::headerName() const
{
    if (!m_result || m_result->name.isEmpty())
        return stringsOf().invBarcodeNotFound();
    return m_result->name;
}

QString BarcodeProductDialogState::barcodeLine() const
{
    return stringsOf().invBarcodeLine().arg(m_code);
}

QString BarcodeProductDialogState::brandLine() const
{
    return m_result && !m_result->brand.isEmpty() ? stringsOf().invBrandLine().arg(m_result->brand)
                                                  : QString();
}

QString BarcodeProductDialogState::sourceLine() const
{
    return m_result && !m_result->source.isEmpty() ? stringsOf().invSourceLine().arg(m_result->source)
                                                   : QString();
}

QString BarcodeProductDialogState::photoPicture() const
{
    // The file is looked up at each call, because the photo may have been deleted since it was
    // taken; then the picture is empty and the icon shows.
    if (m_photo && QFileInfo(*m_photo).isFile())
        return QUrl::fromLocalFile(*m_photo).toString();
    return {};
}

void BarcodeProductDialogState::loadPicture()
{
    runLoadPicture();
}

QCoro::Task<void> BarcodeProductDialogState::runLoadPicture()
{
    // A second call returns here, even while the first fetch is running, because m_pictureAsked is
    // set before the wait. With no result or no picture address, the picture set by the
    // constructor simply stays.
    if (m_pictureAsked || !m_result || !m_result->imageUrl)
        co_return;
    // Only a web picture: the address comes from a product database.
    const QUrl url(*m_result->imageUrl, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        m_pictureAsked = true;
        m_picture = photoPicture();
        emit pictureChanged();
        co_return;
    }
    m_pictureAsked = true;
    m_pictureLoading = true;
    m_picture.clear();
    emit pictureChanged();
    // The dialog can be closed and destroyed while the fetch is waiting, so no member may be
    // touched afterwards until this pointer has been checked.
    QPointer<BarcodeProductDialogState> self(this);
    const TimedGetReply reply =
        co_await timedGet(QNetworkRequest(url), PictureTimeout, BarcodeProductService::PictureMaxBytes);
    if (!self)
        co_return;
    m_pictureLoading = false;
    // Shown from the bytes fetched here, so the picture is asked for once; one that cannot be
    // loaded falls back to the photo taken, else the icon.
    if (reply.succeeded() && !QImage::fromData(reply.body).isNull()) {
        // The type is worked out from the bytes themselves, not from what the server declared: a
        // PNG body gives "data:image/png;base64," followed by its encoded content.
        const QString type = QMimeDatabase().mimeTypeForData(reply.body).name();
        m_picture = QStringLiteral("data:%1;base64,").arg(type) + QString::fromLatin1(reply.body.toBase64());
    } else {
        m_picture = photoPicture();
    }
    emit pictureChanged();
}

// Checks the name before the quantity and stops at the first failure, so one notice appears at a
// time and the typed fields are kept.
bool BarcodeProductDialogState::confirm()
{
    if (m_finished)
        return false;
    const AppStrings strings = stringsOf();
    if (m_name.trimmed().isEmpty()) {
        showNotice(strings.invEnterProductName());
        return false;
    }
    bool ok = false;
    // Parsed with a point as the decimal sign whatever the language: "2.5" passes, "2,5" does not.
    // The words "inf" and "nan" parse as numbers, which is why finiteness is tested too; a
    // comparison with 0 alone would let both through.
    const double quantity = m_quantity.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(quantity) || quantity <= 0) {
        showNotice(strings.invEnterQuantity());
        return false;
    }
    m_draft = ScannedInventoryDraft{.name = m_name.trimmed(),
                                    .brand = m_brand.trimmed(),
                                    .description = m_description.trimmed(),
                                    .category = InventoryTerms::stored(m_category, strings),
                                    .quantity = quantity,
                                    .unit = InventoryTerms::stored(m_unit, strings),
                                    .location = m_location.trimmed(),
                                    .notes = m_notes.trimmed()};
    // The draft and the flag are both in place before the signal, so a listener can read result()
    // at once, and a cancel() or destruction it triggers does not emit a second time.
    m_finished = true;
    emit finished(true);
    return true;
}

void BarcodeProductDialogState::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(false);
}
