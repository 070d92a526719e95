#pragma once

#include "core/directory/resident.h"
#include "core/directory/resident_import_result.h"

#include <QByteArray>
#include <QList>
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
    QList<Resident> residents; // the residents still waiting for a push included
    int apartmentCount = 0;
};

// The organization's cloud directory, or none without a cloud client or organization. Residents
// waiting for a push are pushed first; those still waiting stay in the snapshot.
QCoro::Task<std::optional<Snapshot>> pull(bool preserveLocalPhotos);
// Replaces the local residents with pulled ones, keeping those waiting for a push.
QCoro::Task<void> storePulledResidents(QList<Resident> residents);
QCoro::Task<void> pushLocal();
QCoro::Task<void> importCloudIntoLocal();
QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString path);
// Residents saved here whose push has not reached the cloud yet.
QCoro::Task<void> markPending(QStringList residentIds);
QCoro::Task<QSet<QString>> pendingIds();

// The resident spreadsheet the user picks, read; none when cancelled.
QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel();
// The bytes of one image file the user picks; none when cancelled or empty.
QCoro::Task<std::optional<QByteArray>> pickImage();

} // namespace ResidentsBackend
