/*
 * Keeps the resident list as one JSON array under a single preferences key, which is worked out
 * anew for each operation. Each write replaces the whole list, so every writer first waits for its
 * turn on residentWrites in the DirectoryState. The turn is held until the coroutine ends, which
 * keeps another writer from slipping in between a read and the write that follows it. Loading
 * takes no turn, as it reads once and writes nothing.
 */
#include "core/services/resident_directory_service.h"

#include "core/app_error.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/services/directory_state.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// The state is borrowed and must outlive the service and its running coroutines.
ResidentDirectoryService::ResidentDirectoryService(DirectoryState& state) : m_state(&state) {}

// Separate instances made this way queue behind one another, because they share one state.
ResidentDirectoryService::ResidentDirectoryService() : m_state(&DirectoryState::shared()) {}

QList<Resident> ResidentDirectoryService::decode(const QString& stored)
{
    QList<Resident> residents;
    if (stored.isEmpty())
        return residents;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return residents; // not JSON, or not a list: an empty directory
    const QJsonArray list = doc.array();
    residents.reserve(list.size());
    for (const QJsonValue& item : list) {
        // Entries that are not objects are skipped.
        if (item.isObject())
            residents.append(Resident::fromJson(item.toObject()));
    }
    return residents;
}

QString ResidentDirectoryService::encode(const QList<Resident>& residents)
{
    QJsonArray list;
    for (const Resident& r : residents)
        list.append(r.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QCoro::Task<QString> ResidentDirectoryService::storedKey() const
{
    co_return co_await TenantScopedStorage::key(BaseKey);
}

QList<Resident> ResidentDirectoryService::readAt(const QString& key) const
{
    return decode(Environment::current().prefs().stringOr(key));
}

void ResidentDirectoryService::writeAt(const QString& key, const QList<Resident>& residents) const
{
    if (!Environment::current().prefs().setString(key, encode(residents)))
        throw AppError::generic(QStringLiteral("The resident directory could not be saved."));
}

QCoro::Task<QList<Resident>> ResidentDirectoryService::loadSaved()
{
    const QString key = co_await storedKey();
    co_return readAt(key);
}

QCoro::Task<void> ResidentDirectoryService::save(QList<Resident> residents)
{
    auto turn = co_await m_state->residentWrites.acquire();
    const QString key = co_await storedKey();
    writeAt(key, residents);
}

QCoro::Task<void> ResidentDirectoryService::updateResident(Resident resident)
{
    auto turn = co_await m_state->residentWrites.acquire();
    const QString key = co_await storedKey();
    QList<Resident> residents = readAt(key);
    // The first resident with the same id is replaced in place, so the order of the list stays. An
    // unknown id throws before anything is written.
    const auto found = std::find_if(residents.begin(), residents.end(),
                                    [&](const Resident& r) { return r.id == resident.id; });
    if (found == residents.end())
        throw AppError::generic(QStringLiteral("Resident record was not found."));
    *found = std::move(resident);
    writeAt(key, residents);
}

QCoro::Task<void> ResidentDirectoryService::modify(std::function<QList<Resident>(QList<Resident>)> change)
{
    auto turn = co_await m_state->residentWrites.acquire();
    const QString key = co_await storedKey();
    // If change throws, the stored list stays as it was.
    writeAt(key, change(readAt(key)));
}
