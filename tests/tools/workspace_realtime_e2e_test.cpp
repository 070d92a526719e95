// Workspace server realtime: delivery to readers only (deleted keys too), expired tokens and
// heartbeats.

#include "support/event_wait.h"
#include "tools/workspace_e2e.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Exercises the realtime websocket from the client side: a probe joins a channel with a list of
// row changes it wants, rows are then written through the REST endpoints, and the messages that
// come back are matched by topic, event and row id. The token given at the join decides what a
// socket may hear, so several cases hold the subscription fixed and vary the token. Silence is
// shown by order, not by sleeping: a message known to come later is awaited first, then what has
// arrived is searched. Writes wait for the join reply, because a subscription is only expected to
// hear changes made after it.
TEST_F(WorkspaceServerTest, RealtimeDeliversMatchingChangesToReadersOnly)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    RealtimeProbe probe(ws);
    const QString mine = QStringLiteral("realtime:org-") + a.organizationId;
    const QString theirs = QStringLiteral("realtime:spy-") + a.organizationId;
    const QString deletes = QStringLiteral("realtime:deletes-") + a.organizationId;
    // The subscription that should hear the insert: the event wildcard combined with a filter on
    // A's own organization.
    probe.send(
        mine, QStringLiteral("phx_join"),
        joinPayload(a.manager.accessToken,
                    {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + a.organizationId)}));
    // Uses A's token with a filter on B's organization. B's new row satisfies this filter, so
    // silence on this topic can only come from the read rules, not from a filter that did not
    // match.
    probe.send(
        theirs, QStringLiteral("phx_join"),
        joinPayload(a.manager.accessToken,
                    {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + b.organizationId)}));
    // An empty filter is passed here on purpose, since this is the one subscription of the three
    // that is expected to hear the delete further down.
    probe.send(deletes, QStringLiteral("phx_join"),
               joinPayload(a.manager.accessToken, {change(QStringLiteral("DELETE"), {})}));
    const QJsonObject joined = probe.next([&](const QJsonObject& m) {
        return m[QStringLiteral("topic")] == mine &&
               m[QStringLiteral("event")] == QStringLiteral("phx_reply");
    });
    ASSERT_EQ(joined[QStringLiteral("payload")][QStringLiteral("status")].toString(), QStringLiteral("ok"))
        << toJson(joined).constData();
    // The join reply lists the accepted subscriptions with an id for each. The id of the first one
    // is kept, because every change message names the subscriptions it matched by these ids.
    const qint64 id = joined[QStringLiteral("payload")][QStringLiteral("response")]
                            [QStringLiteral("postgres_changes")][0][QStringLiteral("id")]
                                .toInteger();
    // An accepted join is followed by a separate system message on the same topic, besides the
    // reply. A probe that times out returns an empty object, which is what isEmpty detects here
    // and in the other tests.
    EXPECT_FALSE(probe
                     .next([&](const QJsonObject& m) {
                         return m[QStringLiteral("topic")] == mine &&
                                m[QStringLiteral("event")] == QStringLiteral("system");
                     })
                     .isEmpty());
    // Waits for the second channel's reply so that its subscription is in place before any row is
    // written. The reply itself is not needed, so the result is dropped.
    probe.next([&](const QJsonObject& m) {
        return m[QStringLiteral("topic")] == deletes &&
               m[QStringLiteral("event")] == QStringLiteral("phx_reply");
    });

    // B's row first: had it been sent to A, it would arrive before A's own change.
    addBuilding(b, QStringLiteral("B house"));
    const QString aBuilding = addBuilding(a, QStringLiteral("A house"));
    // Builds a predicate for one topic. The inner lambda copies the topic, so the predicate stays
    // valid after this call has returned and can be handed to next() or applied directly to a
    // received message.
    auto onTopic = [](const QString& topic) {
        return [topic](const QJsonObject& m) {
            return m[QStringLiteral("event")] == QStringLiteral("postgres_changes") &&
                   m[QStringLiteral("topic")] == topic;
        };
    };
    const QJsonObject inserted = probe.next(onTopic(mine));
    // Ties the change to the subscription made at the join: the first id in the message must be
    // the one the reply assigned.
    EXPECT_EQ(inserted[QStringLiteral("payload")][QStringLiteral("ids")][0].toInteger(), id);
    const QJsonObject data = inserted[QStringLiteral("payload")][QStringLiteral("data")].toObject();
    EXPECT_EQ(data[QStringLiteral("type")].toString(), QStringLiteral("INSERT"));
    EXPECT_EQ(data[QStringLiteral("record")][QStringLiteral("name")].toString(), QStringLiteral("A house"));
    // Runs after A's own insert has arrived, so a message about B's earlier row would already be
    // in the list by now.
    for (const QJsonObject& m : probe.received())
        EXPECT_FALSE(onTopic(theirs)(m)) << "B's row is not readable by A: " << toJson(m).constData();

    ASSERT_EQ(ws.request("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + aBuilding, {},
                         a.manager.accessToken)
                  .status,
              204);
    // Deletes go to unfiltered subscriptions only (other tests' deletes may arrive there too).
    const QJsonObject deleted = probe.next([&](const QJsonObject& m) {
        // The id has to match as well as the topic, because an unfiltered subscription can also
        // pick up deletes of other rows.
        return onTopic(deletes)(m) && m[QStringLiteral("payload")][QStringLiteral("data")]
                                       [QStringLiteral("old_record")][QStringLiteral("id")] == aBuilding;
    });
    // Compares the whole serialized object instead of just the id, so a deleted row that leaked
    // one more column, such as its name, would fail here.
    EXPECT_EQ(
        toJson(deleted[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("old_record")]),
        toJson(QJsonObject{{QStringLiteral("id"), aBuilding}}));
    // The insert was taken out of the received list when next() returned it, so anything still
    // found on the filtered topic would be the delete. Waiting for the unfiltered copy first gives
    // such a message its chance to arrive.
    for (const QJsonObject& m : probe.received())
        EXPECT_FALSE(onTopic(mine)(m) || onTopic(theirs)(m)) << toJson(m).constData();
}

