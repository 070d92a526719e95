/*
 * Checks how an inspection record is written to and read from the local list's JSON, how its item
 * statuses are tallied, and how a cloud row becomes a record. JSON goes through fromJson, decode,
 * areasOfRow or fromRow, and the outcome is compared with values put together by hand. The fixture
 * fixes the clock and the zone, because an unreadable time falls back on the clock and a time
 * without a designator is read as local. Missing fields read as empty, while areas of the wrong
 * type are an error.
 */
#include "core/inspections/property_inspection_record.h"
#include "core/inspections/property_inspection_service.h"
#include "core/inspections/supabase_property_inspection_repository.h"

#include "core/app_error.h"
#include "support/local_zone.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Instant = InspectionDateTime::Instant;

// Text without a Z is taken as New York time, so this must run while the fixture's zone is set.
// The text must be readable, as the result is dereferenced unchecked; microseconds are added
// separately.
Instant instantAt(const char* iso, qint64 extraMicros = 0)
{
    return *PropertyInspectionRecord::parseInstant(QString::fromLatin1(iso)) +
           std::chrono::microseconds(extraMicros);
}

QJsonObject itemJson(const QString& name, const QString& status, const QJsonArray& photos = {})
{
    return {{"name", name}, {"status", status}, {"notes", ""}, {"photos", photos}};
}

// Text that is not a JSON object gives an empty object, without an error, so a slip in a literal
// would act like {}.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

struct PropertyInspectionRecordTest : ::testing::Test {
    TestEnv env;
    LocalZone zone{"America/New_York"};
    void SetUp() override { env.clock().set(QDateTime::fromString("2025-06-01T12:00:00Z", Qt::ISODate)); }
    // The very value that reading code falls back on, so a fallback can be checked for equality.
    Instant now() { return InspectionDateTime::instant(env.clock().nowUtc()); }
};

} // namespace

// The local list's one format: keys in their order, the time in UTC with microseconds only when
// they are set; read back it is the same record.
TEST_F(PropertyInspectionRecordTest, JsonFormKeepsKeyOrderAndUtcTimeAndReadsBack)
{
    PropertyInspectionRecord r;
    r.id = QStringLiteral("PI-1741097109120");
    // No Z, so this is 09:05 Eastern standard time, and the JSON must show it five hours later as
    // 14:05 UTC.
    r.inspectedAt = instantAt("2025-03-04T09:05:09.120"); // local (Eastern) time
    r.inspector = QStringLiteral("Sam");
    r.propertyName = QStringLiteral("North Tower");
    r.areas = {{"Lobby", QJsonArray{itemJson("Walls / Ceiling", "Issue")}}};
    // The outer keys are not in alphabetical order: a plain QJsonObject would put areas first.
    // Inside an item the keys are sorted, so status comes last although itemJson names it second.
    EXPECT_EQ(r.toJsonText(),
              QStringLiteral(
                  R"({"id":"PI-1741097109120","inspectedAt":"2025-03-04T14:05:09.120Z","inspector":"Sam",)"
                  R"("propertyName":"North Tower","areas":{"Lobby":[{"name":"Walls / Ceiling",)"
                  R"("notes":"","photos":[],"status":"Issue"}]}})"));
    EXPECT_EQ(PropertyInspectionRecord::fromJson(QJsonDocument::fromJson(r.toJsonText().toUtf8()).object()),
              r);

    // 120 milliseconds and 456 microseconds make the fraction .120456; above, with no
    // microseconds, three digits were enough.
    r.inspectedAt = instantAt("2025-03-04T14:05:09.120Z", 456);
    EXPECT_EQ(r.toJson().value("inspectedAt").toString(), QStringLiteral("2025-03-04T14:05:09.120456Z"));
    EXPECT_EQ(PropertyInspectionRecord::fromJson(r.toJson()).inspectedAt, r.inspectedAt);
}

