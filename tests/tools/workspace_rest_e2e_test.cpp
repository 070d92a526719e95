// Workspace server REST grammar: embeds, filters, ordering, upserts, error codes and procedures.

#include "tools/workspace_e2e.h"

#include <QTimeZone>

namespace {

// Four apartments with sizes 500, null, 900 and 700 serve all the list queries. The answers are
// compared as apartment numbers joined by commas, so one string checks both which rows pass and
// their order.
TEST_F(WorkspaceServerTest, SelectEmbedsFiltersAndOrdersNullsLast)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("Main"));
    // All four rows travel as one JSON array, so a single POST inserts them. The sizes differ,
    // which leaves no ties for the ordering checks.
    QJsonArray rows;
    const QList<QPair<QString, QJsonValue>> apartments{{QStringLiteral("1A"), 500},
                                                       {QStringLiteral("2B"), QJsonValue::Null},
                                                       {QStringLiteral("3C"), 900},
                                                       {QStringLiteral("4 D"), 700}};
    for (const auto& [number, size] : apartments)
        rows.append(QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                {QStringLiteral("building_id"), building},
                                {QStringLiteral("apartment_number"), number},
                                {QStringLiteral("square_footage"), size}});
    // Stops the test on failure, since each query below counts on these rows being there.
    ASSERT_EQ(post(QStringLiteral("/rest/v1/apartments"), rows, w.manager.accessToken).status, 201);

    // Runs one query and returns the apartment numbers in reply order. The query is pasted into
    // the URL after an '&', so callers must pass it already percent-encoded. A wrong status is
    // recorded with the query and body, but the later queries still run.
    auto numbers = [&](const QString& query) {
        QStringList out;
        const WorkspaceReply r =
            get(QStringLiteral("/rest/v1/apartments?select=apartment_number&organization_id=eq.") +
                    w.organizationId + '&' + query,
                w.manager.accessToken);
        EXPECT_EQ(r.status, 200) << qPrintable(query) << r.body.constData();
        for (const QJsonValue& v : r.json().toArray())
            out.append(v[QStringLiteral("apartment_number")].toString());
        return out.join(QLatin1Char(','));
    };
    // Descending gives 900, 700, 500, and nullslast moves the row without a size behind them.
    EXPECT_EQ(numbers(QStringLiteral("order=square_footage.desc.nullslast")), QStringLiteral("3C,4 D,1A,2B"));
    // Without nullslast, PostgreSQL's default applies: null ranks above every value, so a
    // descending order puts 2B first.
    EXPECT_EQ(numbers(QStringLiteral("order=square_footage.desc")), QStringLiteral("2B,3C,4 D,1A"));
    // gt is strict, so the apartment of exactly 500 stays out. The null size drops out too,
    // because comparing null with a number is never true in SQL.
    EXPECT_EQ(numbers(QStringLiteral("square_footage=gt.500&order=apartment_number")),
              QStringLiteral("3C,4 D"));
    // Two filters on the same column are joined with AND rather than the later replacing the
    // earlier: 600 to 700 inclusive leaves the 700 of 4 D.
    EXPECT_EQ(numbers(QStringLiteral("square_footage=lte.700&square_footage=gte.600")),
              QStringLiteral("4 D"));
    // %22 is a double quote: a quoted list item matches like a bare one, and zz, which matches no
    // row, is not an error.
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=in.(1A,%223C%22,zz)&order=apartment_number.asc")),
              QStringLiteral("1A,3C"));
    // Null needs its own operator, as no equality comparison matches it.
    EXPECT_EQ(numbers(QStringLiteral("square_footage=is.null")), QStringLiteral("2B"));
    // In a pattern '*' stands for SQL's '%', and ilike ignores case, so the lower-case c finds 3C.
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=ilike.*c&order=apartment_number")),
              QStringLiteral("3C"));
    // The not. prefix negates the operator after it. neq removes 1A and not.is.null removes 2B.
    EXPECT_EQ(
        numbers(QStringLiteral("apartment_number=neq.1A&square_footage=not.is.null&order=apartment_number")),
        QStringLiteral("3C,4 D"));
    EXPECT_EQ(numbers(QStringLiteral("apartment_number=eq.4+D")), QStringLiteral("4 D"))
        << "'+' is a space, as PostgREST reads it";
    // Inside or=(...) a condition is written column.operator.value, with dots instead of '='. 2B
    // passes by its null size and 1A by its number.
    EXPECT_EQ(
        numbers(QStringLiteral("or=(square_footage.is.null,apartment_number.eq.1A)&order=apartment_number")),
        QStringLiteral("1A,2B"));
    // The sorted list is 1A, 2B, 3C, 4 D. The offset skips 1A and the limit then takes two.
    EXPECT_EQ(numbers(QStringLiteral("order=apartment_number&limit=2&offset=1")), QStringLiteral("2B,3C"));

    // The text after '!' names the foreign key to follow for the profiles embed. This test adds no
    // other member, so the first row is expected to be the manager's.
    const WorkspaceReply members =
        get(QStringLiteral("/rest/v1/organization_members?select=id,role,organizations(name),"
                           "profiles!organization_members_user_id_profiles_fkey(full_name,avatar_path)"),
            w.manager.accessToken);
    ASSERT_EQ(members.status, 200) << members.body.constData();
    const QJsonObject member = members.json()[0].toObject();
    EXPECT_EQ(member[QStringLiteral("organizations")][QStringLiteral("name")].toString(), w.organizationName);
    EXPECT_EQ(member[QStringLiteral("profiles")][QStringLiteral("full_name")].toString(), w.manager.fullName);
    // Only the key's presence is checked, so an avatar path of null passes as well.
    EXPECT_TRUE(member[QStringLiteral("profiles")].toObject().contains(QStringLiteral("avatar_path")));

    // flats renames the embedded apartments, and the order and limit prefixed with that alias act
    // inside the embedded array, not on the buildings. The Accept header asks for one bare object
    // instead of an array, which is why the reply is indexed by key straight away.
    const WorkspaceReply nested =
        get(QStringLiteral("/rest/v1/buildings?select=name,flats:apartments(apartment_number)"
                           "&flats.order=apartment_number.desc&flats.limit=2&id=eq.") +
                building,
            w.manager.accessToken, {{"Accept", "application/vnd.pgrst.object+json"}});
    ASSERT_EQ(nested.status, 200) << nested.body.constData();
    // Descending text order is 4 D, 3C, 2B, 1A, and the embed's limit of 2 cuts off the last two.
    EXPECT_EQ(toJson(nested.json()[QStringLiteral("flats")]),
              QByteArray(R"([{"apartment_number":"4 D"},{"apartment_number":"3C"}])"));
}

