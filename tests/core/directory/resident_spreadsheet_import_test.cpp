/*
 * Checks how resident spreadsheets become directory records. Most tests build a small workbook in
 * memory, pass it to importBytes and inspect the residents, apartment metadata and counts of
 * skipped rows and unreadable values that come back. Others call the header, hash, footage and
 * date readers directly, because those decide what each cell means. The merge tests feed imported
 * residents into an existing directory, where identifiers built from apartment, row and name hash
 * tie a repeated import to the records it made before. The last group drives the same import
 * through a fake file picker and a coroutine.
 */
#include "core/app_error.h"
#include "core/directory/resident_directory_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "platform/environment.h"
#include "support/coro.h"
#include "support/fake_file_picker.h"
#include "support/test_env.h"
#include "support/test_workbook.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Import = ResidentSpreadsheetImport;
namespace wb = test_workbook;

// Keeps the order of the result and any repeats, so a comparison against a literal list checks
// sequence and count as well as content.
QStringList ids(const ResidentImportResult& result)
{
    QStringList out;
    for (const Resident& r : result.residents)
        out << r.id;
    return out;
}

QStringList apartments(const ResidentImportResult& result)
{
    QStringList out;
    for (const Resident& r : result.residents)
        out << r.apartmentNumber;
    return out;
}

// Turns a failed import into its text so that tests can compare it as a plain value. An import
// that succeeds yields "(no failure)", which matches no expected message and so shows up as a
// mismatch. Only AppError is caught; another exception type escapes and fails the calling test.
QString failureOf(const QByteArray& bytes)
{
    try {
        ResidentDirectoryService::importBytes(bytes);
    } catch (const AppError& error) {
        return error.text();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// ---- Header row ----

TEST(ResidentImport, HeaderBelowATitleAndABlankRowStartsTheDataAfterIt)
{
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Maple Court resident list"},
        {},
        {"Unit", "Resident Name", "Phone"},
        {"101", "abc", "555-0101"},
    }));
    // ASSERT rather than EXPECT: the lines below index into the list, so the test has to stop here
    // if it is empty.
    ASSERT_EQ(result.residents.size(), 1);
    // The middle part is the zero-based row in the sheet, not the position among the data rows.
    // The title is row 0, the blank row 1, the header row 2 and this resident row 3, so the blank
    // row has to be counted too.
    EXPECT_EQ(result.residents[0].id, QStringLiteral("101_3_756227931"));
    EXPECT_EQ(result.residents[0].phone, QStringLiteral("555-0101"));
    EXPECT_EQ(result.sheetName, QStringLiteral("Residents"));
    // Rows up to and including the header are not counted as skipped, neither the title nor the
    // blank one.
    EXPECT_EQ(result.skippedRows, 0);
}

TEST(ResidentImport, RequiredColumnsFoundOverTwoRowsMakeTheSecondTheHeader)
{
    // Unit in row 0, Name in row 1: row 1 is the header, with the apartment column from row 0.
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit"},
        {"", "Name"},
        {"7", "Ana Ruiz"},
    }));
    ASSERT_EQ(result.residents.size(), 1);
    EXPECT_EQ(result.residents[0].apartmentNumber, QStringLiteral("7"));
    EXPECT_EQ(result.residents[0].name, QStringLiteral("Ana Ruiz"));
    // Only the prefix is checked: apartment 7 at sheet row 2, the first row after the second
    // header row.
    EXPECT_TRUE(result.residents[0].id.startsWith(QStringLiteral("7_2_")));
}

