/*
 * Hands out the next request number from a counter in the preferences store. nextNumber works out
 * a scope text, turns it into a preferences key with keyFor, raises the counter under that key and
 * formats the result. Because the key depends on the scope alone, switching organization, or
 * editing the identity settings used without one, moves on to a different counter.
 */
#include "core/work_orders/service_request_number_service.h"

#include "core/app_error.h"
#include "core/directory/property_settings_service.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QStringList>

// Base64 turns whatever characters the scope holds into plain ASCII: four blank settings give the
// scope "|||", which is encoded as "fHx8".
QString ServiceRequestNumberService::keyFor(const QString& scope)
{
    return BaseKey + QString::fromLatin1(scope.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

// 42 becomes "SR-000042" and 1234567 becomes "SR-1234567".
QString ServiceRequestNumberService::format(qint64 number)
{
    return QStringLiteral("SR-") + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QCoro::Task<QString> ServiceRequestNumberService::nextNumber()
{
    QString scope;
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    if (organization && !organization->isEmpty()) {
        scope = *organization;
    } else {
        const PropertySettings settings = co_await PropertySettingsService().load();
        // Trimming and lower-casing keep a change of case or outer spaces from starting a new
        // counter.
        scope = QStringList{settings.companyName.trimmed().toLower(), settings.email.trimmed().toLower(),
                            settings.address.trimmed().toLower(), settings.website.trimmed().toLower()}
                    .join(QLatin1Char('|'));
    }
    // No wait from here to the store: numbers asked for at the same time differ.
    PreferencesStore& prefs = Environment::current().prefs();
    const QString key = keyFor(scope);
    // A scope without a counter starts at 1.
    const qint64 next = prefs.getInt(key).value_or(0) + 1;
    if (!prefs.setInt(key, next))
        throw AppError::generic(QStringLiteral("The request number could not be stored."));
    co_return format(next);
}
