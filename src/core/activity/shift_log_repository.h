#pragma once

#include "core/activity/activity_table.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

// The four values of an activity entry a writer chooses; the rest is the server's or fixed at
// insertion.
struct ShiftLogValues {
    static inline const QString Activity = QStringLiteral("activity");
    static inline const QString ManagerInstruction = QStringLiteral("manager_instruction");

    QDate shiftDate;
    QString shiftLabel;
    QString entry;
    bool managerInstruction = false;

    // shift_date (yyyy-MM-dd), shift_label, entry, entry_type.
    QJsonObject columns() const;
};

// The organization's activity log, cloud table "shift_log_entries": the newest entries with
// their author's and last editor's names, new entries, and changes to one entry. Rows are
// objects keyed by column name. The caller gives the organization; every query is filtered by
// it. An update the row rules hide (no row changed) is a failure; the backend's errors pass to
// the caller. A value over the backend client.
class ShiftLogRepository : public ActivityTable<ShiftLogRepository> {
public:
    static inline const QString Table = QStringLiteral("shift_log_entries");
    static inline const QString NothingChanged = QStringLiteral("No row was changed.");
    static inline const QString Columns = QStringLiteral(
        "id,author_user_id,shift_date,shift_label,entry,entry_type,created_at,updated_at,updated_by,"
        "author:profiles!shift_log_entries_author_user_id_profiles_fkey(full_name),"
        "editor:profiles!shift_log_entries_updated_by_profiles_fkey(full_name)");
    static constexpr int NewestLimit = 20;

    using ActivityTable::ActivityTable;

    // A new entry written by `authorUserId` (who must be the signed-in user).
    QCoro::Task<void> add(QString organizationId, QString authorUserId, ShiftLogValues values) const;
    // Changes the four values of the organization's entry `id`; author and organization stay.
    // Throws NothingChanged (state) when the rules let no row change.
    QCoro::Task<void> update(QString organizationId, QString id, ShiftLogValues values) const;
};
