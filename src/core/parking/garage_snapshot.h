#pragma once

#include "core/parking/supabase_parking_repository.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What one read of a building of the parking garage brought, with the lookups the page, its
// panels and its report make on it: the apartments and residents, the active spaces (highest
// display order first), the active assignments, the newest-first documents of those assignments
// and the garage drawing when it decodes. Only object rows are kept. A value: a change reads the
// building again and replaces it whole.
class GarageSnapshot {
public:
    GarageSnapshot() = default;
    GarageSnapshot(const ParkingBuildingRows& rows, const QJsonArray& documents, QByteArray planBytes,
                   std::optional<double> planAspectRatio);

    // The building's rows, its drawing (left out when it cannot be read or does not decode) and
    // the documents of its active assignments.
    static QCoro::Task<GarageSnapshot> read(SupabaseParkingRepository cloud, QString organizationId,
                                            QString buildingId);
    // The drawing's width over its height; none when the bytes do not decode. Decoded on a worker.
    static QCoro::Task<std::optional<double>> readPlanAspectRatio(QByteArray bytes);

    const QJsonArray& apartments() const { return m_apartments; }
    const QJsonArray& residents() const { return m_residents; }
    const QJsonArray& spaces() const { return m_spaces; }
    const QJsonArray& assignments() const { return m_assignments; }
    const QJsonArray& documents() const { return m_documents; }
    const QByteArray& planBytes() const { return m_planBytes; }
    std::optional<double> planAspectRatio() const { return m_planAspectRatio; }

    std::optional<QJsonObject> space(const QString& id) const;
    std::optional<QJsonObject> resident(const QString& id) const;
    std::optional<QJsonObject> assignment(const QString& id) const;
    std::optional<QJsonObject> document(const QString& id) const;
    // The space's active assignment; none when it is available.
    std::optional<QJsonObject> assignmentOf(const QString& spaceId) const;
    // The newest document of the assignment and type.
    std::optional<QJsonObject> latestDocument(const QString& assignmentId, const QString& typeKey) const;
    // The apartment's number; "" when it is not read or has none.
    QString apartmentNumber(const QJsonValue& apartmentId) const;
    // The spaces with no active assignment.
    int availableCount() const;
    // Whether the assignment's three documents are current on that day.
    bool documentsCurrent(const QString& assignmentId, const QDate& day) const;

private:
    QJsonArray m_apartments;
    QJsonArray m_residents;
    QJsonArray m_spaces;
    QJsonArray m_assignments;
    QJsonArray m_documents;
    QByteArray m_planBytes;
    std::optional<double> m_planAspectRatio;
};
