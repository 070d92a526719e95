/*
 * Holds the front desk's parcels and residents in memory and derives the counters, the filtered
 * list and the problem sentences from them. A load gathers everything into a local DeskContent
 * first, and showContent() then replaces the page's state in one go, so a failed read leaves the
 * list on screen. Search and filter changes run only refilter() over the parcels already held. A
 * received parcel is saved, then its resident notified, then it is put on top by showReceived()
 * or, when the lists do not line up, shown through showContent(). A scan sends scannerRequested
 * and waits until scannerClosed() answers with scannerFinished.
 */
#include "front_desk_page_state.h"

#include "core/app_context.h"
#include "core/app_error.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "core/shared_list.h"
#include "core/text/search_text.h"
#include "front_desk_presentation.h"
#include "parcel_box_picture.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "receive_parcel_dialog_state.h"

#include <QQmlEngine>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// The directory shown is the local one when its cloud refresh fails.
QCoro::Task<void> refreshDeskDirectory()
{
    try {
        DirectorySyncService sync;
        // A pull without a snapshot replaces nothing, and any exception ends here in the log, so
        // the caller goes on to list the parcels either way.
        const std::optional<CloudDirectorySnapshot> snapshot = co_await sync.pull();
        // Into the store of the organization the pull read, keeping the residents that still
        // wait for their push.
        if (snapshot)
            co_await sync.replaceLocalResidents(snapshot->organizationId, snapshot->residents);
    } catch (...) {
        qCWarning(lcPageWork).noquote() << "The front desk kept the local directory:" << currentErrorText();
    }
}

// The receive dialog offers no residents when the directory cannot be read.
QCoro::Task<QList<Resident>> deskResidents()
{
    try {
        ResidentDirectoryService directory;
        // Awaited inside the try rather than returned as a task, so that a failure during the read
        // is caught below and becomes an empty list.
        co_return co_await directory.loadSaved();
    } catch (...) {
        qCWarning(lcPageWork).noquote() << "The front desk read no residents:" << currentErrorText();
    }
    co_return QList<Resident>();
}

} // namespace

FrontDeskPageState::FrontDeskPageState(QObject* parent) : PageState(parent), m_shown(this)
{
    // The rows word their values in the screen's language.
    connect(&AppContext::current().locale(), &AppLocaleController::changed, this,
            &FrontDeskPageState::refilter);
}

FrontDeskPageState::~FrontDeskPageState()
{
    // The pointer is null when start() never ran or the watch is already gone.
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

void FrontDeskPageState::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refilter();
}

void FrontDeskPageState::setFilter(const QString& filter)
{
    // A name outside filters() is ignored without a signal, so m_filter holds only values that
    // passes() can handle.
    if (m_filter == filter || !filters().contains(filter))
        return;
    m_filter = filter;
    emit filterChanged();
    refilter();
}

QStringList FrontDeskPageState::filters()
{
    // "All" is not a parcel status; countFor() and passes() test for it before they compare
    // statuses.
    return {PackageRecord::Received, PackageRecord::PickedUp, PackageRecord::Returned, QStringLiteral("All")};
}

int FrontDeskPageState::awaitingPickup() const
{
    return countFor(PackageRecord::Received);
}

int FrontDeskPageState::receivedToday() const
{
    // Both dates are taken in local time. A parcel received at 23:30 UTC counts for the following
    // day at a desk two hours ahead.
    const QDate today = Environment::current().clock().now().toLocalTime().date();
    return int(std::count_if(m_packages.cbegin(), m_packages.cend(), [&](const PackageRecord& p) {
        return p.receivedAt.toLocalTime().date() == today;
    }));
}

int FrontDeskPageState::notificationIssues() const
{
    return int(std::count_if(m_packages.cbegin(), m_packages.cend(), [](const PackageRecord& p) {
        // Any status other than these two counts as an issue, an unknown one included.
        return p.notificationStatus != PackageRecord::Sent && p.notificationStatus != PackageRecord::NotSent;
    }));
}

QColor FrontDeskPageState::issuesColor() const
{
    return notificationIssues() > 0 ? QColor(0xF0, 0x8A, 0x24) : QColor(0x00, 0xA8, 0x96);
}

int FrontDeskPageState::countFor(const QString& filter) const
{
    // Counts cover all the parcels held and ignore the search text, so they do not move while the
    // user types.
    if (filter == QLatin1String("All"))
        return int(m_packages.size());
    return int(std::count_if(m_packages.cbegin(), m_packages.cend(),
                             [&](const PackageRecord& p) { return p.status == filter; }));
}

QColor FrontDeskPageState::filterColor(const QString& filter) const
{
    return FrontDeskPresentation::filterColor(filter);
}

