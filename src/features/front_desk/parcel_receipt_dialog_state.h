#pragma once

#include "core/front_desk/parcel_receipt.h"
#include "core/page_state.h"

#include <QJsonObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// "Signed parcel receipt": the receipt the server keeps for a handed-over parcel, read through
// the handover function's "receipt" action, shown, and saved as an A4 document. A reply or a
// save that ends after the dialog closed changes nothing. Busy while the first load runs (no
// receipt yet) and while a save runs.
class ParcelReceiptDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString packageId READ packageId WRITE setPackageId NOTIFY packageIdChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString consentText READ consentText NOTIFY changed)
    Q_PROPERTY(QString signatureSource READ signatureSource NOTIFY changed)
    Q_PROPERTY(QString receiptIdLine READ receiptIdLine NOTIFY changed)
    Q_PROPERTY(QString pickupLine READ pickupLine NOTIFY changed)
    Q_PROPERTY(QString pickupError READ pickupError NOTIFY changed)
public:
    // Reads the receipt of a parcel; throws what the handover function's call throws.
    using Loader = std::function<QCoro::Task<QJsonObject>(QString packageId)>;

    explicit ParcelReceiptDialogState(QObject* parent = nullptr);
    ~ParcelReceiptDialogState() override;

    // Where receipts are read (tests give their own); without one, the handover function.
    void setLoader(Loader loader) { m_loader = std::move(loader); }

    QString packageId() const { return m_packageId; }
    void setPackageId(const QString& id);
    bool hasReceipt() const { return m_receipt.has_value(); }
    // The six lines: parcel, apartment, recipient, staff member and both times.
    QString summary() const;
    QString consentText() const;
    // The signature as a data URL for an Image; "" when it is no picture.
    QString signatureSource() const;
    QString receiptIdLine() const;
    QString pickupLine() const;
    QString pickupError() const;
    const std::optional<ParcelReceipt>& receipt() const { return m_receipt; }

    // At opening and "Refresh email status": each press starts a load; the last reply shown.
    Q_INVOKABLE void load();
    // "Save receipt PDF"; one save at a time, its failure in the error line.
    Q_INVOKABLE void save();
    // The dialog closed: later replies and saves change nothing.
    Q_INVOKABLE void close() { m_open = false; }

    QCoro::Task<void> runLoad();
    QCoro::Task<void> runSave();

signals:
    void packageIdChanged();
    void changed();

private:
    QString m_packageId;
    Loader m_loader;
    std::optional<ParcelReceipt> m_receipt;
    bool m_open = true;
};
