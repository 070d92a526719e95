/*
 * Loads, imports and shows the resident directory, taking the cloud's copy when it can be had and
 * this computer's otherwise. Loads, imports and the demo data do their slow part inside a step
 * given to work(), collect the outcome in locals, and hand it to show() once the step is done.
 * show() replaces the list and its marks together, then refilter() rebuilds the apartment rows; a
 * new search text runs refilter() alone.
 */
#include "features/residents/resident_directory_page_state.h"

#include "core/app_error.h"
#include "core/directory/apartment_type_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "core/saas/saas_runtime.h"
#include "features/residents/residents_backend.h"

#include <QHash>

namespace {

// The residents waiting for a push and those the cloud refused, as far as they can be read:
// unread, the list shows them unmarked.
struct DirectoryShareMarks {
    QSet<QString> pending;
    QMap<QString, QString> refused;
};

QCoro::Task<DirectoryShareMarks> directoryShareMarks()
{
    DirectoryShareMarks marks;
    try {
        // The two reads share one try: if the second throws, the pending ids already read are
        // still returned.
        marks.pending = co_await ResidentsBackend::pendingIds();
        marks.refused = co_await ResidentsBackend::refusedResidents();
    } catch (const std::exception& error) {
        qCWarning(lcPageWork).noquote()
            << QStringLiteral("Residents' cloud marks not read:") << errorText(error);
    }
    co_return marks;
}

// What one load of the directory shows.
struct DirectoryRead {
    QList<Resident> residents;
    QString label;
    DirectoryShareMarks marks;
};

// The cloud's directory, stored here, when it answers; else this computer's, labelled offline.
QCoro::Task<DirectoryRead> readResidentDirectory()
{
    const AppStrings s = stringsOf();
    DirectoryRead read;
    read.label = s.noBuildingImported();
    // Without a ready cloud the saved list is the whole answer, and no resident gets a mark.
    if (!SaasRuntime::cloudReady()) {
        read.residents = co_await ResidentDirectoryService().loadSaved();
        if (!read.residents.isEmpty())
            read.label = s.importedBuilding();
        co_return read;
    }
    bool offline = false;
    try {
        const auto snapshot = co_await ResidentsBackend::pull(true);
        // A pull may also answer with nothing and no error. The saved list is then shown under the
        // plain local label, not the offline one.
        if (snapshot) {
            co_await ResidentsBackend::storePulledResidents(snapshot->organizationId, snapshot->residents);
            read.residents = snapshot->residents;
            read.label = snapshot->buildingName.isEmpty() ? s.cloudBuilding() : snapshot->buildingName;
            read.marks.pending = snapshot->pending;
            read.marks.refused = snapshot->refused;
            co_return read;
        }
    } catch (const std::exception& error) {
        // Only noted here, because a coroutine may not co_await inside a catch handler; the saved
        // list is read after it. A failure to store the pulled residents ends up here too.
        offline = true;
        qCWarning(lcPageWork).noquote() << QStringLiteral("Cloud directory not read:") << errorText(error);
    }
    read.residents = co_await ResidentDirectoryService().loadSaved();
    if (!read.residents.isEmpty())
        read.label = offline ? s.localDirectoryOffline() : s.localDirectory();
    read.marks = co_await directoryShareMarks();
    co_return read;
}

} // namespace

// The model is a member that also has this page as its parent. Members are destroyed before the
// QObject base deletes its children, so the model has left the child list by then and is not
// deleted twice.
ResidentDirectoryPageState::ResidentDirectoryPageState(QObject* parent)
    : PageState(parent), m_buildingLabel(stringsOf().noBuildingImported()), m_apartments(this)
{
    // loading() is computed from busy(), so a change of busy must also tell those bound to
    // loading.
    connect(this, &PageState::busyChanged, this, &ResidentDirectoryPageState::loadingChanged);
}

ResidentDirectoryPageState::~ResidentDirectoryPageState()
{
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

bool ResidentDirectoryPageState::cloudReady() const
{
    return SaasRuntime::cloudReady();
}

void ResidentDirectoryPageState::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refilter();
}

