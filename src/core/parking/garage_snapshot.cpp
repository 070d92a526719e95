/*
 * Loads a building's parking data in one coroutine and answers lookups on the result from memory.
 * read() fetches the rows first, because both later requests depend on them: the drawing needs the
 * layout path and the documents need the assignment ids. The constructor then filters each array
 * down to its objects, and the lookups pass those stored arrays to ParkingRules. Nothing changes a
 * snapshot's contents after construction, so its answers stay consistent with each other.
 */
#include "core/parking/garage_snapshot.h"

#include "core/parking/parking_rules.h"
#include "core/store/json_text.h"
#include "platform/run_on_worker.h"

#include <QStringList>

#include <exception>
#include <functional>

namespace {

// Drops array elements that are not JSON objects and keeps the rest in their order, which matters
// because the spaces and documents arrive sorted.
QJsonArray garageObjectRows(const QJsonArray& rows)
{
    QJsonArray objects;
    for (const QJsonValue& v : rows) {
        if (v.isObject())
            objects.append(v);
    }
    return objects;
}

QString garageRowId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

} // namespace

// The plan bytes and ratio are stored as given; pairing them is left to the caller, as read()
// does.
GarageSnapshot::GarageSnapshot(const ParkingBuildingRows& rows, const QJsonArray& documents,
                               QByteArray planBytes, std::optional<double> planAspectRatio)
    : m_apartments(garageObjectRows(rows.apartments)), m_residents(garageObjectRows(rows.residents)),
      m_spaces(garageObjectRows(rows.spaces)), m_assignments(garageObjectRows(rows.assignments)),
      m_documents(garageObjectRows(documents)), m_planBytes(std::move(planBytes)),
      m_planAspectRatio(planAspectRatio)
{
}

// The parameters are taken by value so that they live in the coroutine frame across each co_await.
// A failure of the rows or documents request reaches the awaiting caller; only a failure around
// the drawing is swallowed.
QCoro::Task<GarageSnapshot> GarageSnapshot::read(SupabaseParkingRepository cloud, QString organizationId,
                                                 QString buildingId)
{
    const ParkingBuildingRows rows = co_await cloud.buildingRows(organizationId, buildingId);
    QByteArray planBytes;
    std::optional<double> planAspectRatio;
    if (rows.layoutPath) {
        // A drawing that cannot be read is simply not shown.
        try {
            const QByteArray bytes = co_await cloud.download(*rows.layoutPath);
            planAspectRatio = co_await readPlanAspectRatio(bytes);
            // Bytes are kept only once a ratio was decoded, so a file that downloads but is no
            // readable drawing leaves both empty.
            if (planAspectRatio)
                planBytes = bytes;
        } catch (const std::exception&) {
            planBytes.clear();
            planAspectRatio.reset();
        }
    }
    QStringList active;
    for (const QJsonValue& v : rows.assignments)
        active.append(garageRowId(v.toObject()));
    QJsonArray documents;
    // With no assignments there is nothing to ask for: the request is skipped and the documents
    // stay an empty array.
    if (!active.isEmpty())
        documents = co_await cloud.documents(organizationId, buildingId, active);
    co_return GarageSnapshot(rows, documents, std::move(planBytes), planAspectRatio);
}

QCoro::Task<std::optional<double>> GarageSnapshot::readPlanAspectRatio(QByteArray bytes)
{
    // Named: g++ 12 destroys a temporary inside a co_await expression twice.
    std::function<std::optional<double>()> decode = [bytes] { return ParkingRules::planAspectRatio(bytes); };
    co_return co_await runOnWorker<std::optional<double>>(std::move(decode));
}

std::optional<QJsonObject> GarageSnapshot::space(const QString& id) const
{
    return ParkingRules::rowById(m_spaces, id);
}

std::optional<QJsonObject> GarageSnapshot::resident(const QString& id) const
{
    return ParkingRules::rowById(m_residents, id);
}

std::optional<QJsonObject> GarageSnapshot::assignment(const QString& id) const
{
    return ParkingRules::rowById(m_assignments, id);
}

std::optional<QJsonObject> GarageSnapshot::document(const QString& id) const
{
    return ParkingRules::rowById(m_documents, id);
}

std::optional<QJsonObject> GarageSnapshot::assignmentOf(const QString& spaceId) const
{
    return ParkingRules::assignmentOf(m_assignments, spaceId);
}

std::optional<QJsonObject> GarageSnapshot::latestDocument(const QString& assignmentId,
                                                          const QString& typeKey) const
{
    return ParkingRules::latestDoc(m_documents, assignmentId, typeKey);
}

QString GarageSnapshot::apartmentNumber(const QJsonValue& apartmentId) const
{
    return ParkingRules::apartmentNumber(m_apartments, apartmentId);
}

// Counts space by space instead of subtracting array sizes. With 10 spaces and 4 assignments, one
// of them for a space not in the list, the result is 7, not 6.
int GarageSnapshot::availableCount() const
{
    int available = 0;
    for (const QJsonValue& v : m_spaces) {
        if (!assignmentOf(garageRowId(v.toObject())))
            ++available;
    }
    return available;
}

// Stops at the first type whose newest document is not current on the day. A type without a
// document reaches docStatus as an empty optional.
bool GarageSnapshot::documentsCurrent(const QString& assignmentId, const QDate& day) const
{
    for (const ParkingRules::DocumentType& type : ParkingRules::documentTypes()) {
        if (ParkingRules::docStatus(latestDocument(assignmentId, type.key), day) !=
            ParkingRules::DocStatus::Current)
            return false;
    }
    return true;
}