// A deleted row cannot be asked for its rules any more: its key reaches its organization's
// members only, never an anonymous socket or another organization's user.
TEST_F(WorkspaceServerTest, RealtimeSendsDeletedKeysToTheirOrganizationOnly)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    struct Listener {
        const char* who;
        QString token; // empty: the publishable key alone
        bool hears;
    };
    // The member has to stay first: the code below waits on probe 0 for the delete and treats the
    // probes from index 1 on as the ones that must be silent.
    const QList<Listener> listeners{{"a member", a.manager.accessToken, true},
                                    {"another organization's manager", b.manager.accessToken, false},
                                    {"an anonymous socket", {}, false}};
    // Probes are held by pointer, so each one keeps its address while the vector grows.
    std::vector<std::unique_ptr<RealtimeProbe>> probes;
    // All three sockets join the same topic with the same unfiltered subscription, which leaves
    // the token as the only difference between them.
    const QString topic = QStringLiteral("realtime:gone-") + a.organizationId;
    for (const Listener& l : listeners) {
        probes.push_back(std::make_unique<RealtimeProbe>(ws));
        probes.back()->send(topic, QStringLiteral("phx_join"),
                            joinPayload(l.token, {change(QStringLiteral("DELETE"), {})}));
        // Each join is answered before the building is even created, so a listener cannot miss the
        // delete merely by having subscribed too late. Matching on the event alone is enough, as
        // the join is the only message sent so far.
        probes.back()->next([&](const QJsonObject& m) { return m[QStringLiteral("event")] == "phx_reply"; });
    }
    const QString building = addBuilding(a, QStringLiteral("Doomed house"));
    ASSERT_EQ(ws.request("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + building, {},
                         a.manager.accessToken)
                  .status,
              204);
    // Recognizes the delete by the building's id, so deletes of other rows that reach these
    // unfiltered subscriptions are not mistaken for it.
    auto isIt = [&](const QJsonObject& m) {
        return m[QStringLiteral("event")] == QStringLiteral("postgres_changes") &&
               m[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("old_record")]
                [QStringLiteral("id")] == building;
    };
    // The member hears it first; by then it was sent to every socket that may hear it, so a
    // heartbeat answered on each of the others afterwards comes after it.
    EXPECT_FALSE(probes[0]->next(isIt).isEmpty()) << listeners[0].who;
    for (size_t i = 1; i < probes.size(); ++i) {
        // Heartbeats go to the phoenix topic and are answered there, so the wait below cannot be
        // satisfied by a message on the joined channel.
        probes[i]->send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
        ASSERT_FALSE(probes[i]
                         ->next([](const QJsonObject& m) {
                             return m[QStringLiteral("topic")] == QStringLiteral("phoenix");
                         })
                         .isEmpty())
            << listeners[int(i)].who;
        const QList<QJsonObject> heard = probes[i]->received();
        EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), isIt))
            << listeners[int(i)].who << " heard the delete";
    }
}

