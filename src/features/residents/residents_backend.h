#pragma once

#include "core/directory/resident.h"
#include "core/directory/resident_import_result.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the resident screens take from the cloud directory and from the user's files, in the
// shape the screens use.
namespace ResidentsBackend {

struct Snapshot {
    QString organizationId; // the organization it was read for
    QString buildingName;
    QList<Resident> residents; // the residents still waiting for a push, or refused, included
    int apartmentCount = 0;
    QSet<QString> pending;          // residents waiting for a push
    QMap<QString, QString> refused; // residents the cloud refused for good: id to reason
};

// The organization's cloud directory, or none without a cloud client or organization. Residents
// waiting for a push are pushed first; those still waiting stay in the snapshot.
QCoro::Task<std::optional<Snapshot>> pull(bool preserveLocalPhotos);
// Replaces the organization's local residents with pulled ones, keeping those waiting for a push
// or refused; nothing once the application no longer works in that organization.
QCoro::Task<void> storePulledResidents(QString organizationId, QList<Resident> residents);
// The local directory pushed; the residents the cloud refused for good (id to reason).
QCoro::Task<QMap<QString, QString>> pushLocal();
QCoro::Task<void> importCloudIntoLocal();
QCoro::Task<std::optional<QString>> downloadResidentPhoto(QString path);
// The local directory written from the stored one and, in the cloud, the residents it made new
// or different (and those named) marked to wait for a push, in one step. Gives the ids marked.
QCoro::Task<QStringList> saveForCloud(std::function<QList<Resident>(QList<Resident>)> change,
                                      QStringList saved = {});
// The imported residents merged into the local directory, those it changes or adds marked to
// wait for a push, in one step. Gives the directory as then stored.
QCoro::Task<QList<Resident>> importResidents(QList<Resident> imported);
// The resident put in place of the stored one with the same id, and marked to wait for a push.
// Throws "Resident record was not found." (nothing written) for an unknown id.
QCoro::Task<void> saveResident(Resident resident);
// Residents saved here whose push has not reached the cloud yet.
QCoro::Task<void> markPending(QStringList residentIds);
QCoro::Task<QSet<QString>> pendingIds();
// Residents the cloud refused for good: id to reason.
QCoro::Task<QMap<QString, QString>> refusedResidents();

// The resident spreadsheet the user picks, read; none when cancelled.
QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel();
// The bytes of one image file the user picks; none when cancelled or empty.
QCoro::Task<std::optional<QByteArray>> pickImage();

} // namespace ResidentsBackend
