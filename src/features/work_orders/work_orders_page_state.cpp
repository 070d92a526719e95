/*
 * Shows the service requests as a filtered list of cards and carries out creating, editing,
 * deleting and opening them. load() reads the requests and the directory together, apply() takes
 * them over into the page's fields, and rebuild() hands those that pass the filters to the list
 * model. The writes go through storeWrite(), which tells a failed write from one that the cloud
 * did not take, and a successful write is followed by a new load(). The editor is opened with the
 * apartments and residents of the last load and gives back a request to store. start() has to run
 * once to set up the watch and the first load.
 */
#include "work_orders_page_state.h"

#include "work_order_dialog_state.h"
#include "work_order_display.h"

#include "core/directory/building_service.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "core/shared_list.h"
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/service_request_number_service.h"
#include "core/work_orders/work_order_service.h"
#include "platform/app_error.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWorkOrdersPage, "korvalinde.work_orders")

namespace {

QVariantMap metaItem(const QString& icon, const QString& text)
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
}

// What the editor uses of each resident: its choice of an apartment's residents and the contact
// it copies into the request.
const QList<QLatin1String>& editorResidentMembers()
{
    // loadSavedWith() is asked for these members only, so one that the editor or readPage() starts
    // to use has to be added here.
    static const QList<QLatin1String> members{QLatin1String("id"), QLatin1String("apartmentNumber"),
                                              QLatin1String("name"), QLatin1String("phone"),
                                              QLatin1String("email")};
    return members;
}

// The directory (the cloud's when it answers) and the requests, as the page reads them.
QCoro::Task<WorkOrdersPageData> readPage(QString apartment, bool residentMode)
{
    WorkOrdersPageData data;
    ResidentDirectoryService directory;
    WorkOrderService orderStore;
    // Asked once, so that the whole read follows one path even if the cloud's state changes while
    // it is suspended.
    const bool cloud = SaasRuntime::cloudReady();
    // Without a cloud the requests and the directory are read at once, each on a worker, the page
    // waiting for the longer; with one the requests' read syncs after the directory's pull.
    std::optional<QCoro::Task<WorkOrderService::Listing>> localListing;
    // A QCoro task runs as soon as it is called, so the read is under way from here and is awaited
    // further down. orderStore is declared before the task and therefore outlives it.
    if (!cloud)
        localListing.emplace(orderStore.listing());
    // Failures are carried along instead of thrown on the spot, because the listing started above
    // still has to be awaited and a catch block cannot contain co_await.
    std::exception_ptr failed;
    QList<Resident> residents;
    try {
        residents = co_await directory.loadSavedWith(editorResidentMembers());
    } catch (const std::exception&) {
        failed = std::current_exception();
    }
    // A failure is the page's once the read under way is over: none is left running behind it.
    std::optional<QStringList> snapshotApartments;
    QString snapshotOrganization;
    // The saved residents read above are the fallback: a pull that throws or gives no snapshot
    // leaves them in place, and the page still loads.
    if (cloud && !failed) {
        try {
            DirectorySyncService sync;
            const bool keepPhotos = true;
            std::optional<CloudDirectorySnapshot> snapshot = co_await sync.pull(keepPhotos);
            if (snapshot) {
                residents = snapshot->residents;
                snapshotApartments = snapshot->apartments;
                snapshotOrganization = snapshot->organizationId;
            }
        } catch (...) {
            qCWarning(lcWorkOrdersPage).noquote()
                << QStringLiteral("Cloud directory unavailable, using the local one: ") + currentErrorText();
        }
        // A resident's pull holds only what the account may read: it is not kept as the
        // directory of this computer.
        if (snapshotApartments && !residentMode) {
            // The page already has its residents from the snapshot, so failing to store them costs
            // only a log entry.
            try {
                co_await DirectorySyncService().replaceLocalResidents(snapshotOrganization, residents);
            } catch (...) {
                qCWarning(lcWorkOrdersPage).noquote()
                    << QStringLiteral("Cloud directory not kept locally: ") + currentErrorText();
            }
        }
    }
    // In resident mode the editor is offered the one apartment and the people living in it,
    // whichever source the residents came from.
    if (!failed && residentMode && !apartment.isEmpty()) {
        for (const Resident& r : std::as_const(residents)) {
            if (r.apartmentNumber == apartment)
                data.residents.append(r);
        }
        data.apartments = {apartment};
    } else if (!failed) {
        // The snapshot brings its own apartment numbers; without one they are worked out from the
        // building data and the residents. Here a failure does fail the page, unlike one of the
        // pull.
        data.residents = residents;
        if (snapshotApartments)
            data.apartments = *snapshotApartments;
        else {
            try {
                data.apartments = co_await BuildingService().allApartmentNumbers(residents);
            } catch (const std::exception&) {
                failed = std::current_exception();
            }
        }
    }
    WorkOrderService::Listing listed;
    // A listing already started is awaited even after a failure, and its result is then dropped.
    // With a cloud nothing has been started yet, so after a failure the read is left out.
    try {
        if (localListing)
            listed = co_await std::move(*localListing);
        else if (!failed)
            listed = co_await orderStore.listing();
    } catch (const std::exception&) {
        // The first failure is the one reported; a later one does not replace it.
        if (!failed)
            failed = std::current_exception();
    }
    if (failed)
        std::rethrow_exception(failed);
    data.orders = std::move(listed.records);
    data.parked = std::move(listed.parked);
    data.emailsRefused = std::move(listed.effectsRefused);
    co_return data;
}