// A deleted row's key reaches only callers who could have read the row, by each table's own read
// rules: staff tables (stock) and restrictive ones (a building a resident account does not live
// in) are silent to a resident account, a table residents read (amenities) is not, and a table a
// technician may not read stays silent to one.
TEST_F(WorkspaceServerTest, RealtimeSendsDeletedKeysToThoseWhoMayReadTheTable)
{
    const TestWorkspace a = ws.createWorkspace();
    const TestWorkspace b = ws.createWorkspace();
    const WorkspaceUser resident = ws.addMember(a, QStringLiteral("resident_portal"));
    const WorkspaceUser technician = ws.addMember(a, QStringLiteral("technician"));
    // This order is also the order of deletion. The building must remain last, because its
    // deletion is the signal that the other two have already gone out.
    const QStringList tables{QStringLiteral("inventory_items"), QStringLiteral("organization_amenities"),
                             QStringLiteral("buildings")};
    struct Listener {
        const char* who;
        QString token;     // empty: the publishable key alone
        QStringList hears; // the tables whose deleted row reaches it
    };
    // The expected outcome for each caller. The technician, for example, should count one deletion
    // for inventory_items, none for organization_amenities and one for buildings.
    const QList<Listener> listeners{
        {"a manager", a.manager.accessToken, tables},
        {"a technician",
         technician.accessToken,
         {QStringLiteral("inventory_items"), QStringLiteral("buildings")}},
        {"a resident account", resident.accessToken, {QStringLiteral("organization_amenities")}},
        {"another organization's manager", b.manager.accessToken, {}},
        {"an anonymous socket", {}, {}}};
    // One DELETE subscription per table, none with a filter, shared by all the listeners.
    QJsonArray deletes;
    for (const QString& table : tables)
        deletes.append(QJsonObject{{QStringLiteral("event"), QStringLiteral("DELETE")},
                                   {QStringLiteral("schema"), QStringLiteral("public")},
                                   {QStringLiteral("table"), table}});
    std::vector<std::unique_ptr<RealtimeProbe>> probes;
    const QString topic = QStringLiteral("realtime:readers-") + a.organizationId;
    for (const Listener& l : listeners) {
        probes.push_back(std::make_unique<RealtimeProbe>(ws));
        probes.back()->send(topic, QStringLiteral("phx_join"), joinPayload(l.token, deletes));
        const QJsonObject joined = probes.back()->next(
            [&](const QJsonObject& m) { return m[QStringLiteral("event")] == "phx_reply"; });
        // The join has to succeed even for the callers that should hear nothing. Their silence
        // then comes from the read rules and not from a refused subscription.
        ASSERT_EQ(joined[QStringLiteral("payload")][QStringLiteral("status")], QStringLiteral("ok")) << l.who;
    }
    // Maps each table to the id of the row created in it, used both to delete the row and to
    // recognize its deletion.
    QHash<QString, QString> ids;
    for (const QString& table : tables) {
        const QJsonObject row =
            table == QLatin1String("inventory_items")
                ? QJsonObject{{QStringLiteral("name"), QStringLiteral("Mops")}}
                : QJsonObject{{QStringLiteral("name"), QStringLiteral("Doomed ") + table}};
        QJsonObject values = row;
        values.insert(QStringLiteral("organization_id"), a.organizationId);
        // Asks for the created row back with only its id selected. The reply is an array, hence
        // the [0] when the id is read.
        const WorkspaceReply made = post(QStringLiteral("/rest/v1/%1?select=id").arg(table), values,
                                         a.manager.accessToken, kRepresentation);
        ASSERT_EQ(made.status, 201) << table.toStdString() << ": " << made.body.constData();
        ids.insert(table, made.json()[0][QStringLiteral("id")].toString());
    }
    // In this order, the building last; with the service key, as nobody deletes amenities.
    for (const QString& table : tables) {
        // Sends the service key as the apikey header and no user token. The deleted rows are
        // requested back, so an array of exactly one proves that the row was really removed;
        // without that, a later silence would prove nothing.
        const WorkspaceReply gone = ws.request(
            "DELETE", QStringLiteral("/rest/v1/%1?id=eq.%2&select=id").arg(table, ids.value(table)), {}, {},
            {{"apikey", ws.serviceKey().toUtf8()}, kRepresentation[0]});
        ASSERT_EQ(gone.json().toArray().size(), 1) << table.toStdString() << ": " << gone.body.constData();
    }
    auto deleted = [&](const QString& table) {
        // Table and id are copied into the predicate, so it does not depend on the caller's
        // argument or on a later lookup in ids.
        return [table, id = ids.value(table)](const QJsonObject& m) {
            // Indexing a QJsonValue that lacks the key yields an undefined value instead of
            // failing, so replies and other messages without this data simply do not match.
            const QJsonValue data = m[QStringLiteral("payload")][QStringLiteral("data")];
            return m[QStringLiteral("event")] == QStringLiteral("postgres_changes") &&
                   data[QStringLiteral("table")] == table &&
                   data[QStringLiteral("old_record")][QStringLiteral("id")] == id;
        };
    };
    // A change goes out to every socket at once: once the manager has the building's deletion,
    // the answer to a heartbeat sent afterwards comes after whatever a socket would hear of all.
    const QJsonObject last = probes[0]->next(deleted(QStringLiteral("buildings")));
    ASSERT_FALSE(last.isEmpty());
    // Starts at 0, as the manager's own count is checked as well and it must hear all three
    // deletions.
    for (size_t i = 0; i < probes.size(); ++i) {
        const Listener& l = listeners[qsizetype(i)];
        probes[i]->send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
        ASSERT_FALSE(probes[i]
                         ->next([](const QJsonObject& m) {
                             return m[QStringLiteral("topic")] == QStringLiteral("phoenix");
                         })
                         .isEmpty())
            << l.who;
        QList<QJsonObject> heard = probes[i]->received();
        // next() removed the building's deletion from the manager's received messages. It is put
        // back here, otherwise the manager's count for buildings would be 0 instead of 1.
        if (i == 0)
            heard.append(last);
        // Counting instead of searching makes a deletion delivered twice fail too, not just one
        // that is missing or heard by the wrong caller.
        for (const QString& table : tables)
            EXPECT_EQ(std::count_if(heard.begin(), heard.end(), deleted(table)),
                      l.hears.contains(table) ? 1 : 0)
                << l.who << " and the deletion from " << table.toStdString();
    }
}