TEST_F(PropertyInspectionRecordTest, MissingFieldsReadEmptyAndAnUnparseableTimeReadsAsNow)
{
    // 30 February has the right shape but is no real day, so it falls back on the clock like plain
    // words do. The last case shows that a good time is kept.
    const struct {
        const char* json;
        bool inspectedNow;
    } cases[] = {
        {R"({})", true},
        {R"({"id":null,"inspector":null,"propertyName":null,"areas":null,"inspectedAt":null})", true},
        {R"({"inspectedAt":"yesterday"})", true},
        {R"({"inspectedAt":"2025-02-30T10:00:00Z"})", true},
        {R"({"inspectedAt":"2025-03-04T14:05:09.120Z"})", false},
    };
    for (const auto& c : cases) {
        const PropertyInspectionRecord r = PropertyInspectionRecord::fromJson(object(c.json));
        EXPECT_TRUE(r.id.isEmpty() && r.inspector.isEmpty() && r.propertyName.isEmpty() && r.areas.isEmpty())
            << c.json;
        EXPECT_EQ(r.inspectedAt == now(), c.inspectedNow) << c.json;
    }
    // A numeric id is turned into text, not dropped.
    EXPECT_EQ(PropertyInspectionRecord::fromJson(object(R"({"id":7})")).id, QStringLiteral("7"));
}

// Areas that are neither an object nor null make the read fail, and with it the whole stored
// list reads as none (and is set aside when a save replaces it; see the store's tests).
TEST_F(PropertyInspectionRecordTest, UnreadableAreasOrListReadAsNothing)
{
    EXPECT_THROW(PropertyInspectionRecord::fromJson(object(R"({"areas":[1]})")), AppError);
    EXPECT_THROW(PropertyInspectionRecord::fromJson(object(R"({"areas":"Lobby"})")), AppError);
    // One record with bad areas spoils the whole list; the others are an object in place of the
    // list, an element that is not an object, and text that is not JSON.
    for (const char* stored : {R"([{"id":"PI-1","areas":[]}])", R"({"id":"PI-1"})", R"([1])", "not json"}) {
        // Starts as the opposite of the expected answer, so decode has to set it. The check after
        // the loop does the same the other way round.
        bool readable = true;
        EXPECT_TRUE(PropertyInspectionService::decode(QString::fromLatin1(stored), &readable).isEmpty())
            << stored;
        EXPECT_FALSE(readable) << stored;
    }
    bool readable = false;
    // No stored text at all means an empty list that counts as readable, unlike damaged text.
    EXPECT_TRUE(PropertyInspectionService::decode(QString(), &readable).isEmpty());
    EXPECT_TRUE(readable);
}