void ResidentDirectoryPageState::start()
{
    // A second start() keeps the existing watch and only loads again. The timers are read when the
    // watch is made, so setWatchTimers has no effect on it afterwards.
    if (!m_watch) {
        m_watch = new OrganizationRealtimeWatch(
            QStringList{QStringLiteral("buildings"), QStringLiteral("apartments"),
                        QStringLiteral("residents")},
            OrganizationRealtimeWatch::reloadOf(this, &ResidentDirectoryPageState::load), m_watchTimers,
            this);
        m_watch->start();
    }
    reload();
}

void ResidentDirectoryPageState::reload()
{
    // The returned task is dropped: a QCoro task starts running at the call and carries on without
    // its handle.
    load();
}

void ResidentDirectoryPageState::importExcel()
{
    runImport();
}

void ResidentDirectoryPageState::addDemo()
{
    runDemo();
}

QVariantMap ResidentDirectoryPageState::residentAt(int position) const
{
    const auto& list = m_index.residents();
    // The position is the "index" of a model row; one outside the list gives an empty map.
    return position >= 0 && position < list.size() ? residentToMap(list[position]) : QVariantMap{};
}

QCoro::Task<void> ResidentDirectoryPageState::load()
{
    // Only the first load holds the page; a failed one is told as a notice, keeping the import's
    // error line.
    const bool first = m_firstLoadPending;
    if (!m_loadStarted) {
        m_loadStarted = true;
        emit loadingChanged();
    }
    DirectoryRead read;
    // The step writes to read by reference. Both are locals of this coroutine, so they stay alive
    // in its frame while the work is awaited.
    const auto step = [&]() -> QCoro::Task<void> { read = co_await readResidentDirectory(); };
    const PageWork how{.busy = first, .asNotice = true};
    const bool done = co_await work(step, how);
    // The list on show stays as it was. If this was the first load, it remains pending, so the
    // next one holds the page again.
    if (!done)
        co_return;
    readShown();
    show(std::move(read.residents), read.label, std::move(read.marks.pending), read.marks.refused);
    endFirstLoad();
    ++m_loadsCompleted;
}

QCoro::Task<void> ResidentDirectoryPageState::runImport()
{
    // Ends the first load before the import turns busy on; otherwise loading() would be true and
    // hide the list for the whole import.
    endFirstLoad();
    std::optional<ResidentImportResult> import;
    QList<Resident> merged;
    // Read once, so that the closing message agrees with the path the step took, even if the
    // cloud's state changes meanwhile.
    const bool cloud = SaasRuntime::cloudReady();
    bool shared = false;
    QString cloudError;
    DirectoryRead read;
    const auto step2 = [&]() -> QCoro::Task<void> {
        import = co_await ResidentsBackend::pickAndImportExcel();
        // No import is not a failure: the step ends normally, and the check after work() leaves
        // the page untouched.
        if (!import)
            co_return;
        // Merged into the list as it stands when written; the residents it changes wait for the
        // cloud from that moment on.
        merged = co_await ResidentsBackend::importResidents(import->residents);
        ApartmentTypeService types;
        for (const auto& [number, metadata] : import->apartmentMetadata)
            co_await types.setMetadata(number, metadata.squareFootage, metadata.unitType);
        if (!cloud)
            co_return;
        try {
            co_await ResidentsBackend::pushLocal();
            // Reading back gives the list and marks as they stand after the push. A failed pull is
            // handled inside by falling back to the saved list, so it does not undo the successful
            // push.
            read = co_await readResidentDirectory();
            shared = true;
        } catch (const std::exception& error) {
            // Saved here: the page says why the cloud does not have it yet.
            cloudError = withoutExceptionWord(::errorText(error));
        }
        // Placed after the handler since co_await is not allowed within it. With no cloud the step
        // has already returned and the marks stay empty.
        if (!shared)
            read.marks = co_await directoryShareMarks();
    };
    const bool done = co_await work(step2);
    if (!done || !import)
        co_return;
    const AppStrings s = stringsOf();
    if (shared) {
        show(std::move(read.residents), read.label, std::move(read.marks.pending), read.marks.refused);
        ++m_loadsCompleted;
    } else {
        // Not shared, so the merged local list is shown under the sheet's name, with an error line
        // if the cloud gave a reason.
        show(merged, import->sheetName, std::move(read.marks.pending), read.marks.refused);
        if (!cloudError.isEmpty())
            setError(s.savedNotShared() + s.failure(cloudError));
    }
    // The counts are those of the spreadsheet, not of the merged list now on show.
    QString message = s.importedPrefix() + QString::number(import->residents.size()) +
                      s.importedResidentsIn() + QString::number(import->apartmentCount()) +
                      s.importedApartments() + QString::number(import->skippedRows) + s.importedSkippedRows();
    if (import->unreadableValues > 0)
        message += s.importUnreadableValues().arg(import->unreadableValues);
    message += shared ? s.importShared() : cloud ? s.importCloudFailed() : s.importCloudDisconnected();
    showNotice(message, ResidentNoticeMs);
}

