#pragma once

#include "core/directory/cloud_directory_snapshot.h"
#include "core/directory/property_settings.h"
#include "core/directory/resident.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// One organization's directory in the cloud tables "buildings", "apartments" and "residents",
// with the photos and logos in the bucket "organization-assets". The organization's building is
// its newest "buildings" row. Reads give snapshots and rows, writes take what this computer
// holds as arguments: the repository reads and writes no local store (DirectorySyncService
// applies what it reads).
//
// Reads page through every row (the service caps the rows of one read); writes are batched:
// one upsert per group of apartments, one per group of residents.
//
// Failures: AppError (state, format, generic) with the sentences below; server and network
// errors pass to the caller as BackendError. A value over the client and the organization.
class SupabaseDirectoryRepository {
public:
    static inline const QString AssetsBucket = QStringLiteral("organization-assets");
    static inline const QString PlaceholderBuilding = QStringLiteral("Main Property");
    static inline const QString NotConnected = QStringLiteral("Cloud workspace is not connected.");
    static inline const QString NoBuilding = QStringLiteral("Unable to create or find the cloud building.");
    // Rows asked for by one read of a paged list; the server may return fewer.
    static constexpr int PageSize = 1000;
    // Rows sent in one batched write.
    static constexpr int WriteBatchSize = 500;

    enum class ImageSubject { Logo, ResidentPhoto };

    // What a push writes of the apartments besides the pushed residents: the numbers to
    // write and what this computer knows of them.
    struct LocalApartments {
        QStringList numbers;
        QList<Resident> residents; // the local directory: occupancy comes from these first
        QMap<QString, QString> unitTypes;
        QMap<QString, qint64> squareFootages;
    };

    SupabaseDirectoryRepository(BackendClient& client, QString organizationId);

    // The active organization's, over the process's backend client; none without a client or
    // an active organization.
    static QCoro::Task<std::optional<SupabaseDirectoryRepository>> open();

    const QString& organizationId() const { return m_organizationId; }

    // The building as the cloud holds it; the empty snapshot when the organization has none.
    // Residents whose apartment is not among the building's apartments are left out. A local
    // resident matched by id (else by apartment and name) lends date texts the cloud cannot
    // hold and, with preserveLocalPhotos, its photo data while it has no cloud path and its
    // path when the row has none.
    QCoro::Task<CloudDirectorySnapshot> readSnapshot(QList<Resident> local, bool preserveLocalPhotos) const;

    // A resident the cloud refused for a reason no retry cures (see retryCanCure), with that
    // reason as a page shows it (refusalReason).
    struct Refusal {
        Resident resident;
        QString reason;
    };
    struct PushResult {
        QList<Resident> written;
        QList<Refusal> refused;
    };

    // Writes the apartments and the residents (each with its photo) into the organization's
    // building, made or updated from the settings first. Occupancy is from the local residents
    // of a number, else the pushed ones, else the cloud's; type and footage from the local maps,
    // else the cloud's. A resident whose photo or row (or apartment row) the cloud refuses for
    // good is left out and reported, the others are written: a batch refused for good is sent
    // again row by row. Throws NoBuilding (state); any failure a retry may cure passes.
    QCoro::Task<PushResult> pushResidents(PropertySettings settings, QList<Resident> residents,
                                          LocalApartments apartments) const;

    // The id of the organization's building; empty when it has none.
    QCoro::Task<QString> buildingId() const;
    // The building row written from the settings (inserted when there is none, updated only
    // where it differs); none when the insert gives no row back.
    QCoro::Task<std::optional<QJsonObject>> ensureBuilding(PropertySettings settings) const;
    // Inserts one "Vacant" apartment into that building; the server's error for a number the
    // building already has.
    QCoro::Task<void> insertApartment(QString buildingId, QString apartmentNumber, QString unitType,
                                      std::optional<qint64> squareFootage) const;
    // Sets the unit type and footage (none clears it) of the building's apartment of exactly
    // this number, the building written from the settings first; nothing without a building or
    // when no apartment matches.
    QCoro::Task<void> updateApartmentMetadata(PropertySettings settings, QString apartmentNumber,
                                              QString unitType, std::optional<qint64> squareFootage) const;
    // Writes the company (organization row) and the property (building) with the logo. Throws
    // "Unable to find the organization building." (state), "The property logo must be PNG,
    // JPG, or WebP." (format).
    QCoro::Task<void> saveCompanySettings(PropertySettings settings) const;
    // The photo's bytes as base64; none for a path outside the organization's folder (then
    // nothing is requested). Download errors pass.
    QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString objectPath) const;
    // Uploads a resident's photo (base64 image bytes) to "<org>/residents/<id>.<ext>" and
    // returns that path. Throws the resident photo's format error.
    QCoro::Task<QString> uploadResidentPhoto(QString residentId, QString photoBase64) const;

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
    BackendClient* m_client;
    QString m_organizationId;
};
