#include "core/parking/garage_snapshot.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject garageDocument(const char* id, const char* assignment, const char* type, const char* expires)
{
    return {{"id", id}, {"assignment_id", assignment}, {"document_type", type}, {"expires_on", expires}};
}

// Two spaces, one assigned; the documents newest upload first, with an older registration under
// the newer one; a stray non-object row in every list.
GarageSnapshot sampleGarage()
{
    ParkingBuildingRows rows;
    rows.apartments = {QJsonObject{{"id", "ap1"}, {"apartment_number", "4B"}}, 7};
    rows.residents = {QJsonObject{{"id", "r1"}, {"name", "Ana"}, {"apartment_id", "ap1"}}, "stray"};
    rows.spaces = {QJsonObject{{"id", "s2"}, {"label", "P2"}}, QJsonObject{{"id", "s1"}, {"label", "P1"}},
                   QJsonValue()};
    rows.assignments = {QJsonObject{{"id", "a1"}, {"parking_space_id", "s1"}, {"resident_id", "r1"}}, 1};
    const QJsonArray documents{garageDocument("d3", "a1", "registration", "2027-01-01"),
                               garageDocument("d2", "a1", "insurance", "2030-01-01"),
                               garageDocument("d1", "a1", "registration", "2030-01-01"),
                               garageDocument("d0", "a1", "driver_license", "2030-01-01"), false};
    return GarageSnapshot(rows, documents, QByteArray(), std::nullopt);
}

} // namespace

// Only object rows are kept, and each lookup finds its row by its own key.
TEST(GarageSnapshotTest, TheLookupsFindTheRowsReadAndNothingElse)
{
    const GarageSnapshot garage = sampleGarage();
    EXPECT_EQ(garage.spaces().size(), 2);
    EXPECT_EQ(garage.apartments().size(), 1);
    EXPECT_EQ(garage.residents().size(), 1);
    EXPECT_EQ(garage.assignments().size(), 1);
    EXPECT_EQ(garage.documents().size(), 4);

    EXPECT_EQ(garage.space("s2")->value("label").toString(), "P2");
    EXPECT_FALSE(garage.space("a1"));
    EXPECT_EQ(garage.resident("r1")->value("name").toString(), "Ana");
    EXPECT_EQ(garage.assignment("a1")->value("parking_space_id").toString(), "s1");
    EXPECT_EQ(garage.document("d2")->value("document_type").toString(), "insurance");
    EXPECT_EQ(garage.assignmentOf("s1")->value("id").toString(), "a1");
    EXPECT_FALSE(garage.assignmentOf("s2"));
    EXPECT_EQ(garage.apartmentNumber("ap1"), "4B");
    EXPECT_EQ(garage.apartmentNumber(QJsonValue()), "");
    EXPECT_EQ(garage.availableCount(), 1);
}

// The newest document of a type is the first read; the three are current only while each is.
TEST(GarageSnapshotTest, TheNewestDocumentOfEachTypeDecidesWhetherTheyAreCurrent)
{
    const GarageSnapshot garage = sampleGarage();
    EXPECT_EQ(garage.latestDocument("a1", "registration")->value("id").toString(), "d3");
    EXPECT_FALSE(garage.latestDocument("a2", "registration"));
    EXPECT_TRUE(garage.documentsCurrent("a1", QDate(2027, 1, 1)));
    EXPECT_FALSE(garage.documentsCurrent("a1", QDate(2027, 1, 2))) << "the newest registration expired";
    EXPECT_FALSE(garage.documentsCurrent("a2", QDate(2027, 1, 1))) << "no documents";

    const GarageSnapshot none;
    EXPECT_EQ(none.availableCount(), 0);
    EXPECT_FALSE(none.planAspectRatio());
}
