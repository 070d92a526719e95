/*
 * Runs the amenity reservations page against a real backend, from the page's calls through the
 * database rules and back to its cards. A test seeds rows through ws, signs in the account it is
 * about, opens the page and then books, cancels or edits; it checks the cards, the collected
 * notices and the stored rows. Seeding and row checks do not depend on the signed-in account,
 * while the page and client() act as that account. The pinned clock decides the window and what
 * counts as future, so a test that needs another time sets it before opening the page.
 */
#include "features/residents/amenity_reservations_page_state.h"

#include "core/saas/data/data_e2e_fixture.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/local_zone.h"

namespace {

const QString Reservations = QStringLiteral("amenity_reservations");
const QString Amenities = QStringLiteral("organization_amenities");

// Keeps the milliseconds, which the window test needs to tell an end at now from one a millisecond
// earlier.
QString iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// An insert answers with the rows it wrote, and the first one's id is taken. An empty array gives
// an empty id, not a crash.
QString idOf(const QJsonArray& rows)
{
    return rows.at(0).toObject().value(QStringLiteral("id")).toString();
}

// Every test runs in New York time on a pinned clock, against a fresh organization.
struct AmenityE2eTest : DataE2eFixture {
    LocalZone zone{"America/New_York"};
    QString org;
    const QDateTime now = QDateTime(QDate(2027, 3, 1), QTime(17, 0), Qt::UTC); // noon in New York

    // The base SetUp comes first because it provides the workspace read here. The clock is set
    // before signIn, so the sign-in already runs on the pinned time.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        org = workspace.organizationId;
        env.clock().set(now);
        signIn(workspace.manager);
    }

    // active is a JSON value and not a bool, so that a test can store null, which the page must
    // treat as inactive.
    QString amenity(const QString& name, const QJsonValue& active = true, const QJsonValue& description = {})
    {
        QJsonObject row{{"organization_id", org}, {"name", name}, {"is_active", active}};
        if (!description.isUndefined())
            row.insert("description", description);
        return idOf(ws.serviceInsert(Amenities, row));
    }
    // The building is made on the first call and shared by later ones, so a test without
    // apartments has none.
    QString apartment(const QString& number)
    {
        if (m_building.isEmpty())
            m_building = idOf(ws.serviceInsert(QStringLiteral("buildings"),
                                               QJsonObject{{"organization_id", org}, {"name", "Tower"}}));
        return idOf(
            ws.serviceInsert(QStringLiteral("apartments"), QJsonObject{{"organization_id", org},
                                                                       {"building_id", m_building},
                                                                       {"apartment_number", number}}));
    }
    // An empty apartment or e-mail is left out of the row instead of being written as empty text.
    QString resident(const QString& name, const QString& apartmentId = {}, const QString& email = {})
    {
        QJsonObject row{{"organization_id", org}, {"name", name}};
        if (!apartmentId.isEmpty())
            row.insert("apartment_id", apartmentId);
        if (!email.isEmpty())
            row.insert("email", email);
        return idOf(ws.serviceInsert(QStringLiteral("residents"), row));
    }
    // Writes the row without the page, so past starts are possible here. No booked_by_user_id is
    // set, which lets a test tell bookings made through the page from seeded ones.
    QString reservation(const QString& amenityId, const QString& residentId, const QDateTime& start,
                        const QDateTime& end, const QString& status = QStringLiteral("confirmed"))
    {
        return idOf(ws.serviceInsert(Reservations, QJsonObject{{"organization_id", org},
                                                               {"amenity_id", amenityId},
                                                               {"resident_id", residentId},
                                                               {"starts_at", iso(start)},
                                                               {"ends_at", iso(end)},
                                                               {"status", status}}));
    }
    // The filter is appended to the query as it stands, so it must begin with "&". The
    // organization condition keeps rows of other organizations out.
    QJsonArray rows(const QString& table, const QString& filter = {})
    {
        return ws.serviceSelect(table, QStringLiteral("select=*&organization_id=eq.") + org + filter);
    }
    // An id that is not found gives an empty object, whose values read as undefined.
    QJsonObject row(const QString& table, const QString& id)
    {
        return rows(table, QStringLiteral("&id=eq.") + id).at(0).toObject();
    }

