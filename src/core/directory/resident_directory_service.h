#pragma once

#include "core/directory/resident.h"
#include "core/directory/resident_import_result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The resident directory of the active organization on this computer: one JSON list under
// the organization's scoped key (".local" without a ready cloud). No pending-write queue:
// pages that pull the cloud replace the list, local changes are pushed when they are made.
//
// Writes are serialised through the home's resident lock (residentWritesLock): a save that
// starts while an update is between its read and its write runs after it, so neither is
// overwritten by the other.
class ResidentDirectoryService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.resident_directory.v1");

    // The stored residents; missing, empty or non-list text reads as none, and elements that
    // are not objects are skipped.
    QCoro::Task<QList<Resident>> loadSaved();
    // Replaces the stored directory with exactly this list. Throws AppError when it cannot be
    // stored.
    QCoro::Task<void> save(QList<Resident> residents);
    // Puts the resident in place of the stored one with the same id, keeping its position.
    // Throws AppError "Resident record was not found." (nothing written) for an unknown id.
    QCoro::Task<void> updateResident(Resident resident);
    // Reads, changes and writes the list as one step with respect to the other writes.
    QCoro::Task<void> modify(std::function<QList<Resident>(QList<Resident>)> change);
    // modify() on the list of the organization an operation began in (empty: the local list),
    // whatever the active one is now; nothing is written, and false returned, once the
    // application no longer works there (TenantScopedStorage::stillWorksIn).
    QCoro::Task<bool> modifyOf(QString organizationId,
                               std::function<QList<Resident>(QList<Resident>)> change);
    // The stored residents of that organization (empty: the local list).
    static QList<Resident> savedOf(const QString& organizationId);

    // Lets the user choose a resident spreadsheet (.xlsx; .xls files are listed too, to be told
    // that they cannot be read) and reads it off the user-interface thread. None when the
    // dialog is cancelled or the file is empty. Throws AppError as importBytes does, or when the
    // file cannot be read. Stores nothing.
    QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel();
    // The residents and apartment data of a workbook file's bytes (see ResidentSpreadsheetImport).
    // Throws AppError with one sentence for a file that gives none. Stores nothing.
    static ResidentImportResult importBytes(const QByteArray& bytes);

    static QList<Resident> decode(const QString& stored);
    static QString encode(const QList<Resident>& residents);

private:
    QCoro::Task<QString> storedKey() const;
    QList<Resident> readAt(const QString& key) const;
    void writeAt(const QString& key, const QList<Resident>& residents) const;
};
