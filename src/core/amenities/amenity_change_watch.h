#pragma once

#include "core/saas/data/organization_change_channel.h"

#include <QString>

#include <functional>

// The amenity page's live link to the organization's amenities and bookings: one channel
// "amenities-<organization>-<identity>" with a subscription per table, filtered by the
// organization on the server. Unlike OrganizationRealtimeWatch it calls back at once on every
// change and takes the organization the page has just read with, asking no one for it.
// Without a backend client nothing is opened; a channel that cannot join delivers nothing.
class AmenityChangeWatch {
public:
    AmenityChangeWatch();
    AmenityChangeWatch(const AmenityChangeWatch&) = delete;
    AmenityChangeWatch& operator=(const AmenityChangeWatch&) = delete;

    // Leaves an open channel and opens the organization's; joining is asked, not awaited.
    void open(const QString& organizationId, const QString& identity, std::function<void()> onChange);
    // Leaves the channel (not awaited) while the cloud is ready.
    void close() { m_channel.close(); }

    bool isOpen() const { return m_channel.isOpen(); }
    // The open channel's name, empty when none is open.
    QString channelName() const { return m_channel.channelName(); }

private:
    OrganizationChangeChannel m_channel;
};