// Numbers the new request, saves it and notifies its resident; the request as saved stays in
// *order. True when the cloud took it.
QCoro::Task<bool> saveNewRequest(WorkOrder* order)
{
    // A number already present is kept, so no second one is drawn for the same request.
    if (order->requestNumber.isEmpty())
        order->requestNumber = co_await ServiceRequestNumberService().nextNumber();
    WorkOrderService store;
    // Without an address there is nobody to confirm to: a plain save, with the notification status
    // left as the editor built it.
    if (order->residentEmail.trimmed().isEmpty())
        co_return co_await store.save(*order);
    // Saved once, its confirmation owed: "Pending" until the e-mail is sent.
    *order = order->copyWith({.notificationStatus = WorkOrder::Pending});
    // The debt is stored before the e-mail is tried. If the cloud did not take the request, no
    // e-mail is tried here and the status stays "Pending".
    const bool saved = co_await store.saveOwingConfirmation(*order);
    if (saved && SaasRuntime::cloudReady()) {
        const ServiceRequestNotificationResult result = co_await store.notifyResident(*order);
        // The message is kept only when the status is not "Sent", so a successful e-mail leaves no
        // error text behind. createRequest() shows the outcome through *order.
        const QString error = result.status == WorkOrder::Sent ? QString() : result.message;
        *order = order->copyWith({.notificationStatus = result.status, .notificationError = error});
    }
    co_return saved;
}

// The request is taken by value: a coroutine keeps its parameters in its own frame, so the copy
// lasts across the suspension whatever the caller does with its own.
QCoro::Task<bool> saveRequest(WorkOrder order)
{
    WorkOrderService store;
    const bool saved = co_await store.save(order);
    co_return saved;
}

QCoro::Task<bool> deleteRequest(QString id)
{
    WorkOrderService store;
    const bool removed = co_await store.remove(id);
    co_return removed;
}

} // namespace

// ---- cards ----------------------------------------------------------------------------------

int WorkOrderListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent would be a card, and cards have no rows below them.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant WorkOrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const WorkOrder& order = orderAt(index.row());
    switch (role) {
    case IdRole:
        return order.id;
    case TitleRole:
        return order.title.isEmpty() ? stringsOf().srUntitled()
                                     : ServiceRequestCatalog::shownTitle(order.title, order.requestCategory,
                                                                         order.requestType, stringsOf());
    case StatusRole:
        return order.status;
    case StatusLabelRole:
        return WorkOrderDisplay::valueLabel(order.status, stringsOf());
    case StatusColorRole:
        return WorkOrderDisplay::statusColor(order.status);
    case PriorityColorRole:
        return WorkOrderDisplay::priorityColor(order.priority);
    case MetaRole:
        return metaItems(order);
    case DescriptionRole:
        return order.description;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkOrderListModel::roleNames() const
{
    // The names the QML delegate binds to. The id goes out as "orderId" because "id" is a reserved
    // word in QML.
    return {{IdRole, "orderId"},
            {TitleRole, "title"},
            {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"},
            {StatusColorRole, "statusColor"},
            {PriorityColorRole, "priorityColor"},
            {MetaRole, "meta"},
            {DescriptionRole, "description"}};
}

void WorkOrderListModel::show(QList<WorkOrder> orders)
{
    // The id is the key by which a request is recognised between the old rows and the new ones, so
    // it has to be unique in the list.
    changeRows(m_shown, std::move(orders), [](const WorkOrder& order) { return order.id; });
}

QVariantList WorkOrderListModel::metaItems(const WorkOrder& order)
{
    const AppStrings strings = stringsOf();
    QVariantList items;
    // A request that has no number yet is shown by its id.
    items.append(metaItem(QStringLiteral("confirmation_number"),
                          order.requestNumber.isEmpty() ? order.id : order.requestNumber));
    items.append(
        metaItem(QStringLiteral("category"), ServiceRequestCatalog::shown(order.requestCategory, strings)));
    // The stored English value decides, not the label in the screen's language. Every other
    // location type, an empty one included, is shown as an apartment.
    if (order.requestLocationType == QLatin1String("Common Area")) {
        QString place = strings.srCommonAreaLabel();
        if (!order.commonArea.isEmpty())
            place += QStringLiteral(" • ") + ServiceRequestCatalog::shown(order.commonArea, strings);
        items.append(metaItem(QStringLiteral("meeting_room"), place));
    } else {
        items.append(metaItem(QStringLiteral("apartment"),
                              strings.apartmentNumbered().arg(order.apartmentNumber.isEmpty()
                                                                  ? strings.srNotAssigned()
                                                                  : order.apartmentNumber)));
    }
    if (!order.residentName.isEmpty())
        items.append(metaItem(QStringLiteral("person"), order.residentName));
    // The state of the confirmation is shown only with an address, as saveNewRequest() sends none
    // without it.
    if (!order.residentEmail.isEmpty()) {
        items.append(metaItem(QStringLiteral("mail"),
                              strings.srEmailLine().arg(
                                  WorkOrderDisplay::notificationLabel(order.notificationStatus, strings))));
    }
    items.append(metaItem(QStringLiteral("flag"), WorkOrderDisplay::valueLabel(order.priority, strings)));
    items.append(metaItem(
        QStringLiteral("schedule"),
        strings.srSubmitted().arg(WorkOrderDisplay::formatDateTime(order.createdAt, strings.locale()))));
    // Time from submission to completion: created at 08:00 and completed at 10:30 the next day
    // gives 95400 seconds, shown as one day, two hours and thirty minutes.
    if (order.completedAt) {
        items.append(
            metaItem(QStringLiteral("timer"), strings.srCompletedIn().arg(WorkOrderDisplay::durationText(
                                                  order.createdAt.secsTo(*order.completedAt)))));
    }
    return items;
}

// ---- page -----------------------------------------------------------------------------------

WorkOrdersPageState::WorkOrdersPageState(QObject* parent) : PageState(parent), m_list(this) {}

WorkOrdersPageState::~WorkOrdersPageState()
{
    // The watch calls back into this page, so it is stopped before the members go. There is none
    // if start() never ran.
    if (m_watch)
        m_watch->dispose();
}

void WorkOrdersPageState::start()
{
    if (m_started)
        return;
    // A second call would replace the watch and read again, so only the first one counts.
    m_started = true;
    m_watch = std::make_unique<OrganizationRealtimeWatch>(
        WatchedTables, OrganizationRealtimeWatch::reloadOf(this, &WorkOrdersPageState::load), m_watchTimers);
    // The watch starts before the first read, so that a change made while that read runs can still
    // bring a new load.
    m_watch->start();
    reload();
}

void WorkOrdersPageState::reload()
{
    // The task is not awaited: it runs until its first suspension and then continues from the
    // event loop after this has returned.
    load();
}

QCoro::Task<void> WorkOrdersPageState::load()
{
    // Copied before the first suspension: the setters can change the members while the read runs,
    // and one load has to use one setup throughout.
    const Source source = m_source;
    const QString apartment = m_apartmentNumber;
    const bool residentMode = m_residentMode;
    // Until a list is shown a failure takes the list's place, with a retry; later ones keep what
    // is shown and say so briefly.
    const bool first = !m_applied;
    WorkOrdersPageData data;
    // The lambda holds references to locals of this coroutine. They live in its frame, which stays
    // until work() has been awaited.
    const auto readData = [&]() -> QCoro::Task<void> {
        if (source)
            data = co_await source(apartment, residentMode);
        else
            data = co_await readPage(apartment, residentMode);
    };
    // With "newest" the later of two overlapping loads wins, for example when the watch reports a
    // change while the load after a save is still running. The older one then ends below without
    // applying its data.
    const PageWork how{.busy = first,
                       .asNotice = !first,
                       .describe = [](const std::exception&) { return stringsOf().srLoadFailed(); },
                       .newest = true};
    const bool read = co_await work(readData, how);
    if (!read)
        co_return; // gone, failed, or a later load owns the page
    apply(std::move(data));
}

void WorkOrdersPageState::apply(WorkOrdersPageData data)
{
    m_orders = std::move(data.orders);
    // Sorted once per load; rebuild() only picks from this order.
    sortNewestFirst(m_orders);
    m_residents = std::move(data.residents);
    m_apartments = std::move(data.apartments);
    // Its number where it has one: several requests may share a title.
    const auto nameOf = [](const WorkOrder& w) {
        // A request numbered 1042 with the title Leak becomes 1042 "Leak"; with a blank title its
        // id stands between the quotes.
        QString name = QStringLiteral("\"%1\"").arg(
            w.title.trimmed().isEmpty()
                ? w.id
                : ServiceRequestCatalog::shownTitle(w.title, w.requestCategory, w.requestType, stringsOf()));
        if (!w.requestNumber.isEmpty())
            name = w.requestNumber + u' ' + name;
        return name;
    };
    // Both texts are made from all loaded requests, so a problem is told even when the filters
    // hide its card.
    m_sharingProblem =
        notSharedSentences(m_orders, data.parked, [&](const WorkOrder& w, const QString& reason) {
            return stringsOf().srNotShared().arg(nameOf(w), stringsOf().failure(reason));
        });
    const QString emails =
        notSharedSentences(m_orders, data.emailsRefused, [&](const WorkOrder& w, const QString& reason) {
            return stringsOf().srEmailRefused().arg(nameOf(w), stringsOf().failure(reason));
        });
    // The blank goes in only when there is a sentence before it.
    if (!emails.isEmpty())
        m_sharingProblem += (m_sharingProblem.isEmpty() ? QString() : QStringLiteral(" ")) + emails;
    // Counted over all loaded requests, not the filtered ones. Open with Emergency, In Progress
    // with Low and Completed with High give an open count of 2 and a high count of 2: completed
    // requests still count by priority.
    m_openCount = 0;
    m_highCount = 0;
    for (const WorkOrder& w : std::as_const(m_orders)) {
        m_openCount += w.status != QLatin1String("Completed");
        m_highCount += w.priority == QLatin1String("High") || w.priority == QLatin1String("Emergency");
    }
    // From here on a failed load is a notice and the list stays.
    m_applied = true;
    clearError(); // an earlier load that failed after this one started
    // The cards are rebuilt before the signal, so listeners of loaded() find the new list.
    rebuild();
    emit loaded();
}

void WorkOrdersPageState::rebuild()
{
    const bool anyApartment = m_apartmentNumber.isEmpty();
    const bool anyStatus = m_statusFilter == All;
    const bool anyLocation = m_locationFilter == All;
    // A request has to pass all three conditions. An empty apartment number or the filter All lets
    // everything through; otherwise the stored values are compared exactly.
    m_list.show(keptEntries(m_orders, [&](const WorkOrder& w, qsizetype) {
        return (anyApartment || w.apartmentNumber == m_apartmentNumber) &&
               (anyStatus || w.status == m_statusFilter) &&
               (anyLocation || w.requestLocationType == m_locationFilter);
    }));
    emit listChanged();
}

void WorkOrdersPageState::setApartmentNumber(const QString& number)
{
    if (m_apartmentNumber == number)
        return;
    m_apartmentNumber = number;
    emit setupChanged();
    // Only the requests already loaded are filtered again; nothing is read. The next load() passes
    // the new number to its source.
    rebuild();
}

void WorkOrdersPageState::setResidentMode(bool on)
{
    if (m_residentMode == on)
        return;
    // The mode takes no part in the filter, so the cards stay as they are; it reaches the data
    // with the next load().
    m_residentMode = on;
    emit setupChanged();
}

QString WorkOrdersPageState::title() const
{
    const AppStrings strings = stringsOf();
    return m_apartmentNumber.isEmpty() ? strings.srPageTitle()
                                       : strings.srPageTitleApartment().arg(m_apartmentNumber);
}

QString WorkOrdersPageState::subtitle() const
{
    const AppStrings strings = stringsOf();
    return m_residentMode ? strings.srPageSubtitleResident() : strings.srPageSubtitle();
}

void WorkOrdersPageState::setStatusFilter(const QString& filter)
{
    // Choosing the chip already chosen rebuilds too.
    m_statusFilter = filter;
    rebuild();
}

void WorkOrdersPageState::setLocationFilter(const QString& filter)
{
    m_locationFilter = filter;
    rebuild();
}

QVariantMap WorkOrdersPageState::selectedOrderMap() const
{
    if (!m_selected)
        return {};
    // The stored fields stay in the map under their own names; the entries added below are for
    // display, with the id and the untitled text as fallbacks.
    QVariantMap map = m_selected->toJson().toVariantMap();
    map.insert(QStringLiteral("displayNumber"),
               m_selected->requestNumber.isEmpty() ? m_selected->id : m_selected->requestNumber);
    map.insert(QStringLiteral("displayTitle"),
               m_selected->title.isEmpty()
                   ? stringsOf().srUntitled()
                   : ServiceRequestCatalog::shownTitle(m_selected->title, m_selected->requestCategory,
                                                       m_selected->requestType, stringsOf()));
    map.insert(QStringLiteral("canChangeAssignee"), !m_residentMode);
    return map;
}

// The pointer leads into m_orders and is valid only until the next apply() replaces the list.
// Callers use or copy the request at once and do not keep the pointer across a suspension.
const WorkOrder* WorkOrdersPageState::find(const QString& id) const
{
    for (const WorkOrder& w : m_orders) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

void WorkOrdersPageState::prepareNew(WorkOrderDialogState* editor) const
{
    if (editor)
        editor->open(std::nullopt, m_apartmentNumber, m_apartments, m_residents);
}

bool WorkOrdersPageState::prepareEdit(WorkOrderDialogState* editor, const QString& id) const
{
    const WorkOrder* order = find(id);
    // The id can be unknown by now, for instance when a load has dropped the request since the
    // card was drawn; the caller then must not show the editor.
    if (!editor || !order)
        return false;
    // The apartment preselected is the request's own, not the one the page is limited to.
    editor->open(*order, order->apartmentNumber, m_apartments, m_residents);
    return true;
}

void WorkOrdersPageState::finishNew(WorkOrderDialogState* editor)
{
    // A cancelled editor has no result, and then nothing is written.
    if (editor && editor->result())
        createRequest(*editor->result());
}

void WorkOrdersPageState::finishEdit(WorkOrderDialogState* editor)
{
    if (editor && editor->result())
        saveEdited(*editor->result());
}

QCoro::Task<void> WorkOrdersPageState::createRequest(WorkOrder order)
{
    // Captured by reference on purpose: saveNewRequest() writes the number and the notification
    // state back into this copy, which is selected below.
    const StoreWrite write = [&order]() { return saveNewRequest(&order); };
    const Words words{&AppStrings::srSaveFailed, &AppStrings::srSyncWarnRequest};
    if (!co_await storeWrite(write, words))
        co_return;
    // Reached only when the request was stored, though perhaps not in the cloud. It is selected
    // before the load, so the detail does not wait for the list.
    m_selected = order;
    emit selectionChanged();
    co_await load();
}

QCoro::Task<void> WorkOrdersPageState::saveEdited(WorkOrder order)
{
    // An edited request is saved as it is: it gets no new number and no confirmation e-mail from
    // here.
    const StoreWrite write = [&order]() { return saveRequest(order); };
    const Words words{&AppStrings::srSaveFailed, &AppStrings::srSyncWarnRequest};
    if (co_await storeWrite(write, words))
        co_await load();
}

void WorkOrdersPageState::remove(const QString& id)
{
    removeRequest(id);
}

QCoro::Task<void> WorkOrdersPageState::removeRequest(QString id)
{
    // The task may outlast the string that remove() was given, so id is this coroutine's own copy,
    // and the lambda refers to that.
    const StoreWrite write = [&id]() { return deleteRequest(id); };
    const Words words{&AppStrings::srDeleteFailed, &AppStrings::srSyncWarnDeletion};
    if (co_await storeWrite(write, words))
        co_await load();
}

// True means stored, even if the cloud did not take it, which only brings a warning. False means
// that the write failed or the page is gone.
QCoro::Task<bool> WorkOrdersPageState::storeWrite(const StoreWrite& write, const Words& words)
{
    bool synced = false;
    // work() awaits a task without a value, so the cloud's answer is brought out through synced.
    const auto store = [&]() -> QCoro::Task<void> { synced = co_await write(); };
    const PageWork how{.busy = false, .asNotice = true, .describe = [&words](const std::exception&) {
                           // The sentence is looked up when the failure happens, so it is in the
                           // language of that moment.
                           return (stringsOf().*words.failed)();
                       }};
    const bool written = co_await work(store, how);
    // The page may no longer exist here, so no member is touched after a false.
    if (!written)
        co_return false;
    warnIfCloudSyncFailed(synced, (stringsOf().*words.notSynced)());
    co_return true;
}

QString WorkOrdersPageState::deleteQuestion(const QString& id) const
{
    const WorkOrder* order = find(id);
    return stringsOf().srDeleteText().arg(order ? order->title : QString());
}

void WorkOrdersPageState::warnIfCloudSyncFailed(bool saved, const QString& sentence)
{
    // Without a ready cloud an unsynced write is the normal case and brings no warning.
    if (saved || !SaasRuntime::cloudReady())
        return;
    showNotice(sentence);
}

void WorkOrdersPageState::openRequest(const QString& id)
{
    const WorkOrder* order = find(id);
    if (!order)
        return;
    // A copy, so the open detail survives a load that replaces m_orders or no longer contains the
    // request.
    m_selected = *order;
    emit selectionChanged();
}

void WorkOrdersPageState::closeRequestDetail()
{
    m_selected.reset();
    emit selectionChanged();
    // The list is read again on the way back, so that it shows what has changed while the detail
    // was open.
    reload();
}
