/*
 * Drives the resident's portal and service request states against a running workspace server and
 * checks both ends: what the page holds and what the cloud rows say afterwards. A test seeds the
 * rows it needs, runs the page's tasks to their end or waits for a condition, then reads the
 * result back. Calls made with a member's own token show what the server lets that account do,
 * while the service calls set up and inspect rows for the test itself. Pages are local to a test
 * body, so they end before the fixture that collects their notices.
 */
#include "features/residents/resident_portal_page_state.h"
#include "features/residents/resident_service_requests_page_state.h"

#include "core/app_context.h"
#include "core/directory/resident_directory_service.h"
#include "core/front_desk/package_record.h"
#include "core/localization/app_locale_controller.h"
#include "core/portal/resident_notification_e2e_fixture.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "core/work_orders/work_order_service.h"
#include "platform/backend/realtime_channel.h"
#include "support/stored_list_text.h"

#include <QRandomGenerator>

namespace {

// GoogleTest builds a new fixture object for each test, so the collected notices and the directory
// ids start empty and cannot leak from one test into the next.
struct ResidentPortalE2eTest : ResidentNotificationE2eFixture {
    QStringList notices;
    QList<int> durations;
    QString buildingId, apartment101, apartment102;

    // Has to be called before the action under test, because a signal sent earlier is not
    // repeated. The text and its duration go into two lists at the same index, so last() on both
    // speaks of the same notice.
    void listen(QObject* page)
    {
        const auto record = [this](const QString& text, int ms) {
            notices.append(text);
            durations.append(ms);
        };
        // The cast gives null for another type, so one call connects the branch that fits the
        // page. An object of neither type is accepted and simply records nothing.
        if (auto* portal = qobject_cast<ResidentPortalPageState*>(page))
            QObject::connect(portal, &ResidentPortalPageState::notice, record);
        if (auto* own = qobject_cast<ResidentServiceRequestsPageState*>(page))
            QObject::connect(own, &ResidentServiceRequestsPageState::notice, record);
    }
    // Sends the request with this user's token, so the server's rules for that account decide the
    // outcome. Nothing is asserted here: a refusal comes back as a status for the caller to judge.
    WorkspaceReply as(const WorkspaceUser& user, const QByteArray& method, const QString& path,
                      const QJsonObject& body = {})
    {
        // An empty object means "no body", as the GET calls need it, so a literal {} cannot be
        // sent through this helper.
        const QByteArray payload =
            body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return ws.request(method, path, payload, user.accessToken);
    }
    // The company's building with apartments 101 (the resident's, whose directory e-mail differs
    // from the sign-in only in case and blanks) and 102 (a neighbour's).
    void cloudDirectory(bool withResidentRow = true)
    {
        const QString org = workspace.organizationId;
        // The building goes in first: its generated id is written into the apartment rows, and
        // both ids into the resident rows.
        buildingId = ws.serviceInsert("buildings", QJsonObject{{"organization_id", org}, {"name", "Tower"}})
                         .at(0)
                         .toObject()
                         .value("id")
                         .toString();
        const auto apartment = [&](const char* number) {
            return ws
                .serviceInsert("apartments", QJsonObject{{"organization_id", org},
                                                         {"building_id", buildingId},
                                                         {"apartment_number", number}})
                .at(0)
                .toObject()
                .value("id")
                .toString();
        };
        apartment101 = apartment("101");
        apartment102 = apartment("102");
        // The neighbour's row gives the access tests something that must stay hidden from the
        // resident and a second apartment to try to move into.
        QJsonArray rows{QJsonObject{{"organization_id", org},
                                    {"building_id", buildingId},
                                    {"apartment_id", apartment102},
                                    {"name", "Ben Ortiz"},
                                    {"email", "ben@example.com"}}};
        if (withResidentRow)
            rows.append(QJsonObject{
                {"organization_id", org},
                {"building_id", buildingId},
                {"apartment_id", apartment101},
                {"name", "Ana Ruiz"},
                {"phone", "555-0101"},
                {"email", QStringLiteral("  ") + resident.email.toUpper() + QStringLiteral(" ")}});
        ws.serviceInsert("residents", rows);
    }
    // Looks the channel up by the resident's id in its name. False covers both "no such channel
    // yet" and "there, but not joined".
    bool channelJoined()
    {
        for (RealtimeChannel* channel : client().realtime().channels()) {
            if (channel->name() == QStringLiteral("resident-notifications-") + resident.id)
                return channel->state() == RealtimeChannel::State::Joined;
        }
        return false;
    }
};

} // namespace

