#pragma once

#include "core/directory/resident.h"
#include "core/page_state.h"
#include "core/work_orders/work_order.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// What the resident's request dialog gives back: all texts, the description trimmed and never
// empty.
struct ResidentRequestResult {
    QString category;
    QString requestType;
    QString description;
    QString priority;
};

// The resident's short request dialog: category, the category's issue, priority and description.
// submit() checks the description; a refused submit keeps the dialog open with its input.
class ResidentRequestDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QStringList priorities READ priorities CONSTANT)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QStringList requestTypes READ requestTypes NOTIFY changed)
    Q_PROPERTY(QString requestType READ requestType WRITE setRequestType NOTIFY changed)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
public:
    explicit ResidentRequestDialogState(QObject* parent = nullptr);

    // Back to the opening defaults ("Appliances", "Stove", "Medium", no description).
    Q_INVOKABLE void reset();
    // True (and the result set) when the description is not blank; else the notice.
    Q_INVOKABLE bool submit();

    QStringList categories() const;
    QStringList priorities() const;
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    QStringList requestTypes() const;
    QString requestType() const { return m_requestType; }
    void setRequestType(const QString& type);
    QString priority() const { return m_priority; }
    void setPriority(const QString& priority);
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    const std::optional<ResidentRequestResult>& result() const { return m_result; }

signals:
    void changed();

private:
    QString m_category;
    QString m_requestType;
    QString m_priority;
    QString m_description;
    std::optional<ResidentRequestResult> m_result;
};

// "My Service Requests": finds the signed-in resident in the directory by e-mail (the saved
// directory, else the cloud's when the cloud is ready), shows their apartment's requests through
// the embedded service requests page, and files new requests: numbered, saved through the store
// and confirmed to the resident by e-mail when one is on file. Busy while the resident is looked up.
class ResidentServiceRequestsPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool matched READ matched NOTIFY residentChanged)
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber NOTIFY residentChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY residentChanged)
public:
    explicit ResidentServiceRequestsPageState(QObject* parent = nullptr);

    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    // The dialog closed with a result: the request is made, saved and confirmed.
    Q_INVOKABLE void submitRequest(ResidentRequestDialogState* dialog);
    QCoro::Task<void> createRequest(ResidentRequestResult request);

    bool matched() const { return m_resident.has_value(); }
    const std::optional<Resident>& resident() const { return m_resident; }
    // The matched resident; what load() sets (tests set their own).
    void setResident(std::optional<Resident> resident);
    QString apartmentNumber() const { return m_resident ? m_resident->apartmentNumber : QString(); }
    QString headerLine() const;

    // The first resident, in order, whose e-mail (trimmed, any case) is the given one; none for
    // an empty e-mail.
    static std::optional<Resident> match(const QList<Resident>& residents, const QString& email);
    // The request as filed by the resident at that time, numbered, with a new record id.
    static WorkOrder buildRequest(const Resident& resident, const ResidentRequestResult& request,
                                  const QDateTime& now, const QString& number);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void residentChanged();
    // A new request was saved (and its confirmation answered).
    void submitted(const QString& id);

private:
    bool m_started = false;
    std::optional<Resident> m_resident;
};
