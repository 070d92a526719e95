#pragma once

#include "core/directory/property_settings.h"
#include "core/directory/resident.h"
#include "core/page_state.h"
#include "core/saas/tenant/app_access_level.h"
#include "core/work_orders/work_order.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the detail page reads once when it opens.
struct WorkOrderDetailContext {
    AppAccessLevel level = AppAccessLevel::manager;
    PropertySettings settings;
    QList<Resident> residents;
};

// The full view of one service request: its own copy of the request (a status or assignee tap
// changes only those fields of the stored request as it stands, then shows it), the status tiles, the
// assignee change, the resident's confirmation e-mail, calling, e-mailing or copying the
// resident's phone and the request's PDF. The page does one awaited work at a time (the context
// read, a status change, the assignment, the e-mail, the PDF): an action refuses to start while
// the page is busy, and `activity` names the work, so that only its own control shows progress.
class WorkOrderDetailPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The request as the list page gives it (its JSON map); taken once, when the page opens.
    Q_PROPERTY(QVariantMap workOrder WRITE setWorkOrderMap READ workOrderMap NOTIFY orderChanged)
    // False in resident mode.
    Q_PROPERTY(
        bool canChangeAssignee READ canChangeAssigneeInput WRITE setCanChangeAssignee NOTIFY contextChanged)
    Q_PROPERTY(bool showAssigneeButton READ showAssigneeButton NOTIFY contextChanged)
    Q_PROPERTY(bool showStatusTiles READ showStatusTiles NOTIFY contextChanged)
    // The work the page is busy with: one of the Activity texts, "" when it is not busy.
    Q_PROPERTY(QString activity READ activity NOTIFY busyChanged)

    Q_PROPERTY(QString companyName READ companyName NOTIFY contextChanged)
    Q_PROPERTY(QString buildingName READ buildingName NOTIFY contextChanged)
    Q_PROPERTY(QString address READ address NOTIFY contextChanged)
    Q_PROPERTY(QString logoBase64 READ logoBase64 NOTIFY contextChanged)

    Q_PROPERTY(QString orderId READ orderId NOTIFY orderChanged)
    Q_PROPERTY(QString topTitle READ topTitle NOTIFY orderChanged)
    Q_PROPERTY(QString status READ status NOTIFY orderChanged)
    Q_PROPERTY(QString categoryText READ categoryText NOTIFY orderChanged)
    Q_PROPERTY(QColor categoryColor READ categoryColor NOTIFY orderChanged)
    Q_PROPERTY(QString requestType READ requestType NOTIFY orderChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY orderChanged)
    Q_PROPERTY(QString numberLine READ numberLine NOTIFY orderChanged)
    Q_PROPERTY(QString locationTag READ locationTag NOTIFY orderChanged)
    Q_PROPERTY(QString priorityLabel READ priorityLabel NOTIFY orderChanged)
    Q_PROPERTY(QColor priorityColor READ priorityColor NOTIFY orderChanged)
    Q_PROPERTY(bool isApartment READ isApartment NOTIFY orderChanged)
    Q_PROPERTY(QString noteText READ noteText NOTIFY orderChanged)
    Q_PROPERTY(QString assignmentCardKey READ assignmentCardKey NOTIFY orderChanged)
    Q_PROPERTY(QString assignedUserId READ assignedUserId NOTIFY orderChanged)

    Q_PROPERTY(QString contactName READ contactName NOTIFY orderChanged)
    Q_PROPERTY(QString contactPhone READ contactPhone NOTIFY orderChanged)
    Q_PROPERTY(QString contactEmail READ contactEmail NOTIFY orderChanged)

    Q_PROPERTY(QString notificationHeading READ notificationHeading NOTIFY orderChanged)
    Q_PROPERTY(QString notificationMessage READ notificationMessage NOTIFY orderChanged)
    Q_PROPERTY(QColor notificationColor READ notificationColor NOTIFY orderChanged)
    // "" when the card offers no button.
    Q_PROPERTY(QString notificationButton READ notificationButton NOTIFY orderChanged)

    // The "REQUEST DETAILS" rows: [{key, label, value}], the assignee button going after
    // "assignedTo".
    Q_PROPERTY(QVariantList detailRows READ detailRows NOTIFY orderChanged)
