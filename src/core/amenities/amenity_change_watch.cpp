/*
 * Follows the bookings and amenities tables on one channel. open() closes the old channel before
 * following the new organization, so two are not followed at once.
 */
#include "core/amenities/amenity_change_watch.h"

#include "core/amenities/supabase_amenity_repository.h"

AmenityChangeWatch::AmenityChangeWatch()
    : m_channel(QStringLiteral("amenities-"),
                {SupabaseAmenityRepository::ReservationsTable, SupabaseAmenityRepository::AmenitiesTable})
{
}

void AmenityChangeWatch::open(const QString& organizationId, const QString& identity,
                              std::function<void()> onChange)
{
    m_channel.close();
    m_channel.follow(organizationId, identity, std::move(onChange));
}