// A parcel logged at the front desk reaches the resident's open portal live: first in the list,
// unread, announced for 6 seconds in the portal's language.
TEST_F(ResidentPortalE2eTest, AParcelFromTheFrontDeskReachesTheOpenPortalLive)
{
    const WorkspaceUser desk = ws.addMember(workspace, QStringLiteral("front_desk"));
    ResidentPortalPageState page;
    // Connected before start(), so a notice sent while the page opens would be counted too and
    // upset the exact counts below.
    listen(&page);
    // The chip turns only once the service acknowledged the join.
    bool joinedWhenConnected = false;
    // The channel is looked at inside the signal, at the moment the chip turns. Looking after the
    // wait below would prove less, since the join could have been completed in between.
    QObject::connect(&page, &ResidentPortalPageState::connectedChanged,
                     [&] { joinedWhenConnected = page.connected() && channelJoined(); });
    page.start();
    // The load and the subscription end independently, so both are awaited before the first parcel
    // is logged.
    ASSERT_TRUE(waitUntil([&] { return page.connected() && !page.busy(); }));
    EXPECT_TRUE(joinedWhenConnected);
    EXPECT_TRUE(page.tiles().isEmpty());

    // A notice is checked by its two ends and the barcode somewhere between them, which leaves the
    // rest of the server's wording open.
    const struct {
        const char* language;
        const char* prefix;
        const char* sentence;
    } cases[] = {
        {"en", "New parcel received: ", " is waiting for you at the front desk."},
        {"es", "Nuevo paquete recibido: ", " le espera en la recepción."},
    };
    // One counter drives the whole pass: it is raised while the barcode is made, so the first
    // parcel is 1Z1, received at 10:01, and must leave one notice, one entry and one unread; the
    // second is 1Z2 at 10:02 and must leave two of each.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language changes while the page stays open, so the second notice shows that the
        // wording is chosen when a row arrives and not when the page starts.
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(c.language)));
        PackageRecord p;
        // The random part, from 0 to 999,999,999, keeps the id from meeting a parcel left by
        // another run on the same server.
        p.id = QStringLiteral("PKG-%1").arg(1'700'000'000'000'000LL +
                                            QRandomGenerator::global()->bounded(1'000'000'000LL));
        // No directory rows are set up in this test; the parcel itself carries the resident's
        // e-mail.
        p.apartmentNumber = QStringLiteral("101");
        p.residentName = QStringLiteral("Ana Ruiz");
        p.residentEmail = resident.email;
        p.carrier = QStringLiteral("UPS");
        p.barcode = QStringLiteral("1Z%1").arg(++n);
        p.receivedAt = QDateTime(QDate(2026, 3, 4), QTime(10, n), Qt::UTC);
        // The parcel has to be stored before the next call, which refers to it by id alone. A
        // failure here ends the test at once instead of letting it wait for a notice that cannot
        // come.
        ASSERT_LT(as(desk, "POST", "/rest/v1/packages", p.toCloudRow(workspace.organizationId)).status, 300);
        const WorkspaceReply notified =
            as(desk, "POST", "/functions/v1/notify_package_arrival",
               QJsonObject{
                   {"package_id", p.id}, {"organization_id", workspace.organizationId}, {"channel", "auto"}});
        ASSERT_EQ(notified.status, 200) << notified.body.toStdString();

        // The list and the unread count are read straight after the notice is seen, so the page
        // must have taken the row in by then.
        ASSERT_TRUE(waitUntil([&] { return notices.size() == n; }));
        EXPECT_TRUE(notices.last().startsWith(QLatin1String(c.prefix))) << notices.last().toStdString();
        // The Spanish sentence holds an accented letter and is therefore read as UTF-8; the
        // prefixes are plain ASCII, for which Latin-1 is enough.
        EXPECT_TRUE(notices.last().endsWith(QString::fromUtf8(c.sentence))) << notices.last().toStdString();
        EXPECT_TRUE(notices.last().contains(p.barcode));
        EXPECT_EQ(durations.last(), 6000);
        ASSERT_EQ(page.notifications().size(), n);
        EXPECT_EQ(page.notifications().first().packageId, p.id);
        EXPECT_EQ(page.unread(), n);
    }
}

