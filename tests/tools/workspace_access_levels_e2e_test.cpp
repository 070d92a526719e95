// What each account level reaches of an organization, over every table, server function and
// storage path: a resident account, maintenance, front desk, a manager, and a manager of another
// organization. Resident-specific rows: the resident's own and a neighbour's.

#include "tools/workspace_e2e.h"

#include <array>

namespace {

// The values double as array indexes: LevelNames, the expected columns of the case tables, the
// role list in World's constructor and the suffixes in levelTestName() follow this order.
// AsStranger stays behind the four member levels because that role list has only four entries.
// LevelCount sizes the arrays, so a new level goes before it and needs an entry in each of those
// lists.
enum Level { AsResident, AsMaintenance, AsFrontDesk, AsManager, AsStranger, LevelCount };

const char* const LevelNames[LevelCount] = {"resident", "maintenance", "front desk", "manager",
                                            "another organization"};

// An organization with one row of every kind, seen by one caller at the level under test.
struct World {
    // A reference to the shared server, which has to outlive this World. It is declared before
    // org, and members are initialised in declaration order.
    WorkspaceServer& ws;
    Level level;
    TestWorkspace org;
    WorkspaceUser caller;
    // Placeholder name to stored value, mostly row ids but also resident_email. fill() reads it,
    // so a text can name only what was put here before that text was filled.
    QHash<QString, QString> ids;

    // Throws on an unknown key instead of returning an empty string, which would turn a mistyped
    // name into a filter or request body that finds nothing and looks like a refusal.
    QString id(const QString& key) const
    {
        const auto it = ids.constFind(key);
        if (it == ids.constEnd())
            throw std::runtime_error("no id named " + key.toStdString());
        return *it;
    }
    // "{key}" replaced by that id; "{n}" by a number no other use has.
    QString fill(QString text) const
    {
        // Replaces one "{n}" per turn with a new number, so two of them in a text differ, and
        // filling the same text twice gives two results. A value that is sent and later compared
        // must therefore be filled once and kept.
        while (text.contains(QStringLiteral("{n}")))
            text.replace(text.indexOf(QStringLiteral("{n}")), 3,
                         QString::number(WorkspaceServer::uniqueRecordNumber()));
        // The stored values hold no placeholders, so the unordered walk through the hash gives the
        // same text in any order. A name that is not in ids stays in the text as it is. JSON
        // braces survive, also the empty object in "package_snapshot":{}, because no key is empty.
        for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        return text;
    }
    QString insert(const QString& key, const QString& table, const QString& json)
    {
        // Inserted as service role, so seeding does not depend on the row rules under test. The
        // text is filled before it is parsed, which lets a row refer to ids of rows inserted
        // earlier; the order of the calls in seed() follows from that.
        const QJsonArray rows =
            ws.serviceInsert(table, QJsonDocument::fromJson(fill(json).toUtf8()).object());
        if (rows.isEmpty())
            throw std::runtime_error("could not seed " + key.toStdString());
        // The id is taken from the returned row, so it works for ids the database makes and for
        // ids given in the JSON, such as "PKG-{n}". It suits only tables with a text or uuid "id"
        // column, as toString() gives an empty string for anything else.
        const QString value = rows.first().toObject().value(QStringLiteral("id")).toString();
        ids.insert(key, value);
        return value;
    }
    WorkspaceReply service(const QByteArray& method, const QString& path, const QByteArray& body = {},
                           QList<QPair<QByteArray, QByteArray>> headers = {}) const
    {
        // request() adds its own apikey unless one is given, so the service key is passed as
        // header and as bearer token. The list is taken by value, and the caller's headers stay
        // unchanged.
        headers.append({"apikey", ws.serviceKey().toUtf8()});
        return ws.request(method, path, body, ws.serviceKey(), headers);
    }
    WorkspaceReply call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                        const QList<QPair<QByteArray, QByteArray>>& headers = {}) const
    {
        // The counterpart of service(): the same kind of request under the caller's sign-in, so
        // the row and storage rules apply. The test acts through this one and checks the outcome
        // through the service role.
        return ws.request(method, path, body, caller.accessToken, headers);
    }

    World(WorkspaceServer& server, Level l) : ws(server), level(l), org(server.createWorkspace())
    {
        ids.insert(QStringLiteral("org"), org.organizationId);
        // Indexed by level for the four member levels; for example AsFrontDesk is 2 and gives
        // "front_desk". AsStranger would read past the end, so it is handled before the lookup.
        static const char* const roles[] = {"resident_portal", "maintenance_staff", "front_desk", "manager"};
        if (level == AsStranger) {
            // The stranger is a full manager, but of a second organization. What it is refused
            // here is therefore refused for the organization, not for a weak role or an account
            // without any membership.
            caller = ws.createWorkspace().manager;
        } else {
            caller = ws.addMember(org, QString::fromLatin1(roles[level]));
        }
        // "org" and "caller" have to be in ids before seed() runs, since its rows use both
        // placeholders.
        ids.insert(QStringLiteral("caller"), caller.id);
        seed();
    }