public:
    static inline const QString ReadingContext = QStringLiteral("context");
    static inline const QString SavingStatus = QStringLiteral("status");
    static inline const QString SavingAssignment = QStringLiteral("assignment");
    static inline const QString SendingEmail = QStringLiteral("email");
    static inline const QString SavingPdf = QStringLiteral("pdf");
    static inline const QString Open = QStringLiteral("Open");
    static inline const QString InProgress = QStringLiteral("In Progress");
    static inline const QString Completed = QStringLiteral("Completed");
    static inline const QString CommonArea = QStringLiteral("Common Area");

    explicit WorkOrderDetailPageState(QObject* parent = nullptr);

    // What the page reads when it opens; without one, access level, property settings and the
    // saved directory. Tests give their own.
    using ContextReader = std::function<QCoro::Task<WorkOrderDetailContext>()>;
    void setContextReader(ContextReader reader) { m_contextReader = std::move(reader); }

    void setOrder(const WorkOrder& order);
    const WorkOrder& order() const { return m_order; }
    void setWorkOrderMap(const QVariantMap& map);
    QVariantMap workOrderMap() const;
    bool canChangeAssigneeInput() const { return m_canChangeAssigneeInput; }
    void setCanChangeAssignee(bool can);

    // Reads the context once; QML runs it when the page is complete.
    Q_INVOKABLE void start();
    QCoro::Task<void> loadContext();

    QString activity() const { return busy() ? m_activity : QString(); }
    bool showAssigneeButton() const { return m_canChangeAssignee; }
    bool showStatusTiles() const;
    const std::optional<Resident>& resident() const { return m_resident; }

    QString companyName() const;
    QString buildingName() const;
    QString address() const { return m_settings.address; }
    QString logoBase64() const { return m_settings.logoBase64.trimmed(); }

    QString orderId() const { return m_order.id; }
    QString numberText() const;
    QString topTitle() const;
    QString status() const { return m_order.status; }
    QString categoryText() const;
    QColor categoryColor() const;
    QString requestType() const;
    QString titleText() const;
    QString numberLine() const;
    QString locationTag() const;
    QString priorityLabel() const;
    QColor priorityColor() const;
    bool isApartment() const { return m_order.requestLocationType == QLatin1String("Apartment"); }
    QString noteText() const;
    QString assignmentCardKey() const;
    QString assignedUserId() const { return m_order.assignedToUserId; }

    QString contactName() const;
    QString contactPhone() const;
    QString contactEmail() const;

    QString notificationHeading() const;
    QString notificationMessage() const;
    QColor notificationColor() const;
    QString notificationButton() const;

    QVariantList detailRows() const;
    QString costText() const;

    // "Service_Request_<number>_Apt_<apartment or unassigned>_<YYYY-MM-DD>.pdf" for that local
    // date; characters a file name may not hold become "_".
    static QString suggestedFileName(const WorkOrder& order, const QDate& today);
    // The tel: or mailto: link of a contact kind ("call", "email"); none without the value.
    std::optional<QUrl> contactLink(const QString& kind) const;

    // The directory resident of an apartment request: the one of its resident id, else the
    // first of its apartment when the request names no resident or the names match.
    static std::optional<Resident> matchResident(const WorkOrder& order, const QList<Resident>& residents);

    Q_INVOKABLE void setStatus(const QString& status);
    QCoro::Task<void> changeStatus(QString status);
    // The picker may open (staff, the page not busy): asks QML to open it.
    Q_INVOKABLE void changeAssignee();
    // The picker's choice.
    Q_INVOKABLE void assign(const QString& userId, const QString& displayName);
    QCoro::Task<void> saveAssignment(QString userId, QString displayName);
    Q_INVOKABLE void retryNotification();
    QCoro::Task<void> sendNotification();
    // Opens the call or e-mail link; without a calling application the notice gives the number
    // and stays long enough to dial it by hand.
    Q_INVOKABLE void contactResident(const QString& kind);
    static constexpr int NoCallingAppNoticeMs = 10000;
    Q_INVOKABLE void copyPhone();
    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void orderChanged();
    void contextChanged();
    // Open the assignment picker with the current assignee preselected.
    void pickerRequested(const QString& currentUserId);

private:
    void replaceOrder(const WorkOrder& order);

    ContextReader m_contextReader;
    WorkOrder m_order;
    bool m_orderGiven = false;
    bool m_started = false;
    bool m_canChangeAssigneeInput = false;
    bool m_canChangeAssignee = false;
    bool m_residentLevel = false;
    PropertySettings m_settings;
    std::optional<Resident> m_resident;
    QString m_activity; // what the page's busy is for, set as each work starts
};
