/*
 * Checks the plain data rules behind the resident directory: searching, grouping by apartment,
 * merging an imported sheet and the short texts shown for a resident. The search index takes a
 * list and answers a query with positions in that list, and grouping takes such positions, so a
 * filtered view can be grouped without copying residents. The merge instead returns a whole new
 * list, in which matched residents keep their place and id and unmatched ones are appended.
 */
#include "features/residents/resident_directory_logic.h"

#include "core/directory/resident_spreadsheet_import.h"

#include "core/directory/resident_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Turns positions back into names in the order given, so a comparison checks the order of the hits
// as well as which residents were found.
QStringList namesAt(const QList<Resident>& residents, const QList<int>& positions)
{
    QStringList out;
    for (int p : positions)
        out.append(residents[p].name);
    return out;
}

QStringList apartmentsOf(const QList<ApartmentGroup>& groups)
{
    QStringList out;
    for (const auto& g : groups)
        out.append(g.apartmentNumber);
    return out;
}

} // namespace

// Each query is trimmed and compared without regard to case, and may match in the middle of a
// field. A blank query returns everybody. The query "1" finds both residents because it occurs in
// the apartments 511 and 110.
TEST(ResidentSearch, MatchesAnySearchedFieldIgnoringCaseAndSurroundingBlanks)
{
    TestEnv env;
    Resident ada = resident("1", "511", "Jordan Ellis", "JE@Example.com");
    ada.phone = "(555) 555-0142";
    ada.keyTag = "K-77";
    ada.language = "Spanish";
    ada.adaEmergency = "Wheelchair";
    Resident other = resident("2", "110", "Demo Resident");
    // Gives the query "spanish" a second possible hit, so the test fails if notes ever become
    // searchable.
    other.notes = "spanish speaker"; // notes are not searched
    ResidentSearchIndex index;
    index.setResidents({ada, other});

    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"", {"Jordan Ellis", "Demo Resident"}},
        {"   ", {"Jordan Ellis", "Demo Resident"}},
        {"511", {"Jordan Ellis"}},
        {"  ELLIS ", {"Jordan Ellis"}},
        {"je@example", {"Jordan Ellis"}},
        {"0142", {"Jordan Ellis"}},
        {"k-77", {"Jordan Ellis"}},
        {"spanish", {"Jordan Ellis"}},
        {"wheelchair", {"Jordan Ellis"}},
        {"1", {"Jordan Ellis", "Demo Resident"}},
        {"ellis110", {}}, // never across two fields
        {"nobody", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesAt(index.residents(), index.filter(QString::fromUtf8(c.query))), c.expected)
            << c.query;
    EXPECT_EQ(index.apartmentCount(), 2);
}

// The order of calls matters here: the blank query must come first, since the first real query
// makes the texts and the flag then stays set until another list is given.
TEST(ResidentSearch, MakesItsSearchTextsAtTheFirstQueryAndAfreshForANewList)
{
    TestEnv env;
    ResidentSearchIndex index;
    index.setResidents({resident("1", "4A", "Ana Ruiz"), resident("2", "4B", "Bo Lund")});
    // A list shown without a query needs no search texts.
    EXPECT_EQ(index.filter(QStringLiteral("  ")), (QList<int>{0, 1}));
    EXPECT_FALSE(index.searchTextsMade());
    EXPECT_EQ(namesAt(index.residents(), index.filter(QStringLiteral("lund"))), QStringList{"Bo Lund"});
    EXPECT_TRUE(index.searchTextsMade());
    // A new list is searched in its own texts, not in those of the list before.
    index.setResidents(
        {resident("3", "7C", "Cy Lund"), resident("4", "7D", "Di Ruiz"), resident("5", "7E", "Ed Lund")});
    // Setting a list drops the texts made for the old one. If they stayed, "lund" would still
    // match at position 1, where Bo Lund used to be and Di Ruiz is now.
    EXPECT_FALSE(index.searchTextsMade());
    EXPECT_EQ(namesAt(index.residents(), index.filter(QStringLiteral("lund"))),
              (QStringList{"Cy Lund", "Ed Lund"}));
    EXPECT_EQ(index.apartmentCount(), 3);
}