    // Makes matching requests fail from here on. The returned text is what faults.lift takes to
    // end the failure.
    QString fail(const QString& method, const QString& path)
    {
        return faults.failRequests(method, path, org);
    }

    // The modes are set and the notices connected before load, so the load runs with the right
    // role and a notice it raises is caught. The lambda writes to the fixture, which outlives the
    // page a test holds locally.
    std::unique_ptr<AmenityReservationsPageState> openPage(bool staff, bool manage)
    {
        auto page = std::make_unique<AmenityReservationsPageState>();
        page->setStaffMode(staff);
        page->setCanManageAmenities(manage);
        QObject::connect(page.get(), &AmenityReservationsPageState::notice,
                         [this](const QString& text) { notices.append(text); });
        runTask(page->load());
        return page;
    }
    // A card without the key gives an empty text, so positions still match the cards' order.
    static QStringList field(const QVariantList& cards, const char* key)
    {
        QStringList values;
        for (const QVariant& card : cards)
            values.append(card.toMap().value(QString::fromLatin1(key)).toString());
        return values;
    }
    // A card that is not listed gives an empty map, whose texts are empty and whose flags read
    // false. A check for false therefore needs a second check, on a text, to show that the card
    // exists.
    QVariantMap card(const AmenityReservationsPageState& page, const QString& id)
    {
        for (const QVariant& c : page.reservationCards()) {
            if (c.toMap().value("id").toString() == id)
                return c.toMap();
        }
        return {};
    }
    QVariantMap amenityCard(const AmenityReservationsPageState& page, const QString& id)
    {
        for (const QVariant& c : page.amenityCards()) {
            if (c.toMap().value("id").toString() == id)
                return c.toMap();
        }
        return {};
    }
    // Compares stored times as instants, so the spelling of the offset in the database's answer
    // does not matter.
    static QDateTime instant(const QJsonValue& text)
    {
        return QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    }
    // Date and start are New York wall time; the page turns them into UTC when it books.
    ReservationDraft draft(const QString& amenityId, const QString& residentId, QDate date, QTime start,
                           int hours)
    {
        return ReservationDraft{amenityId, residentId, date, start, hours, QStringLiteral("Birthday")};
    }

    // Collects across the pages a test opens and is not emptied by itself, so tests clear it
    // before a step whose exact notices they compare.
    QStringList notices;

private:
    QString m_building;
};

} // namespace

