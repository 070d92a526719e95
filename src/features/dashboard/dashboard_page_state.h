#pragma once

#include "core/directory/property_settings.h"
#include "core/directory/resident.h"
#include "core/front_desk/package_record.h"
#include "core/page_state.h"
#include "core/store/local_rows.h"
#include "core/work_orders/work_order.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The dashboard: a read-only summary of the property settings, the directory, the apartment
// inspections, the work orders and the parcels, with the links that reopen the shell at another
// module. The first load shows busy; a pull-to-refresh keeps the figures on screen until the new
// ones are applied together. Loads are not serialised: the one that ends last is shown. A local
// read that fails keeps the figures shown (zeros at first) and says so in the error text.
class DashboardPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(QString overviewTitle READ overviewTitle NOTIFY contentChanged)
    Q_PROPERTY(QString overviewSubtitle READ overviewSubtitle NOTIFY contentChanged)
    Q_PROPERTY(QString address READ address NOTIFY contentChanged)
    Q_PROPERTY(int apartmentCount READ apartmentCount NOTIFY contentChanged)
    Q_PROPERTY(int occupied READ occupied NOTIFY contentChanged)
    // "60% occupancy"; "" when there are no apartments.
    Q_PROPERTY(QString occupancyCaption READ occupancyCaption NOTIFY contentChanged)
    Q_PROPERTY(int openOrders READ openOrders NOTIFY contentChanged)
    Q_PROPERTY(int urgent READ urgent NOTIFY contentChanged)
    Q_PROPERTY(QString urgentCaption READ urgentCaption NOTIFY contentChanged)
    Q_PROPERTY(int inspectionCount READ inspectionCount NOTIFY contentChanged)
    Q_PROPERTY(int packagesAwaitingPickup READ packagesAwaitingPickup NOTIFY contentChanged)
    Q_PROPERTY(int packagesReceivedToday READ packagesReceivedToday NOTIFY contentChanged)
    Q_PROPERTY(QString packagesCaption READ packagesCaption NOTIFY contentChanged)
    Q_PROPERTY(int residentCount READ residentCount NOTIFY contentChanged)
    Q_PROPERTY(bool hasOrders READ hasOrders NOTIFY contentChanged)
    // The five newest orders: maps of id, title, apartmentLine, status, statusColor, initials.
    Q_PROPERTY(QVariantList recentOrders READ recentOrders NOTIFY contentChanged)

public:
    static constexpr int RecentOrderCount = 5;

    explicit DashboardPageState(QObject* parent = nullptr);
    ~DashboardPageState() override;

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    static bool cloudReady();
    QString overviewTitle() const;
    QString overviewSubtitle() const;
    QString address() const { return m_settings.address; }
    int apartmentCount() const { return m_apartmentCount; }
    int occupied() const { return m_figures.occupied; }
    QString occupancyCaption() const;
    int openOrders() const { return m_figures.open; }
    int urgent() const { return m_figures.urgent; }
    QString urgentCaption() const;
    int inspectionCount() const { return m_inspectionCount; }
    int packagesAwaitingPickup() const { return m_figures.awaiting; }
    int packagesReceivedToday() const { return m_figures.receivedToday; }
    QString packagesCaption() const;
    int residentCount() const { return m_residentCount; }
    int orderCount() const { return m_orderCount; }
    bool hasOrders() const { return m_orderCount > 0; }
    QVariantList recentOrders() const;

    const PropertySettings& settings() const { return m_settings; }

    // The page opened: the first load.
    Q_INVOKABLE void start();
    // Pull-to-refresh: a load shown as refreshing while it runs; the figures stay until it ends.
    Q_INVOKABLE void refresh();
    // A link: a new shell at the module (the shell corrects a module the user may not see).
    Q_INVOKABLE void openModule(int module);

    QCoro::Task<void> load();
    // Loads whose figures were applied.
    int loadsApplied() const { return m_loadsApplied; }

    // The rules behind the figures.
    static int occupiedApartments(const RecordCounts<Resident>& residents);
    // Percent to the nearest whole number, halves away from zero; none without apartments.
    static std::optional<int> occupancyPercent(int occupied, int apartments);
    static int openCount(const RecordCounts<WorkOrder>& orders);
    static int urgentCount(const RecordCounts<WorkOrder>& orders);
    static int awaitingPickup(const RecordCounts<PackageRecord>& parcels);
    static int receivedOn(const RecordCounts<PackageRecord>& parcels, const QDate& localDay);
    static QString initials(const QString& name);
    static QColor statusColor(const QString& status);

signals:
    void loadingChanged();
    void refreshingChanged();
    void contentChanged();

private:
    struct Content {
        PropertySettings settings;
        QDate today; // the local day of the read, whose parcels are the day's
        RecordCounts<Resident> residents;
        int apartmentCount = 0;
        int inspectionCount = 0;
        RecordCounts<WorkOrder> orders;
        RecordCounts<PackageRecord> parcels;
    };
    static QCoro::Task<Content> readContent();
    // Load step 2: the cloud directory over the local one, never failing the load.
    static QCoro::Task<void> refreshDirectoryFromCloud();
    QCoro::Task<void> runLoad(bool pulled);
    void apply(Content content);
    void setRefreshing(bool on);

    PropertySettings m_settings;
    int m_residentCount = 0;
    int m_apartmentCount = 0;
    int m_inspectionCount = 0;
    int m_orderCount = 0;
    QList<WorkOrder> m_recentOrders; // the newest, whole
    // Made once as a load is applied, not at every binding that shows one.
    struct Figures {
        int occupied = 0;
        int open = 0;
        int urgent = 0;
        int awaiting = 0;
        int receivedToday = 0;
    } m_figures;
    bool m_loading = true;
    bool m_started = false;
    bool m_refreshing = false;
    int m_loadsApplied = 0;
};
