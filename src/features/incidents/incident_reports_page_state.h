#pragma once

#include "core/incidents/incident_report.h"
#include "core/page_state.h"
#include "core/saas/data/organization_realtime_watch.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class TimerFactory;

// The incident reports of one apartment: the list (reloaded when another workstation changes
// the organization's incidents), the saving of a new report from the form, and the lines of a
// report's details. Busy during the first load only; failures are notices.
class IncidentReportsPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY apartmentNumberChanged)
    Q_PROPERTY(QString title READ title NOTIFY apartmentNumberChanged)
    Q_PROPERTY(QString apartmentLine READ apartmentLine NOTIFY apartmentNumberChanged)
    // One map per report shown: id, type, when, location, description, status, statusKind.
    Q_PROPERTY(QVariantList reports READ reportRows NOTIFY reportsChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY reportsChanged)
    // One sentence for each shown report the cloud refused for good; empty when none.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY reportsChanged)
public:
    explicit IncidentReportsPageState(QObject* parent = nullptr);
    ~IncidentReportsPageState() override;

    QString apartmentNumber() const { return m_apartmentNumber; }
    void setApartmentNumber(const QString& number);
    QString title() const;
    QString apartmentLine() const;
    QVariantList reportRows() const;
    QString countLine() const;
    QString sharingProblem() const;
    const QList<IncidentReport>& shown() const { return m_reports; }
    OrganizationRealtimeWatch* watch() const { return m_watch; }

    // The page opened: the watch starts and the list loads.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    // The form's result: stored, then put at the top of the list.
    Q_INVOKABLE void saveNew(const QVariantMap& report);
    // The details dialog's content for the shown report at that position: type, lines (label,
    // value), sections (heading, text), attachments (name, pdf, missing).
    Q_INVOKABLE QVariantMap detailsAt(int position) const;

    QCoro::Task<void> load();
    QCoro::Task<void> runSave(IncidentReport report);

    // Test hook: the watch's timers (null: the application's).
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }

signals:
    void apartmentNumberChanged();
    void reportsChanged();

private:
    void show(QList<IncidentReport> reports, QMap<QString, QString> parked);

    QString m_apartmentNumber;
    QList<IncidentReport> m_reports;
    QMap<QString, QString> m_parked; // id → the cloud's reason for refusing it for good
    bool m_started = false;
    bool m_loadStarted = false;
    QPointer<OrganizationRealtimeWatch> m_watch;
    TimerFactory* m_watchTimers = nullptr;
};
