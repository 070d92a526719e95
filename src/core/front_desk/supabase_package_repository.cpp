/*
 * Reads and writes parcel rows and requests arrival notices through the backend client. Each call
 * looks the client up anew, so one that starts after the cloud is gone fails at once. list() and
 * save() pass errors on as exceptions, while notifyArrival() turns them into a result its caller
 * can store.
 */
#include "core/front_desk/supabase_package_repository.h"

#include "core/app_error.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/store/json_text.h"
#include "core/store/stored_records.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

QCoro::Task<QList<PackageRecord>> SupabasePackageRepository::list(QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    // The id breaks ties, so parcels with the same received_at come in a fixed order.
    const QJsonArray rows = co_await client->from(Table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organization_id"), organizationId)
                                .order(QStringLiteral("received_at"))
                                .order(QStringLiteral("id"))
                                .executeAll();
    co_return recordsOf(rows, &PackageRecord::fromCloudRow);
}

QCoro::Task<void> SupabasePackageRepository::save(PackageRecord package, QString organizationId)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
    // An empty organization is refused before a row is built, so no row is written without an
    // owner.
    if (organizationId.isEmpty())
        throw AppError::state(NotConnected);
    const QJsonObject row = package.toCloudRow(organizationId);
    // A row with the same id is updated instead of failing as a duplicate, so a queued write can
    // be repeated and still leave one row.
    const QString conflict = QStringLiteral("id");
    co_await client->from(Table).upsert(row, conflict);
}

QCoro::Task<PackageNotificationResult> SupabasePackageRepository::notifyArrival(PackageRecord package,
                                                                                QString organizationId)
{
    PackageNotificationResult result;
    // The client lookup is inside the try block as well, so a missing connection also becomes a
    // "Pending" outcome.
    try {
        BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnected));
        // The channel is sent in lower case, "Email" as "email", and an empty organization is sent
        // as JSON null.
        const QJsonObject body{
            {QStringLiteral("package_id"), package.id},
            {QStringLiteral("organization_id"),
             organizationId.isEmpty() ? QJsonValue() : QJsonValue(organizationId)},
            {QStringLiteral("channel"), package.notificationPreference.toLower()},
        };
        const QString function = NotifyFunction;
        const QJsonValue reply = co_await client->functions().invoke(function, body);
        // A reply that is no object is read as an empty one: status "Pending", the default
        // message, no channels and no error.
        const QJsonObject fields = reply.isObject() ? reply.toObject() : QJsonObject();
        const QJsonValue channels = fields.value(QLatin1String("channels"));
        if (!channels.isUndefined() && !channels.isNull()) {
            // This exception does not leave the method; the handler below turns it into the
            // outcome.
            if (!channels.isArray())
                throw AppError::format(
                    QStringLiteral("The notification service answered channels that are no list."));
            for (const QJsonValue& channel : channels.toArray())
                result.channels.append(jsonText(channel));
        }
        // Overwritten by each jsonText() call, so it has to be tested before the next one.
        bool present = false;
        result.status = jsonText(fields.value(QLatin1String("status")), &present);
        if (!present)
            result.status = PackageRecord::Pending;
        result.message = jsonText(fields.value(QLatin1String("message")), &present);
        if (!present)
            result.message = QStringLiteral("Notification request processed.");
    } catch (...) {
        const QString text = QStringLiteral("Notification could not be sent: ") + currentErrorText();
        // Replaces the whole result, so nothing half read from the reply survives. The exception
        // is kept beside the text for callers that need its kind.
        result = PackageNotificationResult{PackageRecord::Pending, text, {}, std::current_exception()};
    }
    co_return result;
}