TEST_F(PropertyInspectionRecordTest, StoredListReadsNewestFirst)
{
    // Stored as 1, 3, 2, so neither keeping the stored order nor reversing it gives the expected
    // 3, 2, 1.
    const QList<PropertyInspectionRecord> list = PropertyInspectionService::decode(QStringLiteral(
        R"([{"id":"PI-1","inspectedAt":"2025-01-01T00:00:00.000Z"},{"id":"PI-3","inspectedAt":"2025-03-01T00:00:00.000Z"},)"
        R"({"id":"PI-2","inspectedAt":"2025-02-01T00:00:00.000Z"}])"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id + list[1].id + list[2].id, QStringLiteral("PI-3PI-2PI-1"));
}

// Tallies are exact and case-sensitive; anything that is not an item object is skipped.
TEST_F(PropertyInspectionRecordTest, CountsTallyEachStatusExactly)
{
    const QJsonObject areas{
        {"Lobby", QJsonArray{itemJson("A", "Satisfactory"), itemJson("B", "Issue"), itemJson("C", "N/A"),
                             itemJson("D", "Pending")}},
        {"Roof", QJsonArray{}},
        {"Notes", "not a list"},
        {"Garage", QJsonArray{"text", 3}},
    };
    // Four items in total, with one each for Satisfactory, Issue and N/A. "Pending" counts in the
    // total only, and the empty, textual and mixed-up areas add nothing.
    EXPECT_EQ(PropertyInspectionRecord::countItems(areas), (PropertyInspectionCounts{4, 1, 1, 1}));
    const QJsonObject mixedCase{{"Lobby", QJsonArray{itemJson("A", "satisfactory"), itemJson("B", "ISSUE")}}};
    EXPECT_EQ(PropertyInspectionRecord::countItems(mixedCase), (PropertyInspectionCounts{2, 0, 0, 0}));
}

// A row's areas: "details" as an object or as JSON text; an empty or missing one falls back on
// "notes" holding JSON text; otherwise none.
TEST_F(PropertyInspectionRecordTest, RowAreasComeFromDetailsElseNotes)
{
    const QJsonObject lobby{{"Lobby", QJsonArray{itemJson("A", "Issue")}}};
    const QString lobbyText = QString::fromUtf8(QJsonDocument(lobby).toJson(QJsonDocument::Compact));
    const QJsonObject roof{{"Roof", QJsonArray{itemJson("B", "N/A")}}};
    // The first case fills both columns with different areas, and details wins. A list in details
    // is no object, so with null notes nothing is left.
    const struct {
        QJsonValue details;
        QJsonValue notes;
        QJsonObject expected;
    } cases[] = {
        {lobby, QString::fromUtf8(QJsonDocument(roof).toJson()), lobby},
        {lobbyText, QJsonValue(), lobby},
        {QJsonObject(), lobbyText, lobby},
        {QJsonValue(), lobbyText, lobby},
        {QStringLiteral("{}"), lobbyText, lobby},
        {QJsonObject(), QStringLiteral("free text"), QJsonObject()},
        {QJsonValue(), QJsonValue(), QJsonObject()},
        {QJsonArray{1}, QJsonValue(), QJsonObject()},
    };
    for (const auto& c : cases) {
        // QJsonValue() is a JSON null and not undefined, so those rows do carry the key, with null
        // in it.
        QJsonObject row;
        if (!c.details.isUndefined())
            row.insert("details", c.details);
        if (!c.notes.isUndefined())
            row.insert("notes", c.notes);
        EXPECT_EQ(SupabasePropertyInspectionRepository::areasOfRow(row), c.expected)
            << QJsonDocument(row).toJson().constData();
    }
}

TEST_F(PropertyInspectionRecordTest, RowFieldsFallBackOnTheRowIdAndOnNow)
{
    // The client's own id wins over the row id. The time has an offset in place of a Z and a
    // two-digit fraction, where .12 means 120 milliseconds.
    const PropertyInspectionRecord named = SupabasePropertyInspectionRepository::fromRow(
        object(R"({"id":"u-1","client_record_id":"PI-5","inspected_at":"2025-03-04T14:05:09.12+00:00",)"
               R"("inspector_name_snapshot":"Sam","property_name_snapshot":"Tower"})"),
        {});
    EXPECT_EQ(named.id, QStringLiteral("PI-5"));
    EXPECT_EQ(named.inspectedAt, instantAt("2025-03-04T14:05:09.120Z"));
    EXPECT_EQ(named.inspector + named.propertyName, QStringLiteral("SamTower"));

    // A null client id falls back on the row id, and an unreadable time on the clock.
    const PropertyInspectionRecord bare = SupabasePropertyInspectionRepository::fromRow(
        object(
            R"({"id":"u-2","client_record_id":null,"inspected_at":"not a time","inspector_name_snapshot":null})"),
        {});
    EXPECT_EQ(bare.id, QStringLiteral("u-2"));
    EXPECT_EQ(bare.inspectedAt, now());
    EXPECT_TRUE(bare.inspector.isEmpty());
    EXPECT_EQ(
        SupabasePropertyInspectionRepository::fromRow(object(R"({"inspected_at":null})"), {}).inspectedAt,
        now());
    // With both ids null the record's id stays empty; none is made up.
    EXPECT_TRUE(
        SupabasePropertyInspectionRepository::fromRow(object(R"({"id":null,"client_record_id":null})"), {})
            .id.isEmpty());
}