bool FrontDeskPageState::passes(qsizetype i, const QString& query) const
{
    // The status is tested first and an empty query returns early, so no search text is needed for
    // parcels the filter drops or while nothing is searched. The query must already be folded like
    // the haystacks.
    if (m_filter != QLatin1String("All") && m_packages[i].status != m_filter)
        return false;
    return query.isEmpty() || SearchText::matches(haystackAt(i), query);
}

// The cache runs parallel to m_packages, so i must be a valid index there. show() clears it and
// showReceived() prepends to it to keep both in step.
const QString& FrontDeskPageState::haystackAt(qsizetype i) const
{
    // Read from the list on screen, not copied from the store's list.
    return m_haystacks.at(i, m_packages.size(), [this](qsizetype j) { return haystackOf(m_packages[j]); });
}

QList<PackageRecord> FrontDeskPageState::filtered() const
{
    // Folded once for the whole pass. A search of spaces alone trims to an empty query and lets
    // every parcel through the search.
    const QString query = SearchText::folded(m_searchText.trimmed());
    return keptEntries(m_packages, [&](const PackageRecord&, qsizetype i) { return passes(i, query); });
}

void FrontDeskPageState::refilter()
{
    // Hands over the parked ids as they stand now, so m_parked has to be up to date before this
    // runs.
    m_shown.show(filtered(), m_parked);
    emit shownChanged();
}

QVariantMap FrontDeskPageState::parcelAt(const QString& id) const
{
    for (const PackageRecord& p : m_packages) {
        if (p.id == id)
            return p.toJson().toVariantMap();
    }
    // An unknown id, such as that of a parcel a reload has since removed, gives an empty map.
    return {};
}

void FrontDeskPageState::show(QList<PackageRecord> packages, QList<Resident> residents)
{
    m_packages = std::move(packages);
    m_residents = std::move(residents);
    // Must come before refilter(): the cached texts go by index and would otherwise be matched
    // against the new parcels.
    m_haystacks.clear();
    emit listChanged();
    refilter();
}

QString FrontDeskPageState::haystackOf(const PackageRecord& p)
{
    // The space keeps neighbouring fields apart: apartment "12" and name "Ann" give "12 ann" and
    // not "12ann".
    return SearchText::folded(
        QStringList{p.apartmentNumber, p.residentName, p.barcode, p.carrier, p.description, p.parcelType}
            .join(QLatin1Char(' ')));
}

bool FrontDeskPageState::showReceived(const QString& id, DeskContent& content)
{
    // The store keeps the list newest first: a parcel just received heads it, the rest being the
    // list on screen. Anything else (a reload's changes arrived meanwhile) is shown whole.
    const QList<PackageRecord>& records = content.listed.records;
    // With 40 parcels on screen, the stored list must have 41 and start with this id. The tests
    // that can fail all come before the first change, so on false the caller can still pass the
    // untouched content to showContent().
    if (records.isEmpty() || records.front().id != id || records.size() != m_packages.size() + 1)
        return false;
    const QList<QString> parkedIds = content.listed.parked.keys();
    QSet<QString> parked(parkedIds.begin(), parkedIds.end());
    // A changed parked set would affect rows already on screen, which a single prepend does not
    // touch, so the whole list is shown instead.
    if (parked != m_parked)
        return false;
    m_sharingProblem = sharingProblemOf(records, content.listed.parked);
    // One row more: the list on screen is not copied, nor its search texts made again.
    m_packages.prepend(records.front());
    // If no search has built the texts yet, there is nothing to keep in step; haystackAt() makes
    // them when needed.
    if (m_haystacks.made())
        m_haystacks.prepend(haystackOf(records.front()));
    m_residents = std::move(content.residents);
    ++m_loadsCompleted;
    emit listChanged();
    // listChanged has already updated the counters. The visible list changes only if the new
    // parcel, now at index 0, passes: under the picked-up filter a parcel with the received status
    // stays out of sight.
    if (passes(0, SearchText::folded(m_searchText.trimmed()))) {
        m_shown.prepend(m_packages.front());
        emit shownChanged();
    }
    return true;
}

QString FrontDeskPageState::sharingProblemOf(const QList<PackageRecord>& packages,
                                             const QMap<QString, QString>& parked)
{
    const AppStrings s = stringsOf();
    return notSharedSentences(packages, parked, [&s](const PackageRecord& p, const QString& reason) {
        // The barcode as on the label, with whom it is for: several parcels may share a resident.
        const QString name = QStringLiteral("\"%1\" (%2%3, %4)")
                                 .arg(p.barcode.trimmed().isEmpty() ? p.id : p.barcode, s.fdApt(),
                                      p.apartmentNumber, p.residentName);
        // Both values go into one arg() call, so a "%2" inside a name or barcode is not taken for
        // a placeholder. The same holds for the name above, which falls back to the parcel's id
        // when the barcode is blank.
        return s.fdNotShared().arg(name, s.failure(reason));
    });
}

