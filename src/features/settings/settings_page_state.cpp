#include "features/settings/settings_page_state.h"

#include "core/app_context.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/saas/saas_runtime.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"
#include "platform/links/link_opener.h"

#include <QUrl>

SettingsPageState::SettingsPageState(QObject* parent) : PageState(parent) {}

bool SettingsPageState::validWebsite(const QString& text)
{
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

PropertySettings SettingsPageState::collected() const
{
    PropertySettings settings;
    settings.companyName = m_companyName.trimmed();
    settings.buildingName = m_buildingName.trimmed();
    settings.address = m_address.trimmed();
    settings.phone = m_phone.trimmed();
    settings.email = m_email.trimmed();
    settings.website = m_website.trimmed();
    settings.logoBase64 = m_logoBase64;
    settings.logoPath = m_logoPath;
    return settings;
}

QString SettingsPageState::cloudPendingMessage(const QString& failureText)
{
    // Only the first "Exception: " goes, wherever it stands; a server's own words stay as they are
    // unless they are one of our sentences, which read in the language in use.
    const AppStrings s = stringsOf();
    return s.savedLocallyCloudPending() + s.failure(withoutExceptionWord(failureText));
}

void SettingsPageState::setField(QString& field, const QString& text)
{
    if (field == text)
        return;
    field = text;
    noteInput();
    emit fieldsChanged();
}

void SettingsPageState::noteInput()
{
    const PropertySettings now = collected();
    setUnsavedInput(now.companyName != m_kept.companyName || now.buildingName != m_kept.buildingName ||
                    now.address != m_kept.address || now.phone != m_kept.phone || now.email != m_kept.email ||
                    now.website != m_kept.website || now.logoBase64 != m_kept.logoBase64 ||
                    now.logoPath != m_kept.logoPath);
}

void SettingsPageState::setLogo(const QString& base64, const QString& path)
{
    if (m_logoBase64 == base64 && m_logoPath == path)
        return;
    m_logoBase64 = base64;
    m_logoPath = path;
    noteInput();
    emit logoChanged();
}

void SettingsPageState::load()
{
    loadSettings();
}

QCoro::Task<void> SettingsPageState::loadSettings()
{
    // The service falls back to the local values on a cloud failure; an unreadable local store
    // leaves the defaults.
    const PropertySettings defaults;
    const std::optional<PropertySettings> settings =
        co_await readOr(defaults, []() -> QCoro::Task<PropertySettings> {
            co_return co_await PropertySettingsService().load();
        });
    if (!settings)
        co_return;
    m_companyName = settings->companyName;
    m_buildingName = settings->buildingName;
    m_address = settings->address;
    m_phone = settings->phone;
    m_email = settings->email;
    m_website = settings->website;
    m_logoBase64 = settings->logoBase64;
    m_logoPath = settings->logoPath;
    m_kept = collected();
    noteInput();
    emit fieldsChanged();
    emit logoChanged();
    m_loading = false;
    emit loadingChanged();
}

void SettingsPageState::openWebsite()
{
    const QString address = m_website.trimmed();
    if (!validWebsite(address))
        return;
    try {
        Environment::current().links().open(QUrl(address, QUrl::StrictMode));
    } catch (const std::exception& error) {
        // The outcome is not told; the log keeps it.
        qCInfo(lcPageWork).noquote() << "The web site was not opened:" << errorText(error);
    }
}

void SettingsPageState::pickLogo()
{
    runPickLogo();
}

QCoro::Task<void> SettingsPageState::runPickLogo()
{
    // A cancelled choice, or a file that cannot be read, changes nothing and says nothing.
    const std::optional<QByteArray> none;
    const std::optional<std::optional<QByteArray>> picked =
        co_await readOr(none, []() -> QCoro::Task<std::optional<QByteArray>> {
            const AppStrings s = stringsOf();
            OpenFileRequest request;
            request.title = s.settingsLogoPickTitle();
            request.nameFilters = {s.piPickPhotosFilter()};
            request.startIn = OpenFileRequest::Start::Pictures;
            const std::optional<QString> path =
                co_await Environment::current().filePicker().pickOpenFile(request);
            if (!path || path->isEmpty())
                co_return std::nullopt;
            QByteArray bytes = co_await readFileInBackground(*path, MaxLogoBytes);
            if (bytes.isEmpty())
                co_return std::nullopt;
            co_return bytes;
        });
    if (!picked || !*picked)
        co_return;
    // The path stays: the cloud save replaces the building's logo object with the new data.
    setLogo(QString::fromLatin1((*picked)->toBase64()), m_logoPath);
}

void SettingsPageState::removeLogo()
{
    setLogo(QString(), QString());
}

void SettingsPageState::save()
{
    runSave();
}

QCoro::Task<void> SettingsPageState::runSave()
{
    const PropertySettings settings = collected();
    if (!settings.website.isEmpty() && !validWebsite(settings.website)) {
        showNotice(stringsOf().enterValidWebsite());
        co_return;
    }
    QString message;
    const auto saving = [&]() -> QCoro::Task<void> {
        co_await PropertySettingsService().save(settings);
        message = stringsOf().companySettingsSavedLocally();
        if (!SaasRuntime::cloudReady())
            co_return;
        try {
            co_await DirectorySyncService().saveCompanySettings(settings);
            message = stringsOf().companySettingsSavedCloud();
        } catch (const std::exception& error) {
            // The local copy stands; a later save writes the cloud again.
            message = cloudPendingMessage(errorText(error));
        }
    };
    // No progress is shown; a local write that fails is told as a notice.
    const PageWork how{.busy = false, .asNotice = true};
    const bool done = co_await work(saving, how);
    if (!done)
        co_return;
    // What was saved is kept; fields edited while the save ran stay unsaved.
    m_kept = settings;
    noteInput();
    showNotice(message);
}

void SettingsPageState::setLanguage(const QString& code)
{
    chooseLanguage(code);
}

QCoro::Task<void> SettingsPageState::chooseLanguage(QString code)
{
    const auto choosing = [&]() -> QCoro::Task<void> {
        co_await AppContext::current().locale().setLanguage(code);
    };
    const PageWork how{.busy = false, .asNotice = true};
    co_await work(choosing, how);
}