TEST(ResidentImport, HeadersMatchWhateverTheirCaseAndPunctuation)
{
    // Headers are compared after normalisation, so "E-mail" and "Sq. Ft." are found despite their
    // punctuation. "Unit Type" sits beside "Apartment #" and must feed the metadata: taken as the
    // apartment column it would give "Studio" where "12B" is expected.
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Apartment #", "Tenant Name", "E-mail", "Key Tag", "Lenguage", "Cell Phone", "Unit Type", "Sq. Ft."},
        {"12B", "Mia Park", "mia@example.com", "K-12", "Korean", "555-1212", "Studio", "540"},
    }));
    ASSERT_EQ(result.residents.size(), 1);
    const Resident& r = result.residents[0];
    EXPECT_EQ(r.apartmentNumber, QStringLiteral("12B"));
    EXPECT_EQ(r.name, QStringLiteral("Mia Park"));
    EXPECT_EQ(r.email, QStringLiteral("mia@example.com"));
    EXPECT_EQ(r.keyTag, QStringLiteral("K-12"));
    EXPECT_EQ(r.language, QStringLiteral("Korean"));
    EXPECT_EQ(r.phone, QStringLiteral("555-1212"));
    // The sheet has no status column, so this is the status an imported resident gets by default.
    EXPECT_EQ(r.status, Resident::Occupied);
    EXPECT_EQ(result.metadataOf(QStringLiteral("12B")),
              (ApartmentImportMetadata{QStringLiteral("Studio"), 540}));
}

TEST(ResidentImport, TheLaterOfTwoAdaColumnsWins)
{
    // Both headers map to the same field. With a value in each, the column further right
    // overwrites the earlier one: "wheelchair" is read first and "Sam 555-0000" remains.
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit", "Name", "ADA / Emergency", "Emergency Contact"},
        {"101", "Lee", "wheelchair", "Sam 555-0000"},
    }));
    ASSERT_EQ(result.residents.size(), 1);
    EXPECT_EQ(result.residents[0].adaEmergency, QStringLiteral("Sam 555-0000"));
}

TEST(ResidentImport, NormalisedHeaders)
{
    // Normalising lowercases and drops spaces and punctuation, so " Move-In / Date " becomes
    // "moveindate". An accented letter is dropped, not replaced by its base letter: "Résident"
    // becomes "rsident", which is not "resident".
    const struct {
        const char* header;
        const char* normalised;
    } cases[] = {
        {"Apartment #", "apartment"},       {"Unit No.", "unitno"},  {"E-mail", "email"}, {"Sq. Ft.", "sqft"},
        {" Move-In / Date ", "moveindate"}, {"Résident", "rsident"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Import::normalizeHeader(QString::fromUtf8(c.header)), QString::fromUtf8(c.normalised))
            << c.header;
}

// ---- Rows ----

TEST(ResidentImport, ApartmentValuesThatAreNoApartmentAreSkipped)
{
    // These two sit on either side of the length limit: 32 characters are still an apartment, 33
    // are not.
    const QString longest(32, u'A');
    const QString tooLong(33, u'A');
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit", "Name"},
        {"N/A", "One"},
        {"-", "Two"},
        {"", "Three"},
        {tooLong, "Four"},
        {"-12", "Five"},
        {"none", "Six"},
        {"12B", "Seven"},
        {"#5", "Eight"},
        {"PH 2", "Nine"},
        {longest, "Ten"},
        {"12/B_1.a-x", "Eleven"},
        {"101", ""},
    }));
    EXPECT_EQ(apartments(result), (QStringList{"12B", "#5", "PH 2", longest, "12/B_1.a-x"}));
    // Six rows fall out for their apartment value (N/A, -, blank, the 33-character one, -12, none)
    // and the last for its blank name, which makes 7. With the 5 accepted rows that accounts for
    // the 12 data rows, so no row vanishes uncounted.
    EXPECT_EQ(result.skippedRows, 7);
}

