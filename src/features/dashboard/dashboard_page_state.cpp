#include "features/dashboard/dashboard_page_state.h"

#include "app/root_app.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_service.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "core/work_orders/work_order_service.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <cmath>
#include <exception>

DashboardPageState::DashboardPageState(QObject* parent) : PageState(parent) {}

DashboardPageState::~DashboardPageState() = default;

bool DashboardPageState::cloudReady()
{
    return SaasRuntime::cloudReady();
}

void DashboardPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    runLoad(false);
}

void DashboardPageState::refresh()
{
    runLoad(true);
}

QCoro::Task<void> DashboardPageState::load()
{
    co_await runLoad(false);
}

void DashboardPageState::openModule(int module)
{
    RootApp::current()->showShellFromDashboard(module);
}

QCoro::Task<void> DashboardPageState::refreshDirectoryFromCloud()
{
    try {
        DirectorySyncService sync;
        const std::optional<CloudDirectorySnapshot> snapshot = co_await sync.pull();
        // Only a snapshot with residents replaces the list, and then into the store of the
        // organization it was read for, keeping the residents still waiting for their push.
        if (snapshot && snapshot->hasData() && !snapshot->residents.isEmpty())
            co_await sync.replaceLocalResidents(snapshot->organizationId, snapshot->residents);
    } catch (...) {
        qCWarning(lcPageWork).noquote() << "The dashboard kept the local directory:" << currentErrorText();
    }
}

QCoro::Task<DashboardPageState::Content> DashboardPageState::readContent()
{
    Content content;
    // Every read starts at once (the lists after the cloud's directory, when there is one): the
    // page is made with the shell, and its reads go along with the rest of the shell's build.
    PropertySettingsService settingsStore;
    QCoro::Task<PropertySettings> settings = settingsStore.load();
    if (SaasRuntime::cloudReady())
        co_await refreshDirectoryFromCloud();
    // The figures need a few fields of each record: the lists are counted by those alone (the
    // newest orders, which are shown, read whole), no record made of each stored row; the
    // parcels' arrival times by the span of today they fall in.
    // (Named lists, not braced ones in the co_await expressions: g++ 12 miscompiles those.)
    const QList<QLatin1String> residentFields{QLatin1String("apartmentNumber")};
    const QList<QLatin1String> orderFields{QLatin1String("status"), QLatin1String("priority")};
    const QList<QLatin1String> parcelFields{QLatin1String("status"), QLatin1String("receivedAt")};
    content.today = Environment::current().clock().now().toLocalTime().date();
    const QList<MemberSpans> today{
        {QLatin1String("receivedAt"), {content.today.startOfDay(), content.today.addDays(1).startOfDay()}}};
    // The lists and the inspections' count are read on workers, started together so that the
    // page waits for the longest read rather than for all of them in turn; each is awaited, a
    // failure after the others.
    ResidentDirectoryService directory;
    WorkOrderService orderStore;
    PackageService parcelStore;
    QCoro::Task<RecordCounts<Resident>> residents = directory.countSavedWith(residentFields);
    QCoro::Task<RecordCounts<WorkOrder>> orders = orderStore.countedWith(orderFields, RecentOrderCount);
    QCoro::Task<RecordCounts<PackageRecord>> parcels = parcelStore.countedWith(parcelFields, today);
    QCoro::Task<int> inspections = InspectionDatabaseService::shared().inspectionCount();
    std::exception_ptr failed;
    const auto keep = [&failed] {
        if (!failed)
            failed = std::current_exception();
    };
    try {
        content.settings = co_await std::move(settings);
    } catch (const std::exception&) {
        keep();
    }
    try {
        content.residents = co_await std::move(residents);
    } catch (const std::exception&) {
        keep();
    }
    try {
        content.orders = co_await std::move(orders);
    } catch (const std::exception&) {
        keep();
    }
    try {
        content.parcels = co_await std::move(parcels);
    } catch (const std::exception&) {
        keep();
    }
    try {
        content.inspectionCount = co_await std::move(inspections);
    } catch (const std::exception&) {
        keep();
    }
    if (failed)
        std::rethrow_exception(failed);
    // One resident of each kind holds each apartment number the directory holds.
    const QStringList apartments = co_await BuildingService().allApartmentNumbers(content.residents.kinds);
    content.apartmentCount = int(apartments.size());
    co_return content;
}