// The window is [now, now + 180 days): in progress and ending exactly now are in, a start exactly
// 180 days ahead is out; latest first; amenities and residents Z to A; names and apartments.
TEST_F(AmenityE2eTest, TheWindowListsWhatHasNotEndedUpTo180DaysLatestFirst)
{
    const QString gym = amenity("Gym"), pool = amenity("Pool"), lounge = amenity("Lounge", false);
    const QString zed = resident("Zed", apartment("4B")), ann = resident("  Ann  "), bo = resident("Bo");
    // Seen from now the four listed starts are 180 days less a minute, one day, minus one hour and
    // minus two hours, which is the expected order. lastIn ends after the window closes and is
    // still in, because at the far end only the start counts. The lounge booking that ended a
    // millisecond ago and the gym booking that starts at exactly 180 days are the two left out.
    const QString running = reservation(gym, zed, now.addSecs(-3600), now.addSecs(3600));
    const QString endingNow = reservation(pool, ann, now.addSecs(-7200), now);
    reservation(lounge, ann, now.addSecs(-7200), now.addMSecs(-1));
    reservation(gym, bo, now.addSecs(180LL * 86400), now.addSecs(180LL * 86400 + 3600));
    const QString lastIn =
        reservation(pool, bo, now.addSecs(180LL * 86400 - 60), now.addSecs(180LL * 86400 + 1));
    const QString cancelled = reservation(lounge, zed, now.addSecs(86400), now.addSecs(90000), "cancelled");

    auto page = openPage(true, true);
    EXPECT_EQ(page->error(), QString());
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(field(page->reservationCards(), "id"), (QStringList{lastIn, cancelled, running, endingNow}));
    EXPECT_EQ(field(page->amenityCards(), "name"), (QStringList{"Pool", "Lounge", "Gym"}));
    // An active amenity without a description gets the standard sentence; for an inactive one the
    // state takes its place.
    EXPECT_EQ(field(page->amenityCards(), "subtitle"),
              (QStringList{"Reserve this shared space.", "Inactive", "Reserve this shared space."}));
    QStringList labels;
    for (const auto& [id, label] : page->residentNames())
        labels.append(label);
    EXPECT_EQ(labels, (QStringList{"Zed · Apt 4B", "Bo", "Ann"}));

    EXPECT_EQ(card(*page, running).value("who").toString(), QStringLiteral("Zed · Apt 4B"));
    EXPECT_EQ(card(*page, running).value("when").toString(), QStringLiteral("3/1/2027 · 11:00 AM–1:00 PM"));
    EXPECT_EQ(card(*page, endingNow).value("title").toString(), QStringLiteral("Pool"));
    EXPECT_TRUE(card(*page, cancelled).value("cancelled").toBool());
    EXPECT_FALSE(card(*page, running).value("cancelled").toBool());
    // An inactive amenity keeps its name on its reservations; the resident list offers no
    // inactive amenity.
    EXPECT_EQ(card(*page, cancelled).value("title").toString(), QStringLiteral("Lounge"));
    EXPECT_EQ(page->activeAmenities().size(), 2);
}

// Ruling: the soonest 500 of the window are read, so the 501st (latest) is the one left out.
TEST_F(AmenityE2eTest, AFullWindowKeepsTheSoonestReservations)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    QJsonArray many;
    // Booking i starts i + 1 hours from now and ends where the next one starts, which is no
    // overlap. The last starts after 501 hours, not quite 21 days, so the limit of 500 cuts the
    // list and not the window.
    for (int i = 0; i < 501; ++i) {
        many.append(QJsonObject{{"organization_id", org},
                                {"amenity_id", gym},
                                {"resident_id", ann},
                                {"starts_at", iso(now.addSecs(3600LL * (i + 1)))},
                                {"ends_at", iso(now.addSecs(3600LL * (i + 2)))},
                                {"status", "confirmed"}});
    }
    ws.serviceInsert(Reservations, many);
    auto page = openPage(true, false);
    ASSERT_EQ(page->reservations().size(), 500);
    // The list shows the latest first, though the soonest are kept: hour 500 is at the top, hour 1
    // at the bottom, and hour 501 is missing.
    EXPECT_EQ(instant(page->reservations().first().toObject().value("starts_at")), now.addSecs(3600LL * 500));
    EXPECT_EQ(instant(page->reservations().last().toObject().value("starts_at")), now.addSecs(3600));
}

