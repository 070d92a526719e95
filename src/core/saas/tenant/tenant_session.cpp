/*
 * Works out the user's organization from two sources, the id remembered in the preferences and the
 * memberships the server lists. activeOrganizationId() reconciles them and writes the outcome
 * back, and currentMembership() builds on it with a second query. A failed query and an empty list
 * mean different things here: the first keeps the remembered id, the second removes it.
 */
#include "core/saas/tenant/tenant_session.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTenant, "korvalinde.tenant")

QCoro::Task<QList<TenantMembership>> TenantSession::memberships()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return {};
    const auto user = client->auth().currentUser();
    if (!user || !user->isValid())
        co_return {};
    const QJsonArray rows = co_await client->from(QStringLiteral("organization_members"))
                                .select(QStringLiteral("organization_id, role, status, organizations(name)"))
                                .eq(QStringLiteral("user_id"), user->id)
                                .eq(QStringLiteral("status"), QStringLiteral("active"))
                                .execute();
    QList<TenantMembership> result;
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        QJsonObject row = value.toObject();
        const QJsonValue org = row.value(QStringLiteral("organizations"));
        // The name arrives in a nested object and is lifted into the flat column fromJson() reads;
        // a row without that object gets an empty name.
        row.insert(QStringLiteral("organization_name"),
                   org.isObject() ? org.toObject().value(QStringLiteral("name")) : QJsonValue(QString()));
        result.append(TenantMembership::fromJson(row));
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> TenantSession::activeOrganizationId()
{
    const QString remembered = Environment::current().prefs().stringOr(ActiveOrganizationKey);
    // Local stores ask in local mode too; the choice must survive until the cloud is back.
    if (!SaasRuntime::cloudReady())
        co_return std::nullopt;
    QList<TenantMembership> list;
    try {
        list = co_await memberships();
    } catch (const std::exception&) {
        // Offline: the last organization keeps working.
        co_return remembered.isEmpty() ? std::nullopt : std::optional<QString>(remembered);
    }
    // An empty list also comes back when nobody is signed in, so that drops the remembered id too.
    if (list.isEmpty()) {
        try {
            co_await clearActiveOrganization();
        } catch (const AppError& error) {
            // A stale id left behind is dropped again by the next call.
            qCWarning(lcTenant).noquote() << error.message();
        }
        co_return std::nullopt;
    }
    // With "b" remembered, a list of a and b gives "b" without a write; a list of a and c gives
    // "a", which is then stored.
    if (!remembered.isEmpty()) {
        for (const auto& m : list) {
            if (m.organizationId == remembered)
                co_return remembered;
        }
    }
    const QString first = list.first().organizationId;
    try {
        co_await setActiveOrganization(first);
    } catch (const AppError& error) {
        // The organization is known for this call; only the next start loses the choice.
        qCWarning(lcTenant).noquote() << error.message();
    }
    co_return first;
}

// The id is stored without a look at the memberships; activeOrganizationId() checks it on the next
// call.
QCoro::Task<void> TenantSession::setActiveOrganization(QString organizationId)
{
    if (!Environment::current().prefs().setString(ActiveOrganizationKey, organizationId))
        throw AppError::generic(
            QStringLiteral("The active organization could not be saved on this computer."));
    co_return;
}

QCoro::Task<void> TenantSession::clearActiveOrganization()
{
    if (!Environment::current().prefs().remove(ActiveOrganizationKey))
        throw AppError::generic(
            QStringLiteral("The remembered organization could not be removed from this computer."));
    co_return;
}

QCoro::Task<std::optional<TenantMembership>> TenantSession::currentMembership()
{
    const auto active = co_await activeOrganizationId();
    if (!active)
        co_return std::nullopt;
    // This second query is not caught, so offline it throws even where activeOrganizationId()
    // answered with the remembered id. A membership that ended between the two queries gives none.
    const auto list = co_await memberships();
    for (const auto& m : list) {
        if (m.organizationId == *active)
            co_return m;
    }
    co_return std::nullopt;
}