QCoro::Task<void> DashboardPageState::runLoad(bool pulled)
{
    const bool first = !m_loadsApplied && m_loading;
    Content content;
    const auto reading = [&content]() -> QCoro::Task<void> { content = co_await readContent(); };
    // Only the first load shows busy; a failure keeps what is shown and says it in one sentence.
    PageWork how{.busy = first,
                 .describe = [](const std::exception&) { return stringsOf().dashFiguresNotRefreshed(); }};
    if (pulled)
        how.flag = [this](bool on) { setRefreshing(on); };
    how.ended = [this](bool done) {
        readEnded(done);
        if (m_loading) {
            m_loading = false;
            emit loadingChanged();
        }
    };
    const bool done = co_await work(reading, how);
    if (done)
        apply(std::move(content));
}

void DashboardPageState::apply(Content content)
{
    m_settings = std::move(content.settings);
    m_residentCount = int(content.residents.total());
    m_apartmentCount = content.apartmentCount;
    m_inspectionCount = content.inspectionCount;
    m_orderCount = int(content.orders.total());
    m_recentOrders = std::move(content.orders.first);
    m_figures = {occupiedApartments(content.residents), openCount(content.orders),
                 urgentCount(content.orders), awaitingPickup(content.parcels),
                 receivedOn(content.parcels, content.today)};
    ++m_loadsApplied;
    emit contentChanged();
}

void DashboardPageState::setRefreshing(bool on)
{
    if (m_refreshing == on)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

QString DashboardPageState::overviewTitle() const
{
    return m_settings.buildingName.trimmed().isEmpty() ? stringsOf().dashOverviewDefaultTitle()
                                                       : m_settings.buildingName;
}

QString DashboardPageState::overviewSubtitle() const
{
    return m_settings.address.trimmed().isEmpty() ? stringsOf().dashOverviewDefaultSubtitle()
                                                  : m_settings.address;
}

QString DashboardPageState::occupancyCaption() const
{
    const std::optional<int> percent = occupancyPercent(occupied(), m_apartmentCount);
    return percent ? stringsOf().dashOccupancy().arg(*percent) : QString();
}

QString DashboardPageState::urgentCaption() const
{
    const int n = urgent();
    const AppStrings s = stringsOf();
    return n ? s.dashUrgentCaption().arg(n) : s.dashNoUrgent();
}

QString DashboardPageState::packagesCaption() const
{
    return stringsOf().dashReceivedToday().arg(packagesReceivedToday());
}

QVariantList DashboardPageState::recentOrders() const
{
    const AppStrings s = stringsOf();
    QVariantList rows;
    for (const WorkOrder& order : m_recentOrders.mid(0, RecentOrderCount)) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), order.id},
            {QStringLiteral("title"), order.title},
            {QStringLiteral("apartmentLine"),
             s.completedInspectionTitle().arg(order.apartmentNumber, order.requestCategory)},
            {QStringLiteral("status"), order.status},
            {QStringLiteral("statusColor"), statusColor(order.status)},
            {QStringLiteral("initials"), initials(order.residentName)},
        });
    }
    return rows;
}

int DashboardPageState::occupiedApartments(const RecordCounts<Resident>& residents)
{
    QSet<QString> apartments;
    for (const Resident& r : residents.kinds)
        apartments.insert(r.apartmentNumber);
    return int(apartments.size());
}

std::optional<int> DashboardPageState::occupancyPercent(int occupied, int apartments)
{
    if (apartments == 0)
        return std::nullopt;
    return int(std::round(double(occupied) * 100.0 / double(apartments)));
}

int DashboardPageState::openCount(const RecordCounts<WorkOrder>& orders)
{
    return int(orders.countOf([](const WorkOrder& o) { return o.status != QLatin1String("Completed"); }));
}

int DashboardPageState::urgentCount(const RecordCounts<WorkOrder>& orders)
{
    return int(orders.countOf([](const WorkOrder& o) {
        return o.priority == QLatin1String("High") || o.priority == QLatin1String("Emergency");
    }));
}

int DashboardPageState::awaitingPickup(const RecordCounts<PackageRecord>& parcels)
{
    return int(parcels.countOf([](const PackageRecord& p) { return p.status == PackageRecord::Received; }));
}

int DashboardPageState::receivedOn(const RecordCounts<PackageRecord>& parcels, const QDate& localDay)
{
    return int(parcels.countOf([&](const PackageRecord& p) {
        return p.receivedAt.isValid() && p.receivedAt.toLocalTime().date() == localDay;
    }));
}

QString DashboardPageState::initials(const QString& name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts).mid(0, 2);
    if (parts.isEmpty())
        return QStringLiteral("•");
    QString result;
    for (const QString& part : parts)
        result += part.left(1).toUpper();
    return result;
}

QColor DashboardPageState::statusColor(const QString& status)
{
    if (status == QLatin1String("Completed"))
        return QColor(0x00, 0xA8, 0x96);
    if (status == QLatin1String("In Progress"))
        return QColor(0x6C, 0x63, 0xFF);
    return QColor(0xF0, 0x8A, 0x24);
}