TEST(ResidentImport, IdentifiersJoinApartmentRowAndNameHash)
{
    // The exact number is pinned because the hash is part of the identifiers a directory stores.
    // If the hash changed, the same sheet would produce new identifiers and the merge could no
    // longer find earlier records by them.
    EXPECT_EQ(Import::nameHash(QStringLiteral("abc")), 756227931u);
    EXPECT_EQ(Import::nameHash(QString()), 1u); // 0 becomes 1
    // Code units, not bytes: a name outside Latin-1 hashes its UTF-16 units.
    EXPECT_NE(Import::nameHash(QStringLiteral("Zoë")), Import::nameHash(QStringLiteral("Zoe")));

    // Two identical rows stay two residents at this stage, told apart only by the row part of the
    // identifier, 1 and 2. Collapsing them is left to the merge.
    const QByteArray sheet = wb::ofText({{"Unit", "Name"}, {"101", "abc"}, {"101", "abc"}});
    const auto first = ResidentDirectoryService::importBytes(sheet);
    EXPECT_EQ(ids(first), (QStringList{"101_1_756227931", "101_2_756227931"}));
    // The same sheet again gives the same identifiers.
    EXPECT_EQ(ids(ResidentDirectoryService::importBytes(sheet)), ids(first));
}

TEST(ResidentImport, BlankRowsAfterTheDataCountAsSkipped)
{
    // Formatted blank cells keep their rows in the file.
    const QByteArray bytes = wb::make({{QStringLiteral("Residents"),
                                        {
                                            {QStringLiteral("Unit"), QStringLiteral("Name")},
                                            {QStringLiteral("101"), QStringLiteral("Ada")},
                                            {wb::Blank{}},
                                            {wb::Blank{}, wb::Blank{}},
                                        }}});
    const auto result = ResidentDirectoryService::importBytes(bytes);
    EXPECT_EQ(result.residents.size(), 1);
    // The two blank rows lie below the header, so unlike a blank row above it they are counted.
    EXPECT_EQ(result.skippedRows, 2);
}

TEST(ResidentImport, NumberCellsReadAsTheirDigits)
{
    // Apartment numbers and footages typed as numbers: 101, not 101.0; 850.5 rounds to 851.
    const QByteArray bytes =
        wb::make({{QStringLiteral("Residents"),
                   {
                       {QStringLiteral("Unit"), QStringLiteral("Name"), QStringLiteral("SF")},
                       {101.0, QStringLiteral("Ada"), 850.5},
                       {102.0, QStringLiteral("Bo"), 900.0},
                   }}});
    const auto result = ResidentDirectoryService::importBytes(bytes);
    // The digits matter beyond display: "101.0" would be a different apartment from a "101" typed
    // as text, and would also end up in the identifier.
    EXPECT_EQ(apartments(result), (QStringList{"101", "102"}));
    EXPECT_EQ(result.metadataOf(QStringLiteral("101"))->squareFootage, 851);
    EXPECT_EQ(result.metadataOf(QStringLiteral("102"))->squareFootage, 900);
}

// ---- Apartment data ----

TEST(ResidentImport, ApartmentDataComesFromEveryRowThatNamesAnApartment)
{
    const auto result = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit", "Name", "Unit Type", "Square Feet"},
        {"101", "Ada", "2 Bedrooms", "1,250 sq ft"},
        {"102", "", "Studio", "480"},    // no resident, still the unit's data
        {"103", "Bo", "", "n/a"},        // neither: nothing recorded
        {"104", "Cy", "", "610"},        // footage only: type "Other"
        {"N/A", "Di", "Penthouse", "9"}, // not an apartment for residents, data still kept
        {"101", "Ed", "Loft", ""},       // a later row replaces the first, in its place
    }));
    // Entries stand in order of first appearance. The second 101 row replaces the whole entry and
    // does not fill gaps, so the 1250 read from the first row is gone and only "Loft" remains. 103
    // is absent because it has neither a type nor a footage.
    EXPECT_EQ(result.apartmentMetadata, (QList<std::pair<QString, ApartmentImportMetadata>>{
                                            {"101", {"Loft", std::nullopt}},
                                            {"102", {"Studio", 480}},
                                            {"104", {"Other", 610}},
                                            {"N/A", {"Penthouse", 9}},
                                        }));
    // Counts distinct apartments among the residents, not metadata entries: 101 has two residents
    // but counts once, 102 has none, and N/A is not accepted as an apartment.
    EXPECT_EQ(result.apartmentCount(), 3); // 101, 103, 104
}