QCoro::Task<void> ResidentDirectoryPageState::runDemo()
{
    const QList<Resident> demo = demoResidents();
    QSet<QString> pending;
    QMap<QString, QString> refused;
    const auto step3 = [&]() -> QCoro::Task<void> {
        // Ignores the list it is given, so the demo residents replace the saved directory instead
        // of joining it.
        const std::function<QList<Resident>(QList<Resident>)> replace = [demo](QList<Resident>) {
            return demo;
        };
        co_await ResidentsBackend::saveForCloud(replace);
        if (!SaasRuntime::cloudReady())
            co_return;
        bool pushed = false;
        try {
            refused = co_await ResidentsBackend::pushLocal();
            pushed = true;
        } catch (const std::exception& error) {
            // Not shown; the demo residents wait for the next push.
            qCWarning(lcPageWork).noquote()
                << QStringLiteral("Demo residents not pushed:") << errorText(error);
        }
        // A completed push has returned its refusals. After a failed one the waiting ids are read
        // instead, so the demo residents can be marked as pending.
        if (!pushed) {
            const DirectoryShareMarks marks = co_await directoryShareMarks();
            pending = marks.pending;
        }
    };
    const PageWork how3{.busy = false};
    const bool done = co_await work(step3, how3);
    if (done)
        show(demo, stringsOf().demoBuilding(), std::move(pending), refused);
}

// The order matters: the problem text reads the new list from the index, and refilter() needs both
// that list and the pending ids. Nothing may suspend between setResidents and refilter, because
// the model points at the index's list and would resolve its old positions in the new contents.
void ResidentDirectoryPageState::show(QList<Resident> residents, const QString& label, QSet<QString> pending,
                                      const QMap<QString, QString>& refused)
{
    m_index.setResidents(std::move(residents));
    m_buildingLabel = label;
    m_pending = std::move(pending);
    m_sharingProblem = residentsNotShared(m_index.residents(), refused);
    refilter();
    emit listChanged();
}

// Rebuilds the rows from the current list, search text and pending ids. The list itself is
// unchanged, so shownChanged is sent here and listChanged is left to show().
void ResidentDirectoryPageState::refilter()
{
    m_apartments.setGroups(&m_index.residents(),
                           groupByApartment(m_index.residents(), m_index.filter(m_searchText)), m_pending);
    emit shownChanged();
}

QString ResidentDirectoryPageState::noMatchLine() const
{
    // An empty directory is not a failed search, so it gives no line either.
    if (m_index.residents().isEmpty() || m_apartments.rowCount() > 0)
        return {};
    return stringsOf().residentNoMatch().arg(m_searchText.trimmed());
}

void ResidentDirectoryPageState::endFirstLoad()
{
    // The flag is never set again, so loading() stays false from here on, and later calls send no
    // signal.
    if (!m_firstLoadPending)
        return;
    m_firstLoadPending = false;
    emit loadingChanged();
}
