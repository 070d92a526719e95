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

QString withoutLeadingException(QString text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

} // namespace

ResidentDirectoryPageState::ResidentDirectoryPageState(QObject* parent)
    : QObject(parent), m_buildingLabel(stringsOf().noBuildingImported()), m_apartments(this)
{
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
    if (!m_watch) {
        m_watch = new OrganizationRealtimeWatch(
            QStringList{QStringLiteral("buildings"), QStringLiteral("apartments"),
                        QStringLiteral("residents")},
            OrganizationRealtimeWatch::reloadOf(this, &ResidentDirectoryPageState::load), nullptr, this);
        m_watch->start();
    }
    reload();
}

void ResidentDirectoryPageState::reload()
{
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
    return position >= 0 && position < list.size() ? residentToMap(list[position]) : QVariantMap{};
}

QCoro::Task<void> ResidentDirectoryPageState::load()
{
    QPointer<ResidentDirectoryPageState> self(this);
    const AppStrings s = stringsOf();
    ResidentDirectoryService directory;
    QList<Resident> list;
    QString label = s.noBuildingImported();
    QSet<QString> pending;
    QMap<QString, QString> refused;
    if (SaasRuntime::cloudReady()) {
        bool pulled = false;
        bool failed = false;
        try {
            const auto snapshot = co_await ResidentsBackend::pull(true);
            if (snapshot) {
                list = snapshot->residents;
                co_await ResidentsBackend::storePulledResidents(snapshot->organizationId, list);
                label = snapshot->buildingName.isEmpty() ? s.cloudBuilding() : snapshot->buildingName;
                pending = snapshot->pending;
                refused = snapshot->refused;
                pulled = true;
            }
        } catch (...) {
            failed = true;
        }
        if (!pulled) {
            list = co_await directory.loadSaved();
            if (!list.isEmpty())
                label = failed ? s.localDirectoryOffline() : s.localDirectory();
            try {
                pending = co_await ResidentsBackend::pendingIds();
                refused = co_await ResidentsBackend::refusedResidents();
            } catch (...) {
            }
        }
    } else {
        list = co_await directory.loadSaved();
        if (!list.isEmpty())
            label = s.importedBuilding();
    }
    if (!self)
        co_return;
    show(std::move(list), label, std::move(pending), refused);
    if (m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
    ++m_loadsCompleted;
}

QCoro::Task<void> ResidentDirectoryPageState::runImport()
{
    QPointer<ResidentDirectoryPageState> self(this);
    setImporting(true);
    setErrorText({});
    try {
        const auto import = co_await ResidentsBackend::pickAndImportExcel();
        if (import) {
            // Merged into the list as it stands when written; the residents it changes wait for
            // the cloud from that moment on.
            QList<Resident> merged;
            const QList<Resident> imported = import->residents;
            const std::function<QList<Resident>(QList<Resident>)> merge = [&](QList<Resident> stored) {
                merged = ResidentSpreadsheetImport::mergeInto(stored, imported);
                return merged;
            };
            co_await ResidentsBackend::saveForCloud(merge);
            ApartmentTypeService types;
            for (const auto& [number, metadata] : import->apartmentMetadata)
                co_await types.setMetadata(number, metadata.squareFootage, metadata.unitType);

            const bool cloud = SaasRuntime::cloudReady();
            bool shared = false;
            QString cloudError;
            if (cloud) {
                try {
                    co_await ResidentsBackend::pushLocal();
                    if (self)
                        co_await load();
                    shared = true;
                } catch (const std::exception& error) {
                    cloudError = withoutLeadingException(::errorText(error));
                }
            }
            if (self) {
                const AppStrings s = stringsOf();
                if (!shared) {
                    QSet<QString> pending;
                    QMap<QString, QString> refused;
                    if (cloud) {
                        try {
                            pending = co_await ResidentsBackend::pendingIds();
                            refused = co_await ResidentsBackend::refusedResidents();
                        } catch (...) {
                        }
                    }
                    if (!self)
                        co_return;
                    show(merged, import->sheetName, std::move(pending), refused);
                    setErrorText(cloudError.isEmpty() ? QString() : s.savedNotShared() + cloudError);
                }
                QString message = s.importedPrefix() + QString::number(import->residents.size()) +
                                  s.importedResidentsIn() + QString::number(import->apartmentCount()) +
                                  s.importedApartments() + QString::number(import->skippedRows) +
                                  s.importedSkippedRows();
                message += shared  ? s.importShared()
                           : cloud ? s.importCloudFailed()
                                   : s.importCloudDisconnected();
                emit notice(message);
            }
        }
    } catch (const std::exception& error) {
        if (self)
            setErrorText(::errorText(error));
    }
    if (self)
        setImporting(false);
}

QCoro::Task<void> ResidentDirectoryPageState::runDemo()
{
    QPointer<ResidentDirectoryPageState> self(this);
    const QList<Resident> demo = demoResidents();
    try {
        const std::function<QList<Resident>(QList<Resident>)> replace = [demo](QList<Resident>) {
            return demo;
        };
        co_await ResidentsBackend::saveForCloud(replace);
    } catch (const std::exception& error) {
        if (self)
            setErrorText(::errorText(error));
        co_return;
    }
    QSet<QString> pending;
    QMap<QString, QString> refused;
    if (SaasRuntime::cloudReady()) {
        bool pushed = false;
        try {
            refused = co_await ResidentsBackend::pushLocal();
            pushed = true;
        } catch (...) {
            // Not shown; the demo residents wait for the next push.
        }
        if (!pushed) {
            try {
                pending = co_await ResidentsBackend::pendingIds();
            } catch (...) {
            }
        }
    }
    if (self)
        show(demo, stringsOf().demoBuilding(), std::move(pending), refused);
}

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

void ResidentDirectoryPageState::refilter()
{
    m_apartments.setGroups(&m_index.residents(),
                           groupByApartment(m_index.residents(), m_index.filter(m_searchText)), m_pending);
}

void ResidentDirectoryPageState::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit importingChanged();
}

void ResidentDirectoryPageState::setErrorText(const QString& text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
