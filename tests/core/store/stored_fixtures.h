/*
 * Puts frozen store contents in place and rebuilds in code the records they must read back as, so
 * that a test can compare the two as text. install() fills the preferences and installFile() puts
 * a file on disk; once a store has read them, its records and the expected ones can both go
 * through texts() or directoryTexts() and then lines(). A base builder for a kind of record fills
 * the common fields, and the local and organization sets adjust copies of its result. Nothing is
 * cached here, so a caller may change what it gets. A value changed in a builder no longer matches
 * the frozen files.
 */
#pragma once

// The stored values of every local-first store as the stores wrote them, frozen in
// tests/data/stored/<store>/: local.json (local mode) and organization.json (signed in to a
// company, after an outage), each mapping a preferences key to its value (a JSON string is
// stored as a string, a list of strings as a string list, true or false as a flag; "{org}" and
// "{user}" in a key stand for the test's organization and user), and the apartment inspection
// files as they are on disk. Below are the records they were written from: every field set,
// texts beyond ASCII, local times with milliseconds. A store must read them back as exactly these.

#include "core/directory/resident.h"
#include "core/front_desk/package_record.h"
#include "core/incidents/incident_report.h"
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/inspection_record.h"
#include "core/inspections/property_inspection_record.h"
#include "core/inspections/property_inspection_schedule.h"
#include "core/work_orders/work_order.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace stored {

// A local time of January 2026 (the stores keep these without a zone: read in New York).
inline QDateTime localTime(int day, int hour, int minute, int second = 0, int ms = 0)
{
    // No time zone is passed, so Qt takes the value in the zone of the running process. The same
    // call names another instant on a machine set to another zone.
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute, second, ms));
}

inline QString compactJson(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so two objects with equal content give the same text
    // whatever order their fields were inserted in. The comparisons below rely on that.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline QString fixturePath(const QString& store, const QString& file)
{
    // The literal starts with a slash, so sourcePath() is handed a path such as
    // /tests/data/stored/<store>/local.json.
    return sourcePath(QStringLiteral("/tests/data/stored/") + store + QLatin1Char('/') + file);
}

// Writes the entries of <store>/<name>.json into the preferences; the keys written (none when
// the store wrote no preferences there).
inline QStringList install(PreferencesStore& prefs, const QString& store, const QString& name,
                           const QString& organizationId = {}, const QString& userId = {})
{
    QFile file(fixturePath(store, name + QStringLiteral(".json")));
    // A missing file is a normal case and gives an empty list. One that exists but cannot be
    // opened throws, so that a test does not go on with nothing installed.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("unreadable stored fixture " + file.fileName().toStdString());
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    QStringList keys;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // A copy, because the placeholders are replaced in it. With the default empty arguments
        // "{org}" and "{user}" simply vanish from the key, so a caller installing an
        // organization's values has to pass both ids that its keys use.
        QString key = it.key();
        key.replace(QStringLiteral("{org}"), organizationId).replace(QStringLiteral("{user}"), userId);
        // Stays false for a JSON type that none of the branches takes, such as a number, null or a
        // nested object. Such an entry then ends in the same exception as a write the preferences
        // refused.
        bool written = false;
        if (it.value().isString()) {
            written = prefs.setString(key, it.value().toString());
        } else if (it.value().isBool()) {
            written = prefs.setBool(key, it.value().toBool());
        } else if (it.value().isArray()) {
            // The items are taken as strings; toString() turns an item of another type into an
            // empty string rather than failing.
            QStringList list;
            for (const QJsonValue& item : it.value().toArray())
                list.append(item.toString());
            written = prefs.setStringList(key, list);
        }
        // Stops at the first entry that could not be stored. The entries before it are already in
        // the preferences and are not taken back.
        if (!written)
            throw std::runtime_error("could not store " + key.toStdString());
        // The key as written, with the ids filled in, so the caller can look the value up again
        // without repeating the substitution.
        keys.append(key);
    }
    return keys;
}

