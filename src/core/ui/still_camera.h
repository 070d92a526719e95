#pragma once

#include "platform/camera/camera_service.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// One still picture taken through a camera dialog (the live preview, a cancel and a capture
// button): the computer's first camera is opened at a preset, the dialog shows while the camera
// is held (`open`), and the wait ends with the picture's path or with nothing. The camera is let
// go on every way out. The dialog shows from the moment the camera is asked for (`starting`), so
// a camera that takes seconds to open shows progress at once. The owner shows the notices (no camera, a
// camera that cannot be opened, a failed picture). The desktop camera layer tells no facing side, so the
// first camera listed stands for the back-facing one.
class StillCamera : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page or dialog state")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
    // The camera is being found and opened: the dialog shows at once, with a ring for the picture.
    Q_PROPERTY(bool starting READ starting NOTIFY changed)
public:
    struct Words {
        QString noCamera;      // no camera listed
        QString openFailed;    // "%1": the failure's text
        QString pictureFailed; // "%1": the failure's text; the dialog stays
    };
    using Notice = std::function<void(const QString& text)>;
    // Whether the owner still wants the picture (its dialog or page is still shown).
    using StillWanted = std::function<bool()>;

    explicit StillCamera(QObject* parent = nullptr);
    ~StillCamera() override;

    bool isOpen() const { return m_session != nullptr; }
    bool starting() const { return m_starting; }
    bool capturing() const;

    // Lists the cameras, opens the first at the preset and shows the dialog until CAPTURE gives a
    // picture or CANCEL (or dismiss()) gives nothing. No camera, or a failure while listing or
    // opening: the notice and nothing. When the owner no longer wants it once the camera is
    // open: the camera is let go and nothing given. Once at a time: a second call gives nothing.
    QCoro::Task<std::optional<QString>> take(CameraPreset preset, Words words, Notice notice,
                                             StillWanted stillWanted);

    // A picture that fails ends the photo: the camera is let go, then the notice is told and the
    // wait gives nothing. Otherwise (the default) the notice is told and the dialog stays for
    // another try.
    void setFailedPictureEndsThePhoto(bool ends) { m_failedPictureEnds = ends; }

    // The dialog's buttons. CANCEL while the camera is starting gives nothing once it is open.
    Q_INVOKABLE void capture();
    Q_INVOKABLE void cancel();
    // The preview's sink (a VideoOutput's videoSink).
    Q_INVOKABLE void setPreviewSink(QObject* sink);
    // The owner goes: a wait running ends with nothing.
    void dismiss();

    // The preview's size in a window of width x height: width less 48 and a share of the height,
    // each clamped.
    static QSizeF previewSize(qreal width, qreal height, qreal maxWidth, qreal heightShare, qreal minHeight,
                              qreal maxHeight);

signals:
    void changed();
    // The dialog's outcome: a picture's path, or "" for none.
    void finished(const QString& path);

private:
    QCoro::Task<void> runCapture();

    std::unique_ptr<CameraSession> m_session;
    QPointer<QObject> m_sink;
    bool m_busy = false;
    bool m_starting = false;
    bool m_cancelledStarting = false;
    bool m_waiting = false; // the dialog shows; its outcome is told once
    bool m_failedPictureEnds = false;
    std::optional<QString> m_endedBy; // the failed picture's notice, told once the camera is let go
    Words m_words;
    Notice m_notice;
};
