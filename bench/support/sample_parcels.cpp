/*
 * Makes up parcel records and installs the homes they are used in, with secrets held in memory.
 * The cloud variant builds on the plain one: it passes in a recording network, then signs the
 * workspace's account in. The caller gets a reference to that network to read the recorded
 * requests from.
 */
#include "sample_parcels.h"

#include "bench_workspace.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/secret_store.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "rest_replay.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

QList<PackageRecord> sampleParcels(int count, qint64 firstId)
{
    static const QStringList Carriers{"UPS", "FedEx",  "Amazon",    "USPS",
                                      "DHL", "OnTrac", "LaserShip", "Other"};
    QList<PackageRecord> list;
    list.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        PackageRecord p;
        p.id = QStringLiteral("PKG-%1").arg(firstId + i);
        // Twenty apartments to a floor: index 45 gives 100 * (2 + 2) + 5 = 405. 20 times 30 is
        // 600, so apartments and residents repeat together and a resident keeps one apartment.
        p.apartmentNumber = QString::number(100 * (2 + i / 20 % 30) + i % 20);
        p.residentId = QStringLiteral("res-%1").arg(i % 600);
        p.residentName = QStringLiteral("Resident Number %1").arg(i % 600);
        p.residentEmail = QStringLiteral("resident%1@example.com").arg(i % 600);
        p.barcode = QStringLiteral("1Z%1").arg(999000000LL + i * 7919LL);
        p.carrier = Carriers[i % Carriers.size()];
        p.description = i % 4 ? QStringLiteral("Medium box") : QStringLiteral("Envelope, signature required");
        // The first two of each ten are still waiting: 0, 1, 10, 11 and so on.
        p.status = i % 10 < 2 ? PackageRecord::Received : PackageRecord::PickedUp;
        p.receivedAt = start.addSecs(static_cast<qint64>(i) * 600);
        p.notificationStatus = PackageRecord::Sent;
        list.append(std::move(p));
    }
    return list;
}

void installParcelHome(QTemporaryDir& dir, std::unique_ptr<QNetworkAccessManager> network)
{
    Environment::Parts parts;
    parts.secrets = std::make_shared<InMemorySecretStore>();
    parts.network = std::move(network);
    installHome(dir, std::move(parts));
}

RecordingNetwork& installCloudParcelHome(QTemporaryDir& dir, const WorkspaceServer& server,
                                         const Workspace& workspace)
{
    auto recording = std::make_unique<RecordingNetwork>();
    // Taken before the pointer is moved away. The home owns the network from then on, so the
    // reference must not be used after the home has let go of it.
    RecordingNetwork& network = *recording;
    installParcelHome(dir, std::move(recording));
    SaasRuntime::setBuildConfig(SaasConfig{});
    signInCloud(server, workspace.email, workspace.password);
    return network;
}

} // namespace bench
