#include "platform/app_error.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/test_paths.h"
#include "support/test_workbook.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace {

namespace wb = test_workbook;

QByteArray fixture(const char* name)
{
    QFile file(sourcePath(QStringLiteral("/tests/data/xlsx/")) + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

// The reader's sentence for bytes it refuses; "(read)" when it reads them.
QString refusalOf(const QByteArray& bytes, const XlsxReader::Limits& limits = {})
{
    try {
        XlsxReader::readFirstSheet(bytes, limits);
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("(read)");
}

const QByteArray SheetNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

QByteArray sheetOf(const QByteArray& sheetData)
{
    return "<?xml version=\"1.0\"?><worksheet " + SheetNs + "><sheetData>" + sheetData +
           "</sheetData></worksheet>";
}

const QString NotWorkbook = QStringLiteral("The file is not an Excel workbook (.xlsx).");
const QString Damaged = QStringLiteral("The workbook file is damaged or incomplete and cannot be read.");
const QString DocumentType =
    QStringLiteral("The workbook file contains a document type declaration, which is not accepted.");

} // namespace

// ---- What cells read as ----

TEST(XlsxReader, CellsOfAnIndependentWriterReadAsText)
{
    const QByteArray bytes = wb::make({
        {QStringLiteral("Directory"),
         {
             {wb::Empty{}, QStringLiteral("Résidents ✓")},
             {},
             {101.0, 850.5, -3.0, 2.25, 1e20},
             {wb::NumberAsDate{QDate(2024, 3, 5)}, QDateTime(QDate(2023, 1, 2), QTime(14, 30)),
              wb::Boolean{true}, wb::FormulaNumber{QStringLiteral("=1+1"), 2.0},
              wb::FormulaText{QStringLiteral("=\"a\"&\"b\""), QStringLiteral("ab")}},
         }},
        {QStringLiteral("Second"), {{QStringLiteral("never read")}}},
    });
    for (const bool inlineStrings : {false, true}) {
        const QByteArray book =
            inlineStrings
                ? wb::make({{QStringLiteral("Directory"), {{wb::Empty{}, QStringLiteral("Résidents ✓")}}}},
                           {.inlineStrings = true})
                : bytes;
        const auto sheet = XlsxReader::readFirstSheet(book);
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(sheet->name, QStringLiteral("Directory"));
        ASSERT_GE(sheet->rows.size(), 1);
        EXPECT_EQ(sheet->rows[0], (QStringList{"", "Résidents ✓"})) << "inline strings: " << inlineStrings;
    }
    const auto sheet = XlsxReader::readFirstSheet(bytes);
    ASSERT_EQ(sheet->rows.size(), 4);
    EXPECT_EQ(sheet->rows[1], QStringList{});
    EXPECT_EQ(sheet->rows[2], (QStringList{"101", "850.5", "-3", "2.25", "1e+20"}));
    EXPECT_EQ(sheet->rows[3], (QStringList{"2024-03-05", "2023-01-02T14:30:00", "TRUE", "2", "ab"}));
}

TEST(XlsxReader, FilesOfOtherWritersRead)
{
    // Written by hand as other writers do: prefixed XML names, absolute and relative targets,
    // a part name in other case, rows and cells without references, rich text with a phonetic
    // run, escaped characters, the 1904 date system, quoted text in a number format, and a
    // first sheet that is not the first file.
    const auto sheet = XlsxReader::readFirstSheet(fixture("other_writer.xlsx"));
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->name, QStringLiteral("Tenants"));
    EXPECT_TRUE(sheet->date1904);
    ASSERT_EQ(sheet->rows.size(), 4);
    EXPECT_EQ(sheet->rows[0], (QStringList{"Unit", "Resident Name"}));
    EXPECT_EQ(sheet->rows[1], QStringList{});
    EXPECT_EQ(sheet->rows[2], (QStringList{"101", "Ana Ruiz", "", "1904-01-01", "7", "1908-01-02"}));
    EXPECT_EQ(sheet->rows[3], (QStringList{"101B", "TRUE", "#N/A", "Line one\r"}));
}

// ---- Files it refuses ----

TEST(XlsxReader, EveryUnreadableFileEndsInOneSentence)
{
    const QByteArray good = wb::ofText({{"Unit", "Name"}, {"101", "Ada"}});
    QByteArray corrupted = good;
    // Flip bytes inside the sheet's compressed data (after its local header and name).
    const qsizetype sheetData = good.indexOf("xl/worksheets/sheet1.xml") + 30;
    for (qsizetype i = sheetData; i < sheetData + 20; ++i)
        corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5A);

    const QByteArray noWorkbook = wb::zip({{QStringLiteral("readme.txt"), "just a zip"}});
    const QByteArray notSpreadsheet =
        wb::zip({{QStringLiteral("xl/workbook.xml"), "<document><body/></document>"}});
    const QByteArray sharedOutOfRange =
        wb::zip(wb::minimalParts(sheetOf(R"(<row r="1"><c r="A1" t="s"><v>4</v></c></row>)"),
                                 "<sst " + SheetNs + "><si><t>only</t></si></sst>"));
    const QByteArray truncatedXml =
        wb::zip(wb::minimalParts(sheetOf(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Un)").left(120)));
    const QByteArray badReference =
        wb::zip(wb::minimalParts(sheetOf(R"(<row r="1"><c r="1A"><v>1</v></c></row>)")));
    const QByteArray rowPastTheEnd =
        wb::zip(wb::minimalParts(sheetOf(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)")));

    const struct {
        const char* what;
        QByteArray bytes;
        QString sentence;
    } cases[] = {
        {"empty file", {}, NotWorkbook},
        {"text", "Unit,Name\n101,Ada\n", NotWorkbook},
        {"zip without a workbook", noWorkbook, NotWorkbook},
        {"zip of another document", notSpreadsheet, NotWorkbook},
        {"old format", fixture("old_format.xls"),
         "The file is an Excel 97-2003 workbook (.xls) or a password-protected workbook; save it as an Excel "
         "workbook (.xlsx) and import that file."},
        {"cut short", fixture("truncated.xlsx"), Damaged},
        {"cut in the middle", good.left(good.size() / 2), Damaged},
        {"wrong checksum", corrupted, Damaged},
        {"truncated XML", truncatedXml, Damaged},
        {"shared string out of range", sharedOutOfRange, Damaged},
        {"bad cell reference", badReference, Damaged},
        {"row past the sheet's end", rowPastTheEnd, Damaged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(c.bytes), c.sentence) << c.what;
}

TEST(XlsxReader, WorkbookWithoutASheetGivesNone)
{
    auto parts = wb::minimalParts(sheetOf(""));
    parts[2].second = "<workbook " + SheetNs + "><sheets/></workbook>";
    EXPECT_FALSE(XlsxReader::readFirstSheet(wb::zip(parts)).has_value());
    // Listed, but its part is missing.
    parts = wb::minimalParts(sheetOf(""));
    parts.removeLast();
    EXPECT_FALSE(XlsxReader::readFirstSheet(wb::zip(parts)).has_value());
}

TEST(XlsxReader, DocumentTypeDeclarationsAreRefused)
{
    // Entities declared in a DTD would expand (a billion laughs) or reach outside the file.
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">)"
                              R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
                              "<worksheet " +
                              SheetNs +
                              R"(><sheetData><row r="1"><c r="A1" t="inlineStr">)"
                              R"(<is><t>&b;</t></is></c></row></sheetData></worksheet>)";
    const QByteArray external =
        R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
        "<sst " +
        SheetNs + "><si><t>&x;</t></si></sst>";
    EXPECT_EQ(refusalOf(wb::zip(wb::minimalParts(laughs))), DocumentType);
    EXPECT_EQ(refusalOf(wb::zip(wb::minimalParts(sheetOf(""), external))), DocumentType);
    // An entity that was never declared is no document of ours either.
    EXPECT_NE(refusalOf(wb::zip(wb::minimalParts(
                  sheetOf(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&y;</t></is></c></row>)")))),
              QStringLiteral("(read)"));
}

// ---- Limits ----

TEST(XlsxReader, SizesAreCappedBeforeTheyCostMemory)
{
    XlsxReader::Limits small;
    small.maxUncompressedBytes = 64 * 1024;
    small.maxCells = 1000;
    small.maxFileBytes = 16 * 1024;

    // 8 MB of blanks packs into a few kilobytes.
    const QByteArray bomb = wb::zip(wb::minimalParts(sheetOf(QByteArray(8 * 1024 * 1024, ' '))));
    ASSERT_LT(bomb.size(), 16 * 1024);
    EXPECT_EQ(refusalOf(bomb, small),
              QStringLiteral("The workbook is too large to import (over 64 KB unpacked)."));
    // The part is parsed as it is unpacked: XML that fails at its first bytes is still unpacked
    // and counted to its end, the size told before the fault of the XML.
    XlsxReader::Limits roomier = small;
    roomier.maxUncompressedBytes = 1024 * 1024;
    const QByteArray brokenBomb = wb::zip(wb::minimalParts(sheetOf(QByteArray(8 * 1024 * 1024, '<'))));
    ASSERT_LT(brokenBomb.size(), 16 * 1024);
    EXPECT_EQ(refusalOf(brokenBomb, roomier),
              QStringLiteral("The workbook is too large to import (over 1 MB unpacked)."));

    // One cell in the sheet's last row and column would spread over many empty ones.
    const QByteArray farCell =
        wb::zip(wb::minimalParts(sheetOf(R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)")));
    EXPECT_EQ(refusalOf(farCell, small),
              QStringLiteral("The workbook has too many cells to import (over 1000)."));

    QByteArray manyStrings = "<sst " + SheetNs + ">";
    for (int i = 0; i < 1001; ++i)
        manyStrings += "<si><t/></si>";
    manyStrings += "</sst>";
    EXPECT_EQ(refusalOf(wb::zip(wb::minimalParts(sheetOf(""), manyStrings)), small),
              QStringLiteral("The workbook has too many cells to import (over 1000)."));

    EXPECT_EQ(refusalOf(QByteArray("PK\x03\x04", 4) + QByteArray(20 * 1024, 'x'), small),
              QStringLiteral("The workbook file is too large to import (over 16 KB)."));
}

// ---- Inputs made to break a parser ----

namespace {

// What the reader makes of bytes: its sentence, "no sheet", or the first sheet's rows.
QString outcomeOf(const QByteArray& bytes)
{
    try {
        const auto sheet = XlsxReader::readFirstSheet(bytes);
        if (!sheet)
            return QStringLiteral("no sheet");
        QStringList rows;
        for (const QStringList& row : sheet->rows)
            rows << row.join(u'|');
        return rows.join(u'/');
    } catch (const AppError& error) {
        return error.message();
    }
}

QByteArray oneCell(const QByteArray& cell, const QByteArray& sharedStrings = {})
{
    return wb::zip(wb::minimalParts(sheetOf("<row r=\"1\">" + cell + "</row>"), sharedStrings));
}

// A workbook whose style 1 is a date format, for numbers outside the calendar.
QByteArray dateStyled(const QByteArray& value)
{
    auto parts = wb::minimalParts(sheetOf(R"(<row r="1"><c r="A1" s="1"><v>)" + value + "</v></c></row>"));
    parts[3].second.replace(
        "</Relationships>",
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    parts.append({QStringLiteral("xl/styles.xml"),
                  "<styleSheet " + SheetNs +
                      R"(><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"});
    return wb::zip(parts);
}

} // namespace

// Overflowing numbers, indexes out of every range, references leaving the package and deep
// nesting: the reader's checks against the shapes a fuzzer reaches first. A new finding of the
// fuzz target (fuzz/CMakeLists.txt) becomes a case here.
TEST(XlsxReader, HostileInputsEndInASentenceOrAPlainReading)
{
    const QByteArray sst = "<sst " + SheetNs + "><si><t>only</t></si></sst>";
    QByteArray deep = "<c r=\"A1\" t=\"inlineStr\"><is>";
    for (int i = 0; i < 20000; ++i)
        deep += "<r>";
    deep += "<t>x</t>";
    for (int i = 0; i < 20000; ++i)
        deep += "</r>";
    deep += "</is></c>";
    auto escaping = wb::minimalParts(sheetOf(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
    escaping[3].second.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"../../../../etc/passwd\"");
    auto selfSheet = wb::minimalParts(sheetOf(""));
    selfSheet[3].second.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"workbook.xml\"");

    const struct {
        const char* what;
        QByteArray bytes;
        QString outcome;
    } cases[] = {
        {"column letters past any integer", oneCell(R"(<c r="AAAAAAAAAAAAAAAAAAAAAAAAA1"><v>1</v></c>)"),
         Damaged},
        {"row digits past any integer", oneCell(R"(<c r="A99999999999999999999999"><v>1</v></c>)"), Damaged},
        {"row element past any integer",
         wb::zip(wb::minimalParts(sheetOf(R"(<row r="99999999999999999999999"><c><v>1</v></c></row>)"))),
         Damaged},
        {"shared string index past int", oneCell(R"(<c r="A1" t="s"><v>2147483648</v></c>)", sst), Damaged},
        {"negative shared string index", oneCell(R"(<c r="A1" t="s"><v>-1</v></c>)", sst), Damaged},
        {"style index past int", oneCell(R"(<c r="A1" s="99999999999"><v>7</v></c>)"), QStringLiteral("7")},
        {"negative style index", oneCell(R"(<c r="A1" s="-3"><v>7</v></c>)"), QStringLiteral("7")},
        {"date serial past the calendar", dateStyled("1e300"), QStringLiteral("1e+300")},
        {"negative date serial", dateStyled("-1"), QStringLiteral("-1")},
        {"date serial not a number", dateStyled("nan"), QStringLiteral("nan")},
        {"cell before any row", wb::zip(wb::minimalParts(sheetOf(R"(<c r="A1"><v>1</v></c>)"))), Damaged},
        {"twenty thousand nested runs", oneCell(deep), QStringLiteral("x")},
        {"sheet outside the package", wb::zip(escaping), QStringLiteral("no sheet")},
        {"workbook listed as its own sheet", wb::zip(selfSheet), QStringLiteral("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf(c.bytes), c.outcome) << c.what;
}

// ---- Large sheets, read in pieces side by side ----

namespace {

// A sheet large enough to be read in pieces: rows 1 to `rows`, each written by `row`.
QByteArray largeSheet(int rows, const std::function<QByteArray(int)>& row,
                      const QByteArray& declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)")
{
    QByteArray data;
    for (int n = 1; n <= rows; ++n)
        data += row(n);
    return declaration + "<worksheet " + SheetNs + "><sheetData>" + data + "</sheetData></worksheet>";
}

QByteArray plainRow(int n)
{
    const QByteArray r = QByteArray::number(n);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>Resident " + r +
           "</t></is></c><c r=\"B" + r + "\"><v>" + r + ".5</v></c></row>";
}

constexpr int LargeRows = 25000;

} // namespace

TEST(XlsxReader, LargeSheetsReadAsWhenReadWhole)
{
    const auto withRow = [](int at, const QByteArray& text) {
        return [=](int n) { return n == at ? text : plainRow(n); };
    };
    const struct {
        const char* what;
        std::function<QByteArray(int)> row;
    } cases[] = {
        {"rows as a spreadsheet program writes them", plainRow},
        {"rows without numbers",
         [](int n) {
             return "<row><c><v>" + QByteArray::number(n) + "</v></c><c t=\"b\"><v>1</v></c></row>";
         }},
        {"rows in reverse order", [](int n) { return plainRow(LargeRows + 1 - n); }},
        {"a row numbered as an earlier one", withRow(LargeRows - 10, plainRow(5))},
        // Half the "<row" tags are inside cells, where they are only text's markup.
        {"a row inside every cell",
         [](int n) {
             const QByteArray r = QByteArray::number(n);
             return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><row r=\"" + r +
                    "\"><c><v>1</v></c></row><t>x</t></is></c></row>";
         }},
        {"a damaged cell reference in the middle",
         withRow(LargeRows / 2, R"(<row r="1"><c r="1A"><v>1</v></c></row>)")},
        {"a row left open in the middle",
         withRow(LargeRows / 2, "<row r=\"10000\"><c r=\"A10000\"><v>1</v></c>")},
        {"a stray end tag in the middle", withRow(LargeRows / 2, "</row>")},
        {"an undeclared entity in the middle",
         withRow(LargeRows / 2, R"(<row r="10000"><c r="A10000" t="str"><v>&y;</v></c></row>)")},
    };
    for (const auto& c : cases) {
        const QByteArray sheet = largeSheet(LargeRows, c.row);
        ASSERT_GT(sheet.size(), 1024 * 1024) << c.what;
        // A comment after the rows keeps the sheet from being cut into pieces.
        QByteArray whole = sheet;
        whole.replace("</worksheet>", "<!-- read whole --></worksheet>");
        const QString read = outcomeOf(wb::zip(wb::minimalParts(sheet)));
        EXPECT_EQ(read, outcomeOf(wb::zip(wb::minimalParts(whole)))) << c.what;
        EXPECT_GT(read.size(), 0) << c.what;
    }
    const auto sheet = XlsxReader::readFirstSheet(wb::zip(wb::minimalParts(largeSheet(LargeRows, plainRow))));
    ASSERT_EQ(sheet->rows.size(), LargeRows);
    EXPECT_EQ(sheet->rows[12344], (QStringList{"Resident 12345", "12345.5"}));
}

TEST(XlsxReader, LargeSheetsKeepTheirTextsApartFromTheirRows)
{
    // Before some rows a comment, a processing instruction or a CDATA section, long, with a row
    // at its end: where the reader looks for a row to cut the text at, it meets one of those first
    // as often as a row. Were it read, its row would have a third cell.
    constexpr int Rows = 6000;
    const QByteArray padding(400, 'x');
    const auto noRow = [](int n) {
        const QByteArray r = QByteArray::number(n);
        return "<row r=\"" + r + "\"><c r=\"C" + r + "\"><v>3</v></c></row>";
    };
    for (const auto& [open, close] :
         {std::pair<QByteArray, QByteArray>{"<!-- ", " -->"}, {"<?note ", "?>"}, {"<![CDATA[", "]]>"}}) {
        for (const quint32 seed : {1u, 2u, 3u, 4u}) {
            const QByteArray sheet = largeSheet(Rows, [&](int n) {
                const bool before = ((static_cast<quint32>(n) ^ seed) * 2654435761u) >> 31 != 0;
                return before ? open + padding + noRow(n) + close + plainRow(n) : plainRow(n);
            });
            ASSERT_GT(sheet.size(), 1024 * 1024);
            const auto read = XlsxReader::readFirstSheet(wb::zip(wb::minimalParts(sheet)));
            ASSERT_EQ(read->rows.size(), Rows) << open.constData() << seed;
            EXPECT_TRUE(std::all_of(read->rows.begin(), read->rows.end(),
                                    [](const QStringList& row) { return row.size() == 2; }))
                << open.constData() << seed;
        }
    }

    // In another encoding than UTF-8 the bytes of a "<row" need not be one.
    const auto latin1Row = [](int n) {
        return n == 3
                   ? QByteArray("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Ren\xE9</t></is></c></row>")
                   : plainRow(n);
    };
    const auto latin1 = XlsxReader::readFirstSheet(wb::zip(wb::minimalParts(
        largeSheet(LargeRows, latin1Row, R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"))));
    ASSERT_EQ(latin1->rows.size(), LargeRows);
    EXPECT_EQ(latin1->rows[2], QStringList{QStringLiteral("René")});
}

TEST(XlsxReader, LargeSheetsAreNotCutInsideAProcessingInstruction)
{
    // Processing instructions, long, each with a row at its end, before the rows of the sheet's
    // first sixth (where the first cut falls) and one before its last row: were the text cut in
    // one, the rows up to the last would be read as that instruction, and its row as a row.
    constexpr int Rows = 16000;
    const auto instruction = [](int n, int padding) {
        const QByteArray r = QByteArray::number(n);
        return "<?note " + QByteArray(padding, 'x') + "<row r=\"" + r + "\"><c r=\"C" + r +
               "\"><v>3</v></c></row>?>";
    };
    for (const int padding : {400, 433, 467, 500}) {
        const QByteArray sheet = largeSheet(Rows, [&](int n) {
            const bool before = n <= Rows / 6 * 100 / (100 + padding) || n == Rows;
            return before ? instruction(n, padding) + plainRow(n) : plainRow(n);
        });
        ASSERT_GT(sheet.size(), 6 * 256 * 1024);
        const auto read = XlsxReader::readFirstSheet(wb::zip(wb::minimalParts(sheet)));
        ASSERT_EQ(read->rows.size(), Rows) << padding;
        EXPECT_TRUE(std::all_of(read->rows.begin(), read->rows.end(), [](const QStringList& row) {
            return row.size() == 2;
        })) << padding;
    }
}

TEST(XlsxReader, LargeSheetsWithRowsOutOfOrderReadAsWhenReadWhole)
{
    // Rows of one length, so that where the text is cut is known within a row or two, for four to
    // six pieces: the rows' numbers fall back once, at a row near each place a cut may fall.
    const auto fixedRow = [](int number) {
        const QByteArray r = QByteArray::number(number).rightJustified(6, '0');
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c></row>";
    };
    std::set<int> fallBackAt;
    for (int pieces = 4; pieces <= 6; ++pieces) {
        for (int i = 0; i < pieces; ++i) {
            for (int shift = 0; shift <= 2; ++shift)
                fallBackAt.insert(LargeRows * (2 * i + 1) / (2 * pieces) + shift);
        }
    }
    for (const int at : fallBackAt) {
        // Rows 1 to at - 1 are numbered past the others.
        const auto sheet = XlsxReader::readFirstSheet(wb::zip(wb::minimalParts(
            largeSheet(LargeRows, [&](int n) { return fixedRow(n < at ? n + LargeRows : n); }))));
        ASSERT_EQ(sheet->rows.size(), LargeRows + at - 1) << at;
        for (const int n : {1, at - 1, at, LargeRows}) {
            const int row = n < at ? n + LargeRows : n;
            EXPECT_EQ(sheet->rows[row - 1], QStringList{QString::number(row)}) << at << " " << n;
        }
        EXPECT_EQ(sheet->rows[0], QStringList{}) << at;
    }
}

TEST(XlsxReader, LargeSheetsSpendTheirCellsAsWhenReadWhole)
{
    // Every row and every cell up to a row's last: two cells in each row.
    const QByteArray bytes = wb::zip(wb::minimalParts(largeSheet(LargeRows, plainRow)));
    XlsxReader::Limits limits;
    limits.maxCells = 3 * LargeRows;
    EXPECT_EQ(refusalOf(bytes, limits), QStringLiteral("(read)"));
    limits.maxCells = 3 * LargeRows - 1;
    EXPECT_EQ(refusalOf(bytes, limits),
              QStringLiteral("The workbook has too many cells to import (over %1).").arg(limits.maxCells));
}

TEST(XlsxReader, SheetsAndSharedStringsAreReadByLocalNames)
{
    // The rows and shared strings are read by their elements' local names, whatever the prefix;
    // a prefix that was never declared is read the same.
    const QByteArray main = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray sheet = "<x:worksheet xmlns:x=" + main +
                             R"(><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c>)"
                             R"(<y:c r="B1"><y:v>2</y:v></y:c></x:row></x:sheetData></x:worksheet>)";
    const QByteArray strings = "<s:sst xmlns:s=" + main + "><s:si><s:t>Unit</s:t></s:si></s:sst>";
    EXPECT_EQ(outcomeOf(wb::zip(wb::minimalParts(sheet, strings))), QStringLiteral("Unit|2"));
}
