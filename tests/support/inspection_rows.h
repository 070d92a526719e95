#pragma once

#include <QString>

// A row put into an inspection file past the store (over the row of its id, if any), as an older
// program or a damaged file has it: no resident, no inspector, no counts. False when it could not
// be written.
bool insertInspectionRow(const QString& file, const QString& id, const QString& apartment,
                         const QString& inspectedAt, const QString& payload);