// The booking writes the instants in UTC: 9 PM + 3 hours ends at midnight; across the autumn
// clock change the booking lasts its hours; the overlap is the database's sentence.
TEST_F(AmenityE2eTest, BookingsWriteTheirHoursAndTheOverlapIsRefused)
{
    // Noon in New York, a week before the clocks go back on 7 November, so both nights are in the
    // future and inside the window.
    env.clock().set(QDateTime(QDate(2027, 10, 30), QTime(16, 0), Qt::UTC));
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    auto page = openPage(true, true);
    QList<bool> busy;
    QObject::connect(page.get(), &AmenityReservationsPageState::busyChanged,
                     [&] { busy.append(page->busy()); });

    runTask(page->createReservation(draft(gym, ann, QDate(2027, 11, 6), QTime(21, 0), 3)));
    EXPECT_EQ(notices.value(0), QStringLiteral("Amenity reservation confirmed."));
    // The flag must change exactly twice for one booking, on at the start and off at the end; a
    // repeated signal would lengthen this list.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_FALSE(page->busy());
    QJsonArray written = rows(Reservations);
    ASSERT_EQ(written.size(), 1);
    const QJsonObject nine = written.at(0).toObject();
    EXPECT_EQ(nine.value("booked_by_user_id").toString(), workspace.manager.id);
    EXPECT_EQ(nine.value("status").toString(), QStringLiteral("confirmed"));
    EXPECT_EQ(nine.value("notes").toString(), QStringLiteral("Birthday"));
    // The card is looked up right after the task ends, so a booking must have refreshed the page's
    // list by then.
    EXPECT_EQ(card(*page, nine.value("id").toString()).value("when").toString(),
              QStringLiteral("11/6/2027 · 9:00 PM–12:00 AM"));

    // Midnight of the night the clocks go back: four hours, ending at 3:00 AM standard time.
    runTask(page->createReservation(draft(gym, ann, QDate(2027, 11, 7), QTime(0, 0), 4)));
    // The first booking starts at 01:00 UTC on the 7th and this one at 04:00, so the filter from
    // 03:59 leaves only the second. It starts where the first one ends, which shows that touching
    // bookings do not overlap.
    const QJsonObject overnight = rows(Reservations, "&starts_at=gte.2027-11-07T03:59:00Z").at(0).toObject();
    EXPECT_EQ(instant(overnight.value("starts_at")), QDateTime(QDate(2027, 11, 7), QTime(4, 0), Qt::UTC));
    // Midnight is 04:00 UTC in daylight time; four hours on is 08:00 UTC, which is 3:00 AM in
    // standard time. Adding the hours to the wall clock would have given 4:00 AM and a booking of
    // five hours.
    EXPECT_EQ(instant(overnight.value("starts_at")).secsTo(instant(overnight.value("ends_at"))), 4 * 3600);
    EXPECT_EQ(card(*page, overnight.value("id").toString()).value("when").toString(),
              QStringLiteral("11/7/2027 · 12:00 AM–3:00 AM"));

    notices.clear();
    // 11:30 PM is 03:30 UTC and the hour ends at 04:30, so it cuts into the end of the first
    // booking and the start of the second.
    runTask(page->createReservation(draft(gym, ann, QDate(2027, 11, 6), QTime(23, 30), 1)));
    EXPECT_EQ(notices,
              QStringList{"That amenity is already reserved for part of this time. Choose another time."});
    EXPECT_EQ(rows(Reservations).size(), 2);
    EXPECT_FALSE(page->busy());

    // Another amenity at the same time is free.
    notices.clear();
    runTask(page->createReservation(draft(amenity("Pool"), ann, QDate(2027, 11, 6), QTime(23, 30), 1)));
    EXPECT_EQ(notices, QStringList{"Amenity reservation confirmed."});
    EXPECT_EQ(page->reservations().size(), 3);
}

// The current minute is not in the future; other insert failures get the generic sentence.
TEST_F(AmenityE2eTest, APastStartWritesNothingAndOtherFailuresAreGeneric)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    auto page = openPage(true, true);
    const QDateTime local = now.toLocalTime();
    // The start equals the pinned now to the minute, and it is refused: a booking must start later
    // than now. The second draft started yesterday at 11 PM.
    runTask(page->createReservation(draft(gym, ann, local.date(), local.time(), 1)));
    runTask(page->createReservation(draft(gym, ann, local.date().addDays(-1), QTime(23, 0), 2)));
    EXPECT_EQ(notices, (QStringList{"Choose a future date and time.", "Choose a future date and time."}));
    EXPECT_TRUE(rows(Reservations).isEmpty());

    notices.clear();
    // The next draft has a valid start tomorrow, so it passes the date check and the request is
    // really sent and fails.
    fail("POST", "/rest/v1/amenity_reservations");
    runTask(page->createReservation(draft(gym, ann, local.date().addDays(1), QTime(9, 0), 1)));
    EXPECT_EQ(notices, QStringList{"Could not create the reservation. Refresh and try again."});
    EXPECT_FALSE(page->busy());
}