// Sends the same key twice, first with only a unit type and then with only a size. The row must
// end up with both, so a column left out of the second body keeps its stored value instead of
// being reset to null.
TEST_F(WorkspaceServerTest, UpsertOnACompositeTargetMergesOnlyTheSentColumns)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString building = addBuilding(w, QStringLiteral("Main"));
    // on_conflict names the columns that decide whether a sent row already exists. organization_id
    // is sent as well but takes no part in the match.
    const QString path = QStringLiteral(
        "/rest/v1/apartments?on_conflict=building_id,apartment_number&select=unit_type,square_footage");
    const QList<QPair<QByteArray, QByteArray>> merge{
        {"Prefer", "resolution=merge-duplicates,return=representation"}};
    // The shared key is copied into both bodies, so adding a column to one leaves the other
    // without it.
    const QJsonObject key{{QStringLiteral("organization_id"), w.organizationId},
                          {QStringLiteral("building_id"), building},
                          {QStringLiteral("apartment_number"), QStringLiteral("7")}};
    QJsonObject first = key;
    first.insert(QStringLiteral("unit_type"), QStringLiteral("Studio"));
    // The row is new at this point, so the upsert answers 201. The second one finds it and answers
    // 200.
    EXPECT_EQ(post(path, first, w.manager.accessToken, merge).status, 201);
    QJsonObject second = key;
    second.insert(QStringLiteral("square_footage"), 640);
    const WorkspaceReply merged = post(path, second, w.manager.accessToken, merge);
    EXPECT_EQ(merged.status, 200) << "nothing inserted";
    // QJsonObject keeps its keys sorted, so square_footage comes first here although select names
    // unit_type first.
    EXPECT_EQ(toJson(merged.json()), QByteArray(R"([{"square_footage":640,"unit_type":"Studio"}])"));
    // Without on_conflict and the Prefer header the same key is a plain insert and collides. 23505
    // is PostgreSQL's code for a unique violation.
    const WorkspaceReply plain = post(QStringLiteral("/rest/v1/apartments"), first, w.manager.accessToken);
    EXPECT_EQ(plain.status, 409);
    EXPECT_EQ(plain.json()[QStringLiteral("code")].toString(), QStringLiteral("23505"));
}