// A cell's reading: a value, nothing, or unreadable (left empty and counted).
template <typename T> CellReading<T> value(T v)
{
    return {.value = std::move(v)};
}
TEST(ResidentImport, FootageIsReadWholeOrLeftEmpty)
{
    // Neither of these holds a value; the flag is what separates them. A placeholder such as "n/a"
    // costs nothing, while text that was meant as a value but cannot be read is reported in the
    // import's count.
    const CellReading<qint64> none{};
    const CellReading<qint64> unread{.unreadable = true};
    // Fractions round to the nearest whole number, halves up: 850.5 gives 851, 850.4 gives 850. A
    // comma is accepted only where it groups thousands correctly, so "1,250" reads and "1,25" does
    // not. A dot followed by three digits could be a thousands mark, so "1.250" and "12.500" are
    // refused, but "1250.000" is accepted because four digits before the dot rule that reading
    // out.
    const struct {
        const char* text;
        CellReading<qint64> read;
    } cases[] = {
        {"850", value<qint64>(850)},
        {"850.5", value<qint64>(851)},
        {"850.4", value<qint64>(850)},
        {"1250.000", value<qint64>(1250)},
        {"1,250 sq ft", value<qint64>(1250)},
        {"1,250.75", value<qint64>(1251)},
        {" 900 SQ. FT. ", value<qint64>(900)},
        {"640sf", value<qint64>(640)},
        {"700 square feet", value<qint64>(700)},
        {"0", value<qint64>(0)},
        // Placeholders and blanks: no value, nothing to count.
        {"", none},
        {"n/a", none},
        {"-", none},
        // Not one number as written: never a part of it.
        {"1 250 sq ft", unread},
        {"1.250", unread},
        {"12.500", unread},
        {"1,25", unread},
        {"1,2500", unread},
        {"12 x 20", unread},
        {"approx. 700", unread},
        {"large", unread},
        {"9999999999999999", unread},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Import::readSquareFootage(QString::fromUtf8(c.text)), c.read) << c.text;
}

// ---- Dates ----

TEST(ResidentImport, MoveDatesAreReadWholeOrLeftEmpty)
{
    const CellReading<QString> none{};
    const CellReading<QString> unread{.unreadable = true};
    // Slashed or dashed dates are read month first, so "03/05/2024" is 5 March and "13/05/2024"
    // has no valid month. A bare number is an Excel day serial, 45356 being 2024-03-05, and its
    // fraction is the time of day, which is dropped. "2019" is refused although it is a number,
    // since as a serial it would quietly become a day in 1905.
    const struct {
        const char* text;
        CellReading<QString> read;
    } cases[] = {
        {"2024-03-05", value<QString>("2024-03-05")},
        {"2024-3-5", value<QString>("2024-03-05")},
        {"2024-03-05T10:30:00", value<QString>("2024-03-05")},
        {"03/05/2024", value<QString>("2024-03-05")},
        {"3-5-2024", value<QString>("2024-03-05")},
        {"45356", value<QString>("2024-03-05")},
        {"45356.75", value<QString>("2024-03-05")},
        {"", none},
        {"n/a", none},
        // A year alone, day.month.year, a two-digit year, impossible days, words.
        {"2019", unread},
        {"59", unread},
        {"05.03.2024", unread},
        {"1/2/69", unread},
        {"3/5/24", unread},
        {"3/5-2024", unread},
        {"13/05/2024", unread},
        {"2024-02-30", unread},
        {"March 5th", unread},
        {"soon", unread},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Import::readDate(QString::fromUtf8(c.text)), c.read) << c.text;
    // The flag selects Excel's 1904 date system, whose serials run 1462 days behind the usual
    // ones: 43890 + 1462 = 45352, which is 2024-03-01.
    EXPECT_EQ(Import::readDate(QStringLiteral("43890"), true), value<QString>("2024-03-01"));
}

