#include "core/front_desk/package_service.h"

#include "core/front_desk/package_e2e_fixture.h"
#include "core/front_desk/package_test_support.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

// Identifiers no other test uses, so that fault rules can match them.
QString uniquePackageId()
{
    return QStringLiteral("PKG-") + QString::number(WorkspaceServer::uniqueRecordNumber());
}

struct PackageE2eTest : PackageCloudFixture {
    PackageService store;
    QString org;
    int minute = 0;

    void SetUp() override
    {
        PackageCloudFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
    }

    QString key() const { return PackageService::BaseKey + QStringLiteral(".org.") + org; }
    QStringList pending()
    {
        return prefs().getStringList(key() + PackageService::PendingWritesSuffix).value_or(QStringList());
    }

    PackageRecord make()
    {
        PackageRecord p = parcel(uniquePackageId(), QDateTime(QDate(2026, 3, 4), QTime(8, minute++)));
        p.residentEmail = WorkspaceServer::uniqueEmail(workspace.domain, QStringLiteral("resident"));
        return p;
    }
    QJsonArray rows(const QString& id)
    {
        return ws.serviceSelect(QStringLiteral("packages"), QStringLiteral("select=*&id=eq.") + id);
    }
    QJsonObject row(const QString& id) { return rows(id).at(0).toObject(); }
    void signFor(const QString& id)
    {
        ws.serviceUpdate(QStringLiteral("packages"), QStringLiteral("id=eq.") + id,
                         QJsonObject{{"status", "Picked Up"},
                                     {"picked_up_at", "2026-03-04T15:00:00Z"},
                                     {"picked_up_by", "Ana Ruiz"},
                                     {"signed_receipt_id", "receipt-" + id}});
    }
    WorkspaceReply as(const WorkspaceUser& user, const QByteArray& method, const QString& path,
                      const QJsonValue& body = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        const QByteArray payload = body.isUndefined() ? QByteArray()
                                   : body.isArray()
                                       ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        return ws.request(method, path, payload, user.accessToken, headers);
    }
};

} // namespace

