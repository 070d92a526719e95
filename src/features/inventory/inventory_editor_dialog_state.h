#pragma once

#include "core/inventory/inventory_item.h"
#include "core/page_state.h"
#include "core/ui/still_camera.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The editor of one inventory item, new (of a given type) or edited, for both inventories. It
// writes nothing to the store: saving builds the item for the page, which stores it. Photos are
// copied into the inventory's photo folders the moment they are added, so a photo removed from
// the list or an editor cancelled leaves its copy on disk. For tools it reads equipment labels
// from a photo with the label reader and can fill the name and notes from the text read.
//
// What the dialog shows around the state is asked for by signals and answered through the
// invokables (the photo source sheet, the label text dialogs); the camera dialog follows
// `camera`. After each awaited step the state checks that the dialog is still shown.
class InventoryEditorDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool isTool READ isTool NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString category MEMBER m_category NOTIFY changed)
    Q_PROPERTY(QString brand MEMBER m_brand NOTIFY changed)
    Q_PROPERTY(QString model MEMBER m_model NOTIFY changed)
    Q_PROPERTY(QString serial MEMBER m_serial NOTIFY changed)
    Q_PROPERTY(QString assetTag MEMBER m_assetTag NOTIFY changed)
    Q_PROPERTY(QString quantity MEMBER m_quantity NOTIFY changed)
    Q_PROPERTY(QString unit MEMBER m_unit NOTIFY changed)
    Q_PROPERTY(QString location MEMBER m_location NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QStringList statusChoices READ statusChoices NOTIFY changed)
    // The choices as drop-down items: the stored status and its name in the language in use.
    Q_PROPERTY(QVariantList statusItems READ statusItems NOTIFY changed)
    // The choice the drop-down shows: the status when it is a choice, else the first.
    Q_PROPERTY(QString shownStatus READ shownStatus NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString scannedText READ scannedText NOTIFY changed)
    Q_PROPERTY(bool hasScannedText READ hasScannedText NOTIFY changed)
    Q_PROPERTY(QStringList photos READ photos NOTIFY changed)
    // The photos as file URLs for display, in list order.
    Q_PROPERTY(QStringList photoUrls READ photoUrls NOTIFY changed)
    Q_PROPERTY(QString photoCountText READ photoCountText NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(StillCamera* camera READ camera CONSTANT)

public:
    static inline const QStringList ToolStatuses{QStringLiteral("Operational"),
                                                 QStringLiteral("Needs Repair"),
                                                 QStringLiteral("Out of Service"), QStringLiteral("N/A")};
    static inline const QStringList SupplyStatuses{QStringLiteral("In Stock"), QStringLiteral("Low Stock"),
                                                   QStringLiteral("Out of Stock"), QStringLiteral("N/A")};
    static inline const QString TakePhoto = QStringLiteral("camera");
    static inline const QString ChoosePhoto = QStringLiteral("library");
    static constexpr int NameLimit = 60;

    explicit InventoryEditorDialogState(QObject* parent = nullptr);
    ~InventoryEditorDialogState() override;

    // Sets the form: the item to edit, or none and the type of the new item ("" for supplies).
    void open(std::optional<InventoryItem> item, const QString& inventoryType);

    bool editing() const { return m_item.has_value(); }
    // The effective type: the item's when editing, else the one given.
    QString inventoryType() const;
    bool isTool() const;
    QString title() const;
    QString name() const { return m_name; }
    void setName(const QString& text);
    QString notes() const { return m_notes; }
    void setNotes(const QString& text);
    QString status() const { return m_status; }
    QStringList statusChoices() const { return isTool() ? ToolStatuses : SupplyStatuses; }
    QVariantList statusItems() const;
    QString shownStatus() const;
    QString statusLabel() const;
    QString scannedText() const { return m_scannedText; }
    bool hasScannedText() const { return !m_scannedText.trimmed().isEmpty(); }
    QStringList photos() const { return m_photos; }
    QStringList photoUrls() const;
    QString photoCountText() const;
    bool scanning() const { return m_scanning; }
    bool isShown() const { return m_shown; }
    StillCamera* camera() { return &m_camera; }

    // The drop-down's pick; an empty pick sets the first choice.
    Q_INVOKABLE void pickStatus(const QString& status);
    Q_INVOKABLE void removePhoto(int index);

    // "ADD PHOTO" (scan false) and "SCAN LABEL / TEXT" (scan true).
    Q_INVOKABLE void addPhoto(bool scan = false);
    QCoro::Task<void> runAddPhoto(bool scan);
    // "RESCAN LAST PHOTO": reads the last photo, or adds one to read.
    Q_INVOKABLE void scanExistingPhoto();
    QCoro::Task<void> runScanExistingPhoto();
    // Reads the photo's label text and offers it.
    QCoro::Task<void> runOcr(QString path);
    QCoro::Task<std::optional<QString>> captureImage();
    QCoro::Task<std::optional<QString>> pickImage();

    // The answers of the dialogs the state asked for.
    Q_INVOKABLE void choosePhotoSource(const QString& source); // TakePhoto, ChoosePhoto or ""
    Q_INVOKABLE void closeOcrResult(bool useInItem);
    Q_INVOKABLE void closeOcrSetup(bool enterManually);
    Q_INVOKABLE void closeManualText(bool use, const QString& text);
    // "USE IN ITEM": the first non-blank line as the name (at most 60 characters) when the name
    // is blank, the whole text as notes when the notes are blank.
    void useInItem(const QString& text);

    // "SAVE ITEM": the item built from the form; the dialog then closes with it.
    Q_INVOKABLE void save();
    InventoryItem build() const;
    // The dialog closed (with or without a result): nothing it started changes the form after.
    Q_INVOKABLE void close();
    std::optional<InventoryItem> result() const { return m_result; }

    // The camera preview's size in a window.
    Q_INVOKABLE QSizeF previewSize(qreal width, qreal height) const;
    // The quantity as the field shows it: whole numbers without a fraction, else the shortest
    // decimal text.
    static QString quantityText(double quantity);
    // The first line that is not blank, trimmed; "" when there is none.
    static QString firstLine(const QString& text);

signals:
    void changed();
    // The user added or removed a photo: input of the dialog's.
    void photosEdited();
    void photoSourceRequested();
    void photoSourceChosen(const QString& source);
    void ocrResultRequested(const QString& text);
    void ocrResultClosed();
    void ocrSetupRequested();
    void ocrSetupClosed();
    void manualTextRequested(const QString& text);
    // "SAVE ITEM" built the result; the dialog closes.
    void saved();

private:
    void setScanning(bool scanning);

    std::optional<InventoryItem> m_item;
    QString m_type = InventoryItem::CleaningSupplies;
    QString m_name, m_description, m_category, m_brand, m_model, m_serial, m_assetTag;
    QString m_quantity = QStringLiteral("1");
    QString m_unit = QStringLiteral("each");
    QString m_location, m_notes;
    QString m_status;
    QString m_scannedText;
    QStringList m_photos;
    bool m_scanning = false;
    bool m_shown = true;
    // The dialogs awaited now; each answer is told once (a wait on a signal must not get two).
    bool m_askingSource = false;
    bool m_offeringResult = false;
    bool m_offeringSetup = false;
    std::optional<InventoryItem> m_result;
    StillCamera m_camera;
};
