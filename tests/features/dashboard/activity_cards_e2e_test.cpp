/*
 * Opens the dashboard's shift log, organization activity and vendor cards for signed-in users and
 * compares what they show with what the workspace server stores or refuses. A test signs a user in
 * first and then calls the fixture's open, which connects the notice signal and runs the card's
 * first load. Rows are prepared, and changes from elsewhere imitated, through service calls that
 * bypass the card under test. Where a change must reach a card by itself, the test waits until the
 * card's channel has joined before it writes, then polls the card's rows. Failed reads are made
 * with fault rules that are set before a load and lifted before the recovery is checked. The
 * organization id and the list of collected notices are shared through the fixture.
 */
#include "features/dashboard/organization_activity_card_state.h"
#include "features/dashboard/shift_log_card_state.h"
#include "features/home/vendor_contacts_state.h"

#include "core/activity/shift_log_repository.h"
#include "core/app_context.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/vendors/vendor_repository.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/local_zone.h"

namespace {

// Takes the id from the first row of a reply. An empty array gives an empty string, because an
// out-of-range QJsonArray::at yields an undefined value that converts to an empty object.
QString idOf(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// Cards over a fresh organization on the workspace server, in New York time.
struct ActivityCardsE2eTest : DataE2eFixture {
    // The expected times of day are New York local times, so the zone is fixed here as a member,
    // which is in place before SetUp and the test body run.
    LocalZone zone{"America/New_York"};
    QString org;
    // Collects the notice texts of the cards opened through open(), in the order they are emitted.
    // It is not emptied between cards, so a test that judges a single save clears it first.
    QStringList notices;

    void SetUp() override
    {
        // GoogleTest calls just this override, so the base SetUp has to be called by hand, and
        // before workspace is read on the next line.
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
    }

    // Inserts a log row directly, without a card or a sign-in, so the author can be a user other
    // than the signed-in one. Returns the new row's id.
    QString entry(const QString& author, const QString& label,
                  const QString& type = QStringLiteral("activity"), const QString& createdAt = {})
    {
        QJsonObject row{{"organization_id", org}, {"author_user_id", author}, {"shift_date", "2026-03-07"},
                        {"shift_label", label},   {"entry", "Lobby quiet"},   {"entry_type", type}};
        // Without a given time the field is left out of the request instead of being sent as an
        // empty string. Tests that depend on exact order or on displayed times pass their own.
        if (!createdAt.isEmpty())
            row.insert("created_at", createdAt);
        return idOf(ws.serviceInsert(ShiftLogRepository::Table, row));
    }
    // Reads the row back from the server rather than from a card, so a check on it proves what was
    // written and not what the card displays. An id with no row gives an empty object.
    QJsonObject stored(const QString& table, const QString& id)
    {
        return ws.serviceSelect(table, QStringLiteral("select=*&id=eq.") + id).at(0).toObject();
    }
    // The caller owns the card. The notice handler captures the fixture, so a card must not
    // outlive the test; the connection ends when the card is destroyed.
    template <typename Card> std::unique_ptr<Card> open()
    {
        auto card = std::make_unique<Card>();
        // Connected before the load, so that a notice emitted during the first load is collected
        // too.
        QObject::connect(card.get(), &PageState::notice,
                         [this](const QString& text) { notices.append(text); });
        // Tests read rows() and error() straight after open(), so the first load is run here and
        // not left to the caller.
        runTask(card->load());
        return card;
    }
    // The card's channel has joined the server.
    bool joined(const CloudCardState& card)
    {
        // A card that opened no channel has an empty name. That is answered with false at once,
        // without looking for a join.
        return !card.channelName().isEmpty() &&
               channelJoined([&](const QString& name) { return name == card.channelName(); });
    }
    // Finds a row by id, since its position depends on the card's sorting. An empty map means the
    // card does not list the row, which tests use both as a failed lookup and as proof that a row
    // has gone.
    static QVariantMap shownRow(const CloudCardState& card, const QString& id)
    {
        for (const QVariant& row : card.rows()) {
            if (row.toMap().value("id").toString() == id)
                return row.toMap();
        }
        return {};
    }
};

// Uses the same shift date as entry(), 2026-03-07. With instruction set, the saved row gets the
// type manager_instruction.
ShiftLogCardState::Draft draft(const QString& label, const QString& text, bool instruction = false)
{
    return ShiftLogCardState::Draft{QDate(2026, 3, 7), label, text, instruction};
}

} // namespace

// The 20 created last, newest first, with the author's name, "Staff member" for an author
// without one, and "Updated by" naming the editor or, without a name, the author.
TEST_F(ActivityCardsE2eTest, TheLogShowsTheTwentyNewestEntriesWithTheirPeople)
{
    // The entries are dated one minute apart from noon UTC, because rows inserted in a quick loop
    // would otherwise have no dependable order: Shift 0 is at 12:00 and Shift 24 at 12:24.
    const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QStringList ids;
    for (int i = 0; i < 25; ++i)
        ids.append(entry(workspace.manager.id, QStringLiteral("Shift %1").arg(i), QStringLiteral("activity"),
                         base.addSecs(i * 60).toString(Qt::ISODate)));
    // The name is a single space, so the case covered is a name that is present but blank.
    const WorkspaceUser nameless =
        ws.addMember(workspace, QStringLiteral("front_desk"), "active", QStringLiteral(" "));
    // Dated March 3, two days after the others, so it must come first whatever the insertion
    // order.
    const QString byNameless = entry(nameless.id, QStringLiteral("Night"), QStringLiteral("activity"),
                                     base.addDays(2).toString(Qt::ISODate));
    // Sets the editor and the edit time directly, which gives the "Updated by" line a fixed moment
    // to show: March 4 at noon UTC.
    ws.serviceUpdate(
        ShiftLogRepository::Table, QStringLiteral("id=eq.") + byNameless,
        QJsonObject{{"updated_by", nameless.id}, {"updated_at", base.addDays(3).toString(Qt::ISODate)}});
    signIn(workspace.manager);
    auto log = open<ShiftLogCardState>();
    ASSERT_EQ(log->error(), QString());
    const QVariantList rows = log->rows();
    ASSERT_EQ(rows.size(), 20);
    // The nameless entry takes one of the 20 places and the manager's newest 19 fill the rest,
    // Shift 24 down to Shift 6. Shift 0 to Shift 5 drop out.
    EXPECT_EQ(rows.at(0).toMap().value("id").toString(), byNameless);
    EXPECT_EQ(rows.at(1).toMap().value("shiftLabel").toString(), QStringLiteral("Shift 24"));
    EXPECT_EQ(rows.at(19).toMap().value("shiftLabel").toString(), QStringLiteral("Shift 6"));

    const QVariantMap first = rows.at(0).toMap();
    // Noon UTC is 7:00 AM in New York on these dates, as daylight saving time begins there on
    // March 8 in 2026.
    EXPECT_EQ(first.value("authorLine").toString(), QStringLiteral("Staff member • Tue, Mar 3 at 7:00 AM"));
    EXPECT_EQ(first.value("updatedLine").toString(),
              QStringLiteral("Updated by Staff member • Wed, Mar 4 at 7:00 AM"));
    // This is the shift date the entry was given, not the day it was created, which is March 3.
    EXPECT_EQ(first.value("date").toString(), QStringLiteral("3/7/2026"));
    const QVariantMap named = rows.at(1).toMap();
    EXPECT_TRUE(named.value("authorLine").toString().startsWith(workspace.manager.fullName + " • "));
    // An entry that was never edited has an empty line here.
    EXPECT_EQ(named.value("updatedLine").toString(), QString());
}

// New entries store the trimmed values and the date as yyyy-MM-dd with the writer as author; an
// update sends only the four values, so the author stays and the server stamps the editor.
TEST_F(ActivityCardsE2eTest, SavingRecordsAndUpdatesEntriesWithTheirSnackBars)
{
    const WorkspaceUser desk =
        ws.addMember(workspace, QStringLiteral("front_desk"), "active", QStringLiteral("Dee Desk"));
    signIn(workspace.manager);
    auto log = open<ShiftLogCardState>();
    // Passing std::nullopt in place of a row creates an entry; passing a row updates that one.
    runTask(
        log->save(std::nullopt, draft(QStringLiteral("Evening"), QStringLiteral("Boiler check at 9"), true)));
    ASSERT_EQ(log->error(), QString());
    // No load is called after the save, so the card has to list the new entry by the time save has
    // finished.
    ASSERT_EQ(log->rowObjects().size(), 1);
    // Kept as a copy, because the same instruction is updated further down, when it is no longer
    // the first row.
    const QJsonObject instruction = log->rowObjects().at(0).toObject();
    const QJsonObject row = stored(ShiftLogRepository::Table, instruction.value("id").toString());
    EXPECT_EQ(row.value("shift_date").toString(), QStringLiteral("2026-03-07"));
    EXPECT_EQ(row.value("author_user_id").toString(), workspace.manager.id);
    EXPECT_EQ(row.value("entry_type").toString(), QStringLiteral("manager_instruction"));
    // isNull is false for a missing key, so this also requires the column to be present in the
    // stored row.
    EXPECT_TRUE(row.value("updated_by").isNull());

    // Written by another user and newer than the instruction, so after the reload it stands at
    // index 0, where the next save picks it up.
    const QString own = entry(desk.id, QStringLiteral("Morning"));
    runTask(log->load(false));
    runTask(log->save(log->rowObjects().at(0).toObject(),
                      draft(QStringLiteral("Morning team"), QStringLiteral("Package room tidy"))));
    const QJsonObject updated = stored(ShiftLogRepository::Table, own);
    // Author and editor differ here: the desk user wrote the entry and the signed-in manager
    // changed it.
    EXPECT_EQ(updated.value("author_user_id").toString(), desk.id);
    EXPECT_EQ(updated.value("updated_by").toString(), workspace.manager.id);
    EXPECT_EQ(updated.value("shift_label").toString(), QStringLiteral("Morning team"));
    EXPECT_FALSE(updated.value("updated_at").isNull());
    // The time after the bullet is that of the test run, so just the part before it is compared.
    EXPECT_EQ(shownRow(*log, own).value("updatedLine").toString().section(" • ", 0, 0),
              "Updated by " + workspace.manager.fullName);

    runTask(log->save(std::nullopt, draft(QStringLiteral("Night"), QStringLiteral("All calm"))));
    runTask(
        log->save(instruction, draft(QStringLiteral("Evening"), QStringLiteral("Boiler check at 10"), true)));
    // One notice for each of the four saves, in order: new instruction, changed activity, new
    // activity, changed instruction. The wording depends on both the type and whether a row was
    // passed.
    EXPECT_EQ(notices, (QStringList{"Manager instruction recorded.", "Building activity updated.",
                                    "Building activity recorded.", "Manager instruction updated."}));
    EXPECT_FALSE(log->saving());
}

// The card's update control and the server's rules agree for every role: an allowed update
// succeeds, a hidden one fails with the card's sentence and no snack bar.
TEST_F(ActivityCardsE2eTest, TheServerAllowsExactlyTheUpdatesTheCardOffers)
{
    // These two entries are shared by all the roles below. Their author is the workspace's
    // manager, so they are somebody else's even for the user added with the manager role.
    const QString othersActivity = entry(workspace.manager.id, QStringLiteral("Others"));
    const QString instruction =
        entry(workspace.manager.id, QStringLiteral("Rule"), QStringLiteral("manager_instruction"));
    // The flags say whether the role may update another person's activity and whether it may write
    // instructions. A front desk user, for example, may correct a colleague's activity but not an
    // instruction. The user's own activity is allowed for every role and so has no flag.
    const struct {
        const char* role;
        bool others;
        bool instruction;
    } cases[] = {
        {"front_desk", true, false}, {"concierge", false, false}, {"technician", false, false},
        {"admin", true, true},       {"manager", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        const WorkspaceUser user = ws.addMember(workspace, QString::fromLatin1(c.role));
        // Each role gets an entry of its own, since the right to update it rests on being its
        // author.
        const QString own = entry(user.id, QStringLiteral("Own"));
        signIn(user);
        auto log = open<ShiftLogCardState>();
        ASSERT_EQ(log->error(), QString());
        EXPECT_EQ(log->canWriteInstructions(), c.instruction);
        const struct {
            QString id;
            bool allowed;
        } rows[] = {{own, true}, {othersActivity, c.others}, {instruction, c.instruction}};
        for (const auto& r : rows) {
            // Looked up anew for each entry, because the save before it may have changed the
            // card's rows.
            const QVariantMap shown = shownRow(*log, r.id);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.value("canEdit").toBool(), r.allowed) << r.id.toStdString();
            // Emptied for each entry, so that the check below speaks of this save alone.
            notices.clear();
            // The save is called with the underlying row even when canEdit is false. That takes
            // the hidden control out of the way and lets the server's own rule decide.
            const QJsonObject row = QJsonObject::fromVariantMap(shown.value("row").toMap());
            // The draft keeps the row's type. Otherwise a permitted update would turn the shared
            // instruction into an activity, and the roles after it would be tested against the
            // wrong kind of entry.
            runTask(log->save(row, draft(QStringLiteral("By ") + QString::fromLatin1(c.role),
                                         QStringLiteral("Text"),
                                         row.value("entry_type").toString() == "manager_instruction")));
            EXPECT_EQ(log->error().isEmpty(), r.allowed) << r.id.toStdString();
            EXPECT_EQ(notices.isEmpty(), !r.allowed) << r.id.toStdString();
            if (!r.allowed) {
                EXPECT_EQ(log->error(),
                          QStringLiteral("Could not update the activity. Check your access and retry."));
            }
        }
        // Nobody but owner, admin and manager posts an instruction.
        runTask(log->save(std::nullopt, draft(QStringLiteral("Try"), QStringLiteral("Instruction"), true)));
        EXPECT_EQ(log->error().isEmpty(), c.instruction);
    }

    // Without a membership the organization's log cannot be read at all.
    const WorkspaceUser stranger = ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain));
    signIn(stranger);
    auto log = open<ShiftLogCardState>();
    EXPECT_EQ(log->error(),
              QStringLiteral("Could not load building activity. Refresh the dashboard to retry."));
}