// Each case pairs one request with the status and the code its JSON error body must carry. The
// checks do not stop the test, so one failing case leaves the rest to run.
TEST_F(WorkspaceServerTest, ErrorsCarryPostgrestCodesAndStatuses)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString token = w.manager.accessToken;
    // An empty body or header list means that the request needs none. All the cases share the
    // manager's token, so none of these errors comes from a missing sign-in.
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QString code;
    };
    // The first case passes the organization's id as a building id: a well-formed UUID that finds
    // no building, so the single object asked for cannot be given. not-a-uuid fails earlier, when
    // the text is converted. The PATCH and DELETE cases carry no filter and must be refused rather
    // than touch every row.
    const QList<Case> cases{
        {"GET",
         QStringLiteral("/rest/v1/buildings?id=eq.") + w.organizationId,
         {},
         {{"Accept", "application/vnd.pgrst.object+json"}},
         406,
         QStringLiteral("PGRST116")},
        {"GET", QStringLiteral("/rest/v1/no_such_table"), {}, {}, 404, QStringLiteral("PGRST205")},
        {"GET", QStringLiteral("/rest/v1/buildings?id=eq.not-a-uuid"), {}, {}, 400, QStringLiteral("22P02")},
        {"GET",
         QStringLiteral("/rest/v1/buildings?select=id,nothing(id)"),
         {},
         {},
         400,
         QStringLiteral("PGRST200")},
        {"POST",
         QStringLiteral("/rest/v1/buildings"),
         R"({"organization_id":")" + w.organizationId.toUtf8() + R"(","colour":"red"})",
         {},
         400,
         QStringLiteral("PGRST204")},
        {"POST", QStringLiteral("/rest/v1/buildings"), "not json", {}, 400, QStringLiteral("PGRST102")},
        {"PATCH",
         QStringLiteral("/rest/v1/buildings"),
         R"({"name":"all"})",
         {},
         400,
         QStringLiteral("21000")},
        {"DELETE", QStringLiteral("/rest/v1/buildings"), {}, {}, 400, QStringLiteral("21000")},
        {"POST", QStringLiteral("/rest/v1/rpc/no_such_function"), "{}", {}, 404, QStringLiteral("PGRST202")},
    };
    for (const Case& c : cases) {
        const WorkspaceReply r = ws.request(c.method, c.path, c.body, token, c.headers);
        EXPECT_EQ(r.status, c.status)
            << c.method.constData() << ' ' << qPrintable(c.path) << ' ' << r.body.constData();
        EXPECT_EQ(r.json()[QStringLiteral("code")].toString(), c.code) << qPrintable(c.path);
    }
    // The text has the three dot-separated parts of a JWT but does not decode to one, so the token
    // is at fault here and not the table or the query.
    EXPECT_EQ(get(QStringLiteral("/rest/v1/buildings"), QStringLiteral("not.a.jwt"))
                  .json()[QStringLiteral("code")]
                  .toString(),
              QStringLiteral("PGRST301"));
}

