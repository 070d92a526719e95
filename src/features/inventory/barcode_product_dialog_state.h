#pragma once

#include "core/inventory/barcode_product_service.h"
#include "core/page_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// What "Barcode Scanned" confirmed: every text trimmed, the quantity above zero.
struct ScannedInventoryDraft {
    QString name;
    QString brand;
    QString description;
    QString category;
    double quantity = 0;
    QString unit;
    QString location;
    QString notes;
};

// "Barcode Scanned": a scanned product to complete and confirm, prefilled from what the product
// databases know of its code (or from nothing), with its picture: the product's web picture,
// fetched once through the environment's network, else the photo taken of it, else none.
// "ADD TO INVENTORY" checks the name, then the quantity; a failed check is a notice and the
// dialog stays.
class BarcodeProductDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the inventory page")
    Q_PROPERTY(QString productName MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString brand MEMBER m_brand NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString category MEMBER m_category NOTIFY changed)
    Q_PROPERTY(QString quantity MEMBER m_quantity NOTIFY changed)
    Q_PROPERTY(QString unit MEMBER m_unit NOTIFY changed)
    Q_PROPERTY(QString location MEMBER m_location NOTIFY changed)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY changed)
    Q_PROPERTY(QString headerName READ headerName CONSTANT)
    Q_PROPERTY(QString barcodeLine READ barcodeLine CONSTANT)
    Q_PROPERTY(QString brandLine READ brandLine CONSTANT)
    Q_PROPERTY(QString sourceLine READ sourceLine CONSTANT)
    // No product record at all: the notice card shows and the name field takes the focus.
    Q_PROPERTY(bool notFound READ notFound CONSTANT)
    // What the picture box shows: an image URL, or "" for the image-not-supported icon.
    Q_PROPERTY(QString picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(bool pictureLoading READ pictureLoading NOTIFY pictureChanged)

public:
    static constexpr std::chrono::milliseconds PictureTimeout{15000};

    BarcodeProductDialogState(std::optional<BarcodeProductResult> result, QString code,
                              std::optional<QString> photo, QObject* parent = nullptr);
    ~BarcodeProductDialogState() override;

    QString headerName() const;
    QString barcodeLine() const;
    QString brandLine() const;
    QString sourceLine() const;
    bool notFound() const { return !m_result.has_value(); }
    QString picture() const { return m_picture; }
    bool pictureLoading() const { return m_pictureLoading; }

    // Fetches the product's picture, once; with no picture URL the photo shows at once.
    Q_INVOKABLE void loadPicture();
    QCoro::Task<void> runLoadPicture();

    // "ADD TO INVENTORY": true when the checks pass and the dialog closes with the draft.
    Q_INVOKABLE bool confirm();
    // "CANCEL".
    Q_INVOKABLE void cancel();
    std::optional<ScannedInventoryDraft> result() const { return m_draft; }
    bool isFinished() const { return m_finished; }

signals:
    void changed();
    void pictureChanged();
    // The dialog closes: confirmed with a draft, or cancelled.
    void finished(bool confirmed);

private:
    QString photoPicture() const;

    std::optional<BarcodeProductResult> m_result;
    QString m_code;
    std::optional<QString> m_photo;
    QString m_name, m_brand, m_description, m_category, m_quantity, m_unit, m_location, m_notes;
    QString m_picture;
    bool m_pictureLoading = false;
    bool m_pictureAsked = false;
    bool m_finished = false;
    std::optional<ScannedInventoryDraft> m_draft;
};