// Accents are ignored on both sides. "ANGSTRÖM" has one accent and lacks the other yet finds
// Ångström, and "reyés" finds Reyes, which has none.
TEST(ResidentSearch, FindsNamesTypedWithoutAccents)
{
    TestEnv env;
    ResidentSearchIndex index;
    index.setResidents({resident("1", "4A", "Anders Ångström"), resident("2", "4B", "María Peña"),
                        resident("3", "5C", "Dana Reyes")});
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"angstrom", {"Anders Ångström"}},
        {"ANGSTRÖM", {"Anders Ångström"}},
        {"maria pena", {"María Peña"}},
        {"reyés", {"Dana Reyes"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesAt(index.residents(), index.filter(QString::fromUtf8(c.query))), c.expected)
            << c.query;
}

TEST(ResidentGrouping, GroupsInApartmentOrderKeepingListOrderWithinAGroup)
{
    const QList<Resident> list = {resident("a", "1001", "A"), resident("b", "2", "B"),
                                  resident("c", "110", "C"),  resident("d", "2", "D"),
                                  resident("e", "12a", "E"),  resident("f", "12B", "F")};
    const auto groups = groupByApartment(list, {0, 1, 2, 3, 4, 5});
    // Apartments sort by their number, then by letter without regard to case. Plain text order
    // would put "1001" first and "12B" before "12a".
    EXPECT_EQ(apartmentsOf(groups), (QStringList{"2", "12a", "12B", "110", "1001"}));
    // Positions refer to the full list, not to places within the group: B and D, both in apartment
    // 2, stand at 1 and 3.
    EXPECT_EQ(groups[0].residents, (QList<int>{1, 3}));
    // Only the given (filtered) positions are grouped.
    EXPECT_EQ(apartmentsOf(groupByApartment(list, {2, 0})), (QStringList{"110", "1001"}));
}

// The names differ, so the match rests on the apartment and the e-mail, compared without outer
// blanks and case. Filled sheet values replace the stored ones, while blank ones leave them. The
// id, status, dates, notes and picture bytes come from the stored record.
TEST(ResidentImportMerge, KeepsTheStoredRecordOfAMatchAndTakesTheSheetsValues)
{
    Resident stored = resident("kept-id", "101", "Old Name", "ana@example.com");
    stored.phone = "111";
    stored.keyTag = "K1";
    stored.language = "English";
    stored.status = Resident::MovedOut;
    stored.moveInDate = "2023-01-02";
    stored.moveOutDate = "2024-02-03";
    stored.notes = "note";
    stored.photoBase64 = "cGhvdG8=";
    stored.photoPath = "org/residents/kept-id.png";

    Resident sheet = resident("101_3_1", " 101 ", "Ana New", " ANA@example.com ");
    sheet.phone = "222";
    sheet.keyTag = "  "; // blank: the stored value stays
    sheet.adaEmergency = "Ramp";

    const QList<Resident> merged = ResidentSpreadsheetImport::mergeInto({stored}, {sheet});
    ASSERT_EQ(merged.size(), 1);
    const Resident& r = merged[0];
    EXPECT_EQ(r.id, "kept-id");
    // Blanks are ignored for matching but not removed from the value taken over, as the e-mail
    // below shows too.
    EXPECT_EQ(r.apartmentNumber, " 101 ");
    EXPECT_EQ(r.name, "Ana New");
    EXPECT_EQ(r.phone, "222");
    EXPECT_EQ(r.email, " ANA@example.com ");
    EXPECT_EQ(r.keyTag, "K1");
    EXPECT_EQ(r.language, "English");
    EXPECT_EQ(r.adaEmergency, "Ramp");
    EXPECT_EQ(r.status, Resident::MovedOut);
    EXPECT_EQ(r.moveInDate, "2023-01-02");
    EXPECT_EQ(r.moveOutDate, "2024-02-03");
    EXPECT_EQ(r.notes, "note");
    EXPECT_EQ(r.photoBase64, "cGhvdG8=");
    // The stored path is cleared although the picture bytes above are kept, so code after a merge
    // cannot count on the path.
    EXPECT_EQ(r.photoPath, "");
}

