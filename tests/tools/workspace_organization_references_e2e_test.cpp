// What the server fills in and keeps within bounds whatever a client sends: references that stay
// inside the row's organization, the author and times of a new activity entry, the time of a
// presence heartbeat, and who moves the company logo.

#include "tools/workspace_e2e.h"

#include <QTimeZone>

namespace {

// Two organizations, A and B, and one manager of both: every id of B is one the writer may know.
struct TwoOrganizations {
    // Held by reference, so the server must outlive this object. It is declared before the
    // workspaces because members are initialized in this order and both are created through the
    // server.
    WorkspaceServer& ws;
    TestWorkspace a;
    TestWorkspace b;
    // Ids by side and kind, such as "A.building" or "B.member". The keys double as the placeholder
    // names that fill() replaces.
    QHash<QString, QString> ids;

    // Creates both workspaces, joins A's manager to B, then gives each side the same set of
    // records. The test bodies can then name a record of either side by its key alone.
    explicit TwoOrganizations(WorkspaceServer& server)
        : ws(server), a(server.createWorkspace()), b(server.createWorkspace())
    {
        // Being a manager in B as well, the writer has access to B's records. A refusal in the
        // tests below is therefore about the reference crossing organizations, not about a writer
        // who is a stranger to B.
        ws.serviceInsert(QStringLiteral("organization_members"),
                         QJsonObject{{"organization_id", b.organizationId},
                                     {"user_id", a.manager.id},
                                     {"role", "manager"},
                                     {"status", "active"}});
        for (const auto& [side, org] :
             {std::pair{QStringLiteral("A"), a}, std::pair{QStringLiteral("B"), b}}) {
            // The organization and member ids go in before the first seed, since the templates
            // below already use "{org}".
            ids.insert(side + QStringLiteral(".org"), org.organizationId);
            ids.insert(side + QStringLiteral(".member"),
                       ws.addMember(org, QStringLiteral("maintenance_staff")).id);
            // The order of the seeds matters: a template can use only ids stored before it. The
            // apartment needs "{building}" and the resident needs both; seeded earlier, they would
            // send the placeholder itself as an id.
            seed(side, "building", "buildings", R"({"organization_id":"{org}","name":"B"})");
            seed(side, "apartment", "apartments",
                 R"({"organization_id":"{org}","building_id":"{building}","apartment_number":"101"})");
            seed(
                side, "resident", "residents",
                R"({"organization_id":"{org}","building_id":"{building}","apartment_id":"{apartment}","name":"Ana"})");
            seed(side, "space", "parking_spaces",
                 R"({"organization_id":"{org}","building_id":"{building}"})");
            seed(side, "amenity", "organization_amenities", R"({"organization_id":"{org}","name":"Pool"})");
            seed(side, "order", "work_orders", R"({"organization_id":"{org}","client_record_id":"wo-{n}"})");
        }
    }

    // "{key}" of that side (or "{A.key}", "{B.key}" of either); "{n}" a fresh number.
    QString fill(QString text, const QString& side) const
    {
        // One number is drawn per call and put in place of each "{n}" in the text, so two rows
        // filled from the same template get different record ids.
        text.replace(QStringLiteral("{n}"), QString::number(WorkspaceServer::uniqueRecordNumber()));
        for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
            // A key of the chosen side also answers to its short name; mid(2) drops the letter and
            // the dot, so sides must be one letter long. With side "A", the key "A.building" fills
            // both "{A.building}" and "{building}", while "B.building" fills only "{B.building}".
            // A placeholder without a key stays in the text as it is.
            if (it.key().startsWith(side + QLatin1Char('.')))
                text.replace(QLatin1Char('{') + it.key().mid(2) + QLatin1Char('}'), it.value());
        }
        return text;
    }
    // Fills the template for the side, inserts the row with the server's own rights and stores the
    // new id as "side.key", where later templates find it. Seeding the same key again replaces the
    // id stored before. If no row came back, the id is an empty string.
    QString seed(const QString& side, const char* key, const char* table, const char* json)
    {
        const QJsonArray rows = ws.serviceInsert(
            QString::fromLatin1(table),
            QJsonDocument::fromJson(fill(QString::fromLatin1(json), side).toUtf8()).object());
        const QString id = rows.at(0).toObject().value(QStringLiteral("id")).toString();
        ids.insert(side + QLatin1Char('.') + QString::fromLatin1(key), id);
        return id;
    }
};