// Staff cancel any reservation; a cancelled one shows "CANCELLED". Deactivating an amenity keeps
// its reservations listed and cancellable.
TEST_F(AmenityE2eTest, CancellingAndDeactivatingKeepTheReservationListed)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann", apartment("4B"));
    const QString booked = reservation(gym, ann, now.addSecs(86400), now.addSecs(90000));
    auto page = openPage(true, true);

    runTask(page->toggle(page->amenities().at(0).toObject()));
    // The default of true makes a missing row or value fail the check instead of passing for
    // inactive.
    EXPECT_FALSE(row(Amenities, gym).value("is_active").toBool(true));
    EXPECT_EQ(field(page->amenityCards(), "subtitle"), QStringList{"Inactive"});
    EXPECT_TRUE(page->activeAmenities().isEmpty());
    EXPECT_EQ(card(*page, booked).value("title").toString(), QStringLiteral("Gym"));
    // The only amenity is now inactive, so there is nothing to offer in the dialog, though its
    // reservation stays on the page.
    EXPECT_TRUE(page->bookingChoices(gym).isEmpty());

    // This call takes an id and returns before the work is done, unlike cancel, which gives a task
    // to run; hence the wait for the card.
    page->cancelReservation(booked);
    ASSERT_TRUE(waitUntil([&] { return card(*page, booked).value("cancelled").toBool(); }));
    EXPECT_EQ(row(Reservations, booked).value("status").toString(), QStringLiteral("cancelled"));
    EXPECT_EQ(card(*page, booked).value("who").toString(), QStringLiteral("Ann · Apt 4B"));
    EXPECT_TRUE(notices.isEmpty());

    fail("PATCH", "/rest/v1/organization_amenities");
    runTask(page->toggle(page->amenities().at(0).toObject()));
    EXPECT_EQ(notices, QStringList{"Could not update the amenity."});
}

// Names and descriptions are trimmed, an empty description is "", a duplicate name (any case)
// is the database's 23505 sentence; editing never touches is_active; a null is_active is
// inactive and "Reactivate" activates it.
TEST_F(AmenityE2eTest, ManagersAddEditAndReactivateAmenities)
{
    auto page = openPage(true, true);
    runTask(page->editAmenity(std::nullopt, AmenityDraft{"Gym", ""}));
    EXPECT_EQ(notices, QStringList{"Amenity added."});
    // An empty id adds an amenity, as std::nullopt does for editAmenity. No task is returned, so
    // the second notice tells that the save has finished.
    page->saveAmenity(QString(), QStringLiteral("  Roof deck  "), QStringLiteral("  Sunset views "));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    QJsonArray all = rows(Amenities, "&order=name.desc");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).toObject().value("name").toString(), QStringLiteral("Roof deck"));
    EXPECT_EQ(all.at(0).toObject().value("description").toString(), QStringLiteral("Sunset views"));
    EXPECT_EQ(all.at(0).toObject().value("is_active"), QJsonValue(true));
    EXPECT_EQ(all.at(1).toObject().value("description"), QJsonValue(QString()));

    notices.clear();
    runTask(page->editAmenity(std::nullopt, AmenityDraft{"GYM", ""}));
    EXPECT_EQ(notices, QStringList{"An amenity with that name already exists."});
    EXPECT_EQ(rows(Amenities).size(), 2);

    const QString stored = amenity("Sauna", QJsonValue::Null);
    // The sauna was stored behind the page's back, so the page must load again before its row can
    // be edited.
    runTask(page->load(false));
    // Reads the row from the page on each call, so the toggle further down gets the row as it is
    // after the edit, not a copy from before it.
    const auto sauna = [&] {
        for (const QJsonValue& v : page->amenities()) {
            if (v.toObject().value("id").toString() == stored)
                return v.toObject();
        }
        return QJsonObject();
    };
    EXPECT_FALSE(amenityCard(*page, stored).value("active").toBool());
    EXPECT_EQ(amenityCard(*page, stored).value("subtitle").toString(), QStringLiteral("Inactive"));
    notices.clear();
    runTask(page->editAmenity(sauna(), AmenityDraft{"Steam sauna", "Hot"}));
    EXPECT_EQ(notices, QStringList{"Amenity updated."});
    // Still null after the edit: writing false here would look the same on the page but change a
    // value the manager never touched.
    EXPECT_TRUE(row(Amenities, stored).value("is_active").isNull());
    EXPECT_EQ(row(Amenities, stored).value("name").toString(), QStringLiteral("Steam sauna"));

    runTask(page->toggle(sauna()));
    EXPECT_EQ(row(Amenities, stored).value("is_active"), QJsonValue(true));

    notices.clear();
    fail("POST", "/rest/v1/organization_amenities");
    // Library is not taken, so the failure is not a duplicate and gets the general sentence.
    runTask(page->editAmenity(std::nullopt, AmenityDraft{"Library", ""}));
    EXPECT_EQ(notices, QStringList{"Could not save the amenity."});
}

