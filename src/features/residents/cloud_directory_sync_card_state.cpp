#include "features/residents/cloud_directory_sync_card_state.h"

#include "core/app_error.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "features/residents/resident_directory_logic.h"
#include "features/residents/residents_backend.h"

#include <QPointer>

namespace {

// The card shows failures without their first "Exception: ", wherever it stands.
QString cardFailureText(const std::exception& error)
{
    QString text = errorText(error);
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// The card's two transfers; each gives its success sentence.
QCoro::Task<QString> pushLocalDirectory()
{
    const QMap<QString, QString> refused = co_await ResidentsBackend::pushLocal();
    if (!refused.isEmpty()) {
        // The others are shared; the card names those that are not.
        const QList<Resident> residents = co_await ResidentDirectoryService().loadSaved();
        throw AppError::generic(residentsNotShared(residents, refused));
    }
    co_return stringsOf().localDirectorySynchronized();
}

QCoro::Task<QString> pullCloudDirectory()
{
    co_await ResidentsBackend::importCloudIntoLocal();
    const bool preserveLocalPhotos = true;
    const auto snapshot = co_await ResidentsBackend::pull(preserveLocalPhotos);
    const AppStrings s = stringsOf();
    co_return snapshot ? QString::number(snapshot->residents.size()) + s.residentsAndJoin() +
                             QString::number(snapshot->apartmentCount) + s.apartmentsDownloaded()
                       : s.cloudDirectoryDownloaded();
}

} // namespace

CloudDirectorySyncCardState::CloudDirectorySyncCardState(QObject* parent) : QObject(parent) {}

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
    if (!m_busy)
        runUpload();
}

void CloudDirectorySyncCardState::download()
{
    if (!m_busy)
        runDownload();
}

QCoro::Task<void> CloudDirectorySyncCardState::loadSettings()
{
    if (!cloudReady())
        co_return;
    QPointer<CloudDirectorySyncCardState> self(this);
    try {
        const PropertySettings settings = co_await PropertySettingsService().load();
        if (self && settings.buildingName != m_buildingName) {
            m_buildingName = settings.buildingName;
            emit subtitleChanged();
        }
    } catch (...) {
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
    if (m_busy)
        co_return;
    QPointer<CloudDirectorySyncCardState> self(this);
    begin();
    QString text;
    bool ok = false;
    try {
        text = co_await step();
        ok = true;
    } catch (const std::exception& error) {
        text = cardFailureText(error);
    }
    if (self) {
        finish(text, ok);
        loadSettings();
    }
}

void CloudDirectorySyncCardState::begin()
{
    setBusy(true);
    m_resultText.clear();
    m_success = false;
    emit resultChanged();
}

void CloudDirectorySyncCardState::finish(const QString& text, bool success)
{
    m_resultText = text;
    m_success = success;
    emit resultChanged();
    setBusy(false);
}

void CloudDirectorySyncCardState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