    void seed()
    {
        // At the resident level Ana's directory row carries the caller's own address, and that is
        // what ties the account to the row: nothing in the seed writes resident_accounts. At the
        // other levels the address is a fresh one without an account, so Ana is simply some
        // resident.
        const QString residentEmail = level == AsResident
                                          ? caller.email
                                          : WorkspaceServer::uniqueEmail(org.domain, QStringLiteral("ana"));
        ids.insert(QStringLiteral("resident_email"), residentEmail);
        // A colleague who is neither the caller nor a resident. Rows that belong to "someone else"
        // name this user: the presence row, the other notification, the assignee of the request.
        const WorkspaceUser bystander = ws.addMember(org, QStringLiteral("technician"));
        ids.insert(QStringLiteral("bystander"), bystander.id);
        // Two accounts without a membership at this point. The loner stays free for the insert
        // cases, which need a user who is not in the organization yet. The leaver gets a
        // membership below, so that suspending and removing a colleague does not touch the
        // bystander whom other rows name.
        ids.insert(QStringLiteral("loner"), ws.createUser(WorkspaceServer::uniqueEmail(org.domain)).id);
        ids.insert(QStringLiteral("leaver"), ws.createUser(WorkspaceServer::uniqueEmail(org.domain)).id);
        const QString own =
            QStringLiteral("organization_id=eq.") + org.organizationId + QStringLiteral("&user_id=eq.");
        // A stranger has no membership here, so the placeholder becomes an empty string and the
        // test leaves out the case that uses it. The other levels were just added by addMember(),
        // so the first element of the result exists.
        ids.insert(QStringLiteral("caller_membership"),
                   level == AsStranger ? QString()
                                       : ws.serviceSelect(QStringLiteral("organization_members"),
                                                          QStringLiteral("select=id&") + own + caller.id)[0]
                                             .toObject()
                                             .value(QStringLiteral("id"))
                                             .toString());
        insert("leaver_membership", "organization_members",
               R"({"organization_id":"{org}","user_id":"{leaver}","role":"technician"})");
        // Not done through insert(), as no placeholder is needed for it: its case finds the row by
        // user and organization.
        ws.serviceInsert(QStringLiteral("staff_presence"),
                         QJsonObject{{"organization_id", org.organizationId}, {"user_id", bystander.id}});
        // Written as an upsert on organization_id, so it works whether or not the organization
        // already has a settings row. The company settings case needs one to read and update.
        service("POST", QStringLiteral("/rest/v1/organization_settings?on_conflict=organization_id"),
                toJson(QJsonObject{{"organization_id", org.organizationId}}),
                {{"Prefer", "resolution=merge-duplicates"}});

        // Ana lives in b1. The second building exists so that a rule which looks only at the
        // organization or at an apartment number gives a wrong result somewhere.
        insert("b1", "buildings", R"({"organization_id":"{org}","name":"One"})");
        insert("b2", "buildings", R"({"organization_id":"{org}","name":"Two"})");
        insert("a101", "apartments",
               R"({"organization_id":"{org}","building_id":"{b1}","apartment_number":"101"})");
        insert("a102", "apartments",
               R"({"organization_id":"{org}","building_id":"{b1}","apartment_number":"102"})");
        // Number 101 again, in the other building: an apartment number alone does not identify
        // Ana's home.
        insert("a101two", "apartments",
               R"({"organization_id":"{org}","building_id":"{b2}","apartment_number":"101"})");
        insert("res", "residents",
               R"({"organization_id":"{org}","building_id":"{b1}","apartment_id":"{a101}","name":"Ana",
                   "email":"{resident_email}"})");
        insert("neighbour", "residents",
               R"({"organization_id":"{org}","building_id":"{b1}","apartment_id":"{a102}","name":"Bo",
                   "email":"bo-{n}@example.test"})");

        // %1 is the record number, %2 a piece of raw JSON and %3 the building. %2 stands without
        // quotes so that it can be a quoted id or null. The placeholders in braces pass through
        // arg() untouched and are filled in insert().
        const char* const order =
            R"({"organization_id":"{org}","client_record_id":"%1","apartment_id":%2,"building_id":"%3",
                "apartment_number_snapshot":"101","resident_email_snapshot":"{resident_email}","title":"Leak"})";
        insert("wo_own", "work_orders", QString::fromLatin1(order).arg("wo-{n}", "\"{a101}\"", "{b1}"));
        // This request carries number 101 and Ana's address in its snapshot columns like the other
        // two, but its apartment is a102. The resident level is expected to get nothing of it, so
        // the snapshots must not be enough to open a request.
        insert("wo_neighbour", "work_orders", QString::fromLatin1(order).arg("wo-{n}", "\"{a102}\"", "{b1}"));
        // No apartment id here, only the number 101 and building b2. The number matches Ana's
        // apartment and the building does not.
        insert("wo_other_building", "work_orders", QString::fromLatin1(order).arg("wo-{n}", "null", "{b2}"));
        insert("assignment_email", "work_order_assignment_emails",
               R"({"organization_id":"{org}","work_order_id":"{wo_own}","assignee_user_id":"{bystander}"})");
        insert("inspection", "inspections",
               R"({"organization_id":"{org}","apartment_id":"{a101}","client_record_id":"i-{n}"})");
        insert("inspection_photo", "inspection_photos",
               R"({"organization_id":"{org}","inspection_id":"{inspection}",
                   "storage_path":"{org}/apartment-inspections/x/1.jpg"})");
        insert("incident", "incidents", R"({"organization_id":"{org}","client_record_id":"c-{n}"})");
        insert(
            "incident_photo", "incident_photos",
            R"({"organization_id":"{org}","incident_id":"{incident}","storage_path":"{org}/incidents/x/1.jpg"})");
        insert("property_inspection", "property_inspections",
               R"({"organization_id":"{org}","client_record_id":"p-{n}"})");
        insert("schedule", "property_inspection_schedules", R"({"organization_id":"{org}"})");
        insert("package", "packages",
               R"({"id":"PKG-{n}","organization_id":"{org}","apartment_number":"101"})");
        // A second parcel for the receipt, so that the one used by the handover session,
        // notify_package_arrival and parcel_handover has no receipt attached.
        insert("signed_package", "packages",
               R"({"id":"PKG-{n}","organization_id":"{org}","apartment_number":"101"})");
        // The expiry lies far ahead so that the session stays open during the test. The token
        // column only needs a value of its own here; no token belonging to it is ever presented.
        insert("session", "parcel_handover_sessions",
               R"({"organization_id":"{org}","package_id":"{package}","token_sha256":"{n}",
                   "expires_at":"2099-01-01T00:00:00Z"})");
        // The raw string keeps both backslashes and JSON parsing turns them into one, so the
        // column receives \x89504e47, the hex notation PostgreSQL reads as binary data.
        insert("receipt", "parcel_receipts",
               R"({"organization_id":"{org}","package_id":"{signed_package}","package_snapshot":{},
                   "recipient_name":"Ana","staff_name":"Desk","signed_at":"2026-01-01T00:00:00Z",
                   "consent_text":"ok","signature_png":"\\x89504e47","signature_sha256":"x",
                   "input_method":"touch"})");
        // Addressed to the caller at each level, the stranger included. The case for it expects
        // "r-u-" throughout: being the recipient decides, not belonging to the organization.
        insert("own_notice", "resident_notifications",
               R"({"organization_id":"{org}","recipient_user_id":"{caller}","title":"Parcel"})");
        insert("other_notice", "resident_notifications",
               R"({"organization_id":"{org}","recipient_user_id":"{bystander}","title":"Parcel"})");
        insert("amenity", "organization_amenities", R"({"organization_id":"{org}","name":"Pool"})");
        // %2 is the day and occurs in both times: "01" gives 2030-01-01 from 10:00 to 11:00. Ana's
        // booking is on the 1st and the neighbour's on the 2nd, and the insert cases use February
        // and March, so no two bookings of the pool overlap.
        const char* const booking =
            R"({"organization_id":"{org}","amenity_id":"{amenity}","resident_id":"%1",
                "starts_at":"2030-01-%2T10:00:00Z","ends_at":"2030-01-%2T11:00:00Z"})";
        insert("own_booking", "amenity_reservations", QString::fromLatin1(booking).arg("{res}", "01"));
        insert("other_booking", "amenity_reservations",
               QString::fromLatin1(booking).arg("{neighbour}", "02"));
        insert("roster", "maintenance_staff_roster",
               R"({"organization_id":"{org}","name":"Porter 1","position":"Porter"})");
        insert("shift", "maintenance_schedules",
               R"({"organization_id":"{org}","roster_staff_id":"{roster}","schedule_date":"2030-01-01"})");
        // The parking rows build on each other: space, then assignment, then document. The
        // assignment's id is also a folder in the storage path of the vehicle document.
        insert("space", "parking_spaces", R"({"organization_id":"{org}","building_id":"{b1}","label":"P1"})");
        insert(
            "parking", "parking_assignments",
            R"({"organization_id":"{org}","building_id":"{b1}","parking_space_id":"{space}","resident_id":"{res}"})");
        insert("vehicle_doc", "parking_documents",
               R"({"organization_id":"{org}","building_id":"{b1}","parking_space_id":"{space}",
                   "assignment_id":"{parking}","document_type":"insurance","file_path":"{org}/{b1}/{parking}/i.pdf"})");
        insert("layout", "parking_garage_layouts", R"({"organization_id":"{org}","building_id":"{b1}"})");

        // The first path segment is the bucket, the rest the object name. Each object holds the
        // text "seeded", which the read check compares later, so the contents matter and the
        // content type does not. A failed upload stops the test here, because it would otherwise
        // look like a refused read.
        for (const QString path :
             {"organization-assets/{org}/buildings/{b1}/logo.png",
              "organization-assets/{org}/buildings/{b2}/logo.png",
              "organization-assets/{org}/residents/{res}.png",
              "inspection-media/{org}/apartment-inspections/x/1.jpg",
              "inspection-media/{org}/property-inspections/x/1.jpg",
              "inspection-media/{org}/incidents/x/1.jpg", "inspection-media/{org}/inventory/x/1.jpg",
              "organization-assets/{org}/staff-avatars/{roster}.png",
              "parking-private/{org}/{b1}/{parking}/insurance-1.pdf"}) {
            const WorkspaceReply put = service("POST", QStringLiteral("/storage/v1/object/") + fill(path),
                                               "seeded", {{"Content-Type", "image/png"}});
            if (put.status != 200)
                throw std::runtime_error("could not store " + fill(path).toStdString());
        }
    }
};

