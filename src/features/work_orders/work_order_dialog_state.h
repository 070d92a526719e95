#pragma once

#include "core/directory/resident.h"
#include "core/page_state.h"
#include "core/work_orders/work_order.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OrganizationRealtimeWatch;
class TimerFactory;

// The editor of one service request, new or edited: where it is (an apartment with an optional
// resident, or one of the common areas), its category and issue (the title follows them), the
// details and the assignment to an active staff member or a contractor. The staff list is read
// from the cloud and kept current by a realtime watch on the organization's members. Saving
// checks the form and builds the request; the dialog stores nothing. The dialog is busy while
// the staff is read; a check that fails, or a failed read, is a notice.
class WorkOrderDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString locationKind READ locationKind NOTIFY changed)
    Q_PROPERTY(QString apartment READ apartment NOTIFY changed)
    Q_PROPERTY(QString commonArea READ commonArea NOTIFY changed)
    Q_PROPERTY(QString selectedResidentId READ selectedResidentId NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QString requestType READ requestType NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString assigneeName READ assigneeName NOTIFY changed)
    Q_PROPERTY(QString assignedUserId READ assignedUserId NOTIFY changed)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY changed)
    Q_PROPERTY(QString assignmentMode READ assignmentMode NOTIFY changed)
    Q_PROPERTY(QString cost READ cost WRITE setCost NOTIFY changed)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY changed)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY changed)
    // Choices: {value, label} maps, or plain texts where value and label are one.
    Q_PROPERTY(QStringList apartments READ apartments NOTIFY changed)
    Q_PROPERTY(QVariantList residentOptions READ residentOptions NOTIFY changed)
    Q_PROPERTY(QVariantMap selectedResident READ selectedResidentMap NOTIFY changed)
    Q_PROPERTY(QStringList commonAreas READ commonAreas CONSTANT)
    // The common areas as {value (stored English), label (in the screen's language)}.
    Q_PROPERTY(QVariantList commonAreaOptions READ commonAreaOptions NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QStringList issues READ issues NOTIFY changed)
    // The category's issues as {value (stored English), label (in the screen's language)}.
    Q_PROPERTY(QVariantList issueOptions READ issueOptions NOTIFY changed)
    // The request type the "Request Type" choice shows: the current one when it is an issue of
    // the category, else the category's first.
    Q_PROPERTY(QString shownRequestType READ shownRequestType NOTIFY changed)
    Q_PROPERTY(QVariantList assignmentOptions READ assignmentOptions NOTIFY changed)
    Q_PROPERTY(QString assignmentValue READ assignmentValue NOTIFY changed)
    Q_PROPERTY(QString staffLine READ staffLine NOTIFY changed)
    Q_PROPERTY(QStringList priorities READ priorities CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)
