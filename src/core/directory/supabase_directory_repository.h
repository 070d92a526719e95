#pragma once

#include "core/directory/cloud_directory_snapshot.h"
#include "core/directory/property_settings.h"
#include "core/directory/resident.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
struct DirectoryState;

// Moves the directory between the organization's cloud tables ("buildings", "apartments",
// "residents", photos in the bucket "organization-assets") and the local stores of this
// computer. The organization's building is its newest "buildings" row.
//
// - pull() reads the building into a snapshot (the cloud wins, but for photo data not yet
//   uploaded); a caller applies it to the local stores.
// - pushLocal() writes the whole local directory into the cloud (the local side wins for every
//   column it sends, nothing is deleted), then replaces the local directory with a pull.
// - importCloudIntoLocal() replaces the local directory with a pull.
//
// Residents saved on this computer whose push has not reached the cloud are kept "pending"
// (per organization, across restarts): every pull first retries their push and keeps those
// still pending in its snapshot, over the cloud's copy, so a page that replaces its list with
// a snapshot never drops them. A screen marks residents pending right after saving them
// locally in cloud mode.
//
// Reads page through every row (the service caps the rows of one read); writes are batched:
// one upsert per group of apartments, one per group of residents.
//
// Failures: AppError (state, format, generic) with the sentences below; server and network
// errors pass to the caller as BackendError. Holds no state: make one where it is needed.
class SupabaseDirectoryRepository {
public:
    static inline const QString AssetsBucket = QStringLiteral("organization-assets");
    static inline const QString PlaceholderBuilding = QStringLiteral("Main Property");
    // Rows asked for by one read of a paged list; the server may return fewer.
    static constexpr int PageSize = 1000;
    // Rows sent in one batched write.
    static constexpr int WriteBatchSize = 500;

    enum class ImageSubject { Logo, ResidentPhoto };

    explicit SupabaseDirectoryRepository(DirectoryState& state);
    SupabaseDirectoryRepository(); // on DirectoryState::shared()

    // None without a ready cloud or an active organization; the empty snapshot when the
    // organization has no building. Residents whose apartment is not among the building's
    // apartments are left out. With preserveLocalPhotos, a local resident matched by id (else
    // by apartment and name) lends its photo data while it has no cloud path, and its path
    // when the row has none.
    QCoro::Task<std::optional<CloudDirectorySnapshot>> pull(bool preserveLocalPhotos = true);

    // Uploads the local directory (building from the property settings, every apartment,
    // every resident with its photo), then applies a pull: the residents when it has any, the
    // extra apartments and the apartment side maps always. Throws "Cloud workspace is not
    // connected." or "Unable to create or find the cloud building." (state), "The resident
    // photo must be PNG, JPG, or WebP." (format). A failure leaves the local directory as it
    // was; what was written stays written.
    QCoro::Task<void> pushLocal();

    // Replaces the local residents, extra apartments and side maps with a pull. Throws
    // "No cloud directory data is available to download." (state) when there is nothing.
    QCoro::Task<void> importCloudIntoLocal();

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
    // Writes the company (organization row) and the property (building) with the logo, then
    // empties the property settings cache. Nothing without a ready cloud or organization.
    // Throws "Unable to find the organization building." (state), "The property logo must be
    // PNG, JPG, or WebP." (format).
    QCoro::Task<void> saveCompanySettings(PropertySettings settings);
    // The photo's bytes as base64; none without a ready cloud or organization, or for a path
    // outside the organization's folder (then nothing is requested). Download errors pass.
    QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString objectPath);
    // Uploads a resident's photo (base64 image bytes) to "<org>/residents/<id>.<ext>" and
    // returns that path. Throws "Cloud workspace is not connected." and the resident photo's
    // format error.
    QCoro::Task<QString> uploadResidentPhoto(QString residentId, QString photoBase64);

    // Residents saved locally whose push has not succeeded. Marking is kept per organization
    // (the local mode's list is never retried) and survives restarts.
    QCoro::Task<void> markPending(QStringList residentIds);
    QCoro::Task<bool> isPending(QString residentId);
    QCoro::Task<QStringList> pendingResidentIds();
    // Pushes the pending residents that are still in the local list; those written stop being
    // pending. True when none is left pending. Failures pass to the caller (the ids stay).
    QCoro::Task<bool> retryPending();
    // Replaces the local resident list with pulled residents as one step with respect to other
    // writes, keeping every resident that is pending at that moment (over the pulled copy).
    // Pages that apply a snapshot's residents use this instead of a plain save.
    QCoro::Task<void> replaceLocalResidents(QList<Resident> pulled);
    // The pulled list with the pending local residents put over (same id) or after it.
    static QList<Resident> withPendingResidents(QList<Resident> pulled, const QList<Resident>& local,
                                                const QStringList& pendingIds);

    // "png", "jpeg" or "webp" by the bytes' signature; else a format error whose sentence
    // names the logo or the resident photo.
    static QString imageExtension(const QByteArray& bytes, ImageSubject subject = ImageSubject::Logo);
    // The trimmed text as an ISO-8601 date or date-time, given as YYYY-MM-DD (the UTC date when
    // it carries a zone); none for anything else.
    static std::optional<QString> dateOrNull(const QString& text);
    // "<org>/residents/<id>.<ext>", every character of the id outside A-Z, a-z, 0-9, "_", "."
    // and "-" replaced by "_".
    static QString residentPhotoPath(const QString& organizationId, const QString& residentId,
                                     const QString& extension);
    // "<org>/buildings/<building>/logo.<ext>".
    static QString logoPath(const QString& organizationId, const QString& buildingId,
                            const QString& extension);
    // "Occupied" when a resident of the apartment is exactly "Occupied", else "Vacant".
    static QString occupancyOf(const QList<Resident>& residentsOfApartment);

private:
    struct Cloud;
    QCoro::Task<std::optional<Cloud>> cloud() const;
    QCoro::Task<std::optional<QJsonObject>> ensureBuilding(Cloud cloud, PropertySettings settings);
    QCoro::Task<CloudDirectorySnapshot> readSnapshot(Cloud cloud, bool preserveLocalPhotos);
    QCoro::Task<QStringList> pushResidents(Cloud cloud, QList<Resident> residents, bool allApartments);
    QCoro::Task<void> applySnapshot(CloudDirectorySnapshot snapshot, bool keepResidentsWhenEmpty);
    QCoro::Task<bool> retryPendingIn(Cloud cloud);
    QCoro::Task<QString> pendingKey() const;

    DirectoryState* m_state;
};
