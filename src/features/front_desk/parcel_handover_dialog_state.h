#pragma once

#include "core/page_state.h"
#include "signature_controller.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class TimerFactory;
class TimerHandle;
class TopazSignaturePad;

// "Sign for parcel pickup": opens a handover session for one parcel, offers three ways to sign
// (this screen, a tablet or phone through the session's link shown as a QR code, a Topaz pad),
// polls the session every 3 seconds for a signature, and on confirm submits a signature captured
// here, checks what the session holds and finalizes the handover. Busy while one of its actions
// runs; the poll runs beside them, unseen.
class ParcelHandoverDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString carrierLine READ carrierLine NOTIFY parcelChanged)
    Q_PROPERTY(QString apartmentLine READ apartmentLine NOTIFY parcelChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    Q_PROPERTY(QString signingUrl READ signingUrl NOTIFY changed)
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY changed)
    Q_PROPERTY(QString inputMethod READ inputMethod WRITE chooseMethod NOTIFY changed)
    Q_PROPERTY(QVariantList inputMethods READ inputMethods CONSTANT)
    Q_PROPERTY(QString recipientName READ recipientName WRITE setRecipientName NOTIFY recipientNameChanged)
    Q_PROPERTY(bool acknowledged READ acknowledged WRITE setAcknowledged NOTIFY changed)
    Q_PROPERTY(bool hasSignaturePng READ hasSignaturePng NOTIFY changed)
    Q_PROPERTY(QString signatureSource READ signatureSource NOTIFY changed)
    Q_PROPERTY(bool sessionSigned READ sessionSigned NOTIFY changed)
    Q_PROPERTY(bool topazStarted READ topazStarted NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool canReview READ canReview NOTIFY changed)
    Q_PROPERTY(SignatureController* signature READ signature CONSTANT)
public:
    static inline const QString NameAndAckMessage =
        QStringLiteral("Enter the recipient’s full name and acknowledge receipt.");
    static inline const QString UpdatedFromTabletMessage =
        QStringLiteral("The signature was updated from the tablet. Review it, then confirm handover again.");
    static constexpr std::chrono::milliseconds PollInterval{3000};

    explicit ParcelHandoverDialogState(QObject* parent = nullptr);
    ~ParcelHandoverDialogState() override;

    QString carrierLine() const;
    QString apartmentLine() const;
    // "connecting", "notConnected", "capturing", "reviewing" or "signedOnSession".
    QString stage() const;
    bool hasSession() const { return !m_session.isEmpty(); }
    QString signingUrl() const;
    QString qrSource() const { return m_qrSource; }
    const QImage& qrImage() const { return m_qrImage; }
    QString inputMethod() const { return m_inputMethod; }
    static QVariantList inputMethods();
    QString recipientName() const { return m_recipientName; }
    void setRecipientName(const QString& name);
    bool acknowledged() const { return m_acknowledged; }
    void setAcknowledged(bool value);
    bool hasSignaturePng() const { return !m_signaturePng.isEmpty(); }
    const QByteArray& signaturePng() const { return m_signaturePng; }
    QString signatureSource() const;
    bool sessionSigned() const { return m_sessionSigned; }
    bool topazStarted() const { return m_topazStarted; }
    bool canConfirm() const;
    bool canReview() const;
    SignatureController* signature() { return &m_signature; }
    const QJsonObject& session() const { return m_session; }
    int pollsSent() const { return m_pollsSent; }
    bool polling() const { return m_polling; }
    TopazSignaturePad& topaz() { return *m_topaz; }
    // Where the poll's timer comes from (default: the environment's); set before open().
    void setTimers(TimerFactory* timers) { m_timers = timers; }

    // Opening: the parcel (as the front desk gives it), its resident's name as the recipient,
    // then the session is created.
    Q_INVOKABLE void open(const QVariantMap& parcel);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseMethod(const QString& key);
    Q_INVOKABLE void review();
    Q_INVOKABLE void startTopaz();
    Q_INVOKABLE void captureTopaz();
    Q_INVOKABLE void signAgain();
    Q_INVOKABLE void clearSignature();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void openTopazSetup();

    // The same actions, awaitable (each dropped while another runs or once the dialog closed).
    QCoro::Task<void> create();
    QCoro::Task<void> poll();
    QCoro::Task<void> reviewSignature();
    QCoro::Task<void> startPad();
    QCoro::Task<void> capturePad();
    QCoro::Task<void> confirmHandover();
    QCoro::Task<void> cancelHandover();

signals:
    void parcelChanged();
    void changed();
    void recipientNameChanged();
    // The dialog is to close: true after a finalized handover, false after "Cancel".
    void closeRequested(bool finalized);

private:
    // A "Signed" status's signature and recipient name.
    struct SessionSignature {
        QByteArray png;
        QString name;
    };
    static SessionSignature signatureOf(const QJsonObject& status);
    bool idle() const { return !busy() && !m_closed; }
    // A signature the session holds replaces what is under review.
    void takeSessionSignature(const SessionSignature& signature);
    void setSession(const QJsonObject& session);
    void close(bool finalized);
    QString trimmedName() const { return m_recipientName.trimmed(); }

    QVariantMap m_parcel;
    SignatureController m_signature;
    std::shared_ptr<TopazSignaturePad> m_topaz;
    QString m_recipientName;
    QJsonObject m_session;
    QByteArray m_signaturePng;
    QString m_inputMethod = QStringLiteral("touch");
    bool m_acknowledged = false;
    bool m_sessionSigned = false;
    bool m_polling = false;
    bool m_topazStarted = false;
    bool m_closed = false; // the dialog closed: late replies change nothing
    TimerFactory* m_timers = nullptr;
    std::unique_ptr<TimerHandle> m_pollTimer;
    QImage m_qrImage;
    QString m_qrSource;
    int m_pollsSent = 0;
};