// Lists the staff as the manager and as front desk, then lets an invited member accept. The
// membership status is read before and after, so the change can only be put down to the accept
// call.
TEST_F(WorkspaceServerTest, StaffProceduresRespectRolesAndActivateInvitations)
{
    const TestWorkspace w = ws.createWorkspace();
    const WorkspaceUser desk = ws.addMember(w, QStringLiteral("front_desk"));
    const WorkspaceUser invited = ws.addMember(w, QStringLiteral("technician"), QStringLiteral("invited"));
    const QJsonObject args{{QStringLiteral("p_organization_id"), w.organizationId}};

    // The manager's list must include the invited member as well as the front desk and the
    // manager.
    const WorkspaceReply list =
        post(QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"), args, w.manager.accessToken);
    ASSERT_EQ(list.status, 200) << list.body.constData();
    QStringList emails;
    for (const QJsonValue& row : list.json().toArray())
        emails.append(row[QStringLiteral("email")].toString());
    EXPECT_TRUE(emails.contains(w.manager.email) && emails.contains(desk.email) &&
                emails.contains(invited.email));
    // The same call with the same arguments, so only the caller's role differs. 42501 is
    // PostgreSQL's code for insufficient privilege.
    const WorkspaceReply refused =
        post(QStringLiteral("/rest/v1/rpc/list_org_staff_with_invite_emails"), args, desk.accessToken);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json()[QStringLiteral("code")].toString(), QStringLiteral("42501"));

    // The invited member reads this with their own token, which also shows that they can see their
    // own row before they are active.
    const QString mine =
        QStringLiteral("/rest/v1/organization_members?select=status&user_id=eq.") + invited.id;
    EXPECT_EQ(get(mine, invited.accessToken).json()[0][QStringLiteral("status")].toString(),
              QStringLiteral("invited"));
    // No arguments are sent: the access token alone tells whose invitation is accepted. The
    // procedure returns nothing, hence 204 and an empty body.
    const WorkspaceReply accepted = ws.request(
        "POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation"), {}, invited.accessToken);
    EXPECT_EQ(accepted.status, 204);
    EXPECT_TRUE(accepted.body.isEmpty());
    EXPECT_EQ(get(mine, invited.accessToken).json()[0][QStringLiteral("status")].toString(),
              QStringLiteral("active"));
    // No access token is passed here.
    EXPECT_EQ(ws.request("POST", QStringLiteral("/rest/v1/rpc/accept_organization_invitation")).status, 401)
        << "anon may not call it";
}

// Of three buildings only Main gets an apartment, so the inner embed and the plain list must give
// different totals for the same organization.
TEST_F(WorkspaceServerTest, ExactCountsCountOnlyTheRowsAnInnerEmbedKeeps)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString main = addBuilding(w, QStringLiteral("Main"));
    addBuilding(w, QStringLiteral("Annex"));
    addBuilding(w, QStringLiteral("Garage"));
    ASSERT_EQ(post(QStringLiteral("/rest/v1/apartments"),
                   QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                               {QStringLiteral("building_id"), main},
                               {QStringLiteral("apartment_number"), QStringLiteral("1A")}},
                   w.manager.accessToken)
                  .status,
              201);
    // Asks for the total after the slash in Content-Range.
    const QList<QPair<QByteArray, QByteArray>> count{{"Prefer", "count=exact"}};
    // With !inner a building without a matching apartment is left out. A plain embed would return
    // it with an empty array.
    const QString base =
        QStringLiteral(
            "/rest/v1/buildings?select=name,apartments!inner(apartment_number)&organization_id=eq.") +
        w.organizationId;
    // The filter is on the embedded table. No apartment is called zz, so all three buildings drop
    // out and the range has no first and last row to name.
    const WorkspaceReply none =
        get(base + QStringLiteral("&apartments.apartment_number=eq.zz"), w.manager.accessToken, count);
    EXPECT_EQ(none.body, QByteArray("[]"));
    EXPECT_EQ(none.header("Content-Range"), QByteArray("*/0"))
        << "buildings the inner embed drops are not counted";
    // Without that filter Main still matches through 1A, while Annex and Garage have no apartment:
    // one row, numbered 0 to 0, of a total of 1.
    const WorkspaceReply one = get(base, w.manager.accessToken, count);
    EXPECT_EQ(one.json().toArray().size(), 1);
    EXPECT_EQ(one.header("Content-Range"), QByteArray("0-0/1"));
    // One of three buildings is returned, and a page that falls short of the total answers 206
    // instead of 200.
    const WorkspaceReply paged =
        get(QStringLiteral("/rest/v1/buildings?select=name&order=name&limit=1&organization_id=eq.") +
                w.organizationId,
            w.manager.accessToken, count);
    EXPECT_EQ(paged.status, 206);
    EXPECT_EQ(paged.header("Content-Range"), QByteArray("0-0/3")) << "the count ignores paging";
}