// One reference to try: the table, a row template with the reference left open, and the kind of
// record that goes there. The test below completes it once with a record of A and once with one of
// B.
struct ReferenceCase {
    const char* table;
    const char* row; // "{org}" is A; "{ref}" the reference under test, "{refkey}" below
    // The part of a TwoOrganizations key after the side: "member" becomes "A.member" or
    // "B.member".
    const char* refKey;
};

// A row of A naming a record or member: of A it is stored, of B refused (23503). A row per kind
// of reference that the row rules alone let through.
const ReferenceCase ReferenceCases[] = {
    {"maintenance_schedules",
     R"({"organization_id":"{org}","schedule_date":"2030-01-01","staff_user_id":"{ref}"})", "member"},
    {"parking_assignments",
     R"({"organization_id":"{org}","building_id":"{A.building}","parking_space_id":"{A.space}","resident_id":"{ref}"})",
     "resident"},
    {"parking_assignments",
     R"({"organization_id":"{org}","building_id":"{A.building}","parking_space_id":"{A.space}","apartment_id":"{ref}"})",
     "apartment"},
    {"parking_assignments",
     R"({"organization_id":"{org}","building_id":"{A.building}","parking_space_id":"{A.space}","assigned_by":"{ref}"})",
     "member"},
    {"work_orders", R"({"organization_id":"{org}","client_record_id":"wo-{n}","created_by":"{ref}"})",
     "member"},
    {"work_orders", R"({"organization_id":"{org}","client_record_id":"wo-{n}","assigned_to":"{ref}"})",
     "member"},
    {"work_orders", R"({"organization_id":"{org}","client_record_id":"wo-{n}","resident_id":"{ref}"})",
     "resident"},
    {"inspections", R"({"organization_id":"{org}","client_record_id":"i-{n}","inspector_user_id":"{ref}"})",
     "member"},
    {"property_inspections",
     R"({"organization_id":"{org}","client_record_id":"p-{n}","inspector_user_id":"{ref}"})", "member"},
    {"packages", R"({"id":"PKG-{n}","organization_id":"{org}","resident_id":"{ref}"})", "resident"},
    {"amenity_reservations",
     R"({"organization_id":"{org}","amenity_id":"{A.amenity}","resident_id":"{A.resident}","booked_by_user_id":"{A.manager}",
         "starts_at":"2030-01-0{day}T10:00:00Z","ends_at":"2030-01-0{day}T11:00:00Z"})",
     "resident"},
};