// Entries from another workstation arrive through the channel; a failed reload keeps the rows.
TEST_F(ActivityCardsE2eTest, AnotherWorkstationsEntryArrivesAndAFailedReadKeepsTheRows)
{
    entry(workspace.manager.id, QStringLiteral("First"));
    signIn(workspace.manager);
    auto log = open<ShiftLogCardState>();
    // The join has to come before the second insert, as an entry written earlier could be missed
    // by the channel and the wait below would then run out.
    ASSERT_TRUE(joined(*log));
    EXPECT_TRUE(log->channelName().startsWith(ShiftLogCardState::ChannelPrefix + org));
    entry(workspace.manager.id, QStringLiteral("From the lobby PC"));
    // The test calls no load here, so the second row can reach the card only through its channel.
    ASSERT_TRUE(waitUntil([&] { return log->rowObjects().size() == 2; }));
    EXPECT_FALSE(log->loading());

    // Matches reads of the log table that concern this organization, so the next load fails while
    // other requests go through.
    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/shift_log_entries"), org);
    runTask(log->load(false));
    EXPECT_EQ(log->error(),
              QStringLiteral("Could not load building activity. Refresh the dashboard to retry."));
    // The error is shown beside the two rows already loaded, which are not cleared.
    EXPECT_EQ(log->rowObjects().size(), 2);
    faults.liftAll();
    runTask(log->load(false));
    EXPECT_EQ(log->error(), QString());

    // Copied first, because the card is destroyed on the next line.
    const QString name = log->channelName();
    log.reset();
    // Leaving the channel may finish after the card is gone, so the client's channel list is
    // polled until the name has disappeared from it.
    EXPECT_TRUE(waitUntil([&] {
        for (RealtimeChannel* channel : client().realtime().channels()) {
            if (channel->name() == name)
                return false;
        }
        return true;
    }));
}