// Read, insert, update, delete of one row: "r", "i", "u", "d" where the level may, "-" where
// it may not; one entry per level in the order of Level.
using Expected = std::array<const char*, LevelCount>;

// One row of the access matrix. The test reads the target, inserts newRow, updates column to
// value, and deletes the target in a later loop. Texts are stored unfilled, since the ids differ
// for each World.
struct TableCase {
    const char* what;
    const char* table;  // may carry "?on_conflict=..." for a table the application upserts
    // Also used by the service role to look at the row afterwards, so it has to find the same row
    // after the update; it should not filter on the updated column.
    const char* target; // a filter selecting the row
    // With nullptr no insert is tried, and the second letter of expected must then be "-" at each
    // level.
    const char* newRow; // JSON of a row to insert
    const char* column; // updated to a fresh value
    // Has to differ from what the seed left in the column, otherwise a refused update would be
    // taken for a successful one. Strings need their JSON quotes, as in "cancelled"; numbers and
    // booleans stand bare, as in 7 or true.
    const char* value;  // JSON of that value
    Expected expected;
};

// Resident, maintenance, front desk, manager, stranger, in this order: the three staff levels may
// do everything with the row, and the two outer ones do not even see it.
const Expected NoneButStaff{"----", "riud", "riud", "riud", "----"};
// For rows no signed-in level reaches directly. A handover session is one of them: staff may start
// a handover, but only through the parcel_handover function, while its table stays closed to them.
const Expected NoOne{"----", "----", "----", "----", "----"};
const Expected ManagerOnly{"----", "----", "----", "riud", "----"};
// Used for storage objects only. Maintenance and the manager write them, front desk just reads,
// and a resident or stranger gets nothing.
const Expected MaintenanceWrites{"----", "riud", "r---", "riud", "----"};

