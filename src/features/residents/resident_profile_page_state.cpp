#include "features/residents/resident_profile_page_state.h"

#include "core/app_error.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/residents_backend.h"

#include <QPointer>

namespace {

// The cloud path of the stored record with that id, or the fallback.
QCoro::Task<QString> storedPhotoPath(QString id, QString fallback)
{
    const QList<Resident> stored = co_await ResidentDirectoryService().loadSaved();
    for (const Resident& r : stored) {
        if (r.id == id && !r.photoPath.isEmpty())
            co_return r.photoPath;
    }
    co_return fallback;
}

// Where a saved resident stands with the cloud after its push.
struct ResidentPush {
    bool shared = false;
    QString refusal; // the reason the cloud refused it for good, else empty
};

// The sentence naming a resident the cloud refused for good, with the reason. Not in a
// coroutine: g++ 12 miscompiles initializer lists there.
QString refusedSentence(const Resident& resident, const QString& reason)
{
    return residentsNotShared({resident}, {{resident.id, reason}});
}

// Pushes the directory with a resident just saved (and so marked to wait for a push); on failure
// it waits for the next push.
QCoro::Task<ResidentPush> pushSavedResident(QString id)
{
    ResidentPush outcome;
    try {
        const QMap<QString, QString> refused = co_await ResidentsBackend::pushLocal();
        outcome.refusal = refused.value(id);
        outcome.shared = outcome.refusal.isEmpty();
    } catch (...) {
    }
    co_return outcome;
}

} // namespace

ResidentProfilePageState::ResidentProfilePageState(QObject* parent) : QObject(parent) {}

QVariantMap ResidentProfilePageState::resident() const
{
    return residentToMap(m_resident);
}

void ResidentProfilePageState::setResident(const QVariantMap& resident)
{
    show(residentFromMap(resident));
}

void ResidentProfilePageState::start()
{
    loadCloudPhoto();
}

void ResidentProfilePageState::changePhoto()
{
    if (!m_busy)
        runChangePhoto();
}

void ResidentProfilePageState::saveEdit(const QVariantMap& edited)
{
    if (!m_busy)
        runSaveEdit(residentFromMap(edited));
}

QCoro::Task<void> ResidentProfilePageState::loadCloudPhoto()
{
    if (!m_resident.photoBase64.isEmpty() || m_resident.photoPath.isEmpty() || !SaasRuntime::cloudReady())
        co_return;
    QPointer<ResidentProfilePageState> self(this);
    const QString path = m_resident.photoPath;
    try {
        const auto photo = co_await ResidentsBackend::downloadResidentPhoto(path);
        if (self && photo && !photo->isEmpty() && m_resident.photoPath == path) {
            Resident withPhoto = m_resident;
            withPhoto.photoBase64 = *photo;
            show(withPhoto);
        }
    } catch (...) {
        // The page shows the record without its photo.
    }
}

QCoro::Task<void> ResidentProfilePageState::runChangePhoto()
{
    QPointer<ResidentProfilePageState> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await ResidentsBackend::pickImage();
    } catch (...) {
    }
    if (!self || !bytes || bytes->isEmpty() || m_busy)
        co_return;
    Resident updated = m_resident;
    updated.photoBase64 = QString::fromLatin1(bytes->toBase64());
    updated.photoPath.clear();
    setBusy(true);
    bool stored = false;
    try {
        co_await ResidentsBackend::saveResident(updated);
        stored = true;
    } catch (...) {
        // A photo that could not be stored changes nothing and says nothing.
    }
    ResidentPush pushed;
    if (stored && SaasRuntime::cloudReady()) {
        pushed = co_await pushSavedResident(updated.id);
        if (pushed.shared) {
            try {
                updated.photoPath = co_await storedPhotoPath(updated.id, QString());
            } catch (...) {
            }
        }
    }
    if (!self)
        co_return;
    if (stored)
        show(updated);
    if (!pushed.refusal.isEmpty())
        emit notice(refusedSentence(updated, pushed.refusal));
    setBusy(false);
}

QCoro::Task<void> ResidentProfilePageState::runSaveEdit(Resident edited)
{
    QPointer<ResidentProfilePageState> self(this);
    setBusy(true);
    const QString shownPhotoPath = m_resident.photoPath;
    const AppStrings s = stringsOf();
    QString message;
    Resident toStore = edited;
    try {
        const QList<Resident> stored = co_await ResidentDirectoryService().loadSaved();
        const auto found =
            std::find_if(stored.begin(), stored.end(), [&](const Resident& r) { return r.id == edited.id; });
        // A photo only downloaded for display never reaches the local directory.
        toStore.photoBase64 = found == stored.end() ? QString() : found->photoBase64;
        toStore.photoPath = shownPhotoPath;
        co_await ResidentsBackend::saveResident(toStore);
    } catch (const std::exception& error) {
        if (self) {
            emit notice(s.couldNotSaveResident() + errorText(error));
            setBusy(false);
        }
        co_return;
    }
    QString photoPath = toStore.photoPath;
    if (SaasRuntime::cloudReady()) {
        const ResidentPush pushed = co_await pushSavedResident(edited.id);
        if (pushed.shared) {
            try {
                photoPath = co_await storedPhotoPath(edited.id, photoPath);
            } catch (...) {
            }
            message = s.residentSavedSynchronized();
        } else if (!pushed.refusal.isEmpty()) {
            message = refusedSentence(toStore, pushed.refusal);
        } else {
            message = s.residentSavedCloudPending();
        }
    } else {
        message = s.residentSaved();
    }
    if (!self)
        co_return;
    Resident result = edited;
    result.photoBase64 = m_resident.photoBase64; // the photo shown before stays on screen
    result.photoPath = photoPath;
    show(result);
    emit notice(message);
    setBusy(false);
}

void ResidentProfilePageState::show(const Resident& resident)
{
    if (m_resident == resident)
        return;
    m_resident = resident;
    emit residentChanged();
}

void ResidentProfilePageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
