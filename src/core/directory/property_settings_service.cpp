/*
 * Reads and saves an organization's identity settings from three places: this computer's
 * preferences, the cloud rows and a short-lived cache. load() finds the tenancy, reads the local
 * values under its prefix and, only with an active organization, tries the cache and then
 * mergeCloud(), which fetches two rows and perhaps a logo, merges them over the local values, and
 * stores the result in the preferences before it fills the cache. save() picks its prefix the same
 * way and writes the preferences first and the cache second, so a failed write leaves the cached
 * entry as it was.
 */
#include "core/directory/property_settings_service.h"

#include "core/app_error.h"
#include "core/directory/directory_state.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/store_log.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <optional>

namespace {

// Each suffix is appended to the organization's prefix to form a stored key, so changing one
// leaves the values saved under the old key unread.
const QString CompanySuffix = QStringLiteral(".company");
const QString BuildingSuffix = QStringLiteral(".building");
const QString AddressSuffix = QStringLiteral(".address");
const QString PhoneSuffix = QStringLiteral(".phone");
const QString EmailSuffix = QStringLiteral(".email");
const QString WebsiteSuffix = QStringLiteral(".website");
const QString LogoSuffix = QStringLiteral(".logo");
const QString LogoPathSuffix = QStringLiteral(".logo_path");
const QString CloudInitializedSuffix = QStringLiteral(".cloud_initialized");

// The process-wide tenancy this service reads: the backend client while the cloud is ready,
// and the active organization.
struct Tenancy {
    BackendClient* client = nullptr;
    QString organizationId;
};

// Gives a tenancy only when the cloud is ready, a client exists and the organization id is not
// empty; callers take nullopt as local mode.
QCoro::Task<std::optional<Tenancy>> cloudTenancy()
{
    if (!SaasRuntime::cloudReady() || !SaasRuntime::client())
        co_return std::nullopt;
    const auto org = co_await OrganizationSource::current().activeOrganizationId();
    if (!org || org->isEmpty())
        co_return std::nullopt;
    co_return Tenancy{SaasRuntime::client(), *org};
}

// Trims before testing, so a cloud value of spaces counts as missing, like one that jsonText()
// reports as not present.
std::optional<QString> nonEmpty(const QJsonValue& value)
{
    bool present = false;
    const QString text = jsonText(value, &present).trimmed();
    if (!present || text.isEmpty())
        return std::nullopt;
    return text;
}

// The cloud name unless it is the placeholder; else a real local name; else whatever there is.
QString pickName(const QJsonValue& cloud, const QString& local, const QString& placeholder,
                 bool anyLocalBeatsPlaceholder)
{
    // With the placeholder "Main Property" in the cloud and "North House" here, the first test
    // fails and the local name wins; with "South House" in the cloud, the cloud wins whatever is
    // here.
    const auto c = nonEmpty(cloud);
    const QString l = local.trimmed();
    if (c && *c != placeholder)
        return *c;
    if (!l.isEmpty() && (anyLocalBeatsPlaceholder || l != placeholder))
        return l;
    // Reached when the local name is blank, or is the placeholder and the flag is off: the cloud's
    // placeholder is given if there is one, else the local text untrimmed.
    return c ? *c : local;
}

QString firstNonEmpty(const QJsonValue& preferred, const QJsonValue& fallback, const QString& local)
{
    if (const auto v = nonEmpty(preferred))
        return *v;
    if (const auto v = nonEmpty(fallback))
        return *v;
    return local;
}

} // namespace

// Only the address is kept, and mergeCloud() uses it after its awaits, so the state and the
// service must outlive a running load or save.
PropertySettingsService::PropertySettingsService(DirectoryState& state) : m_state(&state) {}

PropertySettingsService::PropertySettingsService() : m_state(&DirectoryState::shared()) {}

QCoro::Task<QString> PropertySettingsService::prefix()
{
    co_return co_await TenantScopedStorage::key(BaseKey);
}

QString PropertySettingsService::prefixFor(const QString& organizationId)
{
    // TenantScopedStorage's format, from an organization already looked up, so that the prefix
    // and the organization of one load or save can never be of two different organizations.
    return organizationId.isEmpty() ? BaseKey + QStringLiteral(".local")
                                    : BaseKey + QStringLiteral(".org.") + organizationId;
}

PropertySettings PropertySettingsService::readLocal(const QString& prefix)
{
    const PreferencesStore& prefs = Environment::current().prefs();
    PropertySettings s;
    s.companyName = prefs.stringOr(prefix + CompanySuffix, PropertySettings::DefaultCompanyName);
    s.buildingName = prefs.stringOr(prefix + BuildingSuffix);
    s.address = prefs.stringOr(prefix + AddressSuffix);
    s.phone = prefs.stringOr(prefix + PhoneSuffix);
    s.email = prefs.stringOr(prefix + EmailSuffix);
    s.website = prefs.stringOr(prefix + WebsiteSuffix);
    s.logoBase64 = prefs.stringOr(prefix + LogoSuffix);
    s.logoPath = prefs.stringOr(prefix + LogoPathSuffix);
    return s;
}

void PropertySettingsService::writeLocal(const QString& prefix, const PropertySettings& s)
{
    PreferencesStore& prefs = Environment::current().prefs();
    // The chain stops at the first value that cannot be stored; those before it are not rolled
    // back, and the caller gets an exception.
    const bool written = prefs.setString(prefix + CompanySuffix, s.companyName) &&
                         prefs.setString(prefix + BuildingSuffix, s.buildingName) &&
                         prefs.setString(prefix + AddressSuffix, s.address) &&
                         prefs.setString(prefix + PhoneSuffix, s.phone) &&
                         prefs.setString(prefix + EmailSuffix, s.email) &&
                         prefs.setString(prefix + WebsiteSuffix, s.website) &&
                         prefs.setString(prefix + LogoSuffix, s.logoBase64) &&
                         prefs.setString(prefix + LogoPathSuffix, s.logoPath);
    if (!written)
        throw AppError::generic(QStringLiteral("The property settings could not be saved."));
}

