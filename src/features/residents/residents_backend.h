#pragma once

#include "core/models/resident.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What the resident screens take from the cloud directory and from the user's files, in the
// shape the screens use.
namespace ResidentsBackend {

struct Snapshot {
    QString buildingName;
    QList<Resident> residents;
    int apartmentCount = 0;
};

struct ApartmentMetadata {
    QString unitType;
    std::optional<qint64> squareFootage;
};

struct Import {
    QList<Resident> residents;
    QString sheetName;
    int skippedRows = 0;
    int apartmentCount = 0;
    QList<std::pair<QString, ApartmentMetadata>> apartments; // in the import's order
};

// The organization's cloud directory, or none without a cloud client or organization.
QCoro::Task<std::optional<Snapshot>> pull(bool preserveLocalPhotos);
QCoro::Task<void> pushLocal();
QCoro::Task<void> importCloudIntoLocal();
QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString path);
// Residents saved here whose push has not reached the cloud yet: kept through pulls and
// pushed again before the next one replaces the list.
QCoro::Task<void> markPending(QStringList residentIds);
QCoro::Task<QSet<QString>> pendingIds();

// The resident spreadsheet the user picks, read; none when cancelled.
QCoro::Task<std::optional<Import>> pickAndImportExcel();
// The bytes of one image file the user picks; none when cancelled or empty.
QCoro::Task<std::optional<QByteArray>> pickImage();

} // namespace ResidentsBackend