// The reply's range counts the rows of PostgreSQL's JSON array: punctuation inside their texts and
// embedded arrays are not rows.
TEST_F(WorkspaceServerTest, RangesCountRowsWhateverTheirTextsHold)
{
    const TestWorkspace w = ws.createWorkspace();
    // The names hold quotes, brackets, braces, commas and backslashes in orders that look like the
    // end of one row and the start of the next. Some are escaped in the JSON and others are not.
    const QStringList names{QStringLiteral("A, \"B\"], [{C}"), QStringLiteral("back\\slash\\\","),
                            QStringLiteral("{[,]}"), QStringLiteral("Plain")};
    // Keeps the id of the building named names.first(), for the queries that ask for a single
    // building.
    QString first;
    for (const QString& name : names) {
        const QString id = addBuilding(w, name);
        first = first.isEmpty() ? id : first;
    }
    // Both apartments go to the first building, so its embedded array has two elements while the
    // building is still one row.
    for (const QString& apartment : {QStringLiteral("1,A"), QStringLiteral("2]B")})
        ASSERT_EQ(post(QStringLiteral("/rest/v1/apartments"),
                       QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                                   {QStringLiteral("building_id"), first},
                                   {QStringLiteral("apartment_number"), apartment}},
                       w.manager.accessToken)
                      .status,
                  201);
    const QString ours = QStringLiteral("&organization_id=eq.") + w.organizationId;
    // These requests ask for no count, so the total is '*'. The last row number is the first plus
    // rows minus 1: offset 1 with three of the four rows left gives 1-3.
    const struct {
        QString query;
        QByteArray range;
        int rows;
    } cases[] = {
        {QStringLiteral("select=name") + ours, "0-3/*", 4},
        {QStringLiteral("select=name,apartments(apartment_number)") + ours, "0-3/*", 4},
        {QStringLiteral("select=name,apartments(apartment_number)&id=eq.") + first, "0-0/*", 1},
        {QStringLiteral("select=name&name=eq.none") + ours, "*/*", 0},
        {QStringLiteral("select=name&order=name&offset=1") + ours, "1-3/*", 3},
    };
    for (const auto& c : cases) {
        const WorkspaceReply r = get(QStringLiteral("/rest/v1/buildings?") + c.query, w.manager.accessToken);
        ASSERT_EQ(r.status, 200) << qPrintable(c.query) << r.body.constData();
        EXPECT_EQ(r.json().toArray().size(), c.rows) << qPrintable(c.query);
        EXPECT_EQ(r.header("Content-Range"), c.range) << qPrintable(c.query) << r.body.constData();
    }
    // A single object is the row without the array around it, and the awkward name must come back
    // unchanged.
    const WorkspaceReply single =
        get(QStringLiteral("/rest/v1/buildings?select=name&id=eq.") + first, w.manager.accessToken,
            {{"Accept", "application/vnd.pgrst.object+json"}});
    ASSERT_EQ(single.status, 200) << single.body.constData();
    EXPECT_EQ(single.json().toObject().value(QStringLiteral("name")).toString(), names.first());
}