TEST(ResidentImport, MoveDateColumnsOfAWorkbook)
{
    // Covers three ways a date reaches a cell: a number formatted as a date, a plain serial number
    // and text. Bo's blank move-out must not raise the unreadable count.
    const QByteArray bytes = wb::make(
        {{QStringLiteral("Residents"),
          {
              {QStringLiteral("Unit"), QStringLiteral("Name"), QStringLiteral("Move-In Date"),
               QStringLiteral("Move Out")},
              {QStringLiteral("101"), QStringLiteral("Ada"), wb::NumberAsDate{QDate(2023, 11, 2)}, 45356.0},
              {QStringLiteral("102"), QStringLiteral("Bo"), QStringLiteral("7/4/2022"), QStringLiteral("")},
          }}});
    const auto result = ResidentDirectoryService::importBytes(bytes);
    ASSERT_EQ(result.residents.size(), 2);
    EXPECT_EQ(result.residents[0].moveInDate, QStringLiteral("2023-11-02"));
    EXPECT_EQ(result.residents[0].moveOutDate, QStringLiteral("2024-03-05"));
    EXPECT_EQ(result.residents[1].moveInDate, QStringLiteral("2022-07-04"));
    EXPECT_EQ(result.unreadableValues, 0);
}

// What a sheet gives that cannot be read whole is left empty, never another value, and counted:
// a resident's dates, and a footage on any row (one without a resident too).
TEST(ResidentImport, UnreadableValuesOfASheetAreLeftEmptyAndCounted)
{
    const QByteArray bytes =
        wb::make({{QStringLiteral("Residents"),
                   {
                       {QStringLiteral("Unit"), QStringLiteral("Name"), QStringLiteral("Move-in"),
                        QStringLiteral("Move-out"), QStringLiteral("Unit Type"), QStringLiteral("Sq Ft")},
                       {QStringLiteral("101"), QStringLiteral("Ada"), 2019.0, QStringLiteral("05.03.2024"),
                        QStringLiteral("Loft"), QStringLiteral("1 250 sq ft")},
                       {QStringLiteral("102"), QStringLiteral("Bo"), QStringLiteral("1/2/69"),
                        QStringLiteral("n/a"), QStringLiteral(""), QStringLiteral("1.250")},
                       {QStringLiteral("103"), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                        QStringLiteral("Studio"), QStringLiteral("12 x 20")},
                   }}});
    const auto result = ResidentDirectoryService::importBytes(bytes);
    ASSERT_EQ(result.residents.size(), 2);
    for (const Resident& r : result.residents) {
        EXPECT_EQ(r.moveInDate, QString()) << r.name.toStdString();
        EXPECT_EQ(r.moveOutDate, QString()) << r.name.toStdString();
    }
    // 102 has no entry: its type is blank and its footage unreadable, so nothing is left to
    // record. 101 and 103 keep their type with an empty footage.
    EXPECT_EQ(result.apartmentMetadata, (QList<std::pair<QString, ApartmentImportMetadata>>{
                                            {"101", {"Loft", std::nullopt}},
                                            {"103", {"Studio", std::nullopt}},
                                        }));
    // Ada gives three (both dates and the footage), Bo two (move-in and footage, as "n/a" is a
    // placeholder), and the row without a resident one.
    EXPECT_EQ(result.unreadableValues, 6);
}

// ---- Failures ----

TEST(ResidentImport, FailuresSayWhatIsMissing)
{
    // A valid archive whose workbook lists no sheets, as opposed to the next one, which has a
    // sheet without rows. The two fail with different messages.
    const QByteArray noSheet = wb::zip({
        {QStringLiteral("xl/workbook.xml"),
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"},
    });
    const QByteArray emptySheet = wb::make({{QStringLiteral("Empty"), {}}});
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {noSheet, "Exception: The workbook contains no readable sheets."},
        {emptySheet, "Exception: The selected worksheet is empty."},
        {wb::ofText({{"Apartment", "Phone"}, {"101", "555"}}),
         "Exception: Could not find resident name and apartment/unit columns. Use headers such as Name or "
         "Resident Name, and Apartment # or Unit."},
        {wb::ofText({{"Unit", "Name"}, {"N/A", "Ada"}, {"101", ""}}),
         "Exception: No resident records were found after the directory header."},
        {QByteArray("Unit,Name\n101,Ada\n"), "Exception: The file is not an Excel workbook (.xlsx)."},
    };
    // The whole text is compared, so rewording a message in the importer means changing it here
    // too.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.bytes), c.text);
}