// Owners, administrators and managers see the audit events the server records; other roles
// never see the card.
TEST_F(ActivityCardsE2eTest, TheOrganizationActivityShowsServerEventsToManagersOnly)
{
    for (const char* role : {"front_desk", "technician", "viewer"}) {
        const WorkspaceUser user = ws.addMember(workspace, QString::fromLatin1(role));
        signIn(user);
        auto card = open<OrganizationActivityCardState>();
        EXPECT_FALSE(card->shown()) << role;
        EXPECT_FALSE(card->loading()) << role;
        // An empty name means the hidden card has not opened a channel either, so it does not
        // listen for events it may not show.
        EXPECT_EQ(card->channelName(), QString()) << role;
    }
    // The server refuses them the rows as well.
    const WorkspaceUser desk =
        ws.addMember(workspace, QStringLiteral("front_desk"), "active", QStringLiteral("Dee Desk"));
    EXPECT_TRUE(
        ws.request("GET", "/rest/v1/audit_logs?select=id&organization_id=eq." + org, {}, desk.accessToken)
            .json()
            .toArray()
            .isEmpty());
    // Even the manager, who may read the events, cannot insert one: audit rows do not come from
    // clients.
    EXPECT_GE(
        ws.request("POST", "/rest/v1/audit_logs",
                   QJsonDocument(QJsonObject{{"organization_id", org}, {"action", "member_added"}}).toJson(),
                   workspace.manager.accessToken)
            .status,
        400);

    signIn(workspace.manager);
    auto card = open<OrganizationActivityCardState>();
    ASSERT_TRUE(card->shown());
    ASSERT_TRUE(joined(*card));
    // Adding the members above can already have left events, so the check counts one more than
    // before instead of a fixed number.
    const int before = int(card->rowObjects().size());
    // A role change by the server itself: no actor.
    ws.serviceUpdate(QStringLiteral("organization_members"),
                     QStringLiteral("organization_id=eq.%1&user_id=eq.%2").arg(org, desk.id),
                     QJsonObject{{"role", "manager"}});
    ASSERT_TRUE(waitUntil([&] { return card->rowObjects().size() == before + 1; }));
    const QVariantMap change = card->rows().at(0).toMap();
    // The sentence names both the old and the new role, so the event has to carry the two values.
    EXPECT_EQ(change.value("sentence").toString(),
              QStringLiteral("Changed Dee Desk access from front_desk to manager"));
    EXPECT_TRUE(change.value("actorLine").toString().startsWith(QStringLiteral("System • ")));

    // A log entry by the owner, recorded with its label and date.
    signIn(workspace.manager);
    // The log card works beside the activity card, which stays open and has to pick up the new
    // event by itself.
    auto log = open<ShiftLogCardState>();
    runTask(log->save(std::nullopt, draft(QStringLiteral("Evening"), QStringLiteral("Quiet night"))));
    // Waits for the sentence and not for a row count. value(0) gives an empty variant on an empty
    // list, where at(0) would be out of range while polling.
    ASSERT_TRUE(waitUntil([&] {
        return card->rows().value(0).toMap().value("sentence").toString() ==
               QStringLiteral("Logged building activity during Evening on 2026-03-07");
    }));
    EXPECT_TRUE(
        card->rows().at(0).toMap().value("actorLine").toString().startsWith(workspace.manager.fullName));

    // A membership removed by the owner's own request, with the owner as its actor.
    const WorkspaceReply removed = ws.request(
        "DELETE",
        QStringLiteral("/rest/v1/organization_members?organization_id=eq.%1&user_id=eq.%2").arg(org, desk.id),
        {}, workspace.manager.accessToken);
    // The request carries the manager's access token, unlike the service update above, and that is
    // why the actor line below names the manager and not "System". The reply body is printed if
    // the status is not 204.
    ASSERT_EQ(removed.status, 204) << removed.body.constData();
    ASSERT_TRUE(waitUntil([&] {
        return card->rows().value(0).toMap().value("sentence").toString() ==
               QStringLiteral("Removed Dee Desk");
    }));
    EXPECT_TRUE(
        card->rows().at(0).toMap().value("actorLine").toString().startsWith(workspace.manager.fullName));
}

