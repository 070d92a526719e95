#include "features/residents/resident_profile_page_state.h"

#include "core/app_error.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/residents_backend.h"

namespace {

// The cloud path of the stored record with that id, or the fallback (also when the directory
// cannot be read: the path shown stays).
QCoro::Task<QString> storedPhotoPath(QString id, QString fallback)
{
    try {
        const QList<Resident> stored = co_await ResidentDirectoryService().loadSaved();
        for (const Resident& r : stored) {
            if (r.id == id && !r.photoPath.isEmpty())
                co_return r.photoPath;
        }
    } catch (const std::exception& error) {
        qCWarning(lcPageWork).noquote()
            << QStringLiteral("Resident photo path not read:") << errorText(error);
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
    } catch (const std::exception& error) {
        qCWarning(lcPageWork).noquote()
            << QStringLiteral("Saved resident not pushed yet:") << errorText(error);
    }
    co_return outcome;
}

} // namespace

ResidentProfilePageState::ResidentProfilePageState(QObject* parent) : PageState(parent) {}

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
    if (!busy())
        runChangePhoto();
}

void ResidentProfilePageState::saveEdit(const QVariantMap& edited)
{
    if (!busy())
        runSaveEdit(residentFromMap(edited));
}

QCoro::Task<void> ResidentProfilePageState::loadCloudPhoto()
{
    if (!m_resident.photoBase64.isEmpty() || m_resident.photoPath.isEmpty() || !SaasRuntime::cloudReady())
        co_return;
    const QString path = m_resident.photoPath;
    // Unread, the page shows the record without its photo.
    const auto standIn = std::optional<QString>();
    const auto readStep = [&]() -> QCoro::Task<std::optional<QString>> {
        co_return co_await ResidentsBackend::downloadResidentPhoto(path);
    };
    const std::optional<std::optional<QString>> photo = co_await readOr(standIn, readStep);
    if (photo && *photo && !(*photo)->isEmpty() && m_resident.photoPath == path) {
        Resident withPhoto = m_resident;
        withPhoto.photoBase64 = **photo;
        show(withPhoto);
    }
}

QCoro::Task<void> ResidentProfilePageState::runChangePhoto()
{
    std::optional<QByteArray> bytes;
    const auto step2 = [&]() -> QCoro::Task<void> { bytes = co_await ResidentsBackend::pickImage(); };
    const PageWork how2{.busy = false, .asNotice = true};
    const bool picked = co_await work(step2, how2);
    if (!picked || !bytes || bytes->isEmpty() || busy())
        co_return;
    Resident updated = m_resident;
    updated.photoBase64 = QString::fromLatin1(bytes->toBase64());
    updated.photoPath.clear();
    const bool cloud = SaasRuntime::cloudReady();
    ResidentPush pushed;
    const auto step3 = [&]() -> QCoro::Task<void> {
        co_await ResidentsBackend::saveResident(updated);
        if (!cloud)
            co_return;
        pushed = co_await pushSavedResident(updated.id);
        if (pushed.shared)
            updated.photoPath = co_await storedPhotoPath(updated.id, QString());
    };
    const PageWork how3{.asNotice = true,
                        .failure = stringsOf().couldNotSaveResident() + QStringLiteral("%1")};
    const bool stored = co_await work(step3, how3);
    if (!stored)
        co_return;
    show(updated);
    if (!pushed.refusal.isEmpty())
        showNotice(refusedSentence(updated, pushed.refusal), ResidentNoticeMs);
}

QCoro::Task<void> ResidentProfilePageState::runSaveEdit(Resident edited)
{
    const QString shownPhotoPath = m_resident.photoPath;
    const AppStrings s = stringsOf();
    const bool cloud = SaasRuntime::cloudReady();
    Resident toStore = edited;
    QString photoPath;
    QString message;
    const auto step4 = [&]() -> QCoro::Task<void> {
        const QList<Resident> stored = co_await ResidentDirectoryService().loadSaved();
        const auto found =
            std::find_if(stored.begin(), stored.end(), [&](const Resident& r) { return r.id == edited.id; });
        // A photo only downloaded for display never reaches the local directory.
        toStore.photoBase64 = found == stored.end() ? QString() : found->photoBase64;
        toStore.photoPath = shownPhotoPath;
        co_await ResidentsBackend::saveResident(toStore);
        photoPath = toStore.photoPath;
        if (!cloud) {
            message = s.residentSaved();
            co_return;
        }
        const ResidentPush pushed = co_await pushSavedResident(edited.id);
        if (pushed.shared) {
            photoPath = co_await storedPhotoPath(edited.id, photoPath);
            message = s.residentSavedSynchronized();
        } else if (!pushed.refusal.isEmpty()) {
            message = refusedSentence(toStore, pushed.refusal);
        } else {
            message = s.residentSavedCloudPending();
        }
    };
    const PageWork how4{.asNotice = true, .failure = s.couldNotSaveResident() + QStringLiteral("%1")};
    const bool saved = co_await work(step4, how4);
    if (!saved)
        co_return;
    Resident result = edited;
    result.photoBase64 = m_resident.photoBase64; // the photo shown before stays on screen
    result.photoPath = photoPath;
    show(result);
    showNotice(message, ResidentNoticeMs);
}

void ResidentProfilePageState::show(const Resident& resident)
{
    if (m_resident == resident)
        return;
    m_resident = resident;
    emit residentChanged();
}
