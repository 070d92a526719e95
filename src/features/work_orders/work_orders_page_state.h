#pragma once

#include "core/directory/resident.h"
#include "core/keyed_rows_model.h"
#include "core/page_state.h"
#include "core/work_orders/work_order.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppStrings;
class OrganizationRealtimeWatch;
class TimerFactory;
class WorkOrderDialogState;

// What one load of the page reads: the requests and what the editor is offered.
struct WorkOrdersPageData {
    QList<WorkOrder> orders;
    QList<Resident> residents;
    QStringList apartments;
    QMap<QString, QString> parked;        // requests the cloud refused for good: id → reason
    QMap<QString, QString> emailsRefused; // confirmation e-mails the server refused: id → reason
};

// The request cards of the page: the shown requests, in order. Only the cards in view ask for
// their texts, so a long list filters and scrolls without building every card. A filter removes
// and inserts cards.
class WorkOrderListModel : public KeyedRowsModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        StatusRole,
        StatusLabelRole,
        StatusColorRole,
        PriorityColorRole,
        MetaRole,
        DescriptionRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void show(QList<WorkOrder> orders);
    const WorkOrder& orderAt(int row) const { return m_shown[row]; }

    // The card's line of items, in order: {icon, text}.
    static QVariantList metaItems(const WorkOrder& order);

private:
    QList<WorkOrder> m_shown;
};

// The service requests and work orders page: the company's requests (one apartment's when
// opened for it), three counters over every request, the location and status filters, the
// editor's new, edit and delete actions and the selected request's detail. Loads pull the cloud
// directory when the cloud is ready (staff mode keeps it as the local directory) and read the
// requests through the store; a load is applied only when no later one has started. The page is
// busy until a list is shown, and a failure until then is its error (with a retry); later loads
// and the editor's writes tell a failure as a notice and keep what is shown.
class WorkOrdersPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY setupChanged)
    Q_PROPERTY(bool residentMode READ residentMode WRITE setResidentMode NOTIFY setupChanged)
    Q_PROPERTY(QString title READ title NOTIFY setupChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY setupChanged)
    Q_PROPERTY(QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY listChanged)
    Q_PROPERTY(QString locationFilter READ locationFilter WRITE setLocationFilter NOTIFY listChanged)
    Q_PROPERTY(int openCount READ openCount NOTIFY listChanged)
    Q_PROPERTY(int highCount READ highCount NOTIFY listChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY listChanged)
    // One sentence per request the cloud refused for good, naming it and the reason; empty when
    // every request is shared.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY listChanged)
    Q_PROPERTY(WorkOrderListModel* orders READ orders CONSTANT)
    Q_PROPERTY(bool detailOpen READ detailOpen NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectedOrder READ selectedOrderMap NOTIFY selectionChanged)
public:
    static inline const QString All = QStringLiteral("All");
    static inline const QStringList WatchedTables{QStringLiteral("work_orders"), QStringLiteral("buildings"),
                                                  QStringLiteral("apartments"), QStringLiteral("residents")};

    explicit WorkOrdersPageState(QObject* parent = nullptr);
    ~WorkOrdersPageState() override;

    // What a load reads; without one, the directory and the store (tests of the order of loads
    // give their own). The watch's timers: null for the application's.
    using Source = std::function<QCoro::Task<WorkOrdersPageData>(QString apartment, bool residentMode)>;
    void setSource(Source source) { m_source = std::move(source); }
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }

    // Starts the realtime watch and the first load, once. QML runs it when the page is complete.
    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    Q_INVOKABLE void reload();

    QString apartmentNumber() const { return m_apartmentNumber; }
    void setApartmentNumber(const QString& number);
    bool residentMode() const { return m_residentMode; }
    void setResidentMode(bool on);
    QString title() const;
    QString subtitle() const;
    QString sharingProblem() const { return m_sharingProblem; }
    QString statusFilter() const { return m_statusFilter; }
    void setStatusFilter(const QString& filter);
    QString locationFilter() const { return m_locationFilter; }
    void setLocationFilter(const QString& filter);
    int openCount() const { return m_openCount; }
    int highCount() const { return m_highCount; }
    int totalCount() const { return int(m_orders.size()); }
    int shownCount() const { return m_list.rowCount(); }
    WorkOrderListModel* orders() { return &m_list; }
    bool detailOpen() const { return m_selected.has_value(); }
    std::optional<WorkOrder> selectedOrder() const { return m_selected; }
    QVariantMap selectedOrderMap() const;
    const QList<WorkOrder>& loadedOrders() const { return m_orders; }
    const QList<Resident>& editorResidents() const { return m_residents; }
    const QStringList& editorApartments() const { return m_apartments; }
    OrganizationRealtimeWatch* watch() const { return m_watch.get(); }

    // The editor opened for a new request (the page's apartment preselected) or for one request.
    Q_INVOKABLE void prepareNew(WorkOrderDialogState* editor) const;
    Q_INVOKABLE bool prepareEdit(WorkOrderDialogState* editor, const QString& id) const;
    // The editor closed: a new request is numbered, saved, its resident notified, and opened; an
    // edit is saved as returned. Nothing without a result.
    Q_INVOKABLE void finishNew(WorkOrderDialogState* editor);
    Q_INVOKABLE void finishEdit(WorkOrderDialogState* editor);
    QCoro::Task<void> createRequest(WorkOrder order);
    QCoro::Task<void> saveEdited(WorkOrder order);
    // The delete dialog answered "DELETE".
    Q_INVOKABLE void remove(const QString& id);
    QCoro::Task<void> removeRequest(QString id);
    // The delete dialog's sentence for that request.
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;

    Q_INVOKABLE void openRequest(const QString& id);
    Q_INVOKABLE void closeRequestDetail();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void setupChanged();
    void listChanged();
    void selectionChanged();
    // A load was applied.
    void loaded();

private:
    // One write to the store; true when the cloud took it too.
    using StoreWrite = std::function<QCoro::Task<bool>()>;
    struct Words {
        QString (AppStrings::*failed)() const;    // the notice of a failed write
        QString (AppStrings::*notSynced)() const; // the notice of a write the cloud did not take
    };
    // Awaits the write; a failure is told as a notice, a success warns when the cloud did not take
    // it. True when the write succeeded and the page is still there (the caller then reloads).
    // Await it at once: the write may capture the caller's locals by reference.
    QCoro::Task<bool> storeWrite(const StoreWrite& write, const Words& words);
    void apply(WorkOrdersPageData data);
    void rebuild();
    void warnIfCloudSyncFailed(bool saved, const QString& subject);
    const WorkOrder* find(const QString& id) const;

    Source m_source;
    TimerFactory* m_watchTimers = nullptr;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
    bool m_started = false;
    QString m_apartmentNumber;
    bool m_residentMode = false;
    bool m_applied = false; // a load has been applied
    QString m_sharingProblem;
    QList<WorkOrder> m_orders;
    QList<Resident> m_residents;
    QStringList m_apartments;
    QString m_statusFilter = All;
    QString m_locationFilter = All;
    int m_openCount = 0;
    int m_highCount = 0;
    WorkOrderListModel m_list;
    std::optional<WorkOrder> m_selected;
};
