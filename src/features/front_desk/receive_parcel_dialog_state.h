#pragma once

#include "core/directory/resident.h"
#include "core/front_desk/package_record.h"
#include "core/page_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The receive parcel dialog: the resident, the barcode from a keyboard-wedge scanner, the camera
// or the keyboard, the carrier, the notification preference, who received it and a description.
// It only builds the new parcel; the front desk saves it. Busy while a camera scan runs; its
// validation sentences are notices.
class ReceiveParcelDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList residentOptions READ residentOptions NOTIFY residentsChanged)
    Q_PROPERTY(int residentIndex READ residentIndex NOTIFY residentChanged)
    Q_PROPERTY(bool hasResident READ hasResident NOTIFY residentChanged)
    Q_PROPERTY(QString contactText READ contactText NOTIFY residentChanged)
    Q_PROPERTY(QString barcode READ barcode NOTIFY barcodeChanged)
    Q_PROPERTY(QString scannerLine READ scannerLine NOTIFY scannerLineChanged)
    Q_PROPERTY(QString scannerText READ scannerText NOTIFY scannerLineChanged)
    Q_PROPERTY(QString carrier READ carrier WRITE setCarrier NOTIFY carrierChanged)
    Q_PROPERTY(QString preference READ preference WRITE setPreference NOTIFY preferenceChanged)
    Q_PROPERTY(QString receivedBy READ receivedBy WRITE setReceivedBy NOTIFY receivedByChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QStringList carriers READ carriers CONSTANT)
    Q_PROPERTY(QStringList preferences READ preferences CONSTANT)
public:
    using ScanAction = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit ReceiveParcelDialogState(QObject* parent = nullptr);

    // The residents, offered sorted by apartment number, a space and name (plain text order).
    void setResidents(const QList<Resident>& residents);
    void setScanAction(ScanAction action) { m_scan = std::move(action); }

    QVariantList residentOptions() const;
    int residentIndex() const { return m_residentIndex; }
    bool hasResident() const { return m_residentIndex >= 0; }
    QString contactText() const;
    QString barcode() const { return m_barcode; }
    QString scannerLine() const { return m_scannerLine; }
    QString scannerText() const;
    QString carrier() const { return m_carrier; }
    void setCarrier(const QString& carrier);
    QString preference() const { return m_preference; }
    void setPreference(const QString& preference);
    QString receivedBy() const { return m_receivedBy; }
    void setReceivedBy(const QString& text);
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    static QStringList carriers();
    static QStringList preferences();
    const PackageRecord& parcel() const { return m_parcel; }

    // A resident chosen by its position among residentOptions; the barcode field takes the focus.
    Q_INVOKABLE void selectResident(int index);
    // The user edited the barcode field (a scanner's keystroke included).
    Q_INVOKABLE void editBarcode(const QString& text);
    // Enter in the barcode field.
    Q_INVOKABLE void submitBarcode();
    // "CAMERA".
    Q_INVOKABLE void scan();
    // "LOG PARCEL": true when the parcel was built and the dialog may close with it.
    Q_INVOKABLE bool submit();
    // The dialog closed: a scan still running drops its result.
    Q_INVOKABLE void close() { m_open = false; }

    QCoro::Task<void> runScan();

signals:
    void residentsChanged();
    void residentChanged();
    void barcodeChanged();
    void scannerLineChanged();
    void carrierChanged();
    void preferenceChanged();
    void receivedByChanged();
    void descriptionChanged();
    // The barcode field is to take the keyboard focus after the next frame, its text selected so
    // that the next scan replaces it.
    void focusRequested();

private:
    void setScannerLine(const QString& line);

    QList<Resident> m_residents;
    int m_residentIndex = -1;
    QString m_barcode;
    QString m_scannerLine;
    QString m_carrier = QStringLiteral("UPS");
    QString m_preference = QStringLiteral("Auto");
    QString m_receivedBy;
    QString m_description;
    ScanAction m_scan;
    bool m_open = true;
    PackageRecord m_parcel;
};