// Once the join is answered, the subscription hears every change from then on: a client that
// writes the moment it is subscribed must never miss one (both serializers, repeated).
TEST_F(WorkspaceServerTest, RealtimeDeliversChangesMadeTheMomentTheJoinIsAnswered)
{
    const TestWorkspace w = ws.createWorkspace();
    const QString own = QStringLiteral("organization_id=eq.") + w.organizationId;
    for (const QString& vsn : {QStringLiteral("1.0.0"), QStringLiteral("2.0.0")}) {
        // Every round opens a new socket and joins again, because the moment under test occurs
        // once per join: 20 rounds for each of the two serializers give 40 attempts.
        for (int round = 0; round < 20; ++round) {
            RealtimeProbe probe(ws, vsn);
            const QString topic =
                QStringLiteral("realtime:at-once-%1-%2-").arg(vsn).arg(round) + w.organizationId;
            // The insert and update subscriptions are narrowed to this organization, while the
            // delete one is left unfiltered because filtered subscriptions do not receive deletes.
            probe.send(topic, QStringLiteral("phx_join"),
                       joinPayload(w.manager.accessToken, {change(QStringLiteral("INSERT"), own),
                                                           change(QStringLiteral("UPDATE"), own),
                                                           change(QStringLiteral("DELETE"), {})}));
            const QJsonObject joined = probe.next([&](const QJsonObject& m) {
                return m[QStringLiteral("topic")] == topic && m[QStringLiteral("event")] == "phx_reply";
            });
            ASSERT_EQ(joined[QStringLiteral("payload")][QStringLiteral("status")], QStringLiteral("ok"));
            // Written straight after the reply, without waiting for the system message that also
            // follows a join. Any wait added here would hide a gap between the answer and the
            // start of delivery.
            const QString id = addBuilding(w, QStringLiteral("At once %1").arg(round));
            ASSERT_EQ(ws.request("PATCH", QStringLiteral("/rest/v1/buildings?id=eq.") + id,
                                 toJson(QJsonObject{{QStringLiteral("name"), QStringLiteral("Renamed")}}),
                                 w.manager.accessToken)
                          .status,
                      204);
            ASSERT_EQ(ws.request("DELETE", QStringLiteral("/rest/v1/buildings?id=eq.") + id, {},
                                 w.manager.accessToken)
                          .status,
                      204);
            // All three writes are finished before the first change is looked for, so the
            // subscription has to keep up with writes made back to back.
            for (const QString& type :
                 {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
                const QJsonObject heard = probe.next(
                    [&](const QJsonObject& m) {
                        const QJsonValue data = m[QStringLiteral("payload")][QStringLiteral("data")];
                        // A deletion carries its key in old_record, whereas an insert or update
                        // carries the row in record.
                        const QJsonValue row =
                            data[type == QLatin1String("DELETE") ? QStringLiteral("old_record")
                                                                 : QStringLiteral("record")];
                        return m[QStringLiteral("event")] == QStringLiteral("postgres_changes") &&
                               data[QStringLiteral("type")] == type && row[QStringLiteral("id")] == id;
                    },
                    3000);
                // A missing change is recorded without ending the test, so the remaining types and
                // rounds still run and show how often it happens.
                EXPECT_FALSE(heard.isEmpty()) << "serializer " << vsn.toStdString() << ", round " << round
                                              << ": no " << type.toStdString();
            }
        }
    }
}

TEST_F(WorkspaceServerTest, RealtimeRefusesAnExpiredTokenAndAnswersHeartbeats)
{
    const TestWorkspace w = ws.createWorkspace();
    // The last rule governs how long an access token lives. At 0 the token is already expired when
    // the join uses it; the rule has to be set before the sign-in that issues the token.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 0});
    const WorkspaceUser expired = ws.signIn(w.manager);
    RealtimeProbe probe(ws);
    const QString topic = QStringLiteral("realtime:hb-") + w.organizationId;
    probe.send(topic, QStringLiteral("phx_join"),
               joinPayload(expired.accessToken, {change(QStringLiteral("*"), {})}));
    // Takes the first message on the topic whatever its event, so a refused join must be answered
    // with the error and not preceded by anything else.
    const QJsonObject reply =
        probe.next([&](const QJsonObject& m) { return m[QStringLiteral("topic")] == topic; });
    EXPECT_EQ(reply[QStringLiteral("payload")][QStringLiteral("status")].toString(), QStringLiteral("error"));
    // Only the start of the reason is compared, which leaves the rest of its wording free to
    // change.
    EXPECT_TRUE(reply[QStringLiteral("payload")][QStringLiteral("response")][QStringLiteral("reason")]
                    .toString()
                    .startsWith(QStringLiteral("InvalidJWTExpiration")));
    // Sent on the same socket after the refused join: the refusal concerns the channel, and the
    // connection itself must keep answering.
    probe.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    EXPECT_EQ(probe
                  .next([](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == QStringLiteral("phoenix");
                  })[QStringLiteral("payload")][QStringLiteral("status")]
                  .toString(),
              QStringLiteral("ok"));
}

TEST_F(WorkspaceServerTest, RealtimeSpeaksSerializer2WhenTheUrlAsksForIt)
{
    const TestWorkspace w = ws.createWorkspace();
    // The serializer version is chosen when the socket is opened. The probe presents messages as
    // objects with the same keys for either version, so the predicates here look like those of the
    // other tests.
    RealtimeProbe probe(ws, QStringLiteral("2.0.0"));
    const QString topic = QStringLiteral("realtime:v2-") + w.organizationId;
    probe.send(
        topic, QStringLiteral("phx_join"),
        joinPayload(w.manager.accessToken,
                    {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + w.organizationId)}));
    const QJsonObject joined = probe.next([&](const QJsonObject& m) {
        return m[QStringLiteral("topic")] == topic &&
               m[QStringLiteral("event")] == QStringLiteral("phx_reply");
    });
    ASSERT_EQ(joined[QStringLiteral("payload")][QStringLiteral("status")].toString(), QStringLiteral("ok"))
        << toJson(joined).constData();
    // The join is the first message this probe sends, so it carries reference 1. The reply must
    // return it both as its own reference and as that of the join it belongs to.
    EXPECT_EQ(joined[QStringLiteral("ref")].toString(), QStringLiteral("1"));
    EXPECT_EQ(joined[QStringLiteral("join_ref")].toString(), QStringLiteral("1"));
    addBuilding(w, QStringLiteral("Array house"));
    const QJsonObject inserted = probe.next([&](const QJsonObject& m) {
        return m[QStringLiteral("topic")] == topic &&
               m[QStringLiteral("event")] == QStringLiteral("postgres_changes");
    });
    EXPECT_EQ(inserted[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("record")]
                      [QStringLiteral("name")]
                          .toString(),
              QStringLiteral("Array house"));
    probe.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    EXPECT_EQ(probe
                  .next([](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == QStringLiteral("phoenix");
                  })[QStringLiteral("payload")][QStringLiteral("status")]
                  .toString(),
              QStringLiteral("ok"));
    // Without at least one frame the loop below would pass having checked nothing. It looks at the
    // raw text, since the parsed messages no longer show whether a frame was an array or an
    // object.
    ASSERT_FALSE(probe.texts().isEmpty());
    for (const QString& text : probe.texts())
        EXPECT_TRUE(text.startsWith(QLatin1Char('['))) << "every frame is an array: " << qPrintable(text);

    // Either closed or answering a heartbeat sent now: decided without allowing it a time.
    RealtimeProbe unknown(ws, QStringLiteral("9.9.9"));
    unknown.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    ASSERT_TRUE(waitUntil([&] { return !unknown.connected() || !unknown.texts().isEmpty(); }, 10000));
    EXPECT_FALSE(unknown.connected()) << "an unknown serializer version is refused";
}

