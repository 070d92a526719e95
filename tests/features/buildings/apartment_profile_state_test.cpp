/*
 * Drives the state object behind an apartment's profile without any QML, checking the text it
 * derives from residents and inspections. Tests push input through setters or an injected
 * inspection reader, run the read to its end with runTask, then compare the resulting strings. The
 * last test sets no reader, so the same path ends in the real inspection store. Dates depend on
 * the computer's zone, which is why tests that compare a date pin one first.
 */
#include "core/saas/saas_test_support.h"

#include "features/buildings/apartment_profile_state.h"
#include "features/buildings/buildings_test_support.h"
#include "platform/app_error.h"
#include "support/event_wait.h"
#include "support/local_zone.h"

namespace {

struct ApartmentProfileStateTest : SaasFixture {
    ApartmentProfileState profile;

    // The reader ignores the apartment number it is given, so tests using this helper need not set
    // one. The read has finished by the time the helper returns.
    void readWith(QList<ApartmentInspectionSummary> found)
    {
        profile.setInspectionReader(
            [found](QString) -> QCoro::Task<QList<ApartmentInspectionSummary>> { co_return found; });
        runTask(profile.runReadInspections());
    }
};

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

TEST_F(ApartmentProfileStateTest, HeaderTakesTheFloorRuleAndCountsResidents)
{
    // The floor is what remains without the last two digits, leading zeros dropped: "1205" gives
    // 12 and "0512" gives 5. A single digit is its own floor, and a number with letters or no
    // number at all gives a dash.
    const struct {
        const char* number;
        int residents;
        QString line;
    } cases[] = {
        {"1205", 1, QStringLiteral("Floor 12 • 1 resident")},
        {"7", 3, QStringLiteral("Floor 7 • 3 residents")},
        {"0512", 0, QStringLiteral("Floor 5 • Vacant / no resident")},
        {"PH2", 0, QStringLiteral("Floor — • Vacant / no resident")},
        {"", 2, QStringLiteral("Floor — • 2 residents")},
    };
    for (const auto& c : cases) {
        QList<Resident> residents;
        for (int i = 0; i < c.residents; ++i)
            residents.append(residentIn(QString::fromLatin1(c.number), QStringLiteral("R%1").arg(i)));
        profile.setApartmentNumber(QString::fromLatin1(c.number));
        profile.setResidents(residents);
        EXPECT_EQ(profile.headerLine(), c.line) << c.number;
    }
}

TEST_F(ApartmentProfileStateTest, ResidentRowsJoinTheFilledPartsOnly)
{
    Resident full = residentIn(QStringLiteral("101"), QStringLiteral("Ana"));
    full.phone = QStringLiteral("555-0100");
    full.email = QStringLiteral("ana@example.test");
    full.language = QStringLiteral("Spanish");
    full.keyTag = QStringLiteral("K-7");
    full.adaEmergency = QStringLiteral("Wheelchair");
    // Ben has a phone and a language only; the null key tag must leave neither a label nor a stray
    // separator in the row.
    Resident some = residentIn(QStringLiteral("101"), QStringLiteral("Ben"));
    some.phone = QStringLiteral("555-0101");
    some.language = QStringLiteral("English");
    some.keyTag = QString();
    Resident blankButSpaced = residentIn(QStringLiteral("101"), QStringLiteral("Cy"));
    blankButSpaced.email = QStringLiteral(" "); // fields are not trimmed
    profile.setResidents(
        {full, some, blankButSpaced, residentIn(QStringLiteral("101"), QStringLiteral("Di"))});

    const QVariantList rows = profile.residentRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(
        rows[0].toMap().value("subtitle").toString(),
        QStringLiteral(
            "555-0100 • ana@example.test • Language: Spanish • Key Tag: K-7 • ADA/Emergency: Wheelchair"));
    EXPECT_EQ(rows[1].toMap().value("subtitle").toString(), QStringLiteral("555-0101 • Language: English"));
    // The filter tests for emptiness, not for visible text, so a one-space email counts as filled
    // and becomes the whole subtitle.
    EXPECT_EQ(rows[2].toMap().value("subtitle").toString(), QStringLiteral(" "));
    EXPECT_EQ(rows[3].toMap().value("subtitle").toString(), QString());
    EXPECT_EQ(profile.firstResidentName(), QStringLiteral("Ana"));
    EXPECT_EQ(profile.residentAt(1).value("name").toString(), QStringLiteral("Ben"));

    profile.setResidents({});
    EXPECT_EQ(profile.firstResidentName(), QString());
}

TEST_F(ApartmentProfileStateTest, InspectionPanelCountsAndDescribesTheNewest)
{
    // Fixes the zone so that 15:00 UTC stays on Thursday, March 5 wherever the test runs.
    LocalZone zone("UTC");
    EXPECT_EQ(profile.historyLabel(), QStringLiteral("INSPECTION HISTORY"));

    // The reader hands over the newest inspection first, and the line describes that one: one
    // defect, singular, not the four of February.
    readWith({{utc("2026-03-05T15:00:00Z"), 1}, {utc("2026-02-01T15:00:00Z"), 4}});
    EXPECT_EQ(profile.historyLabel(), QStringLiteral("VIEW HISTORY (2)"));
    EXPECT_EQ(profile.latestLine(), QStringLiteral("Latest: Thu, Mar 5 • 1 defect"));

    readWith({{utc("2026-03-05T15:00:00Z"), 0}});
    EXPECT_EQ(profile.latestLine(), QStringLiteral("Latest: Thu, Mar 5 • 0 defects"));

    // An empty result must clear what the earlier reads left behind, both the count and the line.
    readWith({});
    EXPECT_EQ(profile.historyLabel(), QStringLiteral("INSPECTION HISTORY"));
    EXPECT_EQ(profile.latestLine(), QString());
}

TEST_F(ApartmentProfileStateTest, LatestLineUsesTheComputersDate)
{
    // On this date Los Angeles is eight hours behind UTC, so 01:30 on March 5 is 17:30 on
    // Wednesday, March 4.
    LocalZone zone("America/Los_Angeles");
    readWith({{utc("2026-03-05T01:30:00Z"), 2}});
    EXPECT_EQ(profile.latestLine(), QStringLiteral("Latest: Wed, Mar 4 • 2 defects"));
}

TEST_F(ApartmentProfileStateTest, AFailedReadShowsAsNoInspections)
{
    // A good read comes first, so the failure has a count and a line to wipe out.
    readWith({{utc("2026-03-05T15:00:00Z"), 1}});
    profile.setInspectionReader([](QString) -> QCoro::Task<QList<ApartmentInspectionSummary>> {
        throw AppError::generic(QStringLiteral("database locked"));
        // Never reached, but it makes the lambda a coroutine: the exception then travels through
        // the task instead of being thrown by the call itself.
        co_return {};
    });
    runTask(profile.runReadInspections());
    EXPECT_FALSE(profile.busy());
    EXPECT_EQ(profile.historyLabel(), QStringLiteral("INSPECTION HISTORY"));
    EXPECT_EQ(profile.latestLine(), QString());
}

TEST_F(ApartmentProfileStateTest, WithoutAReaderTheInspectionStoreIsRead)
{
    saveInspectionOf(QStringLiteral("4B"), "2026-03-01T15:00:00Z", 1);
    saveInspectionOf(QStringLiteral("4B"), "2026-03-05T15:00:00Z", 3);
    // "14B" ends in "4B", so a count of 2 below shows that the store is matched on the whole
    // number.
    saveInspectionOf(QStringLiteral("14B"), "2026-03-01T15:00:00Z", 1);

    LocalZone zone("UTC");
    profile.setApartmentNumber(QStringLiteral("4B"));
    runTask(profile.runReadInspections());
    EXPECT_EQ(profile.historyLabel(), QStringLiteral("VIEW HISTORY (2)"));
    EXPECT_EQ(profile.latestLine(), QStringLiteral("Latest: Thu, Mar 5 • 3 defects"));
}