// A resident account sees and books only for its own directory resident (e-mail, any case);
// it can neither cancel another resident's reservation nor add an amenity.
TEST_F(AmenityE2eTest, AResidentAccountBooksAndSeesOnlyItsOwnResident)
{
    const QString gym = amenity("Gym");
    amenity("Closed room", false);
    const WorkspaceUser account = ws.addMember(workspace, QStringLiteral("resident_portal"));
    // Stored in capitals with two blanks in front, so the account is linked only if the comparison
    // ignores both.
    const QString own = resident("Ann", apartment("4B"), QStringLiteral("  ") + account.email.toUpper());
    const QString other = resident("Bo");
    const QString theirs = reservation(gym, other, now.addSecs(86400), now.addSecs(90000));
    const QString mine = reservation(gym, own, now.addSecs(3 * 86400), now.addSecs(3 * 86400 + 3600));
    signIn(account);

    auto page = openPage(false, false);
    EXPECT_EQ(page->residentId(), own);
    EXPECT_TRUE(page->canBook());
    // The other resident's booking exists in the same window and for the same amenity, yet it must
    // not appear.
    EXPECT_EQ(field(page->reservationCards(), "id"), QStringList{mine});
    EXPECT_EQ(field(page->reservationCards(), "who"), QStringList{"Your reservation"});
    EXPECT_EQ(field(page->amenityCards(), "name"), QStringList{"Gym"});

    const QVariantMap choices = page->bookingChoices(gym);
    EXPECT_EQ(choices.value("residentId").toString(), own);
    runTask(page->createReservation(draft(gym, own, QDate(2027, 3, 5), QTime(10, 0), 2)));
    EXPECT_EQ(notices, QStringList{"Amenity reservation confirmed."});
    // Seeded reservations carry no booking user, so this finds just the one made through the page.
    const QJsonArray booked = rows(Reservations, "&booked_by_user_id=eq." + account.id);
    ASSERT_EQ(booked.size(), 1);
    EXPECT_EQ(booked.at(0).toObject().value("resident_id").toString(), own);

    // Another resident's reservation: nothing the account can reach changes.
    QJsonObject foreign = row(Reservations, theirs);
    notices.clear();
    runTask(page->cancel(foreign));
    EXPECT_EQ(notices, QStringList{"Could not cancel the reservation."});
    EXPECT_EQ(row(Reservations, theirs).value("status").toString(), QStringLiteral("confirmed"));
    // Its own: cancelled, but never moved or reconfirmed.
    runTask(page->cancel(row(Reservations, mine)));
    EXPECT_EQ(row(Reservations, mine).value("status").toString(), QStringLiteral("cancelled"));
    const QJsonObject moved{{"status", "confirmed"}};
    // Goes past the page straight to the backend, so it is the database that must refuse to bring
    // a cancelled reservation back.
    EXPECT_THROW(runTask(client().from(Reservations).eq("id", mine).update(moved)), BackendError);
    EXPECT_EQ(row(Reservations, mine).value("status").toString(), QStringLiteral("cancelled"));

    // Booking for someone else, or as someone else, is refused.
    const QJsonValue forOther = QJsonObject{{"organization_id", org},
                                            {"amenity_id", gym},
                                            {"resident_id", other},
                                            {"booked_by_user_id", account.id},
                                            {"starts_at", iso(now.addSecs(9 * 86400))},
                                            {"ends_at", iso(now.addSecs(9 * 86400 + 3600))}};
    EXPECT_THROW(runTask(client().from(Reservations).insert(forOther)), BackendError);

    notices.clear();
    runTask(page->editAmenity(std::nullopt, AmenityDraft{"Spa", ""}));
    EXPECT_EQ(notices, QStringList{"Could not save the amenity."});
    EXPECT_TRUE(rows(Amenities, "&name=eq.Spa").isEmpty());
}