// The rows a resident's screens read are its own resident row, apartment, building, requests,
// notifications, amenities and bookings. Nobody changes or removes their own membership.
const TableCase TableCases[] = {
    {"own membership",
     "organization_members",
     "id=eq.{caller_membership}",
     nullptr,
     "status",
     R"("suspended")",
     {"r---", "r---", "r---", "r---", "----"}},
    {"organization",
     "organizations",
     "id=eq.{org}",
     R"({"name":"Another {n}"})",
     "website",
     R"("w{n}")",
     {"r---", "r---", "r---", "r-u-", "----"}},
    {"own profile",
     "profiles",
     "id=eq.{caller}",
     R"({"id":"{loner}"})",
     "full_name",
     R"("n{n}")",
     {"r-u-", "r-u-", "r-u-", "r-u-", "r-u-"}},
    {"colleague's profile",
     "profiles",
     "id=eq.{bystander}",
     nullptr,
     "full_name",
     R"("n{n}")",
     {"----", "r---", "r---", "r---", "----"}},
    {"colleague's membership",
     "organization_members",
     "id=eq.{leaver_membership}",
     R"({"organization_id":"{org}","user_id":"{loner}","role":"maintenance_staff","status":"invited"})",
     "status",
     R"("suspended")",
     {"----", "r---", "r---", "riud", "----"}},
    {"presence (insert: its own)",
     "staff_presence",
     "user_id=eq.{bystander}&organization_id=eq.{org}",
     R"({"organization_id":"{org}","user_id":"{caller}"})",
     "last_seen_at",
     R"("2026-01-01T00:00:00+00:00")",
     {"-i--", "ri--", "ri--", "ri--", "----"}},
    {"company settings",
     "organization_settings?on_conflict=organization_id",
     "organization_id=eq.{org}",
     R"({"organization_id":"{org}"})",
     "settings",
     R"({"k":"{n}"})",
     {"----", "r---", "r---", "riu-", "----"}},
    {"own building",
     "buildings",
     "id=eq.{b1}",
     R"({"organization_id":"{org}","name":"B{n}"})",
     "phone",
     R"("{n}")",
     {"r---", "riud", "riud", "riud", "----"}},
    {"another building", "buildings", "id=eq.{b2}", R"({"organization_id":"{org}","name":"B{n}"})", "phone",
     R"("{n}")", NoneButStaff},
    {"own apartment",
     "apartments",
     "id=eq.{a101}",
     R"({"organization_id":"{org}","building_id":"{b1}","apartment_number":"{n}"})",
     "unit_type",
     R"("u{n}")",
     {"r---", "riud", "riud", "riud", "----"}},
    {"neighbour's apartment", "apartments", "id=eq.{a102}",
     R"({"organization_id":"{org}","building_id":"{b1}","apartment_number":"{n}"})", "unit_type", R"("u{n}")",
     NoneButStaff},
    {"own resident row",
     "residents",
     "id=eq.{res}",
     R"({"organization_id":"{org}","building_id":"{b1}","apartment_id":"{a101}","name":"N{n}"})",
     "notes",
     R"("n{n}")",
     {"r---", "riud", "riud", "riud", "----"}},
    {"neighbour's resident row", "residents", "id=eq.{neighbour}",
     R"({"organization_id":"{org}","building_id":"{b1}","apartment_id":"{a102}","name":"N{n}"})", "notes",
     R"("n{n}")", NoneButStaff},
    {"own request",
     "work_orders",
     "id=eq.{wo_own}",
     R"({"organization_id":"{org}","client_record_id":"wo-{n}","apartment_id":"{a101}","building_id":"{b1}",
         "apartment_number_snapshot":"101","status":"Open","created_by":"{caller}"})",
     "description",
     R"("d{n}")",
     {"riu-", "riud", "riud", "riud", "----"}},
    {"neighbour's request", "work_orders", "id=eq.{wo_neighbour}",
     R"({"organization_id":"{org}","client_record_id":"wo-{n}","apartment_id":"{a102}","building_id":"{b1}",
         "apartment_number_snapshot":"102","status":"Open","created_by":"{caller}"})",
     "description", R"("d{n}")", NoneButStaff},
    {"request of the same number in another building", "work_orders", "id=eq.{wo_other_building}",
     R"({"organization_id":"{org}","client_record_id":"wo-{n}","building_id":"{b2}",
         "apartment_number_snapshot":"101","status":"Open","created_by":"{caller}"})",
     "description", R"("d{n}")", NoneButStaff},
    {"assignment e-mail",
     "work_order_assignment_emails",
     "id=eq.{assignment_email}",
     R"({"organization_id":"{org}","work_order_id":"{wo_own}","assignee_user_id":"{caller}"})",
     "error",
     R"("e{n}")",
     {"----", "r---", "r---", "r---", "----"}},
    {"apartment inspection", "inspections", "id=eq.{inspection}",
     R"({"organization_id":"{org}","client_record_id":"i-{n}"})", "notes", R"("n{n}")", NoneButStaff},
    {"apartment inspection photo", "inspection_photos", "id=eq.{inspection_photo}",
     R"({"organization_id":"{org}","inspection_id":"{inspection}","storage_path":"{org}/apartment-inspections/{n}.jpg"})",
     "storage_path", R"("{org}/apartment-inspections/u{n}.jpg")", NoneButStaff},
    {"incident", "incidents", "id=eq.{incident}", R"({"organization_id":"{org}","client_record_id":"c-{n}"})",
     "location", R"("l{n}")", NoneButStaff},
    {"incident photo", "incident_photos", "id=eq.{incident_photo}",
     R"({"organization_id":"{org}","incident_id":"{incident}","storage_path":"{org}/incidents/{n}.jpg"})",
     "caption", R"("c{n}")", NoneButStaff},
    {"common-area inspection", "property_inspections", "id=eq.{property_inspection}",
     R"({"organization_id":"{org}","client_record_id":"p-{n}"})", "notes", R"("n{n}")", NoneButStaff},
    {"inspection schedule", "property_inspection_schedules?on_conflict=organization_id", "id=eq.{schedule}",
     R"({"organization_id":"{org}","enabled":true})", "day_of_month", "7", NoneButStaff},
    {"parcel", "packages", "id=eq.{package}", R"({"id":"PKG-{n}","organization_id":"{org}"})", "description",
     R"("d{n}")", NoneButStaff},
    {"handover session", "parcel_handover_sessions", "id=eq.{session}",
     R"({"organization_id":"{org}","package_id":"{package}","token_sha256":"{n}","expires_at":"2099-01-01T00:00:00Z"})",
     "recipient_name", R"("r{n}")", NoOne},
    {"parcel receipt",
     "parcel_receipts",
     "id=eq.{receipt}",
     nullptr,
     "recipient_name",
     R"("r{n}")",
     {"----", "r---", "r---", "r---", "----"}},
    {"own notification",
     "resident_notifications",
     "id=eq.{own_notice}",
     R"({"organization_id":"{org}","recipient_user_id":"{caller}"})",
     "is_read",
     "true",
     {"r-u-", "r-u-", "r-u-", "r-u-", "r-u-"}},
    {"someone else's notification", "resident_notifications", "id=eq.{other_notice}",
     R"({"organization_id":"{org}","recipient_user_id":"{bystander}"})", "is_read", "true", NoOne},
    {"amenity",
     "organization_amenities",
     "id=eq.{amenity}",
     R"({"organization_id":"{org}","name":"A{n}"})",
     "description",
     R"("d{n}")",
     {"r---", "----", "r---", "riu-", "----"}},
    {"own booking",
     "amenity_reservations",
     "id=eq.{own_booking}",
     R"({"organization_id":"{org}","amenity_id":"{amenity}","resident_id":"{res}","booked_by_user_id":"{caller}",
         "starts_at":"2030-02-01T10:00:00Z","ends_at":"2030-02-01T11:00:00Z"})",
     "status",
     R"("cancelled")",
     {"riu-", "----", "riu-", "riu-", "----"}},
    {"neighbour's booking",
     "amenity_reservations",
     "id=eq.{other_booking}",
     R"({"organization_id":"{org}","amenity_id":"{amenity}","resident_id":"{neighbour}",
         "booked_by_user_id":"{caller}","starts_at":"2030-03-01T10:00:00Z","ends_at":"2030-03-01T11:00:00Z"})",
     "status",
     R"("cancelled")",
     {"----", "----", "riu-", "riu-", "----"}},
    {"roster person",
     "maintenance_staff_roster",
     "id=eq.{roster}",
     R"({"organization_id":"{org}","name":"Porter {n}","position":"Porter"})",
     "name",
     R"("n{n}")",
     {"----", "r---", "r---", "riud", "----"}},
    {"schedule entry",
     "maintenance_schedules",
     "id=eq.{shift}",
     R"({"organization_id":"{org}","roster_staff_id":"{roster}","schedule_date":"2030-02-01"})",
     "notes",
     R"("n{n}")",
     {"----", "r---", "r---", "riud", "----"}},
    {"own resident link",
     "resident_accounts",
     "organization_id=eq.{org}&user_id=eq.{caller}",
     R"({"organization_id":"{org}","user_id":"{caller}","resident_id":"{res}"})",
     "resident_id",
     R"("{neighbour}")",
     {"r---", "----", "----", "----", "----"}},
    // Vehicle documents are private: the parking garage is the manager level's alone.
    {"parking space", "parking_spaces", "id=eq.{space}",
     R"({"organization_id":"{org}","building_id":"{b1}","label":"P{n}"})", "label", R"("L{n}")", ManagerOnly},
    {"parking assignment", "parking_assignments", "id=eq.{parking}",
     R"({"organization_id":"{org}","building_id":"{b1}","parking_space_id":"{space}","resident_id":"{res}"})",
     "vehicle_plate", R"("P{n}")", ManagerOnly},
    {"vehicle document", "parking_documents", "id=eq.{vehicle_doc}",
     R"({"organization_id":"{org}","building_id":"{b1}","parking_space_id":"{space}","assignment_id":"{parking}",
         "document_type":"registration","file_path":"{org}/{b1}/{parking}/r{n}.pdf"})",
     "file_name", R"("f{n}.pdf")", ManagerOnly},
    {"garage layout", "parking_garage_layouts?on_conflict=organization_id,building_id", "id=eq.{layout}",
     R"({"organization_id":"{org}","building_id":"{b1}","layout_path":"{org}/{b1}/garage-plan-{n}.png"})",
     "file_name", R"("g{n}.png")", ManagerOnly},
};