// Loading, tapping and marking all: a read tile sends nothing, an unread one is marked in the
// cloud and on screen, "Mark all as read" reloads with nothing unread; a failed load keeps the
// list and says nothing.
TEST_F(ResidentPortalE2eTest, TapsAndMarkAllChangeTheCloudAndAFailedLoadKeepsTheList)
{
    // Made oldest to newest, while the page lists newest first: the expected order is second,
    // first, read, with the last one already read.
    const QString read = mine({{"is_read", true}}).value("id").toString();
    const QString first = mine().value("id").toString();
    const QString second = mine().value("id").toString();
    ResidentPortalPageState page;
    listen(&page);
    page.start();
    ASSERT_TRUE(waitUntil([&] { return !page.busy() && page.connected(); }));
    ASSERT_EQ(page.notifications().size(), 3);
    EXPECT_EQ(page.notifications().first().id, second);
    EXPECT_EQ(page.unread(), 2);

    runTask(page.markReadNow(read));
    // The counter proves that no request went out; the unread count alone would look the same if a
    // needless write had been sent.
    EXPECT_EQ(network->writes, 0);
    runTask(page.markReadNow(first));
    EXPECT_EQ(network->writes, 1);
    EXPECT_TRUE(stored(first).value("is_read").toBool());
    EXPECT_EQ(page.unread(), 1);

    runTask(page.markAllReadNow());
    EXPECT_TRUE(stored(second).value("is_read").toBool());
    EXPECT_EQ(page.unread(), 0);
    // Marking all changes the flags but keeps the entries: still three after the reload.
    EXPECT_EQ(page.notifications().size(), 3);

    // Gone from the cloud (no live event tells of a removal): a load that worked would drop it.
    serviceRequest("DELETE", "/rest/v1/resident_notifications?id=eq." + read);
    faults.failRequests("GET", "/rest/v1/resident_notifications", resident.id);
    // Copied before the load and compared as a whole. The list holds three entries, the deleted
    // one included: a load that worked would leave two, and one that cleared the list on failure
    // would leave none.
    const QList<ResidentNotification> before = page.notifications();
    runTask(page.loadNotifications());
    EXPECT_EQ(page.notifications(), before);
    // The busy flag must fall after a failure as well, or the page would look as if it were
    // loading for good.
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(notices.isEmpty());
}

// Signed in without an active company: nothing listed and no channel, so the chip keeps waiting.
TEST_F(ResidentPortalE2eTest, WithoutACompanyTheChipKeepsWaiting)
{
    // Created as a user but never added as a member, so the account can sign in and yet belongs to
    // no company.
    const WorkspaceUser loner =
        ws.createUser(WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("loner")));
    // Removed before the new sign-in, so that a company remembered from the earlier one cannot be
    // taken up as the active one.
    prefs().remove(TenantSession::ActiveOrganizationKey);
    signIn(loner);
    ResidentPortalPageState page;
    // Counts the changes as well as the end state: a chip that turned on and off again would end
    // unconnected but leave a count of 2.
    int subscribed = 0;
    QObject::connect(&page, &ResidentPortalPageState::connectedChanged, [&] { ++subscribed; });
    // What opening the page starts, each awaited to its end: the chip turns on only when a
    // subscription completes joined.
    runTask(page.loadNotifications());
    runTask(page.subscribe());
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.connected());
    EXPECT_EQ(subscribed, 0);
    EXPECT_TRUE(page.tiles().isEmpty());
    EXPECT_EQ(page.service().channelName(), QString());
}