// Without a directory record the account sees the yellow card and "RESERVE" says why.
TEST_F(AmenityE2eTest, AnUnlinkedResidentAccountCannotBook)
{
    const QString gym = amenity("Gym");
    signIn(ws.addMember(workspace, QStringLiteral("resident_portal")));
    auto page = openPage(false, false);
    EXPECT_EQ(page->residentId(), QString());
    EXPECT_FALSE(page->canBook());
    EXPECT_TRUE(page->bookingChoices(gym).isEmpty());
    // Exactly one notice: opening the page says nothing, and only the request for booking choices
    // explains what is missing.
    EXPECT_EQ(
        notices,
        QStringList{"Your resident account is not linked to the directory. Ask the manager to link it."});
}

// Front desk staff book but never edit amenities; maintenance staff reach neither table.
TEST_F(AmenityE2eTest, StaffLevelsReachWhatTheirLevelAllows)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    reservation(gym, ann, now.addSecs(86400), now.addSecs(90000));

    signIn(ws.addMember(workspace, QStringLiteral("front_desk")));
    auto desk = openPage(true, false);
    EXPECT_EQ(desk->reservations().size(), 1);
    // The page is opened without the right to manage, and the edit is still called directly. The
    // stored name is checked as well, since a notice alone would not show that the row is
    // unchanged.
    runTask(desk->editAmenity(desk->amenities().at(0).toObject(), AmenityDraft{"Renamed", ""}));
    EXPECT_EQ(notices, QStringList{"Could not save the amenity."});
    EXPECT_EQ(row(Amenities, gym).value("name").toString(), QStringLiteral("Gym"));
    runTask(desk->createReservation(draft(gym, ann, QDate(2027, 3, 9), QTime(8, 0), 1)));
    EXPECT_EQ(rows(Reservations).size(), 2);

    signIn(ws.addMember(workspace, QStringLiteral("maintenance_staff")));
    // A table out of reach reads as an empty list and not as an error. The rows exist, as the
    // front desk has just seen them, so empty means hidden.
    EXPECT_TRUE(
        runTask(client().from(Amenities).select("id").eq("organization_id", org).execute()).isEmpty());
    EXPECT_TRUE(
        runTask(client().from(Reservations).select("id").eq("organization_id", org).execute()).isEmpty());
}

// Staff with an empty directory are told to add residents first.
TEST_F(AmenityE2eTest, StaffWithoutResidentsAreToldToAddThem)
{
    const QString gym = amenity("Gym");
    auto page = openPage(true, true);
    // The gym is active, so the missing residents are the reason for the empty choices. Staff get
    // a different sentence from an unlinked resident account.
    EXPECT_TRUE(page->bookingChoices(gym).isEmpty());
    EXPECT_EQ(notices, QStringList{"Add residents to the directory before scheduling."});
}

