#pragma once

#include "core/directory/resident.h"
#include "core/inspections/inspection_record.h"
#include "core/inspections/property_inspection_record.h"
#include "core/inspections/property_inspection_schedule.h"
#include "core/page_state.h"

#include <QDate>
#include <QList>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppStrings;
class OrganizationRealtimeWatch;

// What the schedule card shows of a schedule on a given day.
struct ScheduleCardView {
    bool enabled = false;
    QString dayBadge;
    QString reminderBadge;
    QString dueBadge;
    bool reminderActive = false;
    QString reminderText; // the panel's sentence while the reminder is active
    QString nextLine;     // the grey line otherwise

    static ScheduleCardView of(const PropertyInspectionSchedule& schedule, const AppStrings& strings);
};

// The inspections hub: the completed counts and latest rows of both kinds of inspection with a
// sentence for each the cloud refused for good, the monthly common-area schedule with its
// reminder, and the road into a new apartment inspection. The three reads start together, the page
// busy until all have ended, and each panel keeps its last shown result until its next read ends; a
// failed read shows as none (count 0, the default schedule) with the failure as the error.
class InspectionsPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int apartmentCount READ apartmentCount NOTIFY apartmentsChanged)
    Q_PROPERTY(QVariantList apartmentRows READ apartmentRows NOTIFY apartmentsChanged)
    Q_PROPERTY(int propertyCount READ propertyCount NOTIFY propertiesChanged)
    Q_PROPERTY(QVariantList propertyRows READ propertyRows NOTIFY propertiesChanged)
    Q_PROPERTY(bool scheduleEnabled READ scheduleEnabled NOTIFY scheduleChanged)
    Q_PROPERTY(int scheduleDay READ scheduleDay NOTIFY scheduleChanged)
    Q_PROPERTY(int scheduleReminder READ scheduleReminder NOTIFY scheduleChanged)
    Q_PROPERTY(QString dayBadge READ dayBadge NOTIFY scheduleChanged)
    Q_PROPERTY(QString reminderBadge READ reminderBadge NOTIFY scheduleChanged)
    Q_PROPERTY(QString dueBadge READ dueBadge NOTIFY scheduleChanged)
    Q_PROPERTY(bool reminderActive READ reminderActive NOTIFY scheduleChanged)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY scheduleChanged)
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY scheduleChanged)
    // The apartment inspections' sentences, then the common-area ones; empty when none.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY sharingProblemChanged)
public:
    static constexpr int LatestRows = 5;
    // The reminder choices of the schedule dialog, in their order.
    static inline const QList<int> ReminderChoices{0, 1, 3, 7, 14};

    explicit InspectionsPageState(QObject* parent = nullptr);
    ~InspectionsPageState() override;

    int apartmentCount() const { return m_apartmentCount; }
    QVariantList apartmentRows() const;
    int propertyCount() const { return int(m_properties.size()); }
    QVariantList propertyRows() const;
    PropertyInspectionSchedule schedule() const { return m_schedule; }
    bool scheduleEnabled() const { return m_schedule.enabled; }
    int scheduleDay() const { return m_schedule.dayOfMonth; }
    int scheduleReminder() const { return m_schedule.reminderDaysBefore; }
    QString dayBadge() const { return m_card.dayBadge; }
    QString reminderBadge() const { return m_card.reminderBadge; }
    QString dueBadge() const { return m_card.dueBadge; }
    bool reminderActive() const { return m_card.reminderActive; }
    QString reminderText() const { return m_card.reminderText; }
    QString nextLine() const { return m_card.nextLine; }
    QString sharingProblem() const;

    // Starts the three reads anew.
    Q_INVOKABLE void reload();
    // Completes when the three reads have ended.
    QCoro::Task<void> runReload();

    // Reads the directory (refreshed from the cloud when it is ready), then offers its
    // apartments through apartmentsOffered, or tells that there are none.
    Q_INVOKABLE void startApartmentInspection();
    QCoro::Task<void> runStartApartmentInspection();
    // The resident a new inspection of the apartment names, from the last directory read.
    Q_INVOKABLE QString residentNameFor(const QString& apartment) const;
    // The first occupied resident of exactly that apartment, in the list's order; empty if none.
    static QString occupiedResidentOf(const QList<Resident>& residents, const QString& apartment);

    // Saves the dialog's values with the shown schedule's last completion; scheduleSaved on
    // success; on failure the dialog stays open and nothing is told (the failure is the error
    // text, which the hub does not show). True when saved.
    Q_INVOKABLE void saveSchedule(bool enabled, int day, int reminderDays);
    QCoro::Task<bool> runSaveSchedule(bool enabled, int day, int reminderDays);
    // The position of the days among the dialog's reminder choices; -1 for any other value.
    Q_INVOKABLE int reminderChoiceIndex(int days) const;
    Q_INVOKABLE QStringList reminderChoiceLabels() const;
    Q_INVOKABLE int reminderChoiceValue(int index) const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void apartmentsChanged();
    void propertiesChanged();
    void scheduleChanged();
    void sharingProblemChanged();
    void apartmentsOffered(const QStringList& apartments);
    void scheduleSaved();

private:
    QCoro::Task<void> readApartments(quint64 mark);
    QCoro::Task<void> readProperties(quint64 mark);
    QCoro::Task<void> readSchedule(quint64 mark);
    void setSchedule(const PropertyInspectionSchedule& schedule);

    // The apartment inspections' count and newest rows: the hub shows no more of them.
    int m_apartmentCount = 0;
    QList<InspectionRecord> m_apartments;
    QList<PropertyInspectionRecord> m_properties;
    QString m_apartmentProblem;
    QString m_propertyProblem;
    PropertyInspectionSchedule m_schedule;
    ScheduleCardView m_card;
    QList<Resident> m_residents;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
};