// Copies <store>/<file> to the path, replacing what is there.
inline void installFile(const QString& store, const QString& file, const QString& target)
{
    // The result is not looked at here: if the folder could not be made, the copy below fails and
    // throws.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy() does not overwrite, so a file left at the target would make it fail. Removing
    // a file that is not there does no harm.
    QFile::remove(target);
    if (!QFile::copy(fixturePath(store, file), target))
        throw std::runtime_error("could not copy the stored fixture " + file.toStdString());
    // The copy takes over the permissions of its source. Setting owner read and write lets a store
    // change the file even when the source tree is read-only.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// --- Service requests -------------------------------------------------------------------------

inline WorkOrder workOrder(const QString& id, const QString& title, int day)
{
    // The base request: an apartment leak with its e-mail sent. Callers pass what must differ
    // between records and override the rest. The status, the location type and the completion time
    // are not set here and keep the defaults of WorkOrder.
    WorkOrder w;
    w.id = id;
    // Takes the last six characters of the id: 1767276930250001 gives SR-250001. Ids that differ
    // only before those six would share a request number.
    w.requestNumber = QStringLiteral("SR-%1").arg(id.right(6));
    w.apartmentNumber = QStringLiteral("4B");
    w.residentId = QStringLiteral("0b7e4f52-8c1d-4a3e-9f6b-2d5c8a1e7f30");
    w.residentName = QStringLiteral("Ana Núñez");
    w.residentPhone = QStringLiteral("+1 555 0101");
    w.residentEmail = QStringLiteral("ana.nunez@example.com");
    w.title = title;
    w.requestCategory = QStringLiteral("Plumbing");
    w.requestType = QStringLiteral("Leak");
    // Mixes quotes, a dash, an accent and a line break, so that a fault in JSON escaping or in
    // UTF-8 handling shows up in the comparison.
    w.description = QStringLiteral("Fuga bajo el fregadero — \"urgent\", café on the floor.\nCall first.");
    w.priority = QStringLiteral("High");
    w.assignedTo = QStringLiteral("Sam Porter");
    w.vendor = QStringLiteral("Acme Plumbing");
    w.cost = 42.5;
    w.notificationStatus = WorkOrder::Sent;
    // The time of day is fixed at 09:15:30.250, so requests built here are ordered by their day
    // alone.
    w.createdAt = localTime(day, 9, 15, 30, 250);
    return w;
}

// Local mode: one completed with every field, one open in a common area.
inline QList<WorkOrder> localWorkOrders()
{
    WorkOrder done = workOrder(QStringLiteral("1767276930250001"), QStringLiteral("Kitchen sink leaking"), 1);
    done.status = QStringLiteral("Completed");
    // The last argument is milliseconds: this is 16:45:10.005, a value that reads back wrong if
    // the leading zeros of the fraction are lost.
    done.completedAt = localTime(2, 16, 45, 10, 5);
    WorkOrder open = workOrder(QStringLiteral("1767622530250002"), QStringLiteral("Lobby light out"), 5);
    open.requestLocationType = QStringLiteral("Common Area");
    open.commonArea = QStringLiteral("Lobby");
    // The base builder filled in an apartment and a resident id, which a common-area request does
    // not have. The resident's name, phone and e-mail are left as they were.
    open.apartmentNumber.clear();
    open.residentId.clear();
    open.requestCategory = QStringLiteral("Electrical");
    open.requestType = QStringLiteral("Other / Custom Request");
    open.priority = QStringLiteral("Emergency");
    open.assignedTo = QStringLiteral("Contractor");
    open.cost = 0;
    open.notificationStatus = WorkOrder::Failed;
    open.notificationError = QStringLiteral("Mail server said: «mailbox full»");
    // Day 5 comes before day 1, the newest first. The order matters, because the texts are
    // compared in list order.
    return {open, done};
}

// In an organization: A in the cloud, B and C queued, D's deletion queued, P parked, S once
// in the cloud and since removed there, U saved by the user before they had an organization.
struct OrganizationWorkOrders {
    // Named members rather than a list, so that a test can pick a record by its part in the
    // scenario. The letter also starts the record's title, which makes a mismatch easy to trace.
    WorkOrder a, b, c, d, p, s, u;
};
inline OrganizationWorkOrders organizationWorkOrders()
{
    // The records run from day 8 to day 14 in the order a, b, c, d, p, s, u. Their queued, parked
    // or removed state is not in the records themselves: it lies in the stored values, so only the
    // field differences are set here.
    OrganizationWorkOrders o;
    o.a = workOrder(QStringLiteral("1767881730250011"), QStringLiteral("A: radiator knocking"), 8);
    o.b = workOrder(QStringLiteral("1767968130250012"), QStringLiteral("B: door sticks"), 9);
    // Differs from the Sent of the base builder, so a store that loses or resets the notification
    // status of a queued request is noticed.
    o.b.notificationStatus = WorkOrder::Pending;
    o.c = workOrder(QStringLiteral("1768054530250013"), QStringLiteral("C: window draft"), 10);
    o.c.status = QStringLiteral("In Progress");
    o.d = workOrder(QStringLiteral("1768140930250014"), QStringLiteral("D: filed by mistake"), 11);
    o.p = workOrder(QStringLiteral("1768227330250015"), QStringLiteral("P: refused by the cloud"), 12);
    o.s = workOrder(QStringLiteral("1768313730250016"), QStringLiteral("S: removed elsewhere"), 13);
    o.u = workOrder(QStringLiteral("1768400130250017"), QStringLiteral("U: saved before a company"), 14);
    o.u.notificationStatus = WorkOrder::NotSent;
    return o;
}

// --- Parcels ----------------------------------------------------------------------------------

inline PackageRecord parcel(const QString& id, const QString& description, int day)
{
    // The base parcel: nobody to be notified and nothing sent. The parcel type, the status and the
    // pickup fields are left at the defaults of PackageRecord for the callers to override.
    PackageRecord p;
    p.id = id;
    p.residentId = QStringLiteral("res-4b-1");
    p.apartmentNumber = QStringLiteral("4B");
    p.residentName = QStringLiteral("Ana Núñez");
    p.residentEmail = QStringLiteral("ana.nunez@example.com");
    p.residentPhone = QStringLiteral("+1 555 0101");
    // The fixed prefix is followed by the last eight characters of the id: PKG-1767276930250101
    // gives 1Z999AA130250101.
    p.barcode = QStringLiteral("1Z999AA1") + id.right(8);
    p.carrier = QStringLiteral("UPS");
    p.description = description;
    p.receivedAt = localTime(day, 10, 5, 7, 125);
    p.receivedBy = QStringLiteral("Front Desk — Lee");
    p.notificationPreference = QStringLiteral("None");
    p.notificationStatus = PackageRecord::NotSent;
    return p;
}

inline QList<PackageRecord> localParcels()
{
    // Between them the two parcels cover both ends of the flow: one still held with its e-mail
    // pending and an explanation in the error field, one picked up with a signed receipt.
    PackageRecord held =
        parcel(QStringLiteral("PKG-1767276930250101"), QStringLiteral("Small box, «fragile»"), 1);
    held.parcelType = QStringLiteral("Envelope");
    held.notificationPreference = QStringLiteral("Email");
    held.notificationStatus = PackageRecord::Pending;
    held.notificationError = QStringLiteral("Parcel saved locally. Connect the cloud notification service "
                                            "to send email or text messages.");
    PackageRecord taken = parcel(QStringLiteral("PKG-1767622530250102"), QStringLiteral("Two boxes"), 5);
    // Only the carrier changes; the barcode still has the form the base builder gave it.
    taken.carrier = QStringLiteral("Other");
    taken.status = PackageRecord::PickedUp;
    taken.pickedUpAt = localTime(6, 18, 30, 0, 500);
    taken.pickedUpBy = QStringLiteral("José Núñez");
    taken.signedReceiptId = QStringLiteral("receipt-7f3a");
    // The newest first, as with the service requests: the parcel of day 5, then that of day 1.
    return {taken, held};
}

// In an organization: A in the cloud, B and C queued, S once in the cloud and since removed.
struct OrganizationParcels {
    PackageRecord a, b, c, s;
};
inline OrganizationParcels organizationParcels()
{
    // No field is overridden: the four differ in id, description, barcode and day of arrival,
    // which is enough to tell which of them a read returned.
    OrganizationParcels o;
    o.a = parcel(QStringLiteral("PKG-1767881730250111"), QStringLiteral("A: envelope"), 8);
    o.b = parcel(QStringLiteral("PKG-1767968130250112"), QStringLiteral("B: box"), 9);
    o.c = parcel(QStringLiteral("PKG-1768054530250113"), QStringLiteral("C: tube"), 10);
    o.s = parcel(QStringLiteral("PKG-1768140930250114"), QStringLiteral("S: removed elsewhere"), 11);
    return o;
}

// --- Incident reports -------------------------------------------------------------------------

inline IncidentReport incident(const QString& id, const QString& description, int day)
{
    // The base report: a leak under review with security involved. The police flag and the
    // attachments are not set here; localIncidents() adds them to one report.
    IncidentReport r;
    r.id = id;
    r.apartmentNumber = QStringLiteral("4B");
    r.dateTime = localTime(day, 22, 40, 15, 75);
    r.type = QStringLiteral("Water Leak");
    r.location = QStringLiteral("Bathroom ceiling");
    r.peopleInvolved = QStringLiteral("Ana Núñez; neighbour in 5B");
    r.witnesses = QStringLiteral("Night porter");
    r.securityInvolved = true;
    // The last four characters of the id: 1767276930250201 gives INC-0201. It is built as text, so
    // the leading zero stays.
    r.incidentNumber = QStringLiteral("INC-%1").arg(id.right(4));
    r.description = description;
    r.actionsTaken = QStringLiteral("Water shut off at the riser.\nBuckets placed.");
    r.followUp = QStringLiteral("Plumber on Monday");
    r.status = IncidentReport::UnderReview;
    return r;
}

inline QList<IncidentReport> localIncidents()
{
    IncidentReport photo =
        incident(QStringLiteral("1767276930250201"), QStringLiteral("Leak «from above»"), 1);
    photo.police911 = true;
    photo.attachments = {
        QStringLiteral("/home/desk/Documents/Korvalinde/incidents/1767276930250201/photo.png"),
        QStringLiteral("org-storage://inspection-media/incidents/1767276930250201/report.pdf")};
    IncidentReport closed =
        incident(QStringLiteral("1767622530250202"), QStringLiteral("Noise complaint"), 5);
    closed.type = IncidentReport::DefaultType;
    // Undoes the true of the base builder, so that the two reports cover both values of the flag.
    closed.securityInvolved = false;
    closed.status = IncidentReport::Closed;
    return {closed, photo};
}

// In an organization: A in the cloud, B and C queued.
struct OrganizationIncidents {
    IncidentReport a, b, c;
};
inline OrganizationIncidents organizationIncidents()
{
    // The last digits of the ids follow the order a, b, c, giving the incident numbers INC-0211,
    // INC-0212 and INC-0213.
    OrganizationIncidents o;
    o.a = incident(QStringLiteral("1767881730250211"), QStringLiteral("A: smoke alarm"), 8);
    o.b = incident(QStringLiteral("1767968130250212"), QStringLiteral("B: broken glass"), 9);
    o.c = incident(QStringLiteral("1768054530250213"), QStringLiteral("C: lift stuck"), 10);
    return o;
}

// --- Apartment inspections (SQLite rows) ------------------------------------------------------

inline InspectionDraft inspectionDraft(const QString& micros, const QString& resident, int day)
{
    InspectionDraft d;
    // The apartment is part of the id: 1767622530250302 becomes 1767622530250302_4B. It is written
    // out here as well as in the field below, so the two have to be changed together.
    d.id = micros + QStringLiteral("_4B");
    d.apartmentNumber = QStringLiteral("4B");
    d.residentName = resident;
    d.inspector = QStringLiteral("Sam Porter");
    // Given in UTC, unlike the times from localTime(), so the instant does not depend on the zone
    // the test runs in.
    d.inspectedAt =
        InspectionDateTime::instant(QDateTime(QDate(2026, 1, day), QTime(15, 30, 5, 120), Qt::UTC));
    // The counts are written by hand and have to agree with the checklist below: one defect, one
    // satisfactory and one not applicable make three. Adding an item means changing them too.
    d.total = 3;
    d.satisfactory = 1;
    d.defects = 1;
    d.na = 1;
    // Only the defect carries a description, an action and a photo list. The other two items have
    // just section, item and status, so a read that adds absent keys shows up as a difference.
    const QJsonObject stove{{"section", "KITCHEN"},        {"item", "Stove"},
                            {"status", "Defect"},          {"description", "Burner «2» out"},
                            {"actionRequired", "Replace"}, {"photos", QJsonArray{}}};
    const QJsonObject sink{{"section", "KITCHEN"}, {"item", "Sink"}, {"status", "Satisfactory"}};
    const QJsonObject balcony{{"section", "EXTERIOR"}, {"item", "Balcony"}, {"status", "N/A"}};
    // The items are keyed by section and name, joined with "::". As an object they come back as
    // EXTERIOR::Balcony, KITCHEN::Sink, KITCHEN::Stove, which is why the draft needs a separate
    // order list.
    d.payload = {
        {"version", 2},
        {"inspectionType", "Move Out Inspection"},
        {"notes", "Keys returned — two sets"},
        {"items",
         QJsonObject{{"KITCHEN::Stove", stove}, {"KITCHEN::Sink", sink}, {"EXTERIOR::Balcony", balcony}}}};
    // Checklist order, not the name order a JSON object keeps.
    d.itemOrder = {QStringLiteral("KITCHEN::Stove"), QStringLiteral("KITCHEN::Sink"),
                   QStringLiteral("EXTERIOR::Balcony")};
    return d;
}

inline QList<InspectionDraft> localInspections()
{
    // Again the newest first: day 5, then day 1.
    return {inspectionDraft(QStringLiteral("1767622530250302"), QStringLiteral("Lee Park"), 5),
            inspectionDraft(QStringLiteral("1767276930250301"), QStringLiteral("Ana Núñez"), 1)};
}

// In an organization: A in the cloud, B and C queued, D's deletion queued, S once in the cloud
// and since removed there.
struct OrganizationInspections {
    InspectionDraft a, b, c, d, s;
};
inline OrganizationInspections organizationInspections()
{
    // The drafts share one checklist and one set of counts; the id, the resident's name and the
    // day tell them apart.
    OrganizationInspections o;
    o.a = inspectionDraft(QStringLiteral("1767881730250311"), QStringLiteral("A Resident"), 8);
    o.b = inspectionDraft(QStringLiteral("1767968130250312"), QStringLiteral("B Resident"), 9);
    o.c = inspectionDraft(QStringLiteral("1768054530250313"), QStringLiteral("C Resident"), 10);
    o.d = inspectionDraft(QStringLiteral("1768140930250314"), QStringLiteral("D Resident"), 11);
    o.s = inspectionDraft(QStringLiteral("1768227330250315"), QStringLiteral("S Resident"), 12);
    return o;
}

// What a list read gives for a saved draft, every field as one text.
inline QString inspectionText(const InspectionDraft& d)
{
    // Works on a copy, so the draft is not changed. The draft's payload has no inspectedAtUtc, and
    // adding it here makes the text equal to that of a record whose payload carries that key.
    QJsonObject payload = d.payload;
    payload.insert(QStringLiteral("inspectedAtUtc"), InspectionDateTime::toStorage(d.inspectedAt));
    // The draft built above holds the inspection type only inside its payload, so it is taken from
    // there. The record has a field for it.
    return compactJson({{"id", d.id},
                        {"apartmentNumber", d.apartmentNumber},
                        {"residentName", d.residentName},
                        {"inspector", d.inspector},
                        {"inspectionType", d.payload.value("inspectionType").toString()},
                        {"inspectedAt", InspectionDateTime::toStorage(d.inspectedAt)},
                        {"counts", QJsonArray{d.total, d.satisfactory, d.defects, d.na}},
                        {"payload", payload},
                        {"itemOrder", QJsonArray::fromStringList(d.itemOrder)}});
}
inline QString inspectionText(const InspectionRecord& r)
{
    // The keys and the order of the four counts must stay the same as in the draft's version
    // above. The two texts are compared with each other, so a field added to one alone makes equal
    // inspections differ.
    return compactJson({{"id", r.id},
                        {"apartmentNumber", r.apartmentNumber},
                        {"residentName", r.residentName},
                        {"inspector", r.inspector},
                        {"inspectionType", r.inspectionType},
                        {"inspectedAt", InspectionDateTime::toStorage(r.inspectedAt)},
                        {"counts", QJsonArray{r.total, r.satisfactory, r.defects, r.na}},
                        {"payload", r.payload},
                        {"itemOrder", QJsonArray::fromStringList(r.itemOrder)}});
}

// The inspections listed, each read whole: the list's entries carry no checklist.
inline QList<InspectionRecord> wholeInspections()
{
    // An inspection that is listed but cannot be found by its id becomes an empty record instead
    // of being left out. The number and order of entries stay those of the list, and the gap shows
    // in the comparison.
    QList<InspectionRecord> records;
    for (const InspectionRecord& entry : runTask(InspectionDatabaseService::shared().allInspections()))
        records.append(
            runTask(InspectionDatabaseService::shared().inspection(entry.id)).value_or(InspectionRecord{}));
    return records;
}

// --- Common-area inspections and their schedule -----------------------------------------------

inline PropertyInspectionRecord propertyInspection(const QString& id, const QString& inspector, int day)
{
    PropertyInspectionRecord r;
    r.id = id;
    // In UTC, as for the apartment inspections: 14:00:30.040 on the given day.
    r.inspectedAt =
        InspectionDateTime::instant(QDateTime(QDate(2026, 1, day), QTime(14, 0, 30, 40), Qt::UTC));
    r.inspector = inspector;
    r.propertyName = QStringLiteral("North Tower — Edificio Norte");
    // Area names map to arrays of checked items. The three items cover the three results used
    // here, an issue, satisfactory and not applicable, and start without photos.
    r.areas = {{"Lobby", QJsonArray{QJsonObject{{"name", "Doors"},
                                                {"status", PropertyInspectionRecord::Issue},
                                                {"notes", "Hinge «loose»"},
                                                {"photos", QJsonArray{}}},
                                    QJsonObject{{"name", "Lighting"},
                                                {"status", PropertyInspectionRecord::Satisfactory},
                                                {"notes", ""},
                                                {"photos", QJsonArray{}}}}},
               {"Roof", QJsonArray{QJsonObject{{"name", "Drains"},
                                               {"status", PropertyInspectionRecord::NotApplicable},
                                               {"notes", ""},
                                               {"photos", QJsonArray{}}}}}};
    return r;
}

inline QList<PropertyInspectionRecord> localPropertyInspections()
{
    PropertyInspectionRecord withPhoto =
        propertyInspection(QStringLiteral("PI-1767276930250"), QStringLiteral("Sam"), 1);
    // value(), toArray() and toObject() return copies. The photo is therefore put into a copy of
    // the first item, the item back into the array and the array back into the areas; without
    // those last two steps the record would stay without its photo.
    QJsonArray lobby = withPhoto.areas.value("Lobby").toArray();
    QJsonObject doors = lobby.at(0).toObject();
    doors.insert("photos", QJsonArray{"/home/desk/Documents/Vantorel/property_inspections/"
                                      "PI-1767276930250/photo_1767276931000000.jpg"});
    lobby.replace(0, doors);
    withPhoto.areas.insert("Lobby", lobby);
    // The plain inspection of day 5 comes before the one of day 1 with the photo.
    return {propertyInspection(QStringLiteral("PI-1767622530250"), QStringLiteral("Lee"), 5), withPhoto};
}

// In an organization: A in the cloud, B and C queued, S once in the cloud and since removed,
// U saved while signed in without an organization (queued under the local key).
struct OrganizationPropertyInspections {
    PropertyInspectionRecord a, b, c, s, u;
};
inline OrganizationPropertyInspections organizationPropertyInspections()
{
    // Built without overrides, on days 8 to 12. The inspector's name starts with the member's
    // letter, so a text that differs tells which record it belongs to.
    OrganizationPropertyInspections o;
    o.a = propertyInspection(QStringLiteral("PI-1767881730251"), QStringLiteral("A Inspector"), 8);
    o.b = propertyInspection(QStringLiteral("PI-1767968130252"), QStringLiteral("B Inspector"), 9);
    o.c = propertyInspection(QStringLiteral("PI-1768054530253"), QStringLiteral("C Inspector"), 10);
    o.s = propertyInspection(QStringLiteral("PI-1768140930254"), QStringLiteral("S Inspector"), 11);
    o.u = propertyInspection(QStringLiteral("PI-1768227330255"), QStringLiteral("U Inspector"), 12);
    return o;
}

inline PropertyInspectionSchedule localSchedule()
{
    // The values are given by position. The two numbers are both integers, so swapping them would
    // compile and only show in the comparison.
    return {true, 15, 7,
            InspectionDateTime::instant(QDateTime(QDate(2026, 1, 4), QTime(9, 5, 9, 120), Qt::UTC))};
}
// Changed while the cloud was away: still to be pushed over the cloud's older row.
inline PropertyInspectionSchedule organizationSchedule()
{
    // Differs from the older cloud row in both numbers and in the completion time, so a test can
    // tell which of the two schedules was kept.
    return {true, 20, 3,
            InspectionDateTime::instant(QDateTime(QDate(2026, 1, 12), QTime(15, 0, 0, 0), Qt::UTC))};
}
inline PropertyInspectionSchedule olderCloudSchedule()
{
    // No completion has been recorded, which scheduleText() prints as "never".
    return {true, 10, 5, std::nullopt};
}
inline QString scheduleText(const PropertyInspectionSchedule& s)
{
    // The flag prints as 1 or 0. The older cloud schedule gives "on 1, day 10, 5 days before, last
    // never".
    return QStringLiteral("on %1, day %2, %3 days before, last %4")
        .arg(s.enabled)
        .arg(s.dayOfMonth)
        .arg(s.reminderDaysBefore)
        .arg(s.lastCompletedAt ? InspectionDateTime::toStorage(*s.lastCompletedAt) : QStringLiteral("never"));
}

// --- Residents and apartments -----------------------------------------------------------------

inline Resident resident(const QString& id, const QString& apartment, const QString& name)
{
    // The base resident, with the texts that need escaping in the notes. The status, the move-out
    // date and the photo fields are left at the defaults of Resident.
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    r.phone = QStringLiteral("+1 555 0101");
    r.email = name.section(u' ', 0, 0).toLower() + QStringLiteral("@example.com");
    r.keyTag = QStringLiteral("K-") + apartment;
    r.language = QStringLiteral("Español");
    r.adaEmergency = QStringLiteral("Wheelchair — ground floor exit");
    // The dates of a resident are kept as text, so they have to come back character for character
    // and no time zone applies.
    r.moveInDate = QStringLiteral("2024-03-01");
    r.notes = QStringLiteral("Prefers texts.\n\"Quiet hours\" after 9.");
    return r;
}

inline QList<Resident> localResidents()
{
    Resident photo =
        resident(QStringLiteral("res-1767276930250401"), QStringLiteral("4B"), QStringLiteral("Ana Núñez"));
    // Both the picture itself and its storage path are set, so that losing either one in a round
    // trip is noticed.
    photo.photoBase64 = QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPgPAAEDAQAIicLsAAAAAElFTkSuQmCC");
    photo.photoPath = QStringLiteral("org-1/residents/res-1767276930250401.png");
    Resident gone =
        resident(QStringLiteral("res-1767622530250402"), QStringLiteral("12A"), QStringLiteral("Lee Park"));
    gone.status = Resident::MovedOut;
    gone.moveOutDate = QStringLiteral("2025-12-31");
    // Here the order is not the newest first: the resident of the lower id comes before the one
    // who moved out.
    return {photo, gone};
}

// In an organization: A in the cloud, B saved here and still pending for the cloud.
struct OrganizationResidents {
    Resident a, b;
};
inline OrganizationResidents organizationResidents()
{
    // Fills a, then b, by position.
    return {
        resident(QStringLiteral("res-1767881730250411"), QStringLiteral("4B"), QStringLiteral("Ana Núñez")),
        resident(QStringLiteral("res-1767968130250412"), QStringLiteral("7C"),
                 QStringLiteral("Bo Lindqvist"))};
}

inline QStringList extraApartments()
{
    // Neither apartment belongs to a resident built in this header, so they can only come back
    // from the list of extra apartments.
    return {QStringLiteral("2A"), QStringLiteral("10B")};
}
inline QMap<QString, QString> apartmentTypes()
{
    // QMap sorts its keys as text, so these are listed as 12A, 2A, 4B whatever order they are
    // written in. 2A is an extra apartment, which shows that a type does not need a resident.
    return {{QStringLiteral("4B"), QStringLiteral("2 Bedroom 1 Bathroom")},
            {QStringLiteral("12A"), QStringLiteral("Penthouse")},
            {QStringLiteral("2A"), QStringLiteral("Studio")}};
}
inline QMap<QString, qint64> squareFootages()
{
    // 2A has a type but no footage: the two maps need not cover the same apartments.
    return {{QStringLiteral("4B"), 850}, {QStringLiteral("12A"), 2100}};
}

// --- As text, for comparisons that print what differs -----------------------------------------

// One line per entry: compared as one text, a difference prints as a line diff.
inline std::string lines(const QStringList& entries)
{
    // Returns a std::string, which the test framework prints as readable text when a comparison
    // fails.
    return entries.join(u'\n').toStdString();
}

template <typename Record> QStringList texts(const QList<Record>& records)
{
    // Serves record types whose toJson() gives a JSON object. For inspection records and drafts
    // the plain overloads below are chosen instead, since C++ prefers a non-template function when
    // both match equally well.
    QStringList out;
    for (const Record& r : records)
        out.append(compactJson(r.toJson()));
    return out;
}
inline QStringList texts(const QList<InspectionRecord>& records)
{
    // Meant for records read whole, as wholeInspections() gives them: a list entry without its
    // checklist would not match the text of a draft.
    QStringList out;
    for (const InspectionRecord& r : records)
        out.append(inspectionText(r));
    return out;
}
inline QStringList directoryTexts(const QList<Resident>& residents, const QStringList& extra,
                                  const QMap<QString, QString>& types, const QMap<QString, qint64>& footages)
{
    // Residents come first in list order, then one line for the extra apartments, then types and
    // footages in key order. The line for extra apartments is there even when the list is empty,
    // so an unexpected loss of them shows as a changed line.
    QStringList out = texts(residents);
    out.append(QStringLiteral("extra apartments: ") + extra.join(QStringLiteral(", ")));
    for (auto it = types.begin(); it != types.end(); ++it)
        out.append(QStringLiteral("type of %1: %2").arg(it.key(), it.value()));
    for (auto it = footages.begin(); it != footages.end(); ++it)
        out.append(QStringLiteral("square feet of %1: %2").arg(it.key()).arg(it.value()));
    return out;
}
inline QStringList texts(const QList<InspectionDraft>& drafts)
{
    // The expected side of an inspection comparison: these texts have the same form as those of
    // the records read back.
    QStringList out;
    for (const InspectionDraft& d : drafts)
        out.append(inspectionText(d));
    return out;
}

} // namespace stored