TEST_F(WorkspaceServerTest, RealtimeFallsSilentWhenTheTokenExpiresUntilAFreshOneArrives)
{
    const TestWorkspace w = ws.createWorkspace();
    // A lifetime of 4 leaves the token valid for the join and the first change, yet lets the test
    // wait for its expiry.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 4});
    const WorkspaceUser shortLived = ws.signIn(w.manager);
    RealtimeProbe probe(ws);
    const QString topic = QStringLiteral("realtime:expiry-") + w.organizationId;
    probe.send(
        topic, QStringLiteral("phx_join"),
        joinPayload(shortLived.accessToken,
                    {change(QStringLiteral("*"), QStringLiteral("organization_id=eq.") + w.organizationId)}));
    ASSERT_EQ(probe
                  .next([&](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == topic;
                  })[QStringLiteral("payload")][QStringLiteral("status")]
                  .toString(),
              QStringLiteral("ok"));
    // Returns the name in the next change on this topic, or an empty string if none arrives in
    // time. It hides the change() helper used in the join above, so from here on the name means
    // this lambda.
    auto change = [&](int ms = 10000) {
        return probe
            .next(
                [&](const QJsonObject& m) {
                    return m[QStringLiteral("topic")] == topic &&
                           m[QStringLiteral("event")] == QStringLiteral("postgres_changes");
                },
                ms)[QStringLiteral("payload")][QStringLiteral("data")][QStringLiteral("record")]
                   [QStringLiteral("name")]
            .toString();
    };
    // Shows that the subscription works while the token is valid; otherwise the silence after
    // expiry could have another cause.
    addBuilding(w, QStringLiteral("Before expiry"));
    EXPECT_EQ(change(), QStringLiteral("Before expiry"));

    // Reads the expiry from the token itself. A JWT is three base64url parts joined by dots, and
    // section 1 is the middle one, the JSON claims: for "h.p.s" it yields "p". The exp claim is in
    // seconds since the epoch.
    const qint64 expiry =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(shortLived.accessToken.section(QLatin1Char('.'), 1, 1).toLatin1(),
                                   QByteArray::Base64UrlEncoding))
            .object()[QStringLiteral("exp")]
            .toInteger();
    // Expired once the server refuses it (as a JWT that has expired).
    ASSERT_TRUE(waitUntil(
        [&] {
            // Asked repeatedly until the answer is 403, for at most the lifetime left plus ten
            // seconds: 3 seconds left allow 13000 ms, and an expiry already past allows 10000 ms.
            return ws.request("GET", QStringLiteral("/auth/v1/user"), {}, shortLived.accessToken).status ==
                   403;
        },
        int(qMax<qint64>(0, expiry - QDateTime::currentSecsSinceEpoch()) * 1000 + 10000)));
    // Nothing is awaited for this row here. If it were delivered, it would be the next change on
    // the topic, and the last check would read its name in place of the later one.
    addBuilding(w, QStringLiteral("After expiry"));

    // The longer lifetime must be set before signing in again, or the new token would expire as
    // quickly as the first.
    ws.setAuthRules(w.domain, AuthRules{std::nullopt, std::nullopt, std::nullopt, 3600});
    // Hands the new token to the channel already joined. There is no second join, so the original
    // subscription has to resume with it.
    probe.send(topic, QStringLiteral("access_token"),
               {{QStringLiteral("access_token"), ws.signIn(w.manager).accessToken}});
    // The socket's messages are taken in order: a heartbeat answered after it means the fresh
    // token is in place before the next change is made.
    probe.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
    ASSERT_EQ(probe
                  .next([](const QJsonObject& m) {
                      return m[QStringLiteral("topic")] == QStringLiteral("phoenix");
                  })[QStringLiteral("payload")][QStringLiteral("status")]
                  .toString(),
              QStringLiteral("ok"));
    // This change must be delivered, and it must be the first one since the expiry, which also
    // shows that changes from the silent period are not sent afterwards.
    addBuilding(w, QStringLiteral("Fresh token"));
    EXPECT_EQ(change(), QStringLiteral("Fresh token"))
        << "the change made while the token was expired was heard";
}

} // namespace