// ---- Merge ----

TEST(ResidentImport, MergeKeepsWhatTheDirectoryKnowsAndCollapsesRepeatedRows)
{
    Resident stored;
    stored.id = QStringLiteral("kept-id");
    stored.apartmentNumber = QStringLiteral("101");
    stored.name = QStringLiteral("Ada Lovelace");
    // Differs from the sheet's address in case and by a trailing space; the match has to ignore
    // both, since the names differ and cannot link the two records.
    stored.email = QStringLiteral("ADA@example.com ");
    stored.phone = QStringLiteral("555-0000");
    stored.status = Resident::MovedOut;
    stored.moveInDate = QStringLiteral("2020-01-01");
    stored.notes = QStringLiteral("cat");
    stored.photoBase64 = QStringLiteral("cGhvdG8=");
    stored.photoPath = QStringLiteral("org/residents/kept-id.png");

    const auto imported = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit", "Name", "Email", "Phone", "Language", "Move-in"},
        {"101", "Ada King", "ada@example.com", "", "English", "2021-06-01"},
        {"102", "Bo", "", "555-2", "", ""},
        {"102", "Bo", "", "555-2", "", ""},
    }));
    const QList<Resident> merged = Import::mergeInto({stored}, imported.residents);
    ASSERT_EQ(merged.size(), 2);
    const Resident& ada = merged[0];
    EXPECT_EQ(ada.id, QStringLiteral("kept-id"));
    EXPECT_EQ(ada.name, QStringLiteral("Ada King"));  // matched by e-mail, takes the sheet's name
    EXPECT_EQ(ada.phone, QStringLiteral("555-0000")); // blank in the sheet: kept
    EXPECT_EQ(ada.language, QStringLiteral("English"));
    EXPECT_EQ(ada.status, Resident::MovedOut);
    // The sheet says 2021-06-01, but a move-in date already stored wins, unlike the name and the
    // e-mail match's other contact values.
    EXPECT_EQ(ada.moveInDate, QStringLiteral("2020-01-01"));
    EXPECT_EQ(ada.notes, QStringLiteral("cat"));
    EXPECT_EQ(ada.photoBase64, QStringLiteral("cGhvdG8="));
    EXPECT_EQ(ada.photoPath, QString()); // the next push uploads the kept photo again
    // Two identical rows: one resident, with the first row's identifier.
    EXPECT_EQ(merged[1].id, imported.residents[1].id);
}

// The sheet imported before, then a name corrected here: the row whose identifier the directory
// holds is that resident, whatever its name now, and never a second record under the identifier.
TEST(ResidentImport, ARowWhoseIdentifierTheDirectoryHoldsIsThatResident)
{
    const QByteArray sheet = wb::ofText({
        {"Unit", "Name", "Phone", "Email"},
        {"101", "Jon Smith", "555-0101", ""},
        {"101", "Mary Smith", "", ""},
    });
    const auto first = ResidentDirectoryService::importBytes(sheet);
    // Merging into an empty directory takes both rows as new residents with their sheet
    // identifiers, which the second import below relies on.
    QList<Resident> directory = Import::mergeInto({}, first.residents);
    ASSERT_EQ(directory.size(), 2);
    directory[0].name = QStringLiteral("John Smith"); // the correction
    directory[0].phone = QStringLiteral("555-9999");
    // Another resident of the apartment, added here, holds the sheet's old spelling.
    Resident namesake;
    namesake.id = QStringLiteral("added-here");
    namesake.apartmentNumber = QStringLiteral("101");
    namesake.name = QStringLiteral("Jon Smith");
    directory.append(namesake);

    // Same rows, positions and names as the first sheet, so the identifiers come out the same;
    // only Jon's e-mail is new.
    const auto again = ResidentDirectoryService::importBytes(wb::ofText({
        {"Unit", "Name", "Phone", "Email"},
        {"101", "Jon Smith", "555-0101", "jon@example.com"},
        {"101", "Mary Smith", "", ""},
    }));
    const QList<Resident> merged = Import::mergeInto(directory, again.residents);
    ASSERT_EQ(merged.size(), 3);
    QStringList ids;
    for (const Resident& r : merged)
        ids.append(r.id);
    // removeDuplicates returns how many entries it removed, so 0 means that the identifiers are
    // unique.
    EXPECT_EQ(ids.removeDuplicates(), 0) << ids.join(u' ').toStdString();
    const Resident& john = merged[0];
    EXPECT_EQ(john.id, first.residents[0].id);
    EXPECT_EQ(john.name, QStringLiteral("John Smith")); // the correction stands
    EXPECT_EQ(john.phone, QStringLiteral("555-0101"));  // the sheet's contact values win
    EXPECT_EQ(john.email, QStringLiteral("jon@example.com"));
    // A match by apartment and name tried before the identifier would pick this record and give it
    // the phone and e-mail meant for John.
    EXPECT_EQ(merged[2], namesake); // untouched: the row was already someone
}