// A request's transaction travels with its statements; one that fails midway must leave its worker's
// connection clean and commit nothing. Enough rounds that every worker serves some of each.
TEST_F(WorkspaceServerTest, FailedRequestsCommitNothingAndLeaveTheNextOnesWorking)
{
    // The second organization is the target of the inserts that must be refused.
    const TestWorkspace w = ws.createWorkspace();
    const TestWorkspace other = ws.createWorkspace();
    const QList<QPair<QByteArray, QByteArray>> count{{"Prefer", "count=exact"}};
    const QString ours =
        QStringLiteral("/rest/v1/buildings?select=name&organization_id=eq.") + w.organizationId;
    // Each round sends a refused insert, a query that fails, a good insert and a counted read. The
    // assertions stop at the first wrong answer, because later rounds count on exactly one new
    // building per round.
    for (int round = 1; round <= 24; ++round) {
        // The manager of one organization tries to add a building to the other, which the row
        // rules refuse.
        const WorkspaceReply refused =
            post(QStringLiteral("/rest/v1/buildings"),
                 QJsonObject{{QStringLiteral("organization_id"), other.organizationId},
                             {QStringLiteral("name"), QStringLiteral("Intruder")}},
                 w.manager.accessToken);
        ASSERT_EQ(refused.status, 403) << refused.body.constData();
        const WorkspaceReply bad =
            get(QStringLiteral("/rest/v1/buildings?id=eq.not-a-uuid"), w.manager.accessToken);
        ASSERT_EQ(bad.status, 400) << bad.body.constData();
        const WorkspaceReply added =
            post(QStringLiteral("/rest/v1/buildings"),
                 QJsonObject{{QStringLiteral("organization_id"), w.organizationId},
                             {QStringLiteral("name"), QStringLiteral("House %1").arg(round)}},
                 w.manager.accessToken);
        ASSERT_EQ(added.status, 201) << added.body.constData();
        // After round 3 the list holds three houses, so the range must be 0-2/3. A lost insert
        // would lower the total.
        const WorkspaceReply listed = get(ours, w.manager.accessToken, count);
        ASSERT_EQ(listed.status, 200) << listed.body.constData();
        ASSERT_EQ(listed.header("Content-Range"),
                  QStringLiteral("0-%1/%2").arg(round - 1).arg(round).toUtf8());
    }
    // Read by the other organization's own manager, because the first manager could not see a
    // stray row there.
    const WorkspaceReply theirs =
        get(QStringLiteral("/rest/v1/buildings?select=name&organization_id=eq.") + other.organizationId,
            other.manager.accessToken, count);
    EXPECT_EQ(theirs.header("Content-Range"), QByteArray("*/0")) << "no refused row was kept";
}

} // namespace