QString PropertySettingsService::companyName(const QJsonValue& cloud, const QString& local)
{
    // readLocal() gives the default name when none was saved, so a local default is not taken as a
    // real name here.
    return pickName(cloud, local, PropertySettings::DefaultCompanyName, false);
}

QString PropertySettingsService::buildingName(const QJsonValue& cloud, const QString& local)
{
    return pickName(cloud, local, PlaceholderBuilding, true);
}

PropertySettings PropertySettingsService::merge(const PropertySettings& local,
                                                const QJsonObject& organization, const QJsonObject& building,
                                                const QString& logoBase64)
{
    const auto column = [](const QJsonObject& row, const char* name) {
        return row.value(QLatin1String(name));
    };
    PropertySettings s;
    s.companyName = companyName(column(organization, "name"), local.companyName);
    s.buildingName = buildingName(column(building, "name"), local.buildingName);
    // The building's own contact details come before the organization's: with a phone only in the
    // organization row, that one is used, and the local phone only when both are blank.
    s.address = firstNonEmpty(column(building, "address"), column(organization, "address"), local.address);
    s.phone = firstNonEmpty(column(building, "phone"), column(organization, "phone"), local.phone);
    s.email = firstNonEmpty(column(building, "email"), column(organization, "email"), local.email);
    s.website = nonEmpty(column(organization, "website")).value_or(local.website);
    s.logoBase64 = logoBase64;
    // Unlike the contact fields it has no local fallback: an empty cloud path clears the stored
    // one.
    s.logoPath = jsonText(column(building, "logo_path"));
    return s;
}

QCoro::Task<PropertySettings> PropertySettingsService::load()
{
    const auto tenancy = co_await cloudTenancy();
    const QString pre = prefixFor(tenancy ? tenancy->organizationId : QString());
    const PropertySettings local = readLocal(pre);
    // Local mode ends here, before the cache, so an entry that save() put under an empty id is not
    // read.
    if (!tenancy)
        co_return local;
    const QDateTime now = Environment::current().clock().now();
    if (const auto cached = m_state->settingsCache.fresh(tenancy->organizationId, now))
        co_return *cached;
    // The await sits inside the try so that a failure in the coroutine, a failed local write
    // included, lands in the handler; local still holds the values read before the merge.
    try {
        co_return co_await mergeCloud(tenancy->organizationId, pre, local);
    } catch (...) {
        // Network, permission or decoding: the local values.
        qCInfo(lcStore).noquote() << "The company settings were not read from the cloud:"
                                  << currentErrorText();
        co_return local;
    }
}

QCoro::Task<PropertySettings> PropertySettingsService::mergeCloud(QString organizationId, QString pre,
                                                                  PropertySettings local)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return local;
    const auto organization = co_await client->from(QStringLiteral("organizations"))
                                  .select(QStringLiteral("name,website,address,phone,email"))
                                  .eq(QStringLiteral("id"), organizationId)
                                  .limit(1)
                                  .maybeSingle();
    const auto building = co_await client->from(QStringLiteral("buildings"))
                              .select(QStringLiteral("name,address,phone,email,logo_path"))
                              .eq(QStringLiteral("organization_id"), organizationId)
                              .order(QStringLiteral("created_at"))
                              .limit(1)
                              .maybeSingle();
    // Both rows are needed: without either, nothing is stored or cached, and a later load() can
    // ask the cloud again.
    if (!organization || !building)
        co_return local;

    PreferencesStore& prefs = Environment::current().prefs();
    // Once cloud values were merged for this organization, a logo the cloud lacks is no logo.
    QString logo = prefs.boolOr(pre + CloudInitializedSuffix, false) ? QString() : local.logoBase64;
    const QString logoPath = jsonText(building->value(QStringLiteral("logo_path")));
    if (!logoPath.isEmpty()) {
        try {
            // Only an object of this organization is fetched; another path counts as a failed
            // download.
            if (!OrganizationMediaStorage::belongsToOrganization(logoPath, organizationId))
                throw AppError::state(QStringLiteral("The logo belongs to another organization."));
            const QByteArray bytes = co_await client->storage().from(LogoBucket).download(logoPath);
            logo = QString::fromLatin1(bytes.toBase64());
        } catch (...) {
            qCInfo(lcStore).noquote()
                << "The company logo was not read from the cloud:" << currentErrorText();
            // A failed download keeps the last stored logo, even after the first merge, while
            // merge() still takes the cloud's path.
            logo = local.logoBase64;
        }
    }

    const PropertySettings merged = merge(local, *organization, *building, logo);
    // The merged values go in before the flag, so that a merge whose values failed to save does
    // not set it, and the cache is filled only after both.
    writeLocal(pre, merged);
    if (!prefs.setBool(pre + CloudInitializedSuffix, true))
        throw AppError::generic(QStringLiteral("The property settings could not be saved."));
    // The clock is read again because the requests take time: the 30 seconds run from the end of
    // the merge.
    m_state->settingsCache.put(organizationId, merged, Environment::current().clock().now());
    co_return merged;
}

QCoro::Task<void> PropertySettingsService::save(PropertySettings settings)
{
    const auto tenancy = co_await cloudTenancy();
    writeLocal(prefixFor(tenancy ? tenancy->organizationId : QString()), settings);
    m_state->settingsCache.put(tenancy ? tenancy->organizationId : QString(), settings,
                               Environment::current().clock().now());
}
