#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/saas/data/organization_change_channel.h"
#include "core/saas/tenant/tenant_membership.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

// The one pattern of the cloud-only cards of the dashboard and the sidebar: a load with or
// without the spinner reads the active organization, follows the card's table through a channel
// of its own ("<prefix><organization>-..."), reads at most N newest rows and shows them; every
// change event reloads at once without the spinner. Loads are not serialised: whichever reply
// arrives last sets the rows. A failed load keeps the rows and shows the card's fixed sentence
// (the page's error text); a successful one clears it. Closing the card leaves the channel, and
// a read that ends after the card closed applies nothing. A row the card holds that is deleted
// (here or on another workstation) leaves at once, and the card reloads to fill its place.
// Without a ready cloud nothing is read.
class CloudCardState : public PageState {
    Q_OBJECT
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The rows as the card shows them, with the roles its present() gives.
    Q_PROPERTY(RowListModel* rows READ rowModel NOTIFY rowsChanged)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY rowsChanged)

public:
    ~CloudCardState() override;

    bool cloudReady() const { return m_cloudReady; }
    bool loading() const { return m_loading; }
    // The rows as the card shows them.
    QVariantList rows() const;
    RowListModel* rowModel() const { return m_rowModel; }
    bool hasRows() const { return !m_rows.isEmpty(); }
    const QJsonArray& rowObjects() const { return m_rows; }
    // The organization of the last load or subscription; empty before.
    QString organizationId() const { return m_organizationId; }
    QString channelName() const { return m_channel.channelName(); }

    // The first load, with the spinner (the card opening).
    Q_INVOKABLE void start();
    // A load that keeps the rows on screen (a refresh control).
    Q_INVOKABLE void refresh();
    QCoro::Task<void> load(bool spinner = true);

    // The user signed in to the backend client; empty without one.
    static QString signedInUserId();

signals:
    void loadingChanged();
    void rowsChanged();

protected:
    // What one read brought back, applied only while the card is there.
    struct CardRead {
        std::optional<TenantMembership> membership;
        QString userId;       // the user signed in to the backend client; empty without one
        bool stopped = false; // the card stops without rows or failure (hidden)
        QString organizationId;
        QJsonArray rows;
    };

    // `roles`: the keys of every row present() gives.
    CloudCardState(QString channelPrefix, QString table, QString loadFailure, const QByteArrayList& roles,
                   QObject* parent = nullptr);

    // Steps of the read after the cloud check: a card reads what it needs, calls follow() with the
    // organization once it has it (the channel stays open when the query then fails) and returns
    // the rows. It must touch the card only through `self`, which is null once the card closed.
    // Throws to fail the load.
    virtual QCoro::Task<CardRead> read(QPointer<CloudCardState> self) = 0;
    // One row as QML shows it.
    virtual QVariantMap present(const QJsonObject& row) const = 0;
    // After a successful read, before the rows change; after a failed one.
    virtual void applied(const CardRead& /*read*/) {}
    virtual void loadFailed() {}

    // Opens or keeps the channel for the organization; a no-op once the card is gone.
    static void follow(const QPointer<CloudCardState>& self, const QString& organizationId);
    // The active organization or a failure.
    static QCoro::Task<QString> activeOrganization();

    void setLoading(bool loading);
    // The rows' presentation changed (a role read anew).
    void rowsRestyled() { emit rowsChanged(); }
    void setOrganizationId(const QString& organizationId) { m_organizationId = organizationId; }

private:
    // A deleted row's key: drops the held row with that id, if any, and reloads.
    void rowDeleted(const QJsonObject& oldKey);

    bool m_cloudReady;
    bool m_loading = true;
    QString m_loadFailure;
    QString m_organizationId;
    QJsonArray m_rows;
    RowListModel* m_rowModel;
    OrganizationChangeChannel m_channel;
};