// 21:00 at UTC-5 is written as 02:00Z of the next day and reads back as the same instant, in UTC.
TEST_F(PackageE2eTest, LocalTimesAreWrittenInUtcAndReadBackAsTheSameInstant)
{
    LocalZone zone("EST5");
    PackageRecord p = make();
    p.receivedAt = QDateTime(QDate(2026, 3, 3), QTime(21, 0));
    p.description = QStringLiteral("medium box");
    ASSERT_TRUE(runTask(store.save(p)));
    const QJsonObject written = row(p.id);
    EXPECT_EQ(QDateTime::fromString(written.value("received_at").toString(), Qt::ISODateWithMs).toUTC(),
              QDateTime(QDate(2026, 3, 4), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(written.value("organization_id").toString(), org);
    EXPECT_EQ(written.value("description").toString(), QStringLiteral("medium box"));
    EXPECT_TRUE(written.value("signed_receipt_id").isNull());

    const QList<PackageRecord> listed = runTask(store.all());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().receivedAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(listed.first(), p); // the same instant
    EXPECT_TRUE(pending().isEmpty());
}

// In cloud mode without an active organization the list stays as it is and a save is queued.
TEST_F(PackageE2eTest, WithoutAnOrganizationTheLocalListStaysAndSavesAreQueued)
{
    runTask(client().auth().signOut());
    const QString localKey = PackageService::BaseKey + QStringLiteral(".local");
    const PackageRecord kept = make();
    prefs().setString(localKey, PackageService::encode({kept}));
    EXPECT_EQ(runTask(store.all()), QList<PackageRecord>{kept});
    const PackageRecord p = make();
    EXPECT_FALSE(runTask(store.save(p)));
    EXPECT_EQ(prefs().getStringList(localKey + PackageService::PendingWritesSuffix).value_or(QStringList()),
              QStringList{p.id});
    EXPECT_EQ(runTask(store.all()).size(), 2);
}

// The first read uploads what this computer had; a parcel whose upload fails is queued and kept,
// the flag stays unset, and the next read uploads it.
TEST_F(PackageE2eTest, SeedingQueuesAFailedUploadAndRetriesIt)
{
    const PackageRecord a = make(), b = make();
    prefs().setString(key(), PackageService::encode({a, b}));
    const QString fault = faults.failRequests("POST", "/rest/v1/packages", b.id);
    EXPECT_EQ(idsOf(runTask(store.all())), (QStringList{b.id, a.id}));
    EXPECT_EQ(rows(a.id).size(), 1);
    EXPECT_TRUE(rows(b.id).isEmpty());
    EXPECT_EQ(pending(), QStringList{b.id});
    EXPECT_FALSE(prefs().boolOr(key() + PackageService::SeededSuffix, false));

    faults.lift(fault);
    EXPECT_EQ(idsOf(runTask(store.all())), (QStringList{b.id, a.id}));
    EXPECT_EQ(rows(b.id).size(), 1);
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_TRUE(prefs().boolOr(key() + PackageService::SeededSuffix, false));
}

// A queued parcel overwrites the cloud copy, unless the cloud row was signed for: then it is not
// written, leaves the queue, and the signed row wins. A queued id without a parcel is dropped.
TEST_F(PackageE2eTest, AReplayNeverUndoesASignedPickup)
{
    runTask(store.all()); // seeded
    PackageRecord signedOne = make(), plain = make();
    ASSERT_TRUE(runTask(store.save(signedOne)));
    ASSERT_TRUE(runTask(store.save(plain)));
    signFor(signedOne.id);

    const QString fault = faults.failRequests("POST", "/rest/v1/packages", org);
    signedOne.description = QStringLiteral("late local edit");
    plain.description = QStringLiteral("local edit");
    EXPECT_FALSE(runTask(store.save(signedOne)));
    EXPECT_EQ(pending(), QStringList{signedOne.id});
    // A save writes only its own parcel; the next read drops the signed one from the queue
    // unwritten.
    EXPECT_FALSE(runTask(store.save(plain)));
    EXPECT_EQ(pending(), (QStringList{signedOne.id, plain.id}));
    runTask(store.all());
    EXPECT_EQ(pending(), QStringList{plain.id});
    prefs().setStringList(key() + PackageService::PendingWritesSuffix,
                          pending() + QStringList{QStringLiteral("PKG-gone")});

    // Still failing: the signed row has won, a queued id without a parcel is dropped, the plain
    // one stays queued and its local version is shown.
    QList<PackageRecord> listed = runTask(store.all());
    EXPECT_EQ(pending(), QStringList{plain.id});
    ASSERT_EQ(listed.size(), 2);
    for (const PackageRecord& p : listed) {
        if (p.id == signedOne.id) {
            EXPECT_EQ(p.status, QStringLiteral("Picked Up"));
            EXPECT_EQ(p.signedReceiptId, "receipt-" + signedOne.id);
            EXPECT_EQ(p.description, QString());
        } else {
            EXPECT_EQ(p.description, QStringLiteral("local edit"));
        }
    }

    faults.lift(fault);
    listed = runTask(store.all());
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(row(plain.id).value("description").toString(), QStringLiteral("local edit"));
    EXPECT_EQ(row(signedOne.id).value("description").toString(), QString());
}

// The schema keeps the pickup of a signed row whatever a client writes.
TEST_F(PackageE2eTest, AClientUpdateKeepsThePickupOfASignedRow)
{
    const PackageRecord p = make();
    ASSERT_TRUE(runTask(store.save(p)));
    signFor(p.id);
    PackageRecord stale = p; // still "Received", no pickup
    stale.notificationStatus = QStringLiteral("Sent");
    stale.notificationError.clear();
    EXPECT_TRUE(runTask(store.save(stale)));
    const QJsonObject after = row(p.id);
    EXPECT_EQ(after.value("status").toString(), QStringLiteral("Picked Up"));
    EXPECT_EQ(after.value("picked_up_by").toString(), QStringLiteral("Ana Ruiz"));
    EXPECT_FALSE(after.value("picked_up_at").isNull());
    EXPECT_EQ(after.value("signed_receipt_id").toString(), "receipt-" + p.id);
    EXPECT_EQ(after.value("notification_status").toString(), QStringLiteral("Sent"));

    // A client cannot set the receipt itself either.
    const WorkspaceReply forged = as(workspace.manager, "PATCH", "/rest/v1/packages?id=eq." + p.id,
                                     QJsonObject{{"signed_receipt_id", "forged"}});
    EXPECT_LT(forged.status, 300);
    EXPECT_EQ(row(p.id).value("signed_receipt_id").toString(), "receipt-" + p.id);
}

// The upsert on "id" reaches no other organization's parcel: B writing A's id leaves A's row as
// it was and B's save is queued.
TEST_F(PackageE2eTest, AnUpsertCannotReadOrChangeAnotherOrganizationsParcel)
{
    const PackageRecord mine = make();
    ASSERT_TRUE(runTask(store.save(mine)));
    const QJsonObject before = row(mine.id);

    const TestWorkspace other = ws.createWorkspace();
    signIn(other.manager);
    const QString otherKey = PackageService::BaseKey + QStringLiteral(".org.") + other.organizationId;
    PackageRecord hijack = mine;
    hijack.residentName = QStringLiteral("Mallory");
    EXPECT_FALSE(runTask(store.save(hijack)));
    EXPECT_EQ(row(mine.id), before);
    EXPECT_EQ(prefs().getStringList(otherKey + PackageService::PendingWritesSuffix).value_or(QStringList()),
              QStringList{mine.id});
    // B's list holds only its own local copy; A's row is never read.
    for (const PackageRecord& p : runTask(store.all()))
        EXPECT_EQ(p.residentName, QStringLiteral("Mallory"));
    const WorkspaceReply read =
        as(ws.signIn(other.manager), "GET", "/rest/v1/packages?select=*&id=eq." + mine.id);
    EXPECT_EQ(read.json().toArray().size(), 0);
}

// Staff read and write their organization's parcels; a resident account reaches none, reads only
// its own notifications and changes only is_read and read_at.
TEST_F(PackageE2eTest, RowRulesKeepParcelsToStaffAndNotificationsToTheirAccount)
{
    PackageRecord p = make();
    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));
    const QString residentEmail = resident.email;
    p.residentEmail = residentEmail.toUpper(); // the link ignores case
    ASSERT_TRUE(runTask(store.save(p)));
    EXPECT_EQ(runTask(store.notifyResident(p)).status, QStringLiteral("Sent"));

    EXPECT_EQ(
        as(resident, "GET", "/rest/v1/packages?select=*&organization_id=eq." + org).json().toArray().size(),
        0);
    const WorkspaceReply insert = as(resident, "POST", "/rest/v1/packages",
                                     QJsonObject{{"id", uniquePackageId()}, {"organization_id", org}});
    EXPECT_GE(insert.status, 400);
    const WorkspaceUser desk = ws.addMember(workspace, QStringLiteral("front_desk"));
    EXPECT_EQ(as(desk, "GET", "/rest/v1/packages?select=id&id=eq." + p.id).json().toArray().size(), 1);

    const QJsonArray notes = as(resident, "GET", "/rest/v1/resident_notifications?select=*").json().toArray();
    ASSERT_EQ(notes.size(), 1);
    const QJsonObject note = notes.at(0).toObject();
    EXPECT_EQ(note.value("package_id").toString(), p.id);
    EXPECT_EQ(note.value("organization_id").toString(), org);
    EXPECT_FALSE(note.value("title").toString().isEmpty());
    EXPECT_FALSE(note.value("body_es").toString().isEmpty());
    EXPECT_EQ(as(desk, "GET", "/rest/v1/resident_notifications?select=*").json().toArray().size(), 0);

    const QString path = "/rest/v1/resident_notifications?id=eq." + note.value("id").toString();
    EXPECT_LT(as(resident, "PATCH", path, QJsonObject{{"is_read", true}, {"read_at", "2026-03-04T10:00:00Z"}})
                  .status,
              300);
    EXPECT_GE(as(resident, "PATCH", path, QJsonObject{{"title", "changed"}}).status, 400);
    EXPECT_GE(as(resident, "POST", "/rest/v1/resident_notifications",
                 QJsonObject{{"organization_id", org}, {"recipient_user_id", resident.id}})
                  .status,
              400);
    const QJsonObject after =
        as(resident, "GET", "/rest/v1/resident_notifications?select=*").json().toArray().at(0).toObject();
    EXPECT_TRUE(after.value("is_read").toBool());
    EXPECT_EQ(after.value("title").toString(), note.value("title").toString());
}

