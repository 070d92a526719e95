/*
 * Checks how an incident report is written as JSON text and as a JSON object, how it is read back,
 * and what reading does with missing or odd values. The first test sends one filled-in report
 * through appendJson, Qt's JSON parser and fromJson, and expects an equal report at the end. The
 * second gives fromJson hand-made objects. Both run in a New York local zone, and the test clock
 * supplies the time wherever a report has none that can be read.
 */
#include "core/incidents/incident_report.h"

#include "platform/clock.h"
#include "support/local_zone.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Sets all fifteen fields. The quotes in peopleInvolved and the line break in description need
// JSON escapes, and the 250 ms would be lost if the time were stored in whole seconds.
IncidentReport sample()
{
    IncidentReport r;
    r.id = QStringLiteral("1767250800000000");
    r.apartmentNumber = QStringLiteral("4B");
    r.dateTime = QDateTime(QDate(2026, 1, 1), QTime(8, 30, 15, 250));
    r.type = QStringLiteral("Water Leak / Flood");
    r.location = QStringLiteral("Kitchen");
    r.peopleInvolved = QStringLiteral("Ana \"Ani\" Ruiz");
    r.witnesses = QStringLiteral("Doorman");
    r.securityInvolved = true;
    r.police911 = false;
    r.incidentNumber = QStringLiteral("SEC-12");
    r.description = QStringLiteral("Water under the sink.\nSecond line.");
    r.actionsTaken = QStringLiteral("Valve closed");
    r.followUp = QString();
    r.status = IncidentReport::UnderReview;
    r.attachments = {QStringLiteral("/docs/Korvalinde/incidents/1/a.jpg"),
                     QStringLiteral("org-storage://inspection-media/org/incidents/1/b.pdf")};
    return r;
}

// zone is declared before env, so it is constructed first and destroyed last.
struct IncidentReportTest : ::testing::Test {
    LocalZone zone{"America/New_York"};
    TestEnv env;
};

} // namespace

// The stored form is the fifteen keys in field order, local time without a zone, and reads back
// as the same report.
TEST_F(IncidentReportTest, StoredTextKeepsFieldOrderAndReadsBack)
{
    const IncidentReport r = sample();
    QString text;
    r.appendJson(text);
    // Key order is checked on the raw text: QJsonObject sorts its keys, so the object comparisons
    // below cannot see it.
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"id":"1767250800000000","apartmentNumber":"4B",)"
                                               R"("dateTime":"2026-01-01T08:30:15.250","type":)")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("status":"Under Review","attachments":["/docs/Korvalinde/)"
                                             R"(incidents/1/a.jpg","org-storage://inspection-media/org/)"
                                             R"(incidents/1/b.pdf"]})")));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object(), r.toJson());
    EXPECT_EQ(IncidentReport::fromJson(doc.object()), r);
    EXPECT_EQ(r.toJson().value(QStringLiteral("securityInvolved")), QJsonValue(true));
}

// Missing or null keys take their defaults; a text field of another JSON type reads as its text,
// a boolean that is not JSON true is false, attachments that are not a list are none.
TEST_F(IncidentReportTest, MissingAndOddValuesReadWithTheirDefaults)
{
    // A fixed clock lets the time that fromJson fills in be compared exactly.
    env.clock().set(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
    const IncidentReport empty = IncidentReport::fromJson({});
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.type, QStringLiteral("Other"));
    EXPECT_EQ(empty.status, QStringLiteral("Open"));
    EXPECT_EQ(empty.dateTime, QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
    EXPECT_TRUE(empty.attachments.isEmpty());

    const QJsonObject odd{
        {"id", 1767250800000000.0},
        {"apartmentNumber", 101},
        {"type", QJsonValue()},
        {"status", QJsonValue()},
        {"securityInvolved", "true"},
        {"police911", 1},
        {"attachments", "a.jpg"},
        {"dateTime", "yesterday"},
        {"location", QJsonArray{1, "x"}},
        {"witnesses", QJsonValue()},
        {"incidentNumber", QJsonValue(false)},
    };
    const IncidentReport r = IncidentReport::fromJson(odd);
    // A JSON number is held as a double. This one is below 2^53, so it is exact, and it must read
    // without an exponent or a decimal point.
    EXPECT_EQ(r.id, QStringLiteral("1767250800000000"));
    EXPECT_EQ(r.apartmentNumber, QStringLiteral("101"));
    EXPECT_EQ(r.type, QStringLiteral("Other"));
    EXPECT_EQ(r.status, QStringLiteral("Open"));
    EXPECT_FALSE(r.securityInvolved);
    EXPECT_FALSE(r.police911);
    EXPECT_TRUE(r.attachments.isEmpty());
    EXPECT_EQ(r.dateTime, env.clock().now());
    EXPECT_EQ(r.location, QStringLiteral(R"([1,"x"])"));
    EXPECT_EQ(r.witnesses, QString());
    // JSON false has a text of its own, while the null just above reads as empty.
    EXPECT_EQ(r.incidentNumber, QStringLiteral("false"));

    // A time written with a zone is the same instant, held in local time.
    const IncidentReport utc = IncidentReport::fromJson({{"dateTime", "2026-01-01T13:30:00.000Z"}});
    // 13:30 UTC less the five hours of New York's winter offset is 8:30. The time spec is checked
    // on its own because == on QDateTime compares instants and would not tell UTC from local time.
    EXPECT_EQ(utc.dateTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(utc.dateTime.time(), QTime(8, 30));
}