// Names the parcel the same way as sharingProblemOf(), but works on the refused notices;
// showContent() joins both results into one text.
QString FrontDeskPageState::noticeProblemOf(const QList<PackageRecord>& packages,
                                            const QMap<QString, QString>& refused)
{
    const AppStrings s = stringsOf();
    return notSharedSentences(packages, refused, [&s](const PackageRecord& p, const QString& reason) {
        const QString name = QStringLiteral("\"%1\" (%2%3, %4)")
                                 .arg(p.barcode.trimmed().isEmpty() ? p.id : p.barcode, s.fdApt(),
                                      p.apartmentNumber, p.residentName);
        return s.fdNoticeRefused().arg(name, s.failure(reason));
    });
}

QString FrontDeskPageState::failureWords(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for a foreign exception instead of throwing, and
    // errorText() then words it.
    const auto* own = dynamic_cast<const AppError*>(&error);
    return own ? own->message() : errorText(error);
}

void FrontDeskPageState::start()
{
    ParcelBoxPicture::installIn(qmlEngine(this));
    // Calling start() again keeps the existing watch and only loads anew, so changes are not
    // followed twice.
    if (!m_watch) {
        m_watch = new OrganizationRealtimeWatch(
            QStringList{QStringLiteral("packages"), QStringLiteral("buildings"), QStringLiteral("apartments"),
                        QStringLiteral("residents")},
            OrganizationRealtimeWatch::reloadOf(this, &FrontDeskPageState::load), nullptr, this);
        m_watch->start();
    }
    reload();
}

void FrontDeskPageState::reload()
{
    // The task is not awaited; the load continues on its own after this returns.
    load();
}

void FrontDeskPageState::refresh()
{
    // A second pull while one is running is ignored. The flag callback is what turns the indicator
    // on and off around the load.
    if (!m_refreshing)
        runLoad([this](bool on) { setRefreshing(on); });
}

void FrontDeskPageState::setRefreshing(bool on)
{
    if (m_refreshing == on)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

QVariantMap FrontDeskPageState::filterCounts() const
{
    QVariantMap counts;
    for (const QString& f : filters())
        counts.insert(f, countFor(f));
    return counts;
}

QCoro::Task<FrontDeskPageState::DeskContent> FrontDeskPageState::readContent()
{
    // The directory refresh comes before the residents are read, so deskResidents() sees what it
    // stored. Without a ready cloud the local data is read directly.
    if (SaasRuntime::cloudReady())
        co_await refreshDeskDirectory();
    DeskContent content;
    PackageService service;
    content.listed = co_await service.listing();
    content.residents = co_await deskResidents();
    co_return content;
}

void FrontDeskPageState::showContent(DeskContent content)
{
    // The sentences and the parked set are made before show(): that call moves the records out of
    // content, and its refilter() already needs the new m_parked.
    m_sharingProblem = sharingProblemOf(content.listed.records, content.listed.parked);
    const QString notices = noticeProblemOf(content.listed.records, content.listed.effectsRefused);
    // The separating space is added only when sharing sentences stand before the notices.
    if (!notices.isEmpty())
        m_sharingProblem += (m_sharingProblem.isEmpty() ? QString() : QStringLiteral(" ")) + notices;
    const QList<QString> parkedIds = content.listed.parked.keys();
    m_parked = QSet<QString>(parkedIds.begin(), parkedIds.end());
    show(std::move(content.listed.records), std::move(content.residents));
    ++m_loadsCompleted;
}

QCoro::Task<void> FrontDeskPageState::load()
{
    // An empty function means that no indicator follows this load.
    const std::function<void(bool)> noFlag;
    co_await runLoad(noFlag);
}

QCoro::Task<void> FrontDeskPageState::runLoad(std::function<void(bool)> flag)
{
    // Only the first load shows busy; later ones leave the list on screen.
    const bool first = !m_loadStarted;
    // Set before the wait, so a load that starts while the first is still running does not show
    // busy. A first load that fails counts as started too.
    m_loadStarted = true;
    DeskContent content;
    const PageWork how{.busy = first, .describe = failureWords, .flag = std::move(flag)};
    // Fills only the local content, so returning after a failure leaves the parcels, residents and
    // counters as they were.
    const bool done = co_await work([&]() -> QCoro::Task<void> { content = co_await readContent(); }, how);
    if (!done)
        co_return;
    readShown();
    showContent(std::move(content));
}

void FrontDeskPageState::prepareReceiveDialog(ReceiveParcelDialogState* dialog)
{
    if (!dialog)
        return;
    dialog->setResidents(m_residents);
    QPointer<FrontDeskPageState> self(this);
    // The dialog keeps this action and may call it after the page is gone; the guarded pointer
    // then yields no code instead of a call on a dead page.
    dialog->setScanAction([self]() -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await self->scanBarcode();
    });
}

