#pragma once

#include "core/app_error.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

// A change to one row of the organization in a table of the staff schedule or the porter plan,
// asked back. The row rules hide a row of another organization, or one the caller may not
// change, and then nothing comes back: that is a refusal, never a silent success.
namespace OwnRowChange {

inline const QString Refused =
    QStringLiteral("The change was refused: no such row could be changed in this company workspace.");

// Updates the organization's row by id; Refused when none came back.
inline QCoro::Task<void> update(BackendClient& client, QString table, QString organization, QString id,
                                QJsonObject values)
{
    const QJsonArray changed = co_await client.from(table)
                                   .eq(QStringLiteral("id"), id)
                                   .eq(QStringLiteral("organization_id"), organization)
                                   .update(values, true);
    if (changed.isEmpty())
        throw AppError::generic(Refused);
}

} // namespace OwnRowChange
