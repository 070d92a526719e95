/*
 * Writes entries to the shift log. New entries and changes both take their columns from
 * ShiftLogValues::columns(), and add() alone puts the organization and the author on top. A column
 * added to columns() is therefore also rewritten by every update.
 */
#include "core/activity/shift_log_repository.h"

#include "core/app_error.h"
#include "platform/backend/backend_client.h"

QJsonObject ShiftLogValues::columns() const
{
    QJsonObject row;
    row.insert(QStringLiteral("shift_date"), shiftDate.toString(QStringLiteral("yyyy-MM-dd")));
    row.insert(QStringLiteral("shift_label"), shiftLabel);
    row.insert(QStringLiteral("entry"), entry);
    row.insert(QStringLiteral("entry_type"), managerInstruction ? ManagerInstruction : Activity);
    return row;
}

QCoro::Task<void> ShiftLogRepository::add(QString organizationId, QString authorUserId,
                                          ShiftLogValues values) const
{
    QJsonObject row = values.columns();
    row.insert(QStringLiteral("organization_id"), organizationId);
    row.insert(QStringLiteral("author_user_id"), authorUserId);
    const QJsonValue rows = row;
    co_await m_client->from(Table).insert(rows);
}

QCoro::Task<void> ShiftLogRepository::update(QString organizationId, QString id, ShiftLogValues values) const
{
    const QJsonObject changes = values.columns();
    // A filter that matches nothing is not an error to the backend, so the rows handed back are
    // the only sign of success. An id from another organization gives an empty array and ends in
    // the throw below.
    const QJsonArray changed = co_await m_client->from(Table)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .eq(QStringLiteral("id"), id)
                                   .update(changes, true);
    if (changed.isEmpty())
        throw AppError::state(NothingChanged);
}