// The merge finds the sheet's residents by the directory's index of identifiers when it is given
// one, walking the directory only for an apartment's residents or when the index cannot answer
// (an identifier it does not know, or a place that does not hold it): whichever way, it merges
// as the walk alone does.
TEST(ResidentImport, AMergeThroughTheDirectorysIndexGivesWhatTheWalkGives)
{
    const auto resident = [](const char* id, const char* apartment, const char* name) {
        Resident r;
        r.id = QString::fromLatin1(id);
        r.apartmentNumber = QString::fromLatin1(apartment);
        r.name = QString::fromLatin1(name);
        return r;
    };
    const QList<Resident> directory{resident("a", "7", "Ana"), resident("b", "7", "Bob"),
                                    resident("c", "8", "Cy"), resident("d", "9", "Di")};
    Resident bob = resident("b", "7", "Robert");
    bob.phone = QStringLiteral("555-0100");
    // Carries an identifier the directory lacks, so only apartment and name can lead to "a", and
    // only if the spaces around 7 and the capitals are ignored.
    Resident ana = resident("x1", " 7 ", "ANA");
    ana.phone = QStringLiteral("555-0101");
    const struct {
        const char* name;
        QList<Resident> sheet;
    } sheets[] = {
        {"by identifier", {bob, resident("c", "8", "Cy")}},
        {"by apartment and name", {ana}},
        {"new, twice", {resident("x2", "9", "Eve"), resident("x3", "9", "Eve")}},
        {"all of them",
         {ana, bob, resident("x2", "9", "Eve"), resident("x2", "9", "Eve"), resident("d", "9", "Di")}},
    };
    // Maps each identifier to its position in the directory list, so it holds only while that list
    // keeps its order; here the list is const.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < directory.size(); ++i)
        index.insert(directory[i].id, i);
    // The lookups answer in different ways: a position, -1 for an identifier missing from the
    // hash, or no answer at all for "b". The last one sends "c" to position 0, where "a" stands;
    // unless the merge checks the record it finds there, Cy's row would be merged into Ana.
    const struct {
        const char* name;
        Import::IndexOfId indexOf;
    } lookups[] = {
        {"the index", [&](const QString& id) { return std::optional<qsizetype>(index.value(id, -1)); }},
        {"an index that does not know b",
         [&](const QString& id) {
             return id == u"b" ? std::nullopt : std::optional<qsizetype>(index.value(id, -1));
         }},
        {"an index out of date",
         [&](const QString& id) { return std::optional<qsizetype>(id == u"c" ? 0 : index.value(id, -1)); }},
    };
    for (const auto& sheet : sheets) {
        // Without a lookup the merge walks the directory, and its result is the yardstick for the
        // three lookups below.
        const Import::Merge walked = Import::mergeChanges(directory, sheet.sheet);
        EXPECT_EQ(Import::mergeInto(directory, sheet.sheet).size(),
                  directory.size() + walked.appended.size());
        for (const auto& lookup : lookups) {
            SCOPED_TRACE(std::string(sheet.name) + ", " + lookup.name);
            const Import::Merge found = Import::mergeChanges(directory, sheet.sheet, lookup.indexOf);
            EXPECT_EQ(found.replaced, walked.replaced);
            EXPECT_EQ(found.appended, walked.appended);
        }
    }
    const Import::Merge all = Import::mergeChanges(directory, sheets[3].sheet, lookups[0].indexOf);
    // Ana, Bob and Di. Di counts although her row changes nothing, and the two Eve rows make the
    // single appended resident.
    ASSERT_EQ(all.replaced.size(), 3);
    EXPECT_EQ(all.replaced[0].second.phone, u"555-0101"_qs); // Ana, by apartment and name
    EXPECT_EQ(all.replaced[1].second.phone, u"555-0100"_qs); // Bob, by identifier
    EXPECT_EQ(all.appended.size(), 1);
}

