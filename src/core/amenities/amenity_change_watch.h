#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class RealtimeChannel;

// The amenity page's live link to the organization's amenities and bookings: one channel
// "amenities-<organization>-<identity>" with a subscription per table, filtered by the
// organization on the server. Unlike OrganizationRealtimeWatch it calls back at once on every
// change and takes the organization the page has just read with, asking no one for it.
// Without a backend client nothing is opened; a channel that cannot join delivers nothing.
class AmenityChangeWatch {
public:
    AmenityChangeWatch() = default;
    ~AmenityChangeWatch();
    AmenityChangeWatch(const AmenityChangeWatch&) = delete;
    AmenityChangeWatch& operator=(const AmenityChangeWatch&) = delete;

    // Leaves an open channel and opens the organization's; joining is asked, not awaited.
    void open(const QString& organizationId, const QString& identity, std::function<void()> onChange);
    // Leaves the channel (not awaited) while the cloud is ready.
    void close();

    bool isOpen() const { return !m_channel.isNull(); }
    // The open channel's name, empty when none is open.
    QString channelName() const;

private:
    QPointer<RealtimeChannel> m_channel;
};
