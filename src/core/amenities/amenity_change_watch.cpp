#include "core/amenities/amenity_change_watch.h"

#include "core/amenities/supabase_amenity_repository.h"
#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/backend_client.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAmenityWatch, "korvalinde.amenities")

namespace {

QCoro::Task<void> joinAmenityChannel(QPointer<RealtimeChannel> channel)
{
    try {
        if (channel)
            co_await channel->subscribe();
    } catch (...) {
        qCWarning(lcAmenityWatch).noquote()
            << "The amenity changes could not be watched:" << currentErrorText();
    }
}

QCoro::Task<void> leaveAmenityChannel(BackendClient* client, RealtimeChannel* channel)
{
    try {
        co_await client->removeChannel(channel);
    } catch (...) {
        qCInfo(lcAmenityWatch).noquote() << "The amenity watch did not close cleanly:" << currentErrorText();
    }
}

} // namespace

AmenityChangeWatch::~AmenityChangeWatch()
{
    close();
}

QString AmenityChangeWatch::channelName() const
{
    return m_channel ? m_channel->name() : QString();
}

void AmenityChangeWatch::open(const QString& organizationId, const QString& identity,
                              std::function<void()> onChange)
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        return;
    close();
    RealtimeChannel* channel =
        client->channel(QStringLiteral("amenities-%1-%2").arg(organizationId, identity));
    const QString filter = QStringLiteral("organization_id=eq.") + organizationId;
    for (const QString& table :
         {SupabaseAmenityRepository::ReservationsTable, SupabaseAmenityRepository::AmenitiesTable}) {
        channel->onPostgresChanges(PostgresChangeEvent::All, QStringLiteral("public"), table, filter,
                                   [onChange](const PostgresChangePayload&) {
                                       if (onChange)
                                           onChange();
                                   });
    }
    m_channel = channel;
    joinAmenityChannel(channel);
}

void AmenityChangeWatch::close()
{
    RealtimeChannel* channel = m_channel.data();
    m_channel = nullptr;
    BackendClient* client = SaasRuntime::client();
    if (channel && client && SaasRuntime::cloudReady())
        leaveAmenityChannel(client, channel);
}