void FrontDeskPageState::receive(ReceiveParcelDialogState* dialog)
{
    if (dialog)
        receiveParcel(dialog->parcel());
}

QString FrontDeskPageState::receiveMessage(const PackageNotificationResult& result, bool cloudReady,
                                           bool savedToCloud)
{
    const AppStrings s = stringsOf();
    // A sent notice over "Email" and "SMS" ends in "Email + SMS."; any other status gives the
    // logged sentence followed by the result's own message.
    QString text =
        result.status == PackageRecord::Sent
            ? s.fdNotificationSentVia() + result.channels.join(QStringLiteral(" + ")) + QLatin1Char('.')
            : s.fdParcelLogged() + result.message;
    // The retry sentence appears only when the cloud was ready and the parcel did not reach it;
    // working without a cloud is not reported.
    if (cloudReady && !savedToCloud)
        text += s.fdCloudRetry();
    return text;
}

QCoro::Task<void> FrontDeskPageState::receiveParcel(PackageRecord parcel)
{
    bool stored = false;
    PackageNotificationResult result;
    DeskContent content;
    const PageWork how{.busy = false, .asNotice = true, .describe = failureWords};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> {
            PackageService service;
            // The order matters: if the save throws, the notice is never attempted, so no resident
            // is told of a parcel that was not stored.
            stored = co_await service.receive(parcel);
            result = co_await service.notifyResident(parcel);
            // The list as stored here: the cloud's other changes reach the page by realtime, so
            // a receive reads no list back.
            content.listed = co_await service.localListing();
            content.residents = co_await deskResidents();
        },
        how);
    if (!done)
        co_return;
    // On false nothing was changed or moved out of content, so it can be shown whole.
    if (!showReceived(parcel.id, content))
        showContent(std::move(content));
    showNotice(receiveMessage(result, SaasRuntime::cloudReady(), stored));
}

void FrontDeskPageState::handoverClosed(bool finalized)
{
    finishHandover(finalized);
}

QCoro::Task<void> FrontDeskPageState::finishHandover(bool finalized)
{
    // A dialog closed without finishing changed no parcel on this path, so there is neither a
    // reload nor a message.
    if (!finalized)
        co_return;
    DeskContent content;
    const PageWork how{.busy = false, .describe = failureWords};
    // Reads in full, directory refresh included, unlike a receive. The confirmation follows only
    // when that read succeeds, after the new list is in place.
    const bool done = co_await work([&]() -> QCoro::Task<void> { content = co_await readContent(); }, how);
    if (!done)
        co_return;
    showContent(std::move(content));
    showNotice(stringsOf().fdHandedOver());
}

void FrontDeskPageState::scannerClosed(const QString& code)
{
    // Wakes the scan waiting in scanBarcode(); an empty code passes through too, so that closing
    // the scanner ends the wait.
    emit scannerFinished(code);
}

QCoro::Task<std::optional<QString>> FrontDeskPageState::scanBarcode()
{
    const AppStrings s = stringsOf();
    QList<CameraInfo> found;
    const PageWork how{
        .busy = false, .asNotice = true, .failure = s.fdScannerFailed() + QStringLiteral("%1")};
    const bool listed =
        co_await work([&]() -> QCoro::Task<void> { found = co_await FrontDeskPageState::cameras(); }, how);
    // A failed listing and an empty one both end without a code but differ in message: work()
    // reports the first, the notice below the second.
    if (!listed)
        co_return std::nullopt;
    if (found.isEmpty()) {
        showNotice(s.fdNoCamera());
        co_return std::nullopt;
    }
    // Copied, because the timer's callback runs later. With this as its context, the callback is
    // dropped if the page is destroyed first.
    const CameraInfo camera = found.first();
    // The dialog opens on the next turn of the event loop, once the wait for its result is set.
    QTimer::singleShot(0, this, [this, camera] { emit scannerRequested(camera.name, camera.id); });
    QString code;
    const PageWork waiting{.busy = false, .asNotice = true};
    const bool answered = co_await work(
        [&]() -> QCoro::Task<void> { code = co_await qCoro(this, &FrontDeskPageState::scannerFinished); },
        waiting);
    // A failed wait, a closed scanner and a code of spaces alone all count as no scan; otherwise "
    // 123 " is returned as "123".
    if (!answered || code.trimmed().isEmpty())
        co_return std::nullopt;
    co_return code.trimmed();
}

// The desktop camera layer tells no facing side: the system's first camera is the one used.
QCoro::Task<QList<CameraInfo>> FrontDeskPageState::cameras()
{
    co_return co_await Environment::current().camera().listCameras();
}
