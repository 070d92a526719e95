#pragma once

#include "core/inspections/inspection_database_service.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

// Apartment inspections as a building's staff records them: 61 checklist items in 8 sections,
// a few defects each, one an hour over 30 floors.

namespace bench {

constexpr int InspectionChecklistItems = 61;

// The checklist of inspection n.
QJsonObject sampleInspectionPayload(int n);
// Inspection n as a save writes it; its identifier from its creation hour.
InspectionDraft sampleInspection(int n);
// The row a save writes for the draft, as the file's columns hold it.
QVariantMap storedInspectionRow(const InspectionDraft& draft);
// Writes the rows into the inspection file's table in one transaction, past the store.
void insertInspectionRows(const QString& path, const QList<QVariantMap>& rows);
// The same rows as one JSON array: the rows' columns, each payload as the object its text holds.
QJsonArray plainInspectionArray(const QList<QVariantMap>& rows);
// That array as one JSON file would hold it, compact.
QByteArray plainInspectionRows(const QList<QVariantMap>& rows);

} // namespace bench