public:
    using Row = QVariantMap;
    using StaffReader = std::function<QCoro::Task<QList<Row>>()>;

    static inline const QString Apartment = QStringLiteral("Apartment");
    static inline const QString CommonAreaKind = QStringLiteral("Common Area");
    static inline const QString StaffMode = QStringLiteral("staff");
    static inline const QString ContractorMode = QStringLiteral("contractor");
    static inline const QString Contractor = QStringLiteral("Contractor");
    static inline const QString ContractorValue = QStringLiteral("__contractor__");
    // Fields go side by side from this row width on.
    static constexpr int SideBySideWidth = 720;

    explicit WorkOrderDialogState(QObject* parent = nullptr);
    ~WorkOrderDialogState() override;

    // Sets the form from its inputs and derives the title: the request to edit (none for a new
    // one), the apartment to preselect, the apartments and residents offered.
    void open(std::optional<WorkOrder> order, const QString& apartmentNumber, QStringList apartments,
              QList<Resident> residents);
    // Before afterFirstFrame(): the staff read (null: the organization's assignable members) and
    // the watch's timers (null: the application's).
    void setStaffReader(StaffReader reader) { m_staffReader = std::move(reader); }
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }

    // The dialog is on screen: the resident selection, the members watch and the first staff
    // read.
    Q_INVOKABLE void afterFirstFrame();
    // Reads the assignable staff (nothing without a ready cloud) and re-matches the assignment.
    QCoro::Task<void> loadAssignableStaff();
    // Takes a staff list as a read gives it and re-matches the assignment (unless contractor).
    void applyStaff(QList<Row> rows);

    Q_INVOKABLE void selectLocation(const QString& kind);
    Q_INVOKABLE void selectApartment(const QString& number);
    Q_INVOKABLE void selectResident(const QString& id);
    Q_INVOKABLE void selectCommonArea(const QString& area);
    Q_INVOKABLE void selectCategory(const QString& name);
    Q_INVOKABLE void selectRequestType(const QString& issue);
    // A staff member's user id, or ContractorValue.
    Q_INVOKABLE void chooseAssignment(const QString& value);
    void setDescription(const QString& text);
    void setVendor(const QString& text);
    void setCost(const QString& text);
    void setPriority(const QString& priority);
    void setStatus(const QString& status);

    // Unsaved input: a choice made or a text typed since the form was opened, until it closes.
    QString discardQuestion() const override;
    // Runs the checks in order; the first that fails is noticed and false returned. Otherwise the
    // built request becomes the result and the dialog closes.
    Q_INVOKABLE bool save();
    // Closes without a result (cancel, the header's close button, a click outside).
    Q_INVOKABLE void cancel();
    // The watch is released; a staff read still running finishes without touching the form.
    Q_INVOKABLE void close();

    std::optional<WorkOrder> result() const { return m_result; }
    bool isOpen() const { return m_open; }

    bool editing() const { return m_order.has_value(); }
    QString locationKind() const { return m_locationKind; }
    QString apartment() const { return m_apartment; }
    QString commonArea() const { return m_commonArea; }
    QString selectedResidentId() const { return m_selectedResidentId; }
    QString category() const { return m_category; }
    QString requestType() const { return m_requestType; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QString assigneeName() const { return m_assigneeName; }
    QString assignedUserId() const { return m_assignedUserId; }
    QString vendor() const { return m_vendor; }
    QString assignmentMode() const { return m_mode; }
    QString cost() const { return m_cost; }
    QString priority() const { return m_priority; }
    QString status() const { return m_status; }
    QStringList apartments() const { return m_apartments; }
    QList<Resident> residentOptionList() const;
    QVariantList residentOptions() const;
    std::optional<Resident> selectedResident() const;
    QVariantMap selectedResidentMap() const;
    static QStringList commonAreas();
    static QVariantList commonAreaOptions();
    QVariantList categories() const;
    QStringList issues() const;
    QVariantList issueOptions() const;
    QString shownRequestType() const;
    QList<Row> staff() const { return m_staff; }
    QVariantList assignmentOptions() const;
    QString assignmentValue() const;
    QString staffLine() const;
    static QStringList priorities();
    static QStringList statuses();
    OrganizationRealtimeWatch* watch() const { return m_watch.get(); }

    // The name, " · " and the label of the member's role.
    static QString staffLabel(const Row& row);
    // The category, " · " and the type; the type alone for "Other".
    static QString titleFor(const QString& category, const QString& requestType);
    // The trimmed text as a number; 0 when empty or not a finite number.
    static double parseCost(const QString& text);

signals:
    void changed();
    // The dialog is done: saved with a result, or closed without one.
    void finished(bool saved);

private:
    void syncTitle();
    void ensureResidentSelection();
    WorkOrder build() const;

    std::optional<WorkOrder> m_order;
    QStringList m_apartments;
    QList<Resident> m_residents;
    QString m_locationKind = Apartment;
    QString m_apartment;
    QString m_commonArea;
    QString m_selectedResidentId;
    QString m_category;
    QString m_requestType;
    QString m_title;
    QString m_description;
    QString m_assigneeName;
    QString m_assignedUserId;
    QString m_vendor;
    QString m_mode = StaffMode;
    QString m_cost;
    QString m_priority = QStringLiteral("Medium");
    QString m_status = QStringLiteral("Open");
    QList<Row> m_staff;
    bool m_open = true;
    int m_session = 0; // one per opening: a staff read of an earlier opening is dropped
    bool m_firstFrameDone = false;
    std::optional<WorkOrder> m_result;
    StaffReader m_staffReader;
    TimerFactory* m_watchTimers = nullptr;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
};
