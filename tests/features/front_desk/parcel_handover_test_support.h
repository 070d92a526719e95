/*
 * Gives the handover tests a common starting point: a signed-in manager, one received parcel on
 * the workspace server, and helpers to drive the dialog state and read back what the server
 * stored. SetUp must have run before any helper, because they use the parcel id and the signed-in
 * session. Time moves only when tick() advances the manual timers, so a test decides when the
 * dialog polls.
 */
#pragma once

#include "core/saas/data/data_e2e_fixture.h"
#include "features/front_desk/parcel_handover_dialog_state.h"
#include "support/manual_timers.h"

#include <QCryptographicHash>

#include <memory>

// A signed-in owner of a fresh organization with one parcel in the cloud, and the handover
// dialog's state driven without a window (its 3-second poll on a manual time line).
struct ParcelHandoverFixture : DataE2eFixture {
    // The dialogs are given a pointer to this factory, so it has to outlive them; as a fixture
    // member it does so for dialogs local to a test.
    ManualTimerFactory timers;
    QString parcelId;
    QString residentEmail;

    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        // A unique number keeps parcels of different tests apart on the server, which lets row()
        // and sessionCount() filter by this id alone.
        parcelId = QStringLiteral("PKG-") + QString::number(WorkspaceServer::uniqueRecordNumber());
        residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
        ws.serviceInsert(QStringLiteral("packages"),
                         QJsonObject{{"id", parcelId},
                                     {"organization_id", workspace.organizationId},
                                     {"apartment_number", "101"},
                                     {"resident_name", "Ana Ruiz"},
                                     {"resident_email", residentEmail},
                                     {"barcode", "1Z999AA10123456784"},
                                     {"carrier", "UPS"},
                                     {"status", "Received"},
                                     {"received_at", "2026-03-04T15:00:00Z"}});
    }

    // The same parcel as inserted in SetUp, under the key names the dialog reads. Change the
    // shared values in both places together.
    QVariantMap parcelMap() const
    {
        return {{"id", parcelId},
                {"carrier", "UPS"},
                {"barcode", "1Z999AA10123456784"},
                {"apartmentNumber", "101"},
                {"residentName", "Ana Ruiz"}};
    }

    // The timers are set before open() so that no poll starts on real time. The wait uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<ParcelHandoverDialogState> openDialog()
    {
        auto dialog = std::make_unique<ParcelHandoverDialogState>();
        dialog->setTimers(&timers);
        dialog->open(parcelMap());
        EXPECT_TRUE(waitUntil([&] { return !dialog->busy(); }, 15000));
        return dialog;
    }

    // One tick of the poll, its reply awaited.
    void tick(ParcelHandoverDialogState& dialog)
    {
        // Advances by exactly one interval, so one poll falls due, then waits on the real event
        // loop for the server's reply.
        timers.advance(ParcelHandoverDialogState::PollInterval);
        EXPECT_TRUE(waitUntil([&] { return !dialog.polling(); }, 15000));
    }

    // With the default y the stroke goes from (0.2, 0.5) up to (0.5, 0.3) and down to (0.8, 0.5).
    // A y below 0.2 would put the middle point at a negative height.
    static void drawStroke(SignatureController& pad, double y = 0.5)
    {
        pad.start({0.2, y});
        pad.move({0.5, y - 0.2});
        pad.move({0.8, y});
    }

    // What a tablet sends through the signing link.
    WorkspaceReply signOnTablet(const QString& url, const QString& name, const QByteArray& png)
    {
        const QJsonObject body{{"recipient_name", name},
                               {"signature_png", QString::fromLatin1(png.toBase64())},
                               {"acknowledged", true}};
        // Only the path of the link is used; the request goes out through the test server's own
        // client, whatever host the link names.
        return ws.request("POST", QUrl(url).path(), QJsonDocument(body).toJson());
    }

    // Gives the first match, or an empty object when there is none, so a missing row reads as
    // undefined values instead of failing on first().
    QJsonObject row(const QString& table, const QString& query)
    {
        const QJsonArray rows = ws.serviceSelect(table, query);
        return rows.isEmpty() ? QJsonObject{} : rows.first().toObject();
    }
    QJsonObject parcelRow() { return row(QStringLiteral("packages"), QStringLiteral("id=eq.") + parcelId); }
    QJsonObject sessionRow(const QString& id)
    {
        return row(QStringLiteral("parcel_handover_sessions"), QStringLiteral("id=eq.") + id);
    }
    // Counts sessions in every state, cancelled ones included, as the query filters by parcel
    // only.
    int sessionCount()
    {
        return int(ws.serviceSelect(QStringLiteral("parcel_handover_sessions"),
                                    QStringLiteral("package_id=eq.") + parcelId)
                       .size());
    }
};