// Runs each case twice, writing as the manager who belongs to both organizations. The row itself
// stays in A both times and just the record it names changes sides, so the A round shows that the
// row is otherwise acceptable and the B round that the reference alone gets it refused.
TEST_F(WorkspaceServerTest, AReferenceNamesARecordOrMemberOfTheRowsOwnOrganizationOnly)
{
    TwoOrganizations two(ws);
    // The constructor stores no id for the manager, and the reservation template names
    // "{A.manager}", so it has to be added before the rows are filled.
    two.ids.insert(QStringLiteral("A.manager"), two.a.manager.id);
    int day = 1;
    for (const ReferenceCase& c : ReferenceCases) {
        for (const QString side : {"A", "B"}) {
            SCOPED_TRACE(std::string(c.table) + " naming " + c.refKey + " of " + side.toStdString());
            QString row = QString::fromLatin1(c.row);
            row.replace(QStringLiteral("{day}"), QString::number(day++));
            // The reference is filled in two steps. For side B and the kind "member", "{ref}"
            // first becomes "{B.member}", and fill() then puts in the id. fill() is called with
            // side "A" in both rounds, which keeps "{org}" on A.
            row.replace(QStringLiteral("{ref}"), QLatin1Char('{') + side + QLatin1Char('.') +
                                                     QString::fromLatin1(c.refKey) + QLatin1Char('}'));
            const QString table = QString::fromLatin1(c.table);
            if (table == QLatin1String("amenity_reservations")) {
                // The insert rule checks the resident; a later change of it is the reference's.
                const WorkspaceReply made = ws.request(
                    "POST", QStringLiteral("/rest/v1/amenity_reservations?select=id"),
                    two.fill(row, QStringLiteral("A")).toUtf8(), two.a.manager.accessToken, kRepresentation);
                // An assertion that ends the test here, because the id for the update is read from
                // this reply. The reservation names A's resident in both rounds, so it is expected
                // to be stored for B as well.
                ASSERT_EQ(made.status, 201) << made.body.constData();
                const QString id =
                    made.json().toArray().at(0).toObject().value(QStringLiteral("id")).toString();
                // Changes nothing but the resident. For side B the text becomes "{B.resident}" and
                // then that resident's id, while the reservation still belongs to A.
                const WorkspaceReply changed =
                    ws.request("PATCH", QStringLiteral("/rest/v1/amenity_reservations?id=eq.") + id,
                               two.fill(QStringLiteral(R"({"resident_id":"{ref}"})")
                                            .replace(QStringLiteral("{ref}"),
                                                     QLatin1Char('{') + side + QStringLiteral(".resident}")),
                                        QStringLiteral("A"))
                                   .toUtf8(),
                               two.a.manager.accessToken);
                EXPECT_EQ(changed.status, side == QLatin1String("A") ? 204 : 409) << changed.body.constData();
                continue;
            }
            const WorkspaceReply r =
                ws.request("POST", QStringLiteral("/rest/v1/") + table,
                           two.fill(row, QStringLiteral("A")).toUtf8(), two.a.manager.accessToken);
            if (side == QLatin1String("A")) {
                EXPECT_EQ(r.status, 201) << r.body.constData();
            } else {
                EXPECT_EQ(r.status, 409) << r.body.constData();
                // 23503 is PostgreSQL's code for a foreign key violation. The status is not enough
                // by itself, since a duplicate key is also answered with 409.
                EXPECT_EQ(r.json().toObject().value(QStringLiteral("code")).toString(),
                          QStringLiteral("23503"));
            }
        }
    }
}

// An update is held to the references it changes: a row naming a member who has since left stays
// editable, and moving a reference to another organization is refused like an insert.
TEST_F(WorkspaceServerTest, AnUpdateIsHeldToTheReferencesItChanges)
{
    TwoOrganizations two(ws);
    const WorkspaceUser leaver = ws.addMember(two.a, QStringLiteral("maintenance_staff"));
    // Stored under the key "assigned", so the work order seeded by the constructor keeps its own
    // key.
    const QString order = two.seed(QStringLiteral("A"), "assigned", "work_orders",
                                   R"({"organization_id":"{org}","client_record_id":"wo-{n}"})");
    const QString path = QStringLiteral("/rest/v1/work_orders?id=eq.") + order;
    // Sends just the given columns, as the manager of both organizations. No row is asked for in
    // return, so a successful update answers 204.
    const auto patch = [&](const QJsonObject& values) {
        return ws.request("PATCH", path, toJson(values), two.a.manager.accessToken);
    };
    // The assignment has to come while the leaver is still a member; afterwards it would be a new
    // reference to someone outside the organization.
    ASSERT_EQ(patch(QJsonObject{{"assigned_to", leaver.id}}).status, 204);
    // Removes the membership and leaves the account and the work order alone, so assigned_to now
    // names a person who is no longer a member of A.
    ws.request("DELETE",
               QStringLiteral("/rest/v1/organization_members?organization_id=eq.") + two.a.organizationId +
                   QStringLiteral("&user_id=eq.") + leaver.id,
               {}, ws.serviceKey(), {{"apikey", ws.serviceKey().toUtf8()}});

    // assigned_to is not among the values sent, so the reference that no longer holds is not
    // checked again.
    EXPECT_EQ(patch(QJsonObject{{"title", "Still assigned to the leaver"}}).status, 204);
    // The member and the building both exist and the writer manages B too; they are refused
    // because the work order belongs to A.
    EXPECT_EQ(patch(QJsonObject{{"assigned_to", two.ids.value(QStringLiteral("B.member"))}}).status, 409);
    EXPECT_EQ(patch(QJsonObject{{"building_id", two.ids.value(QStringLiteral("B.building"))}}).status, 409);
    // Read back with the server's rights: the refused updates left the assignment as it was, and
    // the removal of the membership did not clear it.
    EXPECT_EQ(
        ws.serviceSelect(QStringLiteral("work_orders"), QStringLiteral("select=assigned_to&id=eq.") + order)
            .at(0)
            .toObject()
            .value(QStringLiteral("assigned_to"))
            .toString(),
        leaver.id);
}