// Of the directory, the resident account reads its own row, apartment and building, and writes
// none of them; staff read everything.
TEST_F(ResidentPortalE2eTest, AResidentAccountReadsOnlyItsOwnDirectoryRows)
{
    cloudDirectory();
    // Asks for the whole company's rows without naming the user, so whatever is left out was
    // withheld by the server. Sorted because the request sets no order. A refusal that is not a
    // JSON array also ends as an empty list.
    const auto names = [&](const WorkspaceUser& user, const char* table, const char* column) {
        QStringList result;
        for (const QJsonValue& row : as(user, "GET",
                                        QStringLiteral("/rest/v1/%1?select=*&organization_id=eq.%2")
                                            .arg(QLatin1String(table), workspace.organizationId))
                                         .json()
                                         .toArray())
            result.append(row.toObject().value(QLatin1String(column)).toString());
        result.sort();
        return result;
    };
    EXPECT_EQ(names(resident, "residents", "name"), QStringList{"Ana Ruiz"});
    EXPECT_EQ(names(resident, "apartments", "apartment_number"), QStringList{"101"});
    EXPECT_EQ(names(resident, "buildings", "name"), QStringList{"Tower"});
    // The manager sees both residents and both apartments, which proves that the shorter lists
    // above come from the access rules and not from missing rows.
    EXPECT_EQ(names(workspace.manager, "residents", "name"), (QStringList{"Ana Ruiz", "Ben Ortiz"}));
    EXPECT_EQ(names(workspace.manager, "apartments", "apartment_number"), (QStringList{"101", "102"}));

    // A resident account linked to nobody reads nothing of the directory.
    const WorkspaceUser stranger = ws.addMember(workspace, QStringLiteral("resident_portal"));
    EXPECT_TRUE(names(stranger, "residents", "name").isEmpty());
    EXPECT_TRUE(names(stranger, "buildings", "name").isEmpty());

    // Writing itself into another apartment, or a building of its own, is refused.
    const QJsonObject intruder{{"organization_id", workspace.organizationId},
                               {"building_id", buildingId},
                               {"apartment_id", apartment102},
                               {"name", "Mallory"},
                               {"email", stranger.email}};
    EXPECT_GE(as(stranger, "POST", "/rest/v1/residents", intruder).status, 400);
    EXPECT_GE(as(stranger, "POST", "/rest/v1/buildings",
                 QJsonObject{{"organization_id", workspace.organizationId}, {"name", "Newest"}})
                  .status,
              400);
    // The status is not looked at, because an update that may touch no row can still be answered
    // as a success. The proof is the read below: the row must still name apartment 101's id and
    // not that of 102.
    as(resident, "PATCH", "/rest/v1/residents?organization_id=eq." + workspace.organizationId,
       QJsonObject{{"apartment_id", apartment102}});
    EXPECT_EQ(names(workspace.manager, "residents", "name"), (QStringList{"Ana Ruiz", "Ben Ortiz"}));
    EXPECT_EQ(ws.serviceSelect("residents", "select=apartment_id&name=eq.Ana%20Ruiz&organization_id=eq." +
                                                workspace.organizationId)
                  .at(0)
                  .toObject()
                  .value("apartment_id")
                  .toString(),
              apartment101);
}

