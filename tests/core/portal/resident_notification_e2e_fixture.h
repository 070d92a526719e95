/*
 * Gives the portal notification tests a signed-in resident, a way to write and read rows with the
 * service's own rights, and a count of the writes the application makes. SetUp() builds the
 * account, makes the test's organization active, signs in and then installs the counting network.
 * Rows the tests insert go through `ws` and are not counted, so a test can prepare data and still
 * expect `writes` to be zero.
 */
#pragma once

#include "core/portal/resident_notification_service.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <atomic>

// The real network, counting the writes to the notifications table.
class NotificationWriteCounter : public QNetworkAccessManager {
public:
    // Runs up from the moment SetUp() installs the manager and is not reset; a test compares it
    // with the total so far.
    int writes = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        // path() leaves out the query, so a filtered update such as `?id=eq.…` still ends in the
        // table's name and is counted.
        if (op != GetOperation && request.url().path().endsWith(QLatin1String("/resident_notifications")))
            ++writes;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// A resident account of the test's organization, signed in on this computer, and notifications
// written as the server writes them.
struct ResidentNotificationE2eFixture : DataE2eFixture {
    WorkspaceUser resident;
    // Borrowed: the environment owns the manager once SetUp() has handed it over.
    NotificationWriteCounter* network = nullptr;
    // Used as the minute after ten o'clock, so one test can create 60 rows at most: QTime(10, 60)
    // is not a valid time.
    int minute = 0;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        resident = ws.addMember(workspace, QStringLiteral("resident_portal"), QStringLiteral("active"),
                                QStringLiteral("Ana Ruiz"));
        prefs().setString(TenantSession::ActiveOrganizationKey, workspace.organizationId);
        signIn(resident);
        auto counting = std::make_unique<NotificationWriteCounter>();
        // Taken before the move below, which leaves `counting` empty.
        network = counting.get();
        env.env().setNetwork(std::move(counting));
    }

    // A notification row as the server writes it; created a minute after the previous one.
    QJsonObject notify(const QString& recipient, const QString& organization, QJsonObject extra = {})
    {
        QJsonObject row{
            {"organization_id", organization},
            {"recipient_user_id", recipient},
            {"type", "package_arrival"},
            {"title", "New parcel at the front desk"},
            {"body", "A parcel from UPS is waiting for you at the front desk."},
            {"title_es", "Nuevo paquete en recepción"},
            {"body_es", "Un paquete de UPS le espera en la recepción."},
            {"created_at", QDateTime(QDate(2026, 3, 4), QTime(10, minute++), Qt::UTC).toString(Qt::ISODate)}};
        // A key in `extra` replaces the default of the same name, or adds a column such as
        // `is_read`.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return ws.serviceInsert(QStringLiteral("resident_notifications"), row).at(0).toObject();
    }
    QJsonObject mine(QJsonObject extra = {}) { return notify(resident.id, workspace.organizationId, extra); }
    QJsonObject stored(const QString& id)
    {
        return ws
            .serviceSelect(QStringLiteral("resident_notifications"), QStringLiteral("select=*&id=eq.") + id)
            .at(0)
            .toObject();
    }
    // A second organization the resident also belongs to.
    QString secondCompany()
    {
        // Each call makes a new organization; the active one stays as it was.
        const TestWorkspace other = ws.createWorkspace();
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", other.organizationId},
                                     {"user_id", resident.id},
                                     {"role", "resident_portal"},
                                     {"status", "active"}});
        return other.organizationId;
    }
};