// A failed membership read shows the card with its sentence, as does a failed query.
TEST_F(ActivityCardsE2eTest, AFailedMembershipReadShowsTheCardWithItsSentence)
{
    signIn(workspace.manager);
    auto card = open<OrganizationActivityCardState>();
    ASSERT_TRUE(card->shown());
    // The number of rows before the failure, to show that the failed load leaves them in place.
    const qsizetype rows = card->rowObjects().size();
    // The membership read is matched by the manager's id. The returned rule is kept so that just
    // this fault can be lifted later.
    const QString rule = faults.failRequests(
        QStringLiteral("GET"), QStringLiteral("/rest/v1/organization_members"), workspace.manager.id);
    runTask(card->load(false));
    // The card is hidden for roles without access, so a membership that could not be read must not
    // be treated like a missing right: the card stays and shows its error.
    EXPECT_TRUE(card->shown());
    EXPECT_EQ(card->rowObjects().size(), rows);
    EXPECT_EQ(card->error(), QStringLiteral("Could not load organization activity. Refresh to retry."));
    faults.lift(rule);
    runTask(card->load(false));
    EXPECT_TRUE(card->shown());
    EXPECT_EQ(card->error(), QString());
}

// The 50 vendors whose names sort last, from Z; trimmed writes; a refused write says so beside
// the list; removal.
TEST_F(ActivityCardsE2eTest, VendorsListTheFiftyLastNamesAndManagersKeepThem)
{
    QJsonArray many;
    // The two-digit padding makes the order by text equal the order by number; unpadded, "Vendor
    // 9" would sort after "Vendor 59". Of 00 to 59, the 50 last names are 59 down to 10.
    for (int i = 0; i < 60; ++i)
        many.append(QJsonObject{{"organization_id", org},
                                {"name", QStringLiteral("Vendor %1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"phone", "555-0100"}});
    ws.serviceInsert(VendorRepository::Table, many);
    signIn(workspace.manager);
    auto vendors = open<VendorContactsState>();
    QVariantList rows = vendors->rows();
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows.first().toMap().value("name").toString(), QStringLiteral("Vendor 59"));
    EXPECT_EQ(rows.last().toMap().value("name").toString(), QStringLiteral("Vendor 10"));

    // The spaces around both values are there to be trimmed. edit is not run through runTask, so
    // the test has to poll until the card is no longer busy and lists the new name.
    vendors->edit({}, QStringLiteral("  Zeta Locksmiths "), QStringLiteral(" 911 "));
    ASSERT_TRUE(waitUntil([&] {
        return !vendors->busy() && vendors->rows().first().toMap().value("name") == "Zeta Locksmiths";
    }));
    // "Zeta" sorts after "Vendor", so the new contact is first. Its map is also turned back into
    // the row that the next save updates.
    const QVariantMap zeta = vendors->rows().first().toMap();
    const QJsonObject row = stored(VendorRepository::Table, zeta.value("id").toString());
    EXPECT_EQ(row.value("phone").toString(), QStringLiteral("911"));
    EXPECT_EQ(row.value("created_by").toString(), workspace.manager.id);

    runTask(vendors->save(QJsonObject::fromVariantMap(zeta), QStringLiteral("Zeta Locks"),
                          QStringLiteral("912")));
    EXPECT_EQ(vendors->rows().first().toMap().value("phone").toString(), QStringLiteral("912"));
    runTask(vendors->removeRow(QJsonObject::fromVariantMap(vendors->rows().first().toMap())));
    // With the Zeta row removed, the highest remaining name leads the list again.
    EXPECT_EQ(vendors->rows().first().toMap().value("name").toString(), QStringLiteral("Vendor 59"));
    EXPECT_EQ(vendors->message(), QString());

    // Front desk staff read the list; their writes are refused and say so beside it.
    const WorkspaceUser desk = ws.addMember(workspace, QStringLiteral("front_desk"));
    signIn(desk);
    auto deskVendors = open<VendorContactsState>();
    ASSERT_EQ(deskVendors->rows().size(), 50);
    // The row of Vendor 59, used for both the refused rename and the refused removal.
    const QJsonObject first = QJsonObject::fromVariantMap(deskVendors->rows().first().toMap());
    runTask(deskVendors->save(first, QStringLiteral("Renamed"), QStringLiteral("555")));
    EXPECT_EQ(deskVendors->message(), QStringLiteral("Could not save vendor contact."));
    runTask(deskVendors->save(std::nullopt, QStringLiteral("New one"), QStringLiteral("555")));
    EXPECT_EQ(deskVendors->message(), QStringLiteral("Could not save vendor contact."));
    runTask(deskVendors->removeRow(first));
    EXPECT_EQ(deskVendors->message(), QStringLiteral("Could not remove vendor."));
    EXPECT_EQ(deskVendors->rows().size(), 50);
    // Read from the server, this shows that neither the rename nor the removal took effect, which
    // the card's own list could not prove.
    EXPECT_EQ(stored(VendorRepository::Table, first.value("id").toString()).value("name").toString(),
              QStringLiteral("Vendor 59"));
}

// A first read that fails shows the sentence; the next event on the channel it opened brings
// the list. A load failure beside listed vendors stays silent.
TEST_F(ActivityCardsE2eTest, AFailedFirstVendorReadIsReplacedByTheListAtTheNextEvent)
{
    signIn(workspace.manager);
    // Set before the card is opened, so that it is the very first load that fails.
    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/organization_vendors"), org);
    auto vendors = open<VendorContactsState>();
    EXPECT_EQ(vendors->message(), QStringLiteral("Vendor contacts are unavailable."));
    EXPECT_FALSE(vendors->loading());
    // The channel is joined although the read failed, and this is what lets the card recover
    // without a reload by the user.
    ASSERT_TRUE(joined(*vendors));
    // Lifted before the insert, because the insert's event makes the card read the list again and
    // that read has to succeed.
    faults.liftAll();
    ws.serviceInsert(VendorRepository::Table,
                     QJsonObject{{"organization_id", org}, {"name", "Acme"}, {"phone", "555"}});
    ASSERT_TRUE(waitUntil([&] { return vendors->rows().size() == 1; }));
    EXPECT_EQ(vendors->message(), QString());

    faults.failRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/organization_vendors"), org);
    runTask(vendors->load(false));
    // error() records the failed read while message(), the text for the panel, stays empty because
    // there is still a vendor to show. On the first read, with no rows, message() carried the
    // sentence.
    EXPECT_EQ(vendors->error(), QStringLiteral("Vendor contacts are unavailable."));
    EXPECT_EQ(vendors->message(), QString());
    EXPECT_EQ(vendors->rows().size(), 1);
}

// A vendor removed on another workstation leaves the panel without a reload of its own; the
// next vendor by name takes the freed place. Another organization's removal changes nothing.
TEST_F(ActivityCardsE2eTest, AVendorRemovedElsewhereLeavesThePanel)
{
    signIn(workspace.manager);
    QJsonArray many;
    // One vendor more than the list holds. With names from 01 to 51 the panel shows 51 down to 02,
    // and Vendor 01 waits outside it.
    for (int i = 1; i <= VendorRepository::ListLimit + 1; ++i)
        many.append(QJsonObject{{"organization_id", org},
                                {"name", QStringLiteral("Vendor %1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"phone", "555"}});
    ws.serviceInsert(VendorRepository::Table, many);
    const TestWorkspace other = alsoMemberOf(QStringLiteral("manager"));
    const QString theirs = idOf(ws.serviceInsert(
        VendorRepository::Table,
        QJsonObject{{"organization_id", other.organizationId}, {"name", "Theirs"}, {"phone", "555"}}));
    // With two memberships the first listed would be chosen; the panel under test is this organization's.
    runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    auto vendors = open<VendorContactsState>();
    ASSERT_TRUE(joined(*vendors));
    ASSERT_EQ(vendors->rows().size(), VendorRepository::ListLimit);
    // The id of Vendor 51, the highest name.
    const QString first = vendors->rowObjects().first().toObject().value("id").toString();

    // Deletes through the service and not through the card, as another workstation's change would
    // appear. The status check makes sure that the request was accepted before the test waits for
    // its effect.
    const auto removeRow = [&](const QString& id) {
        EXPECT_EQ(serviceRequest("DELETE", "/rest/v1/organization_vendors?id=eq." + id).status, 204);
    };
    // The other organization's vendor is removed first, so the checks that follow also cover the
    // panel after that removal.
    removeRow(theirs);
    removeRow(first);
    // The removed row may leave before the freed place is filled, so the two states are awaited
    // separately.
    ASSERT_TRUE(waitUntil([&] { return shownRow(*vendors, first).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return vendors->rows().size() == VendorRepository::ListLimit; }));
    // With Vendor 51 gone, the list runs from 50 down to 01: the vendor that was outside has moved
    // in at the end.
    EXPECT_EQ(vendors->rows().first().toMap().value("name").toString(), QStringLiteral("Vendor 50"));
    EXPECT_EQ(vendors->rows().last().toMap().value("name").toString(), QStringLiteral("Vendor 01"));
}