// One storage object of the matrix. It is judged with the same four letters as a table row, where
// "u" means overwriting the object and "d" removing it.
struct ObjectCase {
    const char* what;
    const char* path; // bucket and object; an insert puts a new object beside it
    Expected expected;
};

// Each path is one of those seed() uploads. A path added here must be uploaded there too, or its
// reads fail at each level and a level without rights seems to delete it, since the object is not
// there afterwards.
const ObjectCase ObjectCases[] = {
    // The company logo: the settings page writes it, the manager level's alone.
    {"own building's logo",
     "organization-assets/{org}/buildings/{b1}/logo.png",
     {"r---", "r---", "r---", "riud", "----"}},
    {"another building's logo",
     "organization-assets/{org}/buildings/{b2}/logo.png",
     {"----", "r---", "r---", "riud", "----"}},
    {"resident photo", "organization-assets/{org}/residents/{res}.png", NoneButStaff},
    // Written from the buildings, inspection and inventory screens, which front desk does not see.
    {"apartment inspection photo", "inspection-media/{org}/apartment-inspections/x/1.jpg", MaintenanceWrites},
    {"common-area inspection photo", "inspection-media/{org}/property-inspections/x/1.jpg",
     MaintenanceWrites},
    {"incident attachment", "inspection-media/{org}/incidents/x/1.jpg", MaintenanceWrites},
    {"inventory photo", "inspection-media/{org}/inventory/x/1.jpg", MaintenanceWrites},
    {"staff picture",
     "organization-assets/{org}/staff-avatars/{roster}.png",
     {"----", "r---", "r---", "riud", "----"}},
    {"vehicle document file", "parking-private/{org}/{b1}/{parking}/insurance-1.pdf", ManagerOnly},
};

// A function call: "x" where the level may call it to effect, "-" where it is refused.
struct FunctionCase {
    const char* what;
    // Gets the World with its rows still in place and returns true only when the call had its
    // effect. Several cases look into the reply for that, because a success status can also come
    // with an empty or negative answer.
    std::function<bool(World&)> call;
    std::array<char, LevelCount> expected;
};

bool answered(const WorkspaceReply& r)
{
    // Any 2xx status counts, since functions and REST calls may answer 200, 201 or 204 on success.
    return r.status >= 200 && r.status < 300;
}

// Whether the caller made notify_service_request send the mail of the request stored as `key`.
bool requestNotified(World& w, const char* key)
{
    // The function knows a request by its client_record_id, not by the row id kept in ids. It is
    // looked up as service role, so a level that cannot see the request still sends the right
    // number, and a refusal comes from the function itself.
    const QString record = w.ws.serviceSelect("work_orders", "select=client_record_id&id=eq." + w.id(key))
                               .at(0)
                               .toObject()
                               .value(QStringLiteral("client_record_id"))
                               .toString();
    const WorkspaceReply r =
        w.call("POST", "/functions/v1/notify_service_request",
               toJson(QJsonObject{{"organization_id", w.org.organizationId}, {"work_order_id", record}}));
    // The status code alone does not tell whether a mail went out, so the reply must also say
    // "Sent".
    return answered(r) &&
           r.json().toObject().value(QStringLiteral("status")).toString() == QLatin1String("Sent");
}

// These run after the table cases have read and updated their rows and before any table row is
// deleted, so the parcel and the requests they name still exist. The letters follow Level like the
// other tables, one per level.
const FunctionCase FunctionCases[] = {
    {"rpc accept_organization_invitation",
     [](World& w) { return answered(w.call("POST", "/rest/v1/rpc/accept_organization_invitation", "{}")); },
     {'x', 'x', 'x', 'x', 'x'}},
    {"rpc list_org_staff_with_invite_emails",
     [](World& w) {
         return answered(w.call("POST", "/rest/v1/rpc/list_org_staff_with_invite_emails",
                                w.fill(R"({"p_organization_id":"{org}"})").toUtf8()));
     },
     {'-', '-', '-', 'x', '-'}},
    {"rpc own_resident_ids (the resident's link)",
     [](World& w) {
         const WorkspaceReply r = w.call("POST", "/rest/v1/rpc/own_resident_ids",
                                         w.fill(R"({"p_organization":"{org}"})").toUtf8());
         // A level without a resident link may well get a successful but empty answer, so Ana's id
         // has to be in the body.
         return answered(r) && r.body.contains(w.id("res").toUtf8());
     },
     {'x', '-', '-', '-', '-'}},
    {"notify_service_request of its own request",
     [](World& w) { return requestNotified(w, "wo_own"); },
     {'x', 'x', 'x', 'x', '-'}},
    {"notify_service_request of a neighbour's request",
     [](World& w) { return requestNotified(w, "wo_neighbour"); },
     {'-', 'x', 'x', 'x', '-'}},
    {"notify_package_arrival",
     [](World& w) {
         return answered(w.call("POST", "/functions/v1/notify_package_arrival",
                                toJson(QJsonObject{{"organization_id", w.org.organizationId},
                                                   {"package_id", w.id("package")},
                                                   {"channel", "none"}})));
     },
     {'-', 'x', 'x', 'x', '-'}},
    {"parcel_handover create",
     [](World& w) {
         const WorkspaceReply r = w.call("POST", "/functions/v1/parcel_handover",
                                         toJson(QJsonObject{{"action", "create"},
                                                            {"organization_id", w.org.organizationId},
                                                            {"package_id", w.id("package")}}));
         // Only a reply that hands out a token counts, as the token is what a new session is for.
         return answered(r) && r.json().toObject().value(QStringLiteral("token")).isString();
     },
     {'-', 'x', 'x', 'x', '-'}},
};

