#pragma once

#include "core/incidents/incident_report.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The organization's incident reports in the cloud: one row of "incidents" per report, keyed by
// (organization_id, client_record_id), and one row of "incident_photos" per attachment stored in
// the bucket. Holds no state; the caller gives the organization.
class SupabaseIncidentRepository {
public:
    static inline const QString Table = QStringLiteral("incidents");
    static inline const QString PhotosTable = QStringLiteral("incident_photos");
    static inline const QString ConflictTarget = QStringLiteral("organization_id,client_record_id");
    static inline const QString NotSignedIn =
        QStringLiteral("Sign in to your company cloud workspace to sync incidents.");
    static inline const QString NoProperty = QStringLiteral("Add a property before saving an incident.");

    // Every report of the organization, latest incident first, each with its attachments
    // replaced by local copies (a reference stays where no copy could be made). Failures pass.
    QCoro::Task<QList<IncidentReport>> readAll(QString organizationId);
    // Writes the report's row, uploads its local files and makes the photo rows match them.
    // A stored object and its row are removed only when no attachment names a local file that
    // is missing: one computer's disk never deletes what the organization keeps. Throws
    // AppError without a signed-in user or a building, and the backend's errors.
    QCoro::Task<void> write(IncidentReport report, QString organizationId);

    static QJsonObject toRow(const IncidentReport& report, const QString& organizationId,
                             const QJsonValue& buildingId, const QJsonValue& apartmentId);
    // The report of a row, without attachments.
    static IncidentReport fromRow(const QJsonObject& row);
};
