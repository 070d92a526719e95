/*
 * Reads and writes vendor rows through the backend client, one request per call, keeping nothing
 * between calls. current() binds a repository to the runtime's client; list, update and remove
 * then narrow their query by organization, while add writes the organization into the row itself.
 * update and remove look at the rows that come back and treat an empty answer as a failure.
 */
#include "core/vendors/vendor_repository.h"

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"

#include <QJsonObject>

namespace {

// Built outside the coroutines: g++ 12 miscompiles initializer lists in a coroutine.
QJsonObject vendorValues(const QString& name, const QString& phone)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("phone"), phone}};
}

} // namespace

// The client is held as a plain pointer and not owned, so it must outlive the repository and the
// tasks started from it.
VendorRepository::VendorRepository(BackendClient& client) : m_client(&client) {}

std::optional<VendorRepository> VendorRepository::current()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return std::nullopt;
    return VendorRepository(*client);
}

QCoro::Task<QJsonArray> VendorRepository::list(QString organizationId, int limit) const
{
    co_return co_await m_client->from(Table)
        .select(QStringLiteral("id,name,phone"))
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("name"))
        .limit(limit)
        .execute();
}

QCoro::Task<void> VendorRepository::add(QString organizationId, QString createdBy, QString name,
                                        QString phone) const
{
    // The organization and creator columns are added only here, so an update, which sends just
    // vendorValues, leaves them as they were.
    QJsonObject row = vendorValues(name, phone);
    row.insert(QStringLiteral("organization_id"), organizationId);
    row.insert(QStringLiteral("created_by"), createdBy);
    const QJsonValue rows = row;
    co_await m_client->from(Table).insert(rows);
}

QCoro::Task<void> VendorRepository::update(QString organizationId, QString id, QString name,
                                           QString phone) const
{
    const QJsonObject values = vendorValues(name, phone);
    // Both filters must match: an id that belongs to another organization changes nothing and ends
    // in the exception below.
    const QJsonArray changed = co_await m_client->from(Table)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .eq(QStringLiteral("id"), id)
                                   .update(values, true);
    if (changed.isEmpty())
        throw AppError::state(NothingChanged);
}

QCoro::Task<void> VendorRepository::remove(QString organizationId, QString id) const
{
    const QJsonArray removed = co_await m_client->from(Table)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .eq(QStringLiteral("id"), id)
                                   .remove(true);
    if (removed.isEmpty())
        throw AppError::state(NothingChanged);
}
