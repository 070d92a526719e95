#pragma once

#include "core/front_desk/package_record.h"

#include <QList>

#include <memory>

class QNetworkAccessManager;
class QTemporaryDir;

namespace bench {

class RecordingNetwork;
struct WorkspaceServer;
struct Workspace;

// Parcels as a busy front desk logs them: eight carriers, 600 residents over 30 floors, one in
// five still waiting; identifiers counted up from firstId.
QList<PackageRecord> sampleParcels(int count, qint64 firstId);

// A home whose secrets stay in memory (no keychain on the bench machine); its network the one
// given, else a plain one.
void installParcelHome(QTemporaryDir& dir, std::unique_ptr<QNetworkAccessManager> network = nullptr);

// installParcelHome() in cloud mode on `server`, `workspace`'s owner signed in, its network one
// that records the requests sent (returned).
RecordingNetwork& installCloudParcelHome(QTemporaryDir& dir, const WorkspaceServer& server,
                                         const Workspace& workspace);

} // namespace bench
