#pragma once

#include "core/ui/still_camera.h"
#include "features/parking/parking_panel_state.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The vehicle documents of the parking garage page: a document uploaded from a file or
// photographed through the still camera, with the expiry asked for after, and a document saved
// where the user chooses.
class ParkingDocumentsPanelState : public ParkingPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the parking garage page")
    Q_PROPERTY(StillCamera* camera READ camera CONSTANT)
public:
    explicit ParkingDocumentsPanelState(ParkingGarageManagerPageState& page);
    ~ParkingDocumentsPanelState() override;

    StillCamera* camera() { return &m_camera; }

    Q_INVOKABLE void uploadDocument(const QString& assignmentId, const QString& typeKey, bool capture);
    Q_INVOKABLE void downloadDocument(const QString& documentId);
    // The expiry picker's answer (month 1-12); cancelled when chosen is false.
    Q_INVOKABLE void answerExpiry(bool chosen, int year, int month, int day);

    QCoro::Task<void> runUpload(QString assignmentId, QString typeKey, bool capture);
    QCoro::Task<void> runDownload(QString documentId);

signals:
    // The expiry picker is to open: firstDate, lastDate, initialDate (local dates, as year,
    // month 1-12, day maps).
    void expiryRequested(const QVariantMap& range);
    void expiryAnswered(bool chosen, const QDate& day);

private:
    // A still from the computer's camera; none when there is no camera, it fails, or the dialog
    // is cancelled. The camera is let go on every way out.
    QCoro::Task<std::optional<QByteArray>> cameraPhoto();

    StillCamera m_camera;
};