// A whole list read page after page by offset, as a sync reads it: each row the caller may reach
// comes once, in the asked order, with the ranges and counts of each page, whatever another
// organization's rows interleaved with it (same instants, so the order falls to the id) and
// whoever else asks. Read without an organization filter: the row rules alone keep them apart.
TEST_F(WorkspaceServerTest, OffsetPagesGiveEachReachableRowOnceInOrder)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    // Goes into every id, so the like filter below picks out this run's packages only.
    const qint64 n = WorkspaceServer::uniqueRecordNumber();
    // Deliberately no multiple of the page size: 23 rows make five pages of 4 and a last one of 3.
    constexpr int perOrganization = 23;
    QJsonArray rows;
    QList<std::pair<QString, QString>> keysA; // received_at, id
    QList<std::pair<QString, QString>> keysB;
    for (int i = 0; i < perOrganization; ++i) {
        // Two rows of each organization per instant, ids crossing between them.
        const QString at = QDateTime(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc())
                               .addSecs(60LL * (i / 2))
                               .toString(Qt::ISODate);
        // For i = 0 and 1, both at 08:00, the first organization gets ids ending in 00 and 11 and
        // the second 01 and 12. Descending, that is 12, 11, 01, 00, alternating between the two.
        // No id repeats: equal endings would need i values that agree modulo 3 yet differ by 1.
        for (const TestWorkspace* w : {&a, &b}) {
            const QString id = QStringLiteral("PKG-%1-%2%3").arg(n).arg(i % 3).arg(w == &a ? i : i + 1);
            rows.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("organization_id"), w->organizationId},
                                    {QStringLiteral("received_at"), at}});
            (w == &a ? keysA : keysB).append({at, id});
        }
    }
    ws.serviceInsert(QStringLiteral("packages"), rows);
    // Newest first, then the id descending (same-length ISO texts and ASCII ids sort as the values).
    auto ordered = [](QList<std::pair<QString, QString>> keys) {
        // Pairs compare by time first and by id on a tie, as the request's order does. The list is
        // a copy, so the caller's keys stay as they were.
        std::sort(keys.begin(), keys.end(), std::greater<>());
        QStringList ids;
        for (const auto& k : keys)
            ids.append(k.second);
        return ids;
    };
    const WorkspaceUser desk = ws.addMember(a, QStringLiteral("front_desk"));
    const WorkspaceUser resident = ws.addMember(a, QStringLiteral("resident_portal"));
    const WorkspaceUser suspended = ws.addMember(a, QStringLiteral("concierge"), QStringLiteral("suspended"));
    // The last two callers expect an empty list with a total of 0, not an error: the row rules
    // hide the rows from them.
    const struct {
        const char* who;
        QString token;
        QStringList expected;
    } callers[] = {
        {"the owner", a.manager.accessToken, ordered(keysA)},
        {"front desk staff", desk.accessToken, ordered(keysA)},
        {"the other organization's owner", b.manager.accessToken, ordered(keysB)},
        {"a resident account", resident.accessToken, {}},
        {"a suspended member", suspended.accessToken, {}},
    };
    constexpr int pageSize = 4;
    for (const auto& c : callers) {
        QStringList read;
        // Runs until a page comes back empty. With 23 rows the offsets are 0 to 20 and then 24, so
        // a page past the end is checked too.
        for (int offset = 0;; offset += pageSize) {
            const WorkspaceReply page =
                get(QStringLiteral("/rest/v1/packages?select=id&id=like.PKG-%1-*"
                                   "&order=received_at.desc.nullslast,id.desc.nullslast&limit=%2&offset=%3")
                        .arg(n)
                        .arg(pageSize)
                        .arg(offset),
                    c.token, {{"Prefer", "count=exact"}});
            const QJsonArray got = page.json().toArray();
            const qsizetype total = c.expected.size();
            const QString range =
                got.isEmpty()
                    ? QStringLiteral("*/%1").arg(total)
                    : QStringLiteral("%1-%2/%3").arg(offset).arg(offset + got.size() - 1).arg(total);
            EXPECT_EQ(page.header("Content-Range").toStdString(), range.toStdString())
                << c.who << " at " << offset;
            // 206 means that rows remain after this page: 16 + 4 is below 23, while 20 + 3 reaches
            // it and answers 200.
            EXPECT_EQ(page.status, offset + got.size() < total ? 206 : 200) << c.who << " at " << offset;
            // The second condition ends the loop should the server ignore the offset and return
            // rows forever.
            if (got.isEmpty() || offset > 2 * perOrganization)
                break;
            for (const QJsonValue& r : got)
                read.append(r[QStringLiteral("id")].toString());
        }
        // Comparing the joined ids catches a missing, repeated or misplaced row in one check.
        EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), c.expected.join(QLatin1Char(' ')).toStdString())
            << c.who;
    }
}
