#pragma once

#include "core/directory/cloud_directory_snapshot.h"
#include "core/directory/property_settings.h"
#include "core/directory/resident.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct DirectoryState;

// Moves the directory between the organization's cloud (SupabaseDirectoryRepository) and the
// local stores of this computer.
//
// - pull() reads the building into a snapshot (the cloud wins, but for photo data not yet
//   uploaded); a caller applies it to the local stores.
// - pushLocal() writes the whole local directory into the cloud (the local side wins for every
//   column it sends, nothing is deleted), then replaces the local directory with a pull.
// - importCloudIntoLocal() replaces the local directory with a pull.
//
// Every operation keeps to the organization it began in: the snapshot names it, and what is
// written of it locally goes to that organization's stores, or nowhere once the application no
// longer works there (signed out, another organization chosen).
//
// Residents saved on this computer whose push has not reached the cloud wait in the directory
// store's queue (the local-first engine's, per organization, across restarts): a pull first
// replays them in one batch and keeps those still waiting in its snapshot, over the cloud's copy,
// so a page that replaces its list with a snapshot never drops them. A screen queues residents
// in the same step as it saves them. A replay the server answered with a failure is not tried
// again by the pulls of the next ResidentDirectoryService::ReplayPauseMs (the reloads its own
// writes cause among them), unless a save queues residents again.
//
// A resident the cloud refuses for a reason no retry cures (a photo that is no picture or that
// the storage will not take, a row refused by the table's rules) is parked with the reason: it
// leaves the queue, so the others still reach the cloud, and it is kept over the cloud's copy
// as a queued one is, until it is queued again (saved again).
//
// Failures: AppError with the sentences below and the repository's; server and network errors
// pass to the caller as BackendError. Holds no state: make one where it is needed.
class DirectorySyncService {
public:
    static inline const QString NoCloudData =
        QStringLiteral("No cloud directory data is available to download.");

    explicit DirectorySyncService(DirectoryState& state);
    DirectorySyncService(); // on DirectoryState::shared()

    // None without a ready cloud or an active organization; the empty snapshot when the
    // organization has no building. With preserveLocalPhotos, a local resident lends its photo
    // (see SupabaseDirectoryRepository::readSnapshot).
    QCoro::Task<std::optional<CloudDirectorySnapshot>> pull(bool preserveLocalPhotos = true);

    // Uploads the local directory (building from the property settings, every apartment,
    // every resident with its photo), then applies a pull: the residents when it has any, the
    // extra apartments and the apartment side maps always. Gives the residents the cloud refused
    // for good (parked): id to reason. Throws "Cloud workspace is not connected." or "Unable to
    // create or find the cloud building." (state). A failure leaves the local directory as it
    // was; what was written stays written.
    QCoro::Task<QMap<QString, QString>> pushLocal();

    // Replaces the local residents, extra apartments and side maps with a pull. Throws
    // NoCloudData (state) when there is nothing.
    QCoro::Task<void> importCloudIntoLocal();

    // Writes the snapshot over the local stores of its organization: its residents (see
    // replaceLocalResidents), unless it has none and keepResidentsWhenEmpty is false; its
    // apartments without residents as the extra apartments; its types and footages in place of
    // the local side maps. Nothing once the application no longer works in that organization.
    QCoro::Task<void> applySnapshot(CloudDirectorySnapshot snapshot, bool keepResidentsWhenEmpty);

    // Inserts one apartment ("Vacant") into the organization's building, making the building
    // from the property settings when there is none. Throws "Enter a valid apartment number,
    // type and size." before any request for a blank number, a type outside the seven or a
    // footage below 1; "Cloud workspace is not connected."; "Unable to create or find the
    // cloud building."; the server's error for a number the building already has.
    QCoro::Task<void> createApartment(QString apartmentNumber, QString unitType,
                                      std::optional<qint64> squareFootage);
    // Sets the unit type and footage (none clears it) of the building's apartment of exactly
    // this number; nothing without a ready cloud, an organization or a building, or when no
    // apartment matches.
    QCoro::Task<void> updateApartmentMetadata(QString apartmentNumber, QString unitType,
                                              std::optional<qint64> squareFootage);
    // Writes the company and the property with the logo (see the repository), then empties
    // the property settings cache. Nothing without a ready cloud or organization.
    QCoro::Task<void> saveCompanySettings(PropertySettings settings);
    // The photo's bytes as base64; none without a ready cloud or organization, or for a path
    // outside the organization's folder. Download errors pass.
    QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString objectPath);

    // Writes the local directory (the change gives the new list from the stored one) and, in
    // the cloud with an organization, marks pending the residents it made new or different and
    // those saved (whether they changed or not), as one step with respect to other writes: a
    // pull that replaces the list meanwhile keeps them. Gives the ids marked. Throws AppError
    // when it cannot be stored, and what the change throws.
    QCoro::Task<QStringList> saveForCloud(std::function<QList<Resident>(QList<Resident>)> change,
                                          QStringList saved = {});
    // Merges the imported residents into the local directory as ResidentSpreadsheetImport::
    // mergeInto() does, writing the rows of the residents it changes or adds alone (neither is
    // the directory copied nor its other rows written), and marks those pending as saveForCloud
    // does, in one durable write. Gives the directory as then stored.
    QCoro::Task<QList<Resident>> importResidents(QList<Resident> imported);
    // Puts the resident in place of the stored one with the same id, writing its row alone, and
    // marks it pending as saveForCloud does, in one durable write. Throws AppError
    // ResidentDirectoryService::NotFound (nothing written) for an unknown id.
    QCoro::Task<void> saveResident(Resident resident);
    // Residents of `after` that are new or differ from the record of the same id in `before`.
    static QStringList changedIds(const QList<Resident>& before, const QList<Resident>& after);

    // Residents saved locally whose push has not succeeded. Marking is kept per organization
    // (the local mode's list is never retried; signed in without an organization, they wait for
    // the user's next one) and survives restarts; marking a parked resident releases it.
    QCoro::Task<void> markPending(QStringList residentIds);
    QCoro::Task<bool> isPending(QString residentId);
    QCoro::Task<QStringList> pendingResidentIds();
    // The active organization's parked residents: id to reason.
    QCoro::Task<QMap<QString, QString>> parkedResidents();
    // The same of a given organization, as a pull's snapshot names it.
    static QStringList pendingResidentIdsOf(const QString& organizationId);
    static QMap<QString, QString> parkedResidentsOf(const QString& organizationId);
    // Pushes the pending residents that are still in the local list; those written stop being
    // pending, those refused for good are parked. True when none is left pending.
    QCoro::Task<bool> retryPending();
    // Replaces the organization's local resident list with pulled residents as one step with
    // respect to other writes, keeping every resident that is pending or parked at that moment
    // (over the pulled copy). Pages that apply a snapshot's residents use this, with the
    // snapshot's organization, instead of a plain save. Nothing once the application no longer
    // works in that organization.
    QCoro::Task<void> replaceLocalResidents(QString organizationId, QList<Resident> pulled);
    // The pulled list with the pending local residents put over (same id) or after it, as the
    // engine keeps them.
    static QList<Resident> withPendingResidents(QList<Resident> pulled, const QList<Resident>& local,
                                                const QStringList& pendingIds);

private:
    DirectoryState* m_state;
};