// Whether a stored value is the one written (timestamps compare as instants).
bool sameValue(const QJsonValue& stored, const QJsonValue& written)
{
    // Exact JSON equality settles strings, numbers, booleans and objects such as the settings
    // value.
    if (stored == written)
        return true;
    // The database may write a timestamp differently from how it was sent:
    // 2026-01-01T00:00:00+00:00 and 2026-01-01T00:00:00Z are the same instant and compare equal
    // here. The isValid() check is needed because two texts that are no dates both give an invalid
    // QDateTime, and those compare equal to each other.
    const QDateTime a = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    return a.isValid() && a == QDateTime::fromString(written.toString(), Qt::ISODateWithMs);
}

// Parameterised by level, so each level is a test of its own with its own World and organization,
// and can run beside the others on the shared server.
class AccessLevelTest : public ::testing::TestWithParam<Level> {
protected:
    WorkspaceServer& ws = WorkspaceServer::shared();
    // Differences are collected and reported together at the end, so one run shows the whole
    // picture for a level instead of stopping at the first wrong cell.
    QStringList mismatches;

    void compare(const QString& what, const QString& expected, const QString& got)
    {
        if (expected != got)
            mismatches.append(what + QStringLiteral(": expected ") + expected + QStringLiteral(", got ") +
                              got);
    }

    // Looks at the stored rows as service role, past the row rules. It cuts an "?on_conflict=..."
    // part off the table name and fills the filter; a filter that is filled already passes through
    // unchanged.
    QJsonArray serviceRows(const World& w, const QString& table, const QString& filter, const QString& select)
    {
        return w.ws.serviceSelect(table.section(QLatin1Char('?'), 0, 0),
                                  QStringLiteral("select=") + select + QLatin1Char('&') + w.fill(filter));
    }
};