// The card sorts by created_at and shows "Updated by" when updated_by is set: a client's insert
// sets neither, nor another author.
TEST_F(WorkspaceServerTest, ANewActivityEntryIsTheCallersMadeNowAndNotYetEdited)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser desk = ws.addMember(w, QStringLiteral("front_desk"));
    // The window opens a minute before the request and closes a minute after it, which leaves room
    // for a difference between the test's clock and the server's. The 2099 date sent below falls
    // far outside.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The entry is sent with times in the future and the manager as its editor. The select list
    // asks for the stored values of these columns, so the reply shows what became of them.
    const WorkspaceReply r = ws.request(
        "POST",
        QStringLiteral("/rest/v1/shift_log_entries?select=author_user_id,created_at,updated_at,updated_by"),
        toJson(QJsonObject{{"organization_id", w.organizationId},
                           {"author_user_id", desk.id},
                           {"shift_date", "2026-12-14"},
                           {"shift_label", "Day"},
                           {"entry", "Pinned on top"},
                           {"created_at", "2099-01-01T00:00:00Z"},
                           {"updated_at", "2099-01-01T00:00:00Z"},
                           {"updated_by", w.manager.id}}),
        desk.accessToken, kRepresentation);
    ASSERT_EQ(r.status, 201) << r.body.constData();
    const QJsonObject row = r.json().toArray().at(0).toObject();
    EXPECT_EQ(row.value(QStringLiteral("author_user_id")).toString(), desk.id);
    const QDateTime created =
        QDateTime::fromString(row.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(created > before && created < QDateTime::currentDateTimeUtc().addSecs(60))
        << row.value(QStringLiteral("created_at")).toString().toStdString();
    // Null rather than the current time: the values sent are dropped, and a new entry does not
    // count as edited.
    EXPECT_TRUE(row.value(QStringLiteral("updated_at")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("updated_by")).isNull());
}

// A heartbeat dated ahead would show its member online for as long: it is held to the server's
// clock. An earlier time (a client whose clock is behind) is kept.
TEST_F(WorkspaceServerTest, AHeartbeatIsNeverLaterThanTheServersClock)
{
    const TestWorkspace w = ws.createWorkspace();
    // Together with on_conflict in the path, this header makes the insert update the member's
    // existing row. Repeated beats therefore do not fail as duplicates, and stored() can read a
    // single row.
    const QList<QPair<QByteArray, QByteArray>> upsert{{"Prefer", "resolution=merge-duplicates"}};
    const auto beat = [&](const char* at) {
        return ws.request(
            "POST", QStringLiteral("/rest/v1/staff_presence?on_conflict=organization_id,user_id"),
            toJson(QJsonObject{
                {"organization_id", w.organizationId}, {"user_id", w.manager.id}, {"last_seen_at", at}}),
            w.manager.accessToken, upsert);
    };
    // Reads the time with the server's rights, so the checks compare what is in the table and not
    // what a reply says.
    const auto stored = [&] {
        return QDateTime::fromString(
            ws.serviceSelect(QStringLiteral("staff_presence"),
                             QStringLiteral("select=last_seen_at&user_id=eq.") + w.manager.id)
                .at(0)
                .toObject()
                .value(QStringLiteral("last_seen_at"))
                .toString(),
            Qt::ISODateWithMs);
    };
    // Two beats in a row, so the second finds the row left by the first: the limit has to hold
    // when a beat updates a row as well as when it creates one.
    for (const char* ahead : {"2100-01-01T00:00:00Z", "2099-06-01T00:00:00Z"}) {
        SCOPED_TRACE(ahead);
        // An upsert may answer with different success codes for a new row and an existing one, so
        // anything below 300 will do.
        ASSERT_LT(beat(ahead).status, 300);
        // The 5 seconds allow for the server's clock running slightly ahead of the test's.
        EXPECT_LE(stored(), QDateTime::currentDateTimeUtc().addSecs(5));
    }
    // A plain update reaches the column without the upsert, so the limit is tried on this way in
    // too.
    ASSERT_EQ(ws.request("PATCH", QStringLiteral("/rest/v1/staff_presence?user_id=eq.") + w.manager.id,
                         R"({"last_seen_at":"2100-01-01T00:00:00Z"})", w.manager.accessToken)
                  .status,
              204);
    EXPECT_LE(stored(), QDateTime::currentDateTimeUtc().addSecs(5));
    // This time is earlier than the one stored by the update above and still replaces it: the
    // server limits how late a beat can be but does not keep the latest one.
    ASSERT_LT(beat("2026-01-01T12:00:00Z").status, 300);
    EXPECT_EQ(stored(), QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()));
}

