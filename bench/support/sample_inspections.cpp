/*
 * Builds made-up inspections and carries them through the forms a benchmark needs. A number n
 * becomes a draft with its checklist payload, the draft becomes a map of column values, and lists
 * of such maps go into the SQLite table or into one plain JSON array. In the row the payload is
 * compact JSON text; the plain array turns it back into an object. The column list in the
 * anonymous namespace ties the maps to the insert statement.
 */
#include "sample_inspections.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <stdexcept>

namespace bench {
namespace {

constexpr int Sections = 8;

// The insert binds values in this order, ten names for ten question marks, so a new column needs a
// placeholder too.
const QStringList RowColumns{
    QStringLiteral("id"),           QStringLiteral("apartment_number"), QStringLiteral("resident_name"),
    QStringLiteral("inspector"),    QStringLiteral("inspected_at"),     QStringLiteral("total"),
    QStringLiteral("satisfactory"), QStringLiteral("defects"),          QStringLiteral("na"),
    QStringLiteral("payload")};

} // namespace

QJsonObject sampleInspectionPayload(int n)
{
    QJsonObject items;
    for (int i = 0; i < InspectionChecklistItems; ++i) {
        // Sections take turns: item 9 falls in SECTION 1. With 61 items the first five sections
        // get 8 each and the other three get 7.
        const QString section = QStringLiteral("SECTION %1").arg(i % Sections);
        const QString item = QStringLiteral("Item %1").arg(i);
        // Every 17th item is a defect, shifted by n: items 0, 17, 34 and 51 for n = 0, items 7,
        // 24, 41 and 58 for n = 10.
        const bool defect = (i + n) % 17 == 0;
        items.insert(
            section + QStringLiteral("::") + item,
            QJsonObject{{QStringLiteral("section"), section},
                        {QStringLiteral("item"), item},
                        {QStringLiteral("status"),
                         defect ? QStringLiteral("Defect") : QStringLiteral("Satisfactory")},
                        {QStringLiteral("description"), defect ? QStringLiteral("Loose hinge") : QString()},
                        {QStringLiteral("actionRequired"), defect ? QStringLiteral("Tighten") : QString()},
                        {QStringLiteral("photos"), QJsonArray()}});
    }
    return {{QStringLiteral("version"), 2},
            {QStringLiteral("inspectionType"), QStringLiteral("Move In Inspection")},
            {QStringLiteral("items"), items}};
}

InspectionDraft sampleInspection(int n)
{
    InspectionDraft d;
    // Counted in microseconds, one hour further for each n; the cast keeps the product in 64 bits.
    const qint64 created = 1736521200000000LL + qint64(n) * 3600 * 1000000;
    // n = 31 gives 100 * 3 + 7 = 307. The apartments come round again after 60 inspections, but
    // the creation time in the identifier still keeps those apart.
    d.apartmentNumber = QString::number(100 * (2 + n % 30) + n % 12);
    d.id = QStringLiteral("%1_%2").arg(created).arg(d.apartmentNumber);
    d.residentName = QStringLiteral("Resident %1").arg(n);
    d.inspector = QStringLiteral("Inspector");
    // Ten minutes after the creation time.
    d.inspectedAt = InspectionDateTime::Instant(std::chrono::microseconds(created + 600000000));
    d.total = InspectionChecklistItems;
    d.satisfactory = InspectionChecklistItems - 4;
    d.defects = 4;
    d.payload = sampleInspectionPayload(n);
    return d;
}

QVariantMap storedInspectionRow(const InspectionDraft& d)
{
    QJsonObject payloadObject = d.payload;
    const QString when = InspectionDateTime::toStorage(d.inspectedAt);
    // The payload repeats the text of the inspected_at column, so both come from the one
    // conversion above.
    payloadObject.insert(QStringLiteral("inspectedAtUtc"), when);
    return {{QStringLiteral("id"), d.id},
            {QStringLiteral("apartment_number"), d.apartmentNumber},
            {QStringLiteral("resident_name"), d.residentName},
            {QStringLiteral("inspector"), d.inspector},
            {QStringLiteral("inspected_at"), when},
            {QStringLiteral("total"), d.total},
            {QStringLiteral("satisfactory"), d.satisfactory},
            {QStringLiteral("defects"), d.defects},
            {QStringLiteral("na"), d.na},
            {QStringLiteral("payload"),
             QString::fromUtf8(QJsonDocument(payloadObject).toJson(QJsonDocument::Compact))}};
}

void insertInspectionRows(const QString& path, const QList<QVariantMap>& rows)
{
    // A named connection leaves the default one alone. The block below ends before
    // removeDatabase() so that db and q are gone by then; Qt expects no handle on a connection it
    // removes.
    const QString name = QStringLiteral("bench-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open() || !db.transaction())
            throw std::runtime_error("the inspection file could not be opened");
        QSqlQuery q(db);
        // Prepared once for the whole list. The table must exist already, and a row whose key is
        // taken replaces the one stored there.
        q.prepare(
            QStringLiteral("INSERT OR REPLACE INTO inspections (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(RowColumns.join(QStringLiteral(", "))));
        for (const QVariantMap& row : rows) {
            // Values are bound by position, and a column the map lacks is bound as null.
            for (const QString& column : RowColumns)
                q.addBindValue(row.value(column));
            if (!q.exec())
                throw std::runtime_error("an inspection row could not be written");
        }
        if (!db.commit())
            throw std::runtime_error("the inspection rows could not be committed");
    }
    QSqlDatabase::removeDatabase(name);
}

QJsonArray plainInspectionArray(const QList<QVariantMap>& rows)
{
    QJsonArray plainRows;
    for (const QVariantMap& row : rows) {
        QJsonObject object = QJsonObject::fromVariantMap(row);
        // Overwrites the payload text with the object it holds, which would otherwise be written
        // as one escaped string. Text that doesn't parse becomes an empty object.
        object.insert(
            QStringLiteral("payload"),
            QJsonDocument::fromJson(row.value(QStringLiteral("payload")).toString().toUtf8()).object());
        plainRows.append(object);
    }
    return plainRows;
}

QByteArray plainInspectionRows(const QList<QVariantMap>& rows)
{
    return QJsonDocument(plainInspectionArray(rows)).toJson(QJsonDocument::Compact);
}

} // namespace bench