// The dialog opens an hour ahead, unrounded (23:30 proposes 00:30 the next day), on the given
// amenity when it is active (else the first active one) and the first resident in name order.
TEST_F(AmenityE2eTest, TheBookingDialogStartsAnHourAhead)
{
    env.clock().set(QDateTime(QDate(2027, 3, 2), QTime(4, 30), Qt::UTC)); // 11:30 PM in New York
    const QString gym = amenity("Gym"), pool = amenity("Pool"), closed = amenity("Attic", false);
    resident("Ann");
    const QString zed = resident("Zed");
    auto page = openPage(true, true);
    QVariantMap choices = page->bookingChoices(gym);
    EXPECT_EQ(choices.value("amenityId").toString(), gym);
    // Lists run from Z to A here, so the first resident is Zed and not Ann.
    EXPECT_EQ(choices.value("residentId").toString(), zed);
    EXPECT_EQ((QList<int>{choices.value("year").toInt(), choices.value("month").toInt(),
                          choices.value("day").toInt(), choices.value("hour").toInt(),
                          choices.value("minute").toInt(), choices.value("hours").toInt()}),
              (QList<int>{2027, 3, 2, 0, 30, 1}));
    // The first date is today, 1 March, although the proposed start falls on the 2nd.
    EXPECT_EQ(choices.value("firstDate").toMap().value("day").toInt(), 1);
    // 180 times 24 hours from this clock is 04:30 UTC on 29 August, 12:30 AM in New York's summer
    // time. Counting 180 calendar days from 1 March would give 28 August.
    EXPECT_EQ(choices.value("lastDate").toMap().value("month").toInt(), 8);
    EXPECT_EQ(choices.value("lastDate").toMap().value("day").toInt(), 29);
    EXPECT_EQ(choices.value("amenities").toList().size(), 2);
    // The attic is inactive, so the choice falls back to the pool, the first active amenity from Z
    // to A.
    EXPECT_EQ(page->bookingChoices(closed).value("amenityId").toString(), pool);
    // The proposed length is the first the duration field offers, of one to four hours.
    QStringList labels;
    QList<int> hours;
    for (const QVariant& choice : page->durationChoices()) {
        labels.append(choice.toMap().value("label").toString());
        hours.append(choice.toMap().value("value").toInt());
    }
    EXPECT_EQ(hours, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(labels, (QStringList{"1 hour", "2 hours", "3 hours", "4 hours"}));
    EXPECT_EQ(choices.value("hours").toInt(), hours.value(0));
}

// A failed load keeps the lists and shows the sentence; the next good load clears it.
TEST_F(AmenityE2eTest, AFailedLoadKeepsTheListsWithTheSentence)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    reservation(gym, ann, now.addSecs(86400), now.addSecs(90000));
    auto page = openPage(true, true);
    // Only reading reservations fails, yet both lists must stay as they were: a load that succeeds
    // in part must not empty either of them.
    const QString fault = fail("GET", "/rest/v1/amenity_reservations");
    runTask(page->load(true));
    EXPECT_EQ(
        page->error(),
        QStringLiteral("Could not load reservations. Confirm migration 0027 is applied, then refresh."));
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(page->reservations().size(), 1);
    EXPECT_EQ(page->amenities().size(), 1);
    faults.lift(fault);
    runTask(page->load(true));
    EXPECT_EQ(page->error(), QString());
}

// A booking made on another workstation reaches an open page through its channel.
TEST_F(AmenityE2eTest, AChangeFromAnotherWorkstationReloadsThePage)
{
    const QString gym = amenity("Gym");
    const QString ann = resident("Ann");
    auto page = openPage(true, true);
    // The channel must be joined before the insert, because a change made earlier would not be
    // announced and the wait below would run out.
    ASSERT_TRUE(channelJoined([&](const QString& name) {
        return name == page->channelName() && name.startsWith("amenities-" + org);
    }));
    reservation(gym, ann, now.addSecs(86400), now.addSecs(90000));
    EXPECT_TRUE(waitUntil([&] { return page->reservations().size() == 1; }));
    // The same channel must also report changes to amenities, not only to reservations.
    amenity("Pool");
    EXPECT_TRUE(waitUntil([&] { return page->amenities().size() == 2; }));
    // Closing the page leaves the channel.
    const QString name = page->channelName();
    page.reset();
    // Leaving may finish after the page is destroyed, so the client's channel list is polled until
    // the name is no longer in it.
    EXPECT_TRUE(waitUntil([&] {
        for (RealtimeChannel* channel : client().realtime().channels()) {
            if (channel->name() == name)
                return false;
        }
        return true;
    }));
}
