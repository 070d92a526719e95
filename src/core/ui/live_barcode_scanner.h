#pragma once

#include "platform/barcode/barcode_frame_reader.h"
#include "platform/camera/camera_service.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The camera barcode scanner: opens one camera at the medium preset, watches its frame stream,
// reads every third frame's centred square on its own worker thread and finishes with the first
// code whose text is not blank, trimmed (scanned), or with nothing (cancelled). The camera and
// the worker are let go on every way out: a read, cancel() and destruction.
class LiveBarcodeScannerDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool initializing READ initializing NOTIFY displayChanged)
    Q_PROPERTY(QString status READ status NOTIFY displayChanged)
    Q_PROPERTY(QString formatLabel READ formatLabel NOTIFY displayChanged)
    // What the status box shows.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY displayChanged)
    // A camera is held and delivers pictures: the preview shows, else the camera area is black.
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString cancelTip READ cancelTip CONSTANT)

public:
    explicit LiveBarcodeScannerDialogState(QObject* parent = nullptr);
    ~LiveBarcodeScannerDialogState() override;

    bool initializing() const { return m_initializing; }
    QString status() const { return m_status; }
    QString formatLabel() const { return m_formatLabel; }
    QString statusLine() const;
    bool previewShown() const;
    bool closed() const { return m_closed; }
    QString title() const;
    QString subtitle() const;
    QString cancelTip() const;
    // Frames accepted for handling so far.
    int frameCount() const { return m_frameCount; }
    BarcodeDecoder& decoder() { return m_decoder; }

    // Opens the camera and starts scanning; once only.
    Q_INVOKABLE void start(const QString& cameraId, const QString& cameraName);
    void start(const CameraInfo& camera);
    // The close button: ends with no result.
    Q_INVOKABLE void cancel();
    // The preview's sink (a VideoOutput's videoSink, a QVideoSink).
    Q_INVOKABLE void setPreviewSink(QObject* sink);

    // The dialog's and the guide frame's sizes in a window of width x height.
    static QSizeF dialogSizeFor(qreal width, qreal height);
    static QSizeF guideSizeFor(qreal width, qreal height);
    Q_INVOKABLE QSizeF dialogSize(qreal width, qreal height) const { return dialogSizeFor(width, height); }
    Q_INVOKABLE QSizeF guideSize(qreal width, qreal height) const { return guideSizeFor(width, height); }

    // One frame of the stream.
    void processFrame(const CameraFrame& frame);

signals:
    void displayChanged();
    void previewChanged();
    void closedChanged();
    // The scan's outcomes; one of them, once.
    void scanned(const QString& code);
    void cancelled();

private:
    QCoro::Task<void> initialize();
    QCoro::Task<void> decodeFrame(CameraFrame frame);
    QCoro::Task<void> runCancel();
    // Sets closed and hands over the camera, which is no longer looked at.
    std::unique_ptr<CameraSession> close();
    // close(), then the camera let go: its stream stopped, the decoder stopped, the session
    // released. True when the dialog state is still there.
    QCoro::Task<bool> shutDown();
    void setStatus(const QString& status);

    CameraInfo m_camera;
    bool m_started = false;
    std::unique_ptr<CameraSession> m_session;
    bool m_initializing = true;
    bool m_closed = false;
    bool m_processing = false;
    int m_frameCount = 0;
    QString m_status;
    QString m_formatLabel;
    QPointer<QObject> m_sink;
    BarcodeDecoder m_decoder;
};
