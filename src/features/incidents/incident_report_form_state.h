#pragma once

#include "core/incidents/incident_report.h"
#include "core/page_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The new incident report form: its fields, the incident's date and time, the attachments
// copied into the report's own folder, and the checks made when it is saved. The report's
// identifier and folder are fixed when the form opens, so every file of a report lies in one
// folder named after it. Busy while picked files are copied.
class IncidentReportFormState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY apartmentNumberChanged)
    Q_PROPERTY(QString title READ title NOTIFY apartmentNumberChanged)
    Q_PROPERTY(QString reportId READ reportId CONSTANT)
    Q_PROPERTY(QStringList types READ types CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)
    // The drop-downs' items: [{value: stored English, label: in the language in use}].
    Q_PROPERTY(QVariantList typeItems READ typeItems CONSTANT)
    Q_PROPERTY(QVariantList statusItems READ statusItems CONSTANT)
    Q_PROPERTY(QString incidentType MEMBER m_type NOTIFY fieldsChanged)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY fieldsChanged)
    Q_PROPERTY(bool securityInvolved MEMBER m_securityInvolved NOTIFY fieldsChanged)
    Q_PROPERTY(bool police911 MEMBER m_police911 NOTIFY fieldsChanged)
    Q_PROPERTY(QString location MEMBER m_location NOTIFY fieldsChanged)
    Q_PROPERTY(QString peopleInvolved MEMBER m_peopleInvolved NOTIFY fieldsChanged)
    Q_PROPERTY(QString witnesses MEMBER m_witnesses NOTIFY fieldsChanged)
    Q_PROPERTY(QString incidentNumber MEMBER m_incidentNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY fieldsChanged)
    Q_PROPERTY(QString actionsTaken MEMBER m_actionsTaken NOTIFY fieldsChanged)
    Q_PROPERTY(QString followUp MEMBER m_followUp NOTIFY fieldsChanged)
    Q_PROPERTY(QDateTime dateTime READ dateTime NOTIFY dateTimeChanged)
    Q_PROPERTY(QString dateTimeText READ dateTimeText NOTIFY dateTimeChanged)
    Q_PROPERTY(int hour READ hour NOTIFY dateTimeChanged)
    Q_PROPERTY(int minute READ minute NOTIFY dateTimeChanged)
    Q_PROPERTY(bool use24Hour READ use24Hour CONSTANT)
    Q_PROPERTY(QStringList attachments READ attachments NOTIFY attachmentsChanged)
    // One map per attachment: name, pdf.
    Q_PROPERTY(QVariantList attachmentRows READ attachmentRows NOTIFY attachmentsChanged)
    Q_PROPERTY(QString attachButtonText READ attachButtonText NOTIFY attachmentsChanged)
    // The message under each required field; empty while it passes or before a save.
    Q_PROPERTY(QString locationError READ locationError NOTIFY errorsChanged)
    Q_PROPERTY(QString peopleError READ peopleError NOTIFY errorsChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
    Q_PROPERTY(QString actionsError READ actionsError NOTIFY errorsChanged)
public:
    static constexpr qint64 MaxAttachmentBytes = 26'214'400;
    static const QStringList Types;
    static const QStringList Statuses;

    explicit IncidentReportFormState(QObject* parent = nullptr);

    QString apartmentNumber() const { return m_apartmentNumber; }
    void setApartmentNumber(const QString& number);
    QString title() const;
    QString reportId() const { return m_reportId; }
    // Unsaved input: any field, the date, an attachment changed, until a save passes its checks.
    QString discardQuestion() const override;
    QStringList types() const { return Types; }
    QStringList statuses() const { return Statuses; }
    QVariantList typeItems() const;
    QVariantList statusItems() const;
    QDateTime dateTime() const { return m_dateTime; }
    QString dateTimeText() const;
    int hour() const { return m_dateTime.time().hour(); }
    int minute() const { return m_dateTime.time().minute(); }
    bool use24Hour() const;
    QStringList attachments() const { return m_attachments; }
    QVariantList attachmentRows() const;
    QString attachButtonText() const;
    QString locationError() const { return m_locationError; }
    QString peopleError() const { return m_peopleError; }
    QString descriptionError() const { return m_descriptionError; }
    QString actionsError() const { return m_actionsError; }

    // The folder of this report's attachments under the documents folder, in the platform's form.
    QString attachmentFolder() const;

    // The date picker's and then the time picker's choice: that day at that hour and minute,
    // local time, zero seconds. month is 1 to 12.
    Q_INVOKABLE void setDateAndTime(int year, int month, int day, int hour, int minute);
    Q_INVOKABLE void pickAttachments();
    Q_INVOKABLE void removeAttachment(int index);
    // Checks the required fields; the report as a map when they pass, else an empty map (and
    // the messages show).
    Q_INVOKABLE QVariantMap save();

    QCoro::Task<void> runPick();
    // The report the form holds now, texts trimmed.
    IncidentReport report() const;

signals:
    void apartmentNumberChanged();
    void fieldsChanged();
    void dateTimeChanged();
    void attachmentsChanged();
    void errorsChanged();

private:
    QString m_apartmentNumber;
    QString m_reportId;
    QString m_type;
    QString m_status;
    bool m_securityInvolved = false;
    bool m_police911 = false;
    QString m_location;
    QString m_peopleInvolved;
    QString m_witnesses;
    QString m_incidentNumber;
    QString m_description;
    QString m_actionsTaken;
    QString m_followUp;
    QDateTime m_dateTime;
    QStringList m_attachments;
    QString m_locationError;
    QString m_peopleError;
    QString m_descriptionError;
    QString m_actionsError;
};
