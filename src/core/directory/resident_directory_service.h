#pragma once

#include "core/directory/resident.h"
#include "core/directory/resident_import_result.h"

#include "core/store/local_first_store.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct DirectoryState;

// The resident directory of the active organization on this computer: one JSON list under
// the organization's scoped key (".local" without a ready cloud), kept by the local-first
// engine (LocalFirstStore<Resident>). Its cloud side is the directory's tables: a batch of
// residents goes up with their apartments in a few batched requests (see
// SupabaseDirectoryRepository::pushResidents); DirectorySyncService reads the cloud back.
//
// Every write takes the store's turn (residentWritesLock), so a save that starts while an
// update is between its read and its write runs after it, and neither is overwritten.
class SerialWriteLock;

// The residents' store lock of the current home (its store lock of BaseKey).
SerialWriteLock& residentWritesLock();

class ResidentDirectoryService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.resident_directory.v1");
    // Pulls do not retry a push the server answered with a failure for this long.
    static constexpr int ReplayPauseMs = 10000;
    using Store = LocalFirstStore<Resident>;
    static inline const QString NotFound = QStringLiteral("Resident record was not found.");
    static inline const QString Unwritable = QStringLiteral("The resident directory could not be saved.");

    ResidentDirectoryService(); // on DirectoryState::shared()
    explicit ResidentDirectoryService(DirectoryState& state);

    // The stored residents; missing, empty or non-list text reads as none, and elements that
    // are not objects are skipped.
    QCoro::Task<QList<Resident>> loadSaved();
    // loadSaved() with only the named members of each resident read: for figures over the directory.
    QCoro::Task<QList<Resident>> loadSavedWith(QList<QLatin1String> members);
    // The residents of loadSavedWith() counted by the named members' values (see
    // LocalFirstStore::localCountedWith()).
    QCoro::Task<RecordCounts<Resident>> countSavedWith(QList<QLatin1String> members);
    // Replaces the stored directory with exactly this list. Throws AppError when it cannot be
    // stored.
    QCoro::Task<void> save(QList<Resident> residents);
    // Puts the resident in place of the stored one with the same id, keeping its position.
    // Throws AppError "Resident record was not found." (nothing written) for an unknown id.
    QCoro::Task<void> updateResident(Resident resident);
    // Reads, changes and writes the list as one step with respect to the other writes.
    QCoro::Task<void> modify(std::function<QList<Resident>(QList<Resident>)> change);

    // The engine under the directory, for the steps of one operation.
    Store& store() const { return *m_store; }
    // The queues and parked residents, without the engine's record type.
    static StoreBookkeeping bookkeeping();
    // Writes residents stored here to the operation's organization in one batch (see
    // Store::upload): their apartments with them, or with allApartments every apartment of the
    // local directory (those without residents too, even when no resident is given).
    QCoro::Task<Store::SharedMany> uploadIn(StoreOperation& op, QList<Resident> residents,
                                            bool allApartments);

    // Lets the user choose a resident spreadsheet (.xlsx; .xls files are listed too, to be told
    // that they cannot be read) and reads it off the user-interface thread. None when the
    // dialog is cancelled or the file is empty. Throws AppError as importBytes does, or when the
    // file cannot be read. Stores nothing.
    QCoro::Task<std::optional<ResidentImportResult>> pickAndImportExcel();
    // The residents and apartment data of a workbook file's bytes (see ResidentSpreadsheetImport).
    // Throws AppError with one sentence for a file that gives none. Stores nothing.
    static ResidentImportResult importBytes(const QByteArray& bytes);

    static QList<Resident> decode(const QString& stored);
    static QList<Resident> decode(const QByteArray& utf8);
    static QString encode(const QList<Resident>& residents);

private:
    class Hooks;

    explicit ResidentDirectoryService(DirectoryState* state);

    std::shared_ptr<Hooks> m_hooks;
    std::shared_ptr<Store> m_store;
};