// A resident whose record is only in the cloud is found after the pull; the pulled directory is
// not kept on this computer. Without a record: the no-match card.
TEST_F(ResidentPortalE2eTest, AResidentKnownOnlyToTheCloudIsMatchedAfterThePull)
{
    {
        // This page lives in its own block and is gone before the directory is filled, so the
        // match further down comes from a new page's own load.
        ResidentServiceRequestsPageState page;
        runTask(page.load());
        EXPECT_FALSE(page.matched());
    }
    cloudDirectory();
    ResidentServiceRequestsPageState page;
    runTask(page.load());
    // Asserted and not merely expected, since the lines below go through resident(), which needs a
    // match.
    ASSERT_TRUE(page.matched());
    EXPECT_EQ(page.apartmentNumber(), QStringLiteral("101"));
    EXPECT_EQ(page.resident()->name, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(page.headerLine(),
              QStringLiteral("Apartment 101 • Submit a maintenance request and track its status."));
    EXPECT_TRUE(runTask(ResidentDirectoryService().loadSaved()).isEmpty());
}

// The saved directory is read first: the first of two residents with the sign-in e-mail.
TEST_F(ResidentPortalE2eTest, TheSavedDirectoryMatchesTheFirstOfTwo)
{
    // The second resident is a copy of the first, shared e-mail included, so the order in the
    // saved list is all that can decide between them.
    Resident first, second;
    first.id = QStringLiteral("local-1");
    first.apartmentNumber = QStringLiteral("7A");
    first.email = resident.email.toUpper();
    second = first;
    second.id = QStringLiteral("local-2");
    second.apartmentNumber = QStringLiteral("8B");
    runTask(ResidentDirectoryService().save({first, second}));
    ResidentServiceRequestsPageState page;
    runTask(page.load());
    ASSERT_TRUE(page.matched());
    EXPECT_EQ(page.resident()->id, QStringLiteral("local-1"));
}

// A new request is numbered, stored in the cloud for the resident's apartment and confirmed by
// e-mail with the server's sentence.
TEST_F(ResidentPortalE2eTest, ANewRequestIsSavedInTheCloudAndConfirmed)
{
    cloudDirectory();
    ResidentServiceRequestsPageState page;
    listen(&page);
    runTask(page.load());
    ASSERT_TRUE(page.matched());
    env.clock().set(QDateTime(QDate(2026, 3, 4), QTime(10, 15), Qt::LocalTime));
    // The fields are category, request type, description and priority; the first two are joined
    // into the title checked below, "Windows · Glass Broken".
    runTask(page.createRequest({"Windows", "Glass Broken", "Cracked pane", "High"}));
    ASSERT_EQ(notices.size(), 1);
    // The directory row holds the address with blanks around it, so the expected sentence is built
    // from the trimmed form.
    EXPECT_EQ(notices.first(), QStringLiteral("Confirmation email sent to ") +
                                   page.resident()->email.trimmed() + QStringLiteral("."));
    const QJsonArray rows =
        ws.serviceSelect("work_orders", "select=*&organization_id=eq." + workspace.organizationId);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    EXPECT_EQ(row.value("title").toString(), QStringLiteral("Windows · Glass Broken"));
    // The company starts without work orders, so its first request takes number 1, padded to six
    // digits.
    EXPECT_EQ(row.value("request_number").toString(), QStringLiteral("SR-000001"));
    EXPECT_EQ(row.value("apartment_id").toString(), apartment101);
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("Open"));
    EXPECT_EQ(row.value("priority").toString(), QStringLiteral("High"));
    EXPECT_FALSE(row.value("confirmation_sent_at").isNull());
}

// The cloud refuses both writes: the request stays here numbered and "Pending", and the resident
// is told the confirmation follows the sync.
TEST_F(ResidentPortalE2eTest, ARefusedSaveLeavesAPendingRequestAndSaysSo)
{
    cloudDirectory();
    ResidentServiceRequestsPageState page;
    listen(&page);
    runTask(page.load());
    ASSERT_TRUE(page.matched());
    // Set after the load, so the resident is already matched and only the saving of the request
    // meets the refusal.
    faults.failRequests("POST", "/rest/v1/work_orders", workspace.organizationId);
    runTask(page.createRequest({"Appliances", "Stove", "Burner does not light", "Medium"}));
    // Comparing the whole list also rules out a second notice, such as a confirmation claimed too
    // early.
    EXPECT_EQ(notices,
              QStringList{"Your confirmation email will be sent after the request syncs to the cloud."});
    // Requests are kept on this computer under a key per company. The test decodes the stored text
    // itself, so it shows what would survive the page and not just what the page remembers.
    const QString key = WorkOrderService::BaseKey + QStringLiteral(".org.") + workspace.organizationId;
    const QList<WorkOrder> local = WorkOrderService::decode(storedListText(key));
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.first().notificationStatus, QStringLiteral("Pending"));
    EXPECT_EQ(local.first().requestNumber, QStringLiteral("SR-000001"));
    EXPECT_EQ(local.first().status, QStringLiteral("Open"));
    EXPECT_TRUE(ws.serviceSelect("work_orders", "select=id&organization_id=eq." + workspace.organizationId)
                    .isEmpty());
}
