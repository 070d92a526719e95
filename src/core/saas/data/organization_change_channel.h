#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class RealtimeChannel;

// A screen's live link to tables of the organization: a channel "<prefix><organization>-<identity>"
// with a subscription per table to every change of that organization's rows, calling back at once
// on each (no delay, no merging; OrganizationRealtimeWatch is the debounced kind). The identity keeps two
// cards of one kind (a page rebuilt while the old one closes) from sharing a channel the first to close would
// take away. Without a backend client nothing is opened; a channel that cannot join delivers nothing.
class OrganizationChangeChannel {
public:
    OrganizationChangeChannel(QString prefix, QStringList tables);
    ~OrganizationChangeChannel();
    OrganizationChangeChannel(const OrganizationChangeChannel&) = delete;
    OrganizationChangeChannel& operator=(const OrganizationChangeChannel&) = delete;

    // Follows the organization: nothing when it already does, else leaves the open channel and
    // opens the organization's; joining is asked, not awaited. With onDelete, each table's
    // deletes are followed too, through a subscription without a filter (the service filters no
    // deletes): it hears the primary key of every deleted row the user may know of, of any
    // organization, so the caller matches the key against the rows it holds.
    void follow(const QString& organizationId, const QString& identity, std::function<void()> onChange,
                std::function<void(const QJsonObject& oldKey)> onDelete = {});
    // Leaves the channel (not awaited) while the cloud is ready.
    void close();

    bool isOpen() const { return !m_channel.isNull(); }
    // The open channel's name, empty when none is open.
    QString channelName() const;
    QString organizationId() const { return m_organizationId; }

private:
    QString m_prefix;
    QStringList m_tables;
    QString m_organizationId;
    QPointer<RealtimeChannel> m_channel;
};