// The company logo is the settings page's, the manager level's alone: other staff read it but
// neither move it away nor copy or move anything into its place.
TEST_F(WorkspaceServerTest, OnlyTheManagerLevelMovesTheCompanyLogo)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("Main"));
    const QString folder = w.organizationId + QStringLiteral("/buildings/") + building;
    // Uploads as the manager with the four bytes "logo" as the file's content, which the read near
    // the end looks for.
    const auto put = [&](const QString& name) {
        return ws.request("POST", QStringLiteral("/storage/v1/object/organization-assets/") + name, "logo",
                          w.manager.accessToken, {{"Content-Type", "image/png"}});
    };
    ASSERT_EQ(put(folder + QStringLiteral("/logo.png")).status, 200);
    // A file outside the logo's folder, used as the source when staff try to put something in the
    // logo's place.
    ASSERT_EQ(put(w.organizationId + QStringLiteral("/residents/ana.png")).status, 200);
    // `kind` is "move" or "copy" and becomes the last part of the path; both take the same body,
    // with the two keys in one bucket.
    const auto relocate = [&](const WorkspaceUser& who, const char* kind, const QString& from,
                              const QString& to) {
        return ws.request("POST", QStringLiteral("/storage/v1/object/") + QString::fromLatin1(kind),
                          toJson(QJsonObject{{"bucketId", "organization-assets"},
                                             {"sourceKey", from},
                                             {"destinationKey", to}}),
                          who.accessToken);
    };
    for (const QString role : {"maintenance_staff", "front_desk"}) {
        SCOPED_TRACE(role.toStdString());
        const WorkspaceUser staff = ws.addMember(w, role);
        // The read comes first to show that this member can see the logo, so the refusals that
        // follow are not for want of read access.
        EXPECT_EQ(ws.request("GET",
                             QStringLiteral("/storage/v1/object/authenticated/organization-assets/") +
                                 folder + QStringLiteral("/logo.png"),
                             {}, staff.accessToken)
                      .status,
                  200);
        // The checks ask that the request fails, not for a particular status.
        EXPECT_NE(relocate(staff, "move", folder + QStringLiteral("/logo.png"),
                           w.organizationId + QStringLiteral("/residents/logo.png"))
                      .status,
                  200);
        // The target is logo.jpg, a name not yet taken in the folder, so the refusal cannot come
        // from a file already being there.
        EXPECT_NE(relocate(staff, "copy", w.organizationId + QStringLiteral("/residents/ana.png"),
                           folder + QStringLiteral("/logo.jpg"))
                      .status,
                  200);
        EXPECT_NE(relocate(staff, "move", w.organizationId + QStringLiteral("/residents/ana.png"),
                           folder + QStringLiteral("/logo.jpg"))
                      .status,
                  200);
    }
    // Reads the original place with the server's rights: the logo is still there with its first
    // content after the attempts of both roles.
    EXPECT_EQ(ws.request("GET",
                         QStringLiteral("/storage/v1/object/organization-assets/") + folder +
                             QStringLiteral("/logo.png"),
                         {}, ws.serviceKey(), {{"apikey", ws.serviceKey().toUtf8()}})
                  .body,
              QByteArray("logo"));
    // The manager's own move succeeds with the same kind of request, which ties the refusals above
    // to the role. It has to come last, because it takes logo.png away and fills the logo.jpg name
    // that the staff checks need free.
    EXPECT_EQ(relocate(w.manager, "move", folder + QStringLiteral("/logo.png"),
                       folder + QStringLiteral("/logo.jpg"))
                  .status,
              200);
}

} // namespace