// ---- Choosing the file ----

struct PickAndImportTest : ::testing::Test {
    TestEnv env;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = env.dir() + u'/' + name;
        QFile file(path);
        // The file is opened inside the check, and EXPECT is used because ASSERT cannot return
        // from a function with a result. The QFile closes as the function returns, so the bytes
        // are written out before the path is used.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    FakeFilePicker& answer(std::optional<QString> path)
    {
        auto picker = std::make_unique<FakeFilePicker>(std::move(path));
        // Taken before the move, which leaves the local pointer empty. The environment owns the
        // picker from then on, so the reference is good only while that picker stays installed.
        FakeFilePicker& ref = *picker;
        env.env().setFilePicker(std::move(picker));
        return ref;
    }
};

TEST_F(PickAndImportTest, ReadsTheChosenWorkbook)
{
    FakeFilePicker& picker =
        answer(writeFile(QStringLiteral("list.xlsx"), wb::ofText({{"Unit", "Name"}, {"101", "abc"}})));
    ResidentDirectoryService directory;
    const auto result = runTask(directory.pickAndImportExcel());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(ids(*result), QStringList{"101_1_756227931"});
    ASSERT_EQ(picker.requests().size(), 1);
    EXPECT_TRUE(picker.requests()[0].nameFilters.join(u' ').contains(QStringLiteral("*.xlsx *.xls")));
}

TEST_F(PickAndImportTest, CancelOrAnEmptyFileGivesNothing)
{
    // One service handles both picks while the picker is swapped between the calls. A file of zero
    // bytes is treated like a cancelled choice, with no result and no exception.
    ResidentDirectoryService directory;
    answer(std::nullopt);
    EXPECT_FALSE(runTask(directory.pickAndImportExcel()).has_value());
    answer(writeFile(QStringLiteral("empty.xlsx"), {}));
    EXPECT_FALSE(runTask(directory.pickAndImportExcel()).has_value());
}

TEST_F(PickAndImportTest, FailuresOfTheWorkerReachTheCaller)
{
    ResidentDirectoryService directory;
    answer(writeFile(QStringLiteral("old.xls"),
                     QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, 0)));
    try {
        runTask(directory.pickAndImportExcel());
        // Reached only if nothing was thrown. It records the failure and returns, so the handler
        // below cannot hide it.
        FAIL() << "an .xls file was read";
    } catch (const AppError& error) {
        // The closing bracket matters: the general message for files that are not workbooks
        // contains "(.xlsx)", which this search does not match.
        EXPECT_TRUE(error.message().contains(QStringLiteral("(.xls)"))) << error.text().toStdString();
    }
    // A path that was never written: failing to read the file must also arrive as an AppError, not
    // as an empty result like a cancelled pick.
    answer(env.dir() + QStringLiteral("/missing.xlsx"));
    EXPECT_THROW(runTask(directory.pickAndImportExcel()), AppError);
}