// The apartment must agree in every match; then either the e-mail or the name is enough. Ana's
// e-mail arriving for apartment 102 therefore matches neither s1, which is in 101, nor s2, which
// has another name and no e-mail.
TEST(ResidentImportMerge, MatchesByApartmentAndEitherEmailOrName)
{
    const QList<Resident> stored = {resident("s1", "101", "Ana Diaz", "ana@example.com"),
                                    resident("s2", "102", "Ben Ode", "")};
    const struct {
        const char* label;
        Resident incoming;
        QString matchedId; // empty: appended
    } cases[] = {
        {"same e-mail, other name", resident("i", "101", "Ana D.", "ANA@example.com"), "s1"},
        {"same name, other e-mail", resident("i", "101", " ana diaz ", "new@example.com"), "s1"},
        {"same name, no e-mail", resident("i", "102", "BEN ODE", ""), "s2"},
        {"same e-mail in another apartment", resident("i", "102", "Ana D.", "ana@example.com"), ""},
        {"neither", resident("i", "101", "Carl", "carl@example.com"), ""},
    };
    for (const auto& c : cases) {
        const QList<Resident> merged = ResidentSpreadsheetImport::mergeInto(stored, {c.incoming});
        if (c.matchedId.isEmpty()) {
            // Two residents are stored, so an appended one makes three and stands last, at
            // position 2.
            ASSERT_EQ(merged.size(), 3) << c.label;
            EXPECT_EQ(merged[2].id, "i") << c.label;
        } else {
            ASSERT_EQ(merged.size(), 2) << c.label;
            // A match is updated in place: s1 stays at position 0 and s2 at 1.
            const auto& m = merged[c.matchedId == "s1" ? 0 : 1];
            EXPECT_EQ(m.id, c.matchedId) << c.label;
            EXPECT_EQ(m.name, c.incoming.name) << c.label;
        }
    }
}

// Incoming rows are also matched against rows merged before them. The second row finds the first
// by apartment 101 and the name without regard to case, so the first id stays and the later
// spelling "ana" wins.
TEST(ResidentImportMerge, ASecondRowOfTheSameResidentReplacesTheFirstOneOfTheSameImport)
{
    const QList<Resident> merged = ResidentSpreadsheetImport::mergeInto(
        {}, {resident("101_1_5", "101", "Ana"), resident("101_2_5", "101", "ana")});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].id, "101_1_5");
    EXPECT_EQ(merged[0].name, "ana");
}

TEST(ResidentDirectoryDisplay, ContactLineDemoDataAndBadgeHash)
{
    TestEnv env;
    Resident r = resident("1", "5", "A", "a@example.com");
    r.phone = "555";
    r.keyTag = "K9";
    r.adaEmergency = "Oxygen";
    EXPECT_EQ(residentContactLine(r), "555 • a@example.com • Key: K9 • ADA/Emergency: Oxygen");
    // Empty parts are left out together with their labels and separators, so a resident without
    // contact data gives an empty line.
    EXPECT_EQ(residentContactLine(resident("2", "5", "B")), "");

    const QList<Resident> demo = demoResidents();
    ASSERT_EQ(demo.size(), 3);
    EXPECT_EQ(demo[0].id, "demo-110");
    EXPECT_EQ(demo[0].keyTag, "DEMO");
    EXPECT_EQ(demo[2].name, "Ellis Jordan");
    EXPECT_EQ(demo[2].phone, "(555) 555-0187");
    for (const Resident& d : demo) {
        EXPECT_EQ(d.status, Resident::Occupied);
        EXPECT_EQ(d.language, "English");
        EXPECT_EQ(d.email, "");
    }

    // The import's name hash of "abc" is 756227931.
    EXPECT_EQ(apartmentBadge("abc"), 3);
    // The badge follows from the text alone, so an apartment keeps the same one wherever it is
    // shown.
    EXPECT_EQ(apartmentBadge("110"), apartmentBadge(QStringLiteral("110")));
}