// Works in four passes over one World: read, insert and update for each table case, then the
// functions, then the storage objects, and the table deletes at the end. The partial results of
// the first pass wait in got until the last one adds its letter and compares.
TEST_P(AccessLevelTest, EachLevelReachesWhatItsScreensNeedAndNothingElse)
{
    const Level level = GetParam();
    World w(ws, level);
    // Keyed by the address of the case, which is stable because both loops walk the same static
    // array by reference.
    QHash<const TableCase*, QString> got;

    for (const TableCase& c : TableCases) {
        const QString table = QString::fromLatin1(c.table);
        const QString bare = table.section(QLatin1Char('?'), 0, 0);
        // Filled once per case and reused for the read, the update and the check after it.
        const QString filter = w.fill(QString::fromLatin1(c.target));
        QString result = QStringLiteral("----");
        // The read has to select a column the table has. For these three tables the seed knows no
        // "id", so a column known from their rows is used instead.
        const QString selectColumn =
            bare == QLatin1String("staff_presence")          ? QStringLiteral("user_id")
            : bare == QLatin1String("organization_settings") ? QStringLiteral("organization_id")
            : bare == QLatin1String("resident_accounts")     ? QStringLiteral("resident_id")
                                                             : QStringLiteral("id");
        // A stranger has no membership row to aim at. The expected text is stored as the result so
        // that the comparison passes, and the delete loop skips the case on the same condition;
        // the two conditions must stay alike.
        if (level == AsStranger &&
            QString::fromLatin1(c.target).contains(QStringLiteral("{caller_membership}"))) {
            got.insert(&c, QString::fromLatin1(c.expected[level]));
            continue; // no membership in this organization
        }
        const WorkspaceReply read =
            w.call("GET", QStringLiteral("/rest/v1/") + bare + QStringLiteral("?select=") + selectColumn +
                              QLatin1Char('&') + filter);
        // Row rules hide rows rather than refuse the request, so a 200 with an empty array means
        // the level may not read the row.
        if (read.status == 200 && !read.json().toArray().isEmpty())
            result[0] = QLatin1Char('r');

        if (c.newRow) {
            // An "?on_conflict=" in the table name marks tables where the organization may already
            // have its single row. There the new row is merged into it, as a plain insert would
            // fail on the duplicate even for a level that may write.
            const bool upsert = table.contains(QLatin1Char('?'));
            const WorkspaceReply inserted = w.call(
                "POST", QStringLiteral("/rest/v1/") + table, w.fill(QString::fromLatin1(c.newRow)).toUtf8(),
                upsert ? QList<QPair<QByteArray, QByteArray>>{{"Prefer", "resolution=merge-duplicates"}}
                       : QList<QPair<QByteArray, QByteArray>>{});
            // A merge into an existing row may answer 200 instead of 201. Any other status, a
            // conflict included, leaves the "-".
            if (inserted.status == 201 || inserted.status == 200)
                result[1] = QLatin1Char('i');
        }

        // A JSON document holds an array or an object, so a bare value such as 7 or "cancelled" is
        // wrapped in brackets and taken out again. The "{n}" in it is filled here once, and the
        // same number is sent and then looked for.
        const QJsonValue value =
            QJsonDocument::fromJson("[" + w.fill(QString::fromLatin1(c.value)).toUtf8() + "]").array().at(0);
        // The reply is ignored on purpose: an update whose filter matches no visible row also
        // succeeds, with nothing changed. The stored value read below decides.
        w.call("PATCH", QStringLiteral("/rest/v1/") + bare + QLatin1Char('?') + filter,
               toJson(QJsonObject{{QString::fromLatin1(c.column), value}}));
        const QJsonArray after = serviceRows(w, bare, filter, QString::fromLatin1(c.column));
        if (!after.isEmpty() && sameValue(after.at(0).toObject().value(QString::fromLatin1(c.column)), value))
            result[2] = QLatin1Char('u');
        got.insert(&c, result);
    }

    for (const FunctionCase& c : FunctionCases)
        compare(QString::fromLatin1(c.what), QString(QLatin1Char(c.expected[level])),
                QString(QLatin1Char(c.call(w) ? 'x' : '-')));

    for (const ObjectCase& c : ObjectCases) {
        // Ids only, no "{n}", so this path names the object uploaded by seed().
        const QString path = w.fill(QString::fromLatin1(c.path));
        const QString bucket = path.section(QLatin1Char('/'), 0, 0);
        // The bulk delete wants the name without its bucket:
        // "inspection-media/<org>/incidents/x/1.jpg" splits into "inspection-media" and
        // "<org>/incidents/x/1.jpg".
        const QString object = path.section(QLatin1Char('/'), 1);
        // Fetches the object as service role, so the checks for overwriting and deleting see what
        // is really stored and not what the caller may see.
        const auto stored = [&] { return w.service("GET", QStringLiteral("/storage/v1/object/") + path); };
        QString result = QStringLiteral("----");
        const WorkspaceReply read = w.call("GET", QStringLiteral("/storage/v1/object/authenticated/") + path);
        // The read has to come before the overwrite below, which changes the contents from
        // "seeded" to "replaced".
        if (read.status == 200 && read.body == "seeded")
            result[0] = QLatin1Char('r');
        // Same folder, new name: ".../incidents/x/1.jpg" becomes
        // ".../incidents/x/new-<number>.png". The folder is what the rules go by, and a fresh name
        // makes this a true insert that cannot collide with an existing object.
        const QString beside = path.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/new-") +
                               QString::number(WorkspaceServer::uniqueRecordNumber()) +
                               QStringLiteral(".png");
        if (w.call("POST", QStringLiteral("/storage/v1/object/") + beside, "new",
                   {{"Content-Type", "image/png"}})
                .status == 200)
            result[1] = QLatin1Char('i');
        // With x-upsert an upload to an existing path overwrites it, which storage treats as an
        // update. Its reply is not used; the contents decide.
        w.call("POST", QStringLiteral("/storage/v1/object/") + path, "replaced",
               {{"Content-Type", "image/png"}, {"x-upsert", "true"}});
        if (stored().body == "replaced")
            result[2] = QLatin1Char('u');
        // This form of delete takes a list of names and can succeed without removing anything, so
        // the object is looked up afterwards.
        w.call("DELETE", QStringLiteral("/storage/v1/object/") + bucket,
               toJson(QJsonObject{{"prefixes", QJsonArray{object}}}));
        if (stored().status != 200)
            result[3] = QLatin1Char('d');
        compare(QStringLiteral("object: ") + QString::fromLatin1(c.what),
                QString::fromLatin1(c.expected[level]), result);
    }

    // Deletes last, latest case first: no delete takes a row another case still reads.
    for (auto it = std::rbegin(TableCases); it != std::rend(TableCases); ++it) {
        const TableCase& c = *it;
        QString result = got.value(&c);
        // The same exception as in the first loop: the result was copied from the expected text
        // there, and no delete is sent.
        if (!(level == AsStranger &&
              QString::fromLatin1(c.target).contains(QStringLiteral("{caller_membership}")))) {
            const QString bare = QString::fromLatin1(c.table).section(QLatin1Char('?'), 0, 0);
            const QString filter = w.fill(QString::fromLatin1(c.target));
            // An absent row afterwards proves a delete only if the row was there before. The staff
            // levels, for instance, have no resident_accounts row; without this check they would
            // seem to have deleted one. Going backwards also leaves the caller's own membership,
            // the first case, for last, so losing it could not spoil the other results.
            const bool before = !serviceRows(w, bare, filter, QString::fromLatin1(c.column)).isEmpty();
            w.call("DELETE", QStringLiteral("/rest/v1/") + bare + QLatin1Char('?') + filter);
            if (before && serviceRows(w, bare, filter, QString::fromLatin1(c.column)).isEmpty())
                result[3] = QLatin1Char('d');
        }
        compare(QStringLiteral("table: ") + QString::fromLatin1(c.what),
                QString::fromLatin1(c.expected[level]), result);
    }

    // The only assertion on the matrix. Each line reads like "table: parcel: expected riud, got
    // r---", with the letters in the order read, insert, update, delete.
    EXPECT_TRUE(mismatches.isEmpty()) << LevelNames[level] << ", " << mismatches.size() << " rows:\n"
                                      << qPrintable(mismatches.join(QLatin1Char('\n')));
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// the LevelNames with their spaces cannot be used here.
std::string levelTestName(const ::testing::TestParamInfo<Level>& info)
{
    static const char* const names[] = {"Resident", "Maintenance", "FrontDesk", "Manager",
                                        "AnotherOrganization"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Levels, AccessLevelTest,
                         ::testing::Values(AsResident, AsMaintenance, AsFrontDesk, AsManager, AsStranger),
                         levelTestName);

} // namespace

namespace {

// A building's own "101" is the resident's; the same number in another building is not, nor a
// request that names no building.
TEST_F(WorkspaceServerTest, ResidentRequestsMatchTheApartmentOfTheResidentsOwnBuilding)
{
    // Row rules for residents, tried with pairs of apartment and building that agree, contradict
    // each other or are left empty.
    const TestWorkspace w = ws.createWorkspace();
    const QString one = addBuilding(w, QStringLiteral("One"));
    const QString two = addBuilding(w, QStringLiteral("Two"));
    const auto apartment = [&](const QString& building) {
        return ws
            .serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", w.organizationId},
                                                                     {"building_id", building},
                                                                     {"apartment_number", "101"}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    };
    const QString ours = apartment(one);
    const QString theirs = apartment(two);
    const WorkspaceUser resident = ws.addMember(w, QStringLiteral("resident_portal"));
    // The row names only the apartment and no building, so the resident's building can come only
    // from apartment "ours". The e-mail is the account's own, which makes this the account's
    // resident row.
    ws.serviceInsert(QStringLiteral("residents"), QJsonObject{{"organization_id", w.organizationId},
                                                              {"apartment_id", ours},
                                                              {"name", "Ana"},
                                                              {"email", resident.email}});
    // Each request carries number 101 and the resident as its creator, so neither of these can
    // explain why one is visible and another is not. Only the apartment and building differ.
    // Passing {} for one of them stores JSON null.
    const auto request = [&](const QString& title, const QJsonValue& apartmentId,
                             const QJsonValue& building) {
        return QJsonObject{{"organization_id", w.organizationId},
                           {"client_record_id", QString::number(WorkspaceServer::uniqueRecordNumber())},
                           {"title", title},
                           {"apartment_id", apartmentId},
                           {"building_id", building},
                           {"apartment_number_snapshot", "101"},
                           {"status", "Open"},
                           {"created_by", resident.id}};
    };
    // Seeded as service role, because the resident itself could not file some of these. Two should
    // be visible: the one with apartment and building of its own, and the one with no apartment
    // but building One. The last has the right apartment but names building Two, and stays hidden.
    ws.serviceInsert(QStringLiteral("work_orders"),
                     QJsonArray{request("by apartment", ours, one), request("by number here", {}, one),
                                request("their apartment", theirs, two), request("by number there", {}, two),
                                request("no building", {}, {}),
                                request("apartment here, building there", ours, two)});

    // Selecting only the title and sorting by it makes the reply predictable, so it can be
    // compared as exact text.
    const QString mine = QStringLiteral("/rest/v1/work_orders?select=title&order=title&organization_id=eq.") +
                         w.organizationId;
    EXPECT_EQ(toJson(get(mine, resident.accessToken).json()),
              QByteArray(R"([{"title":"by apartment"},{"title":"by number here"}])"));
    // The resident is recorded as creator of this request too, and still may not edit it: the
    // reply lists no changed row.
    const WorkspaceReply edited =
        ws.request("PATCH", mine + QStringLiteral("&title=eq.by%20number%20there"),
                   R"({"description":"mine now"})", resident.accessToken, kRepresentation);
    EXPECT_EQ(toJson(edited.json()), QByteArray("[]"));
    // The same rule on the way in. "filed across" uses the resident's own apartment with the wrong
    // building, so a matching apartment id does not outweigh a contradicting building.
    for (const QJsonObject& row : {request("filed there", {}, two), request("filed nowhere", {}, {}),
                                   request("filed across", ours, two)}) {
        SCOPED_TRACE(row.value(QStringLiteral("title")).toString().toStdString());
        EXPECT_EQ(post(QStringLiteral("/rest/v1/work_orders"), row, resident.accessToken).status, 403);
    }
    // The counterpart to the refusals above: built by the same helper, with apartment and building
    // that agree. It shows that the 403 came from the place and not from another column.
    EXPECT_EQ(
        post(QStringLiteral("/rest/v1/work_orders"), request("filed here", ours, one), resident.accessToken)
            .status,
        201);
}

// A resident account writes its request's e-mail snapshot itself; the confirmation goes to its
// own directory e-mail all the same, and the reply names that address.
TEST_F(WorkspaceServerTest, AResidentsConfirmationGoesToItsDirectoryEmailOnly)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("One"));
    const QString apartment =
        ws.serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", w.organizationId},
                                                                   {"building_id", building},
                                                                   {"apartment_number", "101"}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    const WorkspaceUser resident = ws.addMember(w, QStringLiteral("resident_portal"));
    // The directory address is stored with a leading space, as typed data may have one. The
    // resident must still be recognised by it, and the mail must go to the address without the
    // space.
    ws.serviceInsert(QStringLiteral("residents"),
                     QJsonObject{{"organization_id", w.organizationId},
                                 {"apartment_id", apartment},
                                 {"name", "Ana"},
                                 {"email", QStringLiteral(" ") + resident.email}});
    // An address on a domain of its own, unrelated to the workspace, so any mail found there can
    // come only from the snapshot column.
    const QString victim =
        WorkspaceServer::uniqueEmail(WorkspaceServer::uniqueDomain(), QStringLiteral("victim"));
    const QString record = QString::number(WorkspaceServer::uniqueRecordNumber());
    // Filing has to succeed even with the foreign address in the snapshot. The rule under test is
    // not that the row is refused, but that the address in it is not used for the mail.
    ASSERT_EQ(post(QStringLiteral("/rest/v1/work_orders"),
                   QJsonObject{{"organization_id", w.organizationId},
                               {"client_record_id", record},
                               {"apartment_id", apartment},
                               {"apartment_number_snapshot", "101"},
                               {"resident_email_snapshot", victim},
                               {"title", "Cheap watches at example.test"},
                               {"status", "Open"},
                               {"created_by", resident.id}},
                   resident.accessToken)
                  .status,
              201);

    // Sent with the resident's own token; work_order_id takes the client record number, as in
    // requestNotified().
    const WorkspaceReply sent = post(
        QStringLiteral("/functions/v1/notify_service_request"),
        QJsonObject{{"organization_id", w.organizationId}, {"work_order_id", record}}, resident.accessToken);
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    EXPECT_EQ(sent.json().toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Confirmation email sent to ") + resident.email + QLatin1Char('.'));
    EXPECT_TRUE(ws.emailsTo(victim).isEmpty());
    int confirmations = 0;
    // The account may have other mail, so only service_request mails that mention this record are
    // counted. The comparison adds 1 or 0, and exactly one is expected, which also rules out a
    // second copy.
    for (const RecordedEmail& e : ws.emailsTo(resident.email))
        confirmations += e.kind == QLatin1String("service_request") && e.body.contains(record);
    EXPECT_EQ(confirmations, 1);
}

// The booking screens offer up to 4 hours; the server holds any client to a day.
TEST_F(WorkspaceServerTest, AmenityBookingsLastADayAtMost)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString amenity =
        ws.serviceInsert(QStringLiteral("organization_amenities"),
                         QJsonObject{{"organization_id", w.organizationId}, {"name", "Pool"}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    // A bare directory entry without apartment or e-mail is enough, since the manager makes the
    // bookings and no resident signs in.
    const QString resident =
        ws.serviceInsert(QStringLiteral("residents"),
                         QJsonObject{{"organization_id", w.organizationId}, {"name", "Ana"}})
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    // Times on both sides of the limit: 24 hours and one minute is refused, exactly 24 hours is
    // accepted, so the limit itself is allowed. The accepted bookings lie on separate days. The
    // refused ones store nothing, so the fifty-year span does not stand in the way of the later
    // ones.
    const struct {
        const char* start;
        const char* end;
        int status;
    } cases[] = {
        {"2030-01-01T10:00:00Z", "2080-01-01T10:00:00Z", 400}, // fifty years
        {"2030-01-02T10:00:00Z", "2030-01-03T10:01:00Z", 400}, // a day and a minute
        {"2030-01-04T10:00:00Z", "2030-01-05T10:00:00Z", 201}, // a day
        {"2030-01-06T10:00:00Z", "2030-01-06T14:00:00Z", 201}, // the longest the screens offer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        const WorkspaceReply r = post(QStringLiteral("/rest/v1/amenity_reservations"),
                                      QJsonObject{{"organization_id", w.organizationId},
                                                  {"amenity_id", amenity},
                                                  {"resident_id", resident},
                                                  {"booked_by_user_id", w.manager.id},
                                                  {"starts_at", c.start},
                                                  {"ends_at", c.end}},
                                      w.manager.accessToken);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        if (c.status == 400) {
            // 23514 is PostgreSQL's code for a violated check constraint. It shows that the
            // booking failed on a rule of the table and not on a malformed request, which could
            // also answer 400.
            EXPECT_EQ(r.json().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("23514"));
        }
    }
}

} // namespace
