/*
 * Copies the resident directory between the local store and the cloud and words the outcome for a
 * card. upload() and download() both end in runStep(), which clears the old result, runs the
 * transfer under busy and, after success, stores the new result and rereads the building name for
 * the subtitle. A result is kept as a function that builds its sentence, not as finished text.
 */
#include "features/residents/cloud_directory_sync_card_state.h"

#include "core/app_error.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/residents_backend.h"

namespace {

QString cardFailureText(const std::exception& error)
{
    return withoutExceptionWord(errorText(error));
}

// The card's two transfers; each gives its success sentence.
QCoro::Task<CloudDirectorySyncCardState::Wording> pushLocalDirectory()
{
    const QMap<QString, QString> refused = co_await ResidentsBackend::pushLocal();
    if (!refused.isEmpty()) {
        // The others are shared; the card names those that are not.
        const QList<Resident> residents = co_await ResidentDirectoryService().loadSaved();
        // Throwing turns a partly refused upload into a failure: the card gets this text as its
        // error, and runStep() stores no success sentence.
        throw AppError::generic(residentsNotShared(residents, refused));
    }
    // The strings are looked up when the function is called, so the sentence follows the language
    // in use at that time.
    co_return [] { return stringsOf().localDirectorySynchronized(); };
}

QCoro::Task<CloudDirectorySyncCardState::Wording> pullCloudDirectory()
{
    co_await ResidentsBackend::importCloudIntoLocal();
    const bool preserveLocalPhotos = true;
    const auto snapshot = co_await ResidentsBackend::pull(preserveLocalPhotos);
    // Without a snapshot there is nothing to count, so the sentence carries no numbers.
    if (!snapshot)
        co_return [] { return stringsOf().cloudDirectoryDownloaded(); };
    // Captures just the two counts, so the stored result does not keep the snapshot's residents in
    // memory.
    co_return [residents = snapshot->residents.size(), apartments = snapshot->apartmentCount] {
        const AppStrings s = stringsOf();
        return QString::number(residents) + s.residentsAndJoin() + QString::number(apartments) +
               s.apartmentsDownloaded();
    };
}

} // namespace

CloudDirectorySyncCardState::CloudDirectorySyncCardState(QObject* parent) : PageState(parent) {}

bool CloudDirectorySyncCardState::cloudReady() const
{
    return SaasRuntime::cloudReady();
}

QString CloudDirectorySyncCardState::subtitle() const
{
    const AppStrings s = stringsOf();
    const QString name = m_buildingName.trimmed();
    return name.isEmpty() ? s.synchronizeDirectory()
                          : s.connectBuildingPrefix() + m_buildingName + s.connectBuildingSuffix();
}

void CloudDirectorySyncCardState::refreshSettings()
{
    loadSettings();
}

void CloudDirectorySyncCardState::upload()
{
    if (!busy())
        runUpload();
}

void CloudDirectorySyncCardState::download()
{
    if (!busy())
        runDownload();
}

QCoro::Task<void> CloudDirectorySyncCardState::loadSettings()
{
    if (!cloudReady())
        co_return;
    // Unread settings leave the subtitle as it is.
    const auto standIn = m_buildingName;
    const auto readStep = []() -> QCoro::Task<QString> {
        const PropertySettings settings = co_await PropertySettingsService().load();
        co_return settings.buildingName;
    };
    const std::optional<QString> name = co_await readOr(standIn, readStep);
    if (name && *name != m_buildingName) {
        m_buildingName = *name;
        emit subtitleChanged();
    }
}

QCoro::Task<void> CloudDirectorySyncCardState::runUpload()
{
    return runStep(&pushLocalDirectory);
}

QCoro::Task<void> CloudDirectorySyncCardState::runDownload()
{
    return runStep(&pullCloudDirectory);
}

QCoro::Task<void> CloudDirectorySyncCardState::runStep(Step step)
{
    // Tested before the result is cleared, so a call during a transfer changes nothing.
    if (busy())
        co_return;
    // Cleared first, so a failed transfer does not leave an earlier success on the card.
    setResult({});
    Wording result;
    const auto step2 = [&]() -> QCoro::Task<void> { result = co_await step(); };
    const PageWork how2{.describe = cardFailureText};
    const bool done = co_await work(step2, how2);
    if (!done)
        co_return;
    setResult(std::move(result));
    co_await loadSettings();
}

void CloudDirectorySyncCardState::setResult(Wording result)
{
    // Functions cannot be compared, so only empty to empty is skipped; any other change is
    // announced.
    if (!m_result && !result)
        return;
    m_result = std::move(result);
    emit resultChanged();
}