// Each channel value: what the outbox records, the status stored on the parcel and the channels
// answered.
TEST_F(PackageE2eTest, TheNotificationFollowsTheChannel)
{
    struct Case {
        const char* preference;
        bool email;
        bool phone;
        const char* status;
        QStringList channels;
    };
    const Case cases[] = {
        {"Both", true, true, "Sent", {"email", "text"}},
        {"Auto", true, true, "Sent", {"email"}},
        {"Auto", false, true, "Sent", {"text"}},
        {"Text", true, true, "Sent", {"text"}},
        {"Email", false, true, "Failed", {}},
        {"None", true, true, "Not Sent", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        PackageRecord p = make();
        p.notificationPreference = QString::fromLatin1(c.preference);
        p.residentEmail = c.email ? p.residentEmail : QString();
        p.residentPhone = c.phone ? QStringLiteral("+1555%1").arg(
                                        1000000 + (QRandomGenerator::global()->bounded(8000000)) + n++)
                                  : QString();
        ASSERT_TRUE(runTask(store.save(p)));
        const PackageNotificationResult result = runTask(store.notifyResident(p));
        EXPECT_EQ(result.status, QString::fromLatin1(c.status));
        EXPECT_EQ(result.channels, c.channels);
        const bool mailed = c.channels.contains("email"), texted = c.channels.contains("text");
        EXPECT_EQ(c.email ? ws.emailsTo(p.residentEmail).size() : 0, mailed ? 1 : 0);
        EXPECT_EQ(c.phone ? ws.emailsTo(p.residentPhone).size() : 0, texted ? 1 : 0);
        const QList<PackageRecord> listed = runTask(store.all());
        const auto stored =
            std::find_if(listed.begin(), listed.end(), [&](const auto& s) { return s.id == p.id; });
        ASSERT_NE(stored, listed.end());
        EXPECT_EQ(stored->notificationStatus, result.status);
        EXPECT_EQ(stored->notificationError, result.status == "Sent" ? QString() : result.message);
        EXPECT_EQ(row(p.id).value("notification_status").toString(), result.status);
    }
}

// The reply's members: none gives "Pending" with the default sentence; channels that are no list
// and a refused call become "Notification could not be sent: " with the error.
TEST_F(PackageE2eTest, RepliesWithoutMembersOrWithFaultsAreStoredAsPending)
{
    const PackageRecord bare = make();
    ASSERT_TRUE(runTask(store.save(bare)));
    faults.failRequests("POST", "/functions/v1/notify_package_arrival", bare.id, 200, "{}");
    EXPECT_EQ(runTask(store.notifyResident(bare)),
              (PackageNotificationResult{"Pending", "Notification request processed.", {}}));
    EXPECT_EQ(runTask(store.all()).first().notificationError,
              QStringLiteral("Notification request processed."));

    const PackageRecord odd = make();
    ASSERT_TRUE(runTask(store.save(odd)));
    faults.failRequests("POST", "/functions/v1/notify_package_arrival", odd.id, 200,
                        R"({"status":"Sent","channels":"email"})");
    const PackageNotificationResult oddResult = runTask(store.notifyResident(odd));
    EXPECT_EQ(oddResult.status, QStringLiteral("Pending"));
    EXPECT_TRUE(oddResult.message.startsWith("Notification could not be sent: "))
        << oddResult.message.toStdString();

    const PackageRecord refused = make();
    ASSERT_TRUE(runTask(store.save(refused)));
    faults.failRequests("POST", "/functions/v1/notify_package_arrival", refused.id, 500,
                        R"({"error":"Mail relay down"})");
    const PackageNotificationResult refusedResult = runTask(store.notifyResident(refused));
    EXPECT_EQ(refusedResult.status, QStringLiteral("Pending"));
    EXPECT_TRUE(refusedResult.message.contains("Mail relay down")) << refusedResult.message.toStdString();
    EXPECT_EQ(row(refused.id).value("notification_error").toString(), refusedResult.message);

    // Only staff of the parcel's organization may ask.
    const WorkspaceUser resident = ws.addMember(workspace, QStringLiteral("resident_portal"));
    const WorkspaceReply denied =
        as(resident, "POST", "/functions/v1/notify_package_arrival",
           QJsonObject{{"package_id", uniquePackageId()}, {"organization_id", org}, {"channel", "auto"}});
    EXPECT_EQ(denied.status, 403);
}

// A parcel received while its cloud write failed: the resident hears of it once, when the
// replay brings its row to the cloud, and not again on later reads.
TEST_F(PackageE2eTest, AParcelReceivedWhileTheCloudWasAwayIsAnnouncedOnceAfterTheReplay)
{
    PackageRecord p = make();
    p.notificationPreference = QStringLiteral("Email");
    const QString down =
        faults.failRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/packages"), p.id);
    ASSERT_FALSE(runTask(store.save(p)));
    const PackageNotificationResult first = runTask(store.notifyResident(p));
    EXPECT_EQ(first.status, PackageRecord::Pending);
    EXPECT_EQ(first.message,
              QStringLiteral("The resident will be notified once the parcel reaches the cloud."));
    EXPECT_TRUE(ws.emailsTo(p.residentEmail).isEmpty());
    faults.lift(down);

    const QList<PackageRecord> listed = runTask(store.all());
    EXPECT_EQ(ws.emailsTo(p.residentEmail).size(), 1);
    const auto stored =
        std::find_if(listed.begin(), listed.end(), [&](const auto& s) { return s.id == p.id; });
    ASSERT_NE(stored, listed.end());
    EXPECT_EQ(stored->notificationStatus, PackageRecord::Sent);
    EXPECT_EQ(row(p.id).value(QStringLiteral("notification_status")).toString(), PackageRecord::Sent);
    EXPECT_TRUE(pending().isEmpty());

    runTask(store.all());
    EXPECT_EQ(ws.emailsTo(p.residentEmail).size(), 1);
}

// Saves and reads that overlap lose no parcel, here or in the cloud: each waits for the store's
// turn, so a read lists every parcel saved before it started and its merge never writes back a
// list that lacks a save made meanwhile.
TEST_F(PackageE2eTest, OverlappingCallsLoseNoParcel)
{
    std::vector<QCoro::Task<bool>> saves;
    std::vector<QCoro::Task<QList<PackageRecord>>> reads;
    QStringList ids;
    for (int i = 0; i < 10; ++i) {
        const PackageRecord p = make();
        ids.append(p.id);
        saves.push_back(store.save(p));
        reads.push_back(store.all());
    }
    for (auto& s : saves)
        EXPECT_TRUE(runTask(std::move(s)));
    for (qsizetype i = 0; i < qsizetype(reads.size()); ++i) {
        const QStringList listed = idsOf(runTask(std::move(reads[i])));
        for (qsizetype j = 0; j <= i; ++j)
            EXPECT_TRUE(listed.contains(ids[j])) << "read " << i << " lacks parcel " << j;
    }
    QStringList inCloud;
    for (const QJsonValue& row :
         ws.serviceSelect(QStringLiteral("packages"), QStringLiteral("select=id&organization_id=eq.") + org))
        inCloud.append(row.toObject().value(QStringLiteral("id")).toString());
    for (const QString& id : std::as_const(ids))
        EXPECT_TRUE(inCloud.contains(id)) << id.toStdString();
}

// A read of the cloud writes its merged list whole: the rows of parcels the cloud gave back keep
// the fields this version does not know (another version wrote them).
TEST_F(PackageE2eTest, ACloudReadKeepsTheFieldsOfRowsThisVersionDoesNotKnow)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runTask(store.save(make())));
    const QList<StoredRow> saved = prefs().rows(key()).value_or(QList<StoredRow>());
    ASSERT_EQ(saved.size(), 3);

    restart();
    connectTo(ws.origin());
    signIn(workspace.manager);
    StoredRowChange later;
    for (StoredRow row : saved) {
        row.json.insert(1, R"("laterField":{"n":[1,"}"]},)");
        later.put.append(row);
    }
    ASSERT_TRUE(prefs().changeRows(key(), later));
    ASSERT_EQ(runTask(PackageService().all()).size(), 3);
    const QList<StoredRow> after = prefs().rows(key()).value_or(QList<StoredRow>());
    ASSERT_EQ(after.size(), 3);
    for (const StoredRow& row : after)
        EXPECT_TRUE(row.json.contains(R"("laterField":{"n":[1,"}"]})")) << row.json.toStdString();
}
