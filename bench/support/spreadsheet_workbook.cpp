/*
 * Builds a resident directory as an xlsx workbook of a chosen size, writes it to a temporary
 * folder and keeps its path and bytes. packageParts() fills the sheet row by row through
 * SheetWriter, which puts its texts into SharedStrings and writes their indices into the cells.
 * Only then are the sheet and the string table turned into XML, because both state totals known at
 * the end. writeWorkbook() zips the parts and reads the file back, and residentWorkbook() keeps
 * one finished workbook for each size.
 */
#include "spreadsheet_workbook.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

constexpr char Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr char MainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char RelationshipNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Columns A to J. The row spans, the dimension, the title's merge and the width table spell out
// the same ten, so a change here has to reach them too.
constexpr int Columns = 10;
// Counted in residents, not in sheet rows.
constexpr int BlankRowEvery = 500;

// Cell formats (the order of "cellXfs").
enum Style { Default, Title, Header, Text, Unit, MoveIn, Footage, Phone };

QByteArray escaped(const QString& text)
{
    // The four characters this replaces, <, >, & and the double quote, become entities that XML
    // knows as well.
    return text.toHtmlEscaped().toUtf8();
}

QByteArray columnName(int column)
{
    // One letter, so the column must lie between 0 and 25; 0 is A and 9 is J.
    return QByteArray(1, char('A' + column));
}

// The shared string table in the order texts first appear, as the program keeps it.
class SharedStrings {
public:
    // Returns the index a cell stores in place of its text. A second "English" gets the index of
    // the first but still raises m_count, because the table states both the uses and the distinct
    // texts.
    int indexOf(const QString& text)
    {
        ++m_count;
        const auto found = m_index.constFind(text);
        if (found != m_index.constEnd())
            return *found;
        const int index = int(m_texts.size());
        // The index is the text's position in m_texts, so the two containers must grow together
        // and nothing may be removed.
        m_index.insert(text, index);
        m_texts.append(text);
        return index;
    }
    // Called once the rows are written: a text added later would have an index in the sheet but no
    // entry in the table.
    QByteArray part() const
    {
        QByteArray out = Declaration;
        out += "<sst xmlns=\"" + QByteArray(MainNamespace) + "\" count=\"" + QByteArray::number(m_count) +
               "\" uniqueCount=\"" + QByteArray::number(m_texts.size()) + "\">";
        for (const QString& text : m_texts)
            out += "<si><t>" + escaped(text) + "</t></si>";
        out += "</sst>";
        return out;
    }

private:
    QHash<QString, int> m_index;
    QStringList m_texts;
    int m_count = 0;
};

// Collects the rows as XML in m_out and wraps them into a worksheet in part(). Cells take their
// row from the last beginRow(), so each row is opened, filled from left to right and closed before
// the next. The string table is held by reference and must outlive the writer.
class SheetWriter {
public:
    explicit SheetWriter(SharedStrings& strings) : m_strings(strings) {}

    void beginRow(int row)
    {
        // Kept for reference(), which joins it to the column letter: column 3 in row 4 is D4.
        m_row = row;
        m_out += "<row r=\"" + QByteArray::number(row) + "\" spans=\"1:10\" x14ac:dyDescent=\"0.25\">";
    }
    void endRow() { m_out += "</row>"; }

    void text(int column, const QString& value, Style style)
    {
        // Type "s" marks the value as an index into the shared strings, not as the text itself.
        cell(column, style, "s", QByteArray::number(m_strings.indexOf(value)));
    }
    void number(int column, double value, Style style)
    {
        // Seventeen significant digits bring any double back exactly, and short values stay short:
        // 462.5 is written as 462.5.
        cell(column, style, "n", QByteArray::number(value, 'g', 17));
    }
    // A cell with a formula and its last result. The result stands in the cell itself and skips
    // the shared strings. It is escaped here, but the formula goes in as it is, so the caller must
    // pass it already escaped.
    void formulaText(int column, const QByteArray& formula, const QString& value, Style style)
    {
        m_out += "<c r=\"" + reference(column) + "\" s=\"" + QByteArray::number(style) + "\" t=\"str\"><f>" +
                 formula + "</f><v>" + escaped(value) + "</v></c>";
    }
    // A styled cell without a value: those a merge covers.
    void blank(int column, Style style)
    {
        m_out += "<c r=\"" + reference(column) + "\" s=\"" + QByteArray::number(style) + "\"/>";
    }

    // Puts the collected rows between the parts of the sheet that come before and after them. The
    // elements follow the order the format's schema sets, with cols before sheetData and
    // mergeCells after it, so a new one can't go just anywhere.
    QByteArray part(int lastRow) const
    {
        QByteArray out = Declaration;
        // Each prefix named in mc:Ignorable must be declared on this element; the rows use x14ac
        // for their dyDescent attribute.
        out += "<worksheet xmlns=\"" + QByteArray(MainNamespace) + "\" xmlns:r=\"" +
               QByteArray(RelationshipNamespace) +
               "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
               "mc:Ignorable=\"x14ac xr xr2 xr3\" "
               "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
               "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
               "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\" "
               "xmlns:xr3=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision3\" "
               "xr:uid=\"{5B1A3C2E-7F11-4C44-9D0B-2E6A1F3B8C10}\">";
        // The used range, for example A1:J503 for 500 residents.
        out += "<dimension ref=\"A1:J" + QByteArray::number(lastRow) + "\"/>";
        // Freezes the first three rows, title, gap and headers, so scrolling starts at row 4, the
        // first resident.
        out +=
            "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"3\" "
            "topLeftCell=\"A4\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" "
            "activeCell=\"A4\" sqref=\"A4\"/></sheetView></sheetViews>";
        out += "<sheetFormatPr defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/><cols>";
        const char* widths[Columns] = {"8.7109375", "24.28515625", "15.7109375", "28.5703125",
                                       "9.140625",  "10.85546875", "36.7109375", "21.42578125",
                                       "12.140625", "13.5703125"};
        // Columns count from 1 here, unlike the index c.
        for (int c = 0; c < Columns; ++c)
            out += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) +
                   "\" width=\"" + widths[c] + "\" customWidth=\"1\"/>";
        out += "</cols><sheetData>" + m_out + "</sheetData>";
        // Covers the title cell and the nine blank cells written beside it in row 1.
        out += "<mergeCells count=\"1\"><mergeCell ref=\"A1:J1\"/></mergeCells>";
        // rId1 is looked up in the sheet's own relationships part, where it leads to the printer
        // settings.
        out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
               "footer=\"0.3\"/><pageSetup orientation=\"landscape\" r:id=\"rId1\"/></worksheet>";
        return out;
    }

private:
    // Makes an address such as B12 from the zero-based column and the current row.
    QByteArray reference(int column) const { return columnName(column) + QByteArray::number(m_row); }
    void cell(int column, Style style, const char* type, const QByteArray& value)
    {
        m_out += "<c r=\"" + reference(column) + "\" s=\"" + QByteArray::number(style) + "\" t=\"" + type +
                 "\"><v>" + value + "</v></c>";
    }

    SharedStrings& m_strings;
    QByteArray m_out;
    int m_row = 0;
};

// The stylesheet is fixed text. Its entries refer to one another by position: a cellXfs entry
// names its font, fill and border by index, and the cells name the cellXfs entry. Inserting an
// entry in the middle shifts all later ones, and each count attribute has to match its list. The
// header style, for instance, takes font 2 (bold white), fill 2 (solid) and border 1 (thin bottom
// line). The first two fills are reserved by the format, so the solid one comes third.
QByteArray stylesPart()
{
    QByteArray out = Declaration;
    out +=
        "<styleSheet xmlns=\"" + QByteArray(MainNamespace) +
        "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "mc:Ignorable=\"x14ac\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"[$-409]mmm d, yyyy;@\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.0\"/></numFmts>"
        "<fonts count=\"3\" x14ac:knownFonts=\"1\">"
        "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "<scheme val=\"minor\"/></font>"
        "<font><b/><sz val=\"16\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "<scheme val=\"minor\"/></font>"
        "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "<scheme val=\"minor\"/></font></fonts>"
        "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF1F4E78\"/><bgColor indexed=\"64\"/>"
        "</patternFill></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left/><right/><top/><bottom style=\"thin\"><color indexed=\"64\"/></bottom><diagonal/>"
        "</border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"8\">"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
        "applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" "
        "applyFill=\"1\" "
        "applyBorder=\"1\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
        "<alignment vertical=\"top\"/></xf>"
        "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "</cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
        "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return out;
}

// Returns the files of the package by their path inside the archive. The rows come first, since
// the sheet and string parts at the end are made from what they left behind.
std::map<QString, QByteArray> packageParts(int residents)
{
    SharedStrings strings;
    SheetWriter sheet(strings);
    const QStringList headers = {"Unit",     "Resident Name",   "Phone",     "Email",       "Key Tag",
                                 "Language", "ADA / Emergency", "Unit Type", "Square Feet", "Move-In Date"};
    const char* types[] = {"Studio", "1 Bedroom", "2 Bedroom 1 Bathroom", "Penthouse"};

    sheet.beginRow(1); // the merged title; row 2 is blank and left out
    sheet.text(0, QStringLiteral("Maple Court resident directory"), Title);
    // Column A holds the title; the other nine get its style without a value, as the merge spans
    // them.
    for (int c = 1; c < Columns; ++c)
        sheet.blank(c, Title);
    sheet.endRow();
    sheet.beginRow(3);
    for (int c = 0; c < Columns; ++c)
        sheet.text(c, headers[c], Header);
    sheet.endRow();

    // Day 0 of the sheet's date numbers. Counting from here gives the right number for dates from
    // March 1900 on.
    const QDate epoch(1899, 12, 30);
    int row = 4;
    for (int i = 0; i < residents; ++i, ++row) {
        // Resident 499 sits in row 503. For resident 500 the row steps from 504 to 505, which
        // leaves 504 out of the sheet. The test on i > 0 keeps the first resident in row 4.
        if (i > 0 && i % BlankRowEvery == 0)
            ++row; // a blank row between blocks, left out
        // The day stays between 1 and 28, so it exists in each month; the years run from 2015 to
        // 2024.
        const QDate moveIn(2015 + i % 10, 1 + i % 12, 1 + i % 28);
        sheet.beginRow(row);
        // Forty units to a floor: resident 85 gets 100 * (2 + 2) + 5 = 405.
        sheet.number(0, 100 * (2 + i / 40) + i % 40, Unit);
        sheet.text(1, QStringLiteral("Resident Number %1").arg(i), Text);
        sheet.text(2, QStringLiteral("(555) 555-%1").arg(1000 + i % 9000), Phone);
        sheet.text(3, QStringLiteral("resident%1@example.com").arg(i), Text);
        // The stored result must equal what the formula gives, so it is made from the sheet row
        // and not from i. Resident 500 in row 505 has K-501. The ampersand that joins the texts is
        // already written as an entity.
        sheet.formulaText(4, "\"K-\"&amp;TEXT(ROW()-4,\"0\")", QStringLiteral("K-%1").arg(row - 4), Text);
        sheet.text(5, i % 3 ? QStringLiteral("English") : QStringLiteral("Spanish"), Text);
        // One resident in 25 has this cell; for the others the row has no cell in column G at all.
        if (i % 25 == 0)
            sheet.text(6, QStringLiteral("Wheelchair; contact daughter 555-0100"), Text);
        sheet.text(7, QString::fromLatin1(types[i % 4]), Text);
        // Runs from 450 to 937.5 in steps of 12.5, so every second value has a fraction for the
        // one-decimal format to show.
        sheet.number(8, 450 + (i % 40) * 12.5, Footage);
        // Stored as a plain day number that the style shows as a date: 1 January 2015 is 42005.
        sheet.number(9, double(epoch.daysTo(moveIn)), MoveIn);
        sheet.endRow();
    }
    // The loop leaves row one past the last resident. With no residents this gives 3, the header
    // row.
    const int lastRow = row - 1;

    std::map<QString, QByteArray> parts;
    // Gives each part its type, by extension or by an override with its full path. A part added
    // below with an extension not listed, or with a type of its own, needs an entry here.
    parts["[Content_Types].xml"] =
        QByteArray(Declaration) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "spreadsheetml.printerSettings\"/>"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
        "vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument."
        "extended-properties+xml\"/></Types>";
    // The entry point of the package: a reader finds the workbook and the two property parts from
    // here.
    parts["_rels/.rels"] =
        QByteArray(Declaration) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
        "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The title listed here is the sheet's name, so it has to change together with the name in
    // xl/workbook.xml.
    parts["docProps/app.xml"] =
        QByteArray(Declaration) +
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
        "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Residents</vt:lpstr></vt:vector>"
        "</TitlesOfParts><AppVersion>16.0300</AppVersion></Properties>";
    parts["docProps/core.xml"] =
        QByteArray(Declaration) +
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Front Office</dc:creator>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-02-01T09:12:44Z</dcterms:created>"
        "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2025-11-20T16:03:10Z</dcterms:modified>"
        "</cp:coreProperties>";
    // The sheet is tied to its part by rId1 in the relationships below. The defined name repeats
    // row 3, the headers, on each printed page; its localSheetId counts sheets from 0, while
    // sheetId starts at 1.
    parts["xl/workbook.xml"] =
        QByteArray(Declaration) + "<workbook xmlns=\"" + MainNamespace + "\" xmlns:r=\"" +
        RelationshipNamespace +
        "\"><fileVersion appName=\"xl\" lastEdited=\"7\" lowestEdited=\"7\" rupBuild=\"27425\"/>"
        "<workbookPr defaultThemeVersion=\"166925\"/><bookViews><workbookView xWindow=\"-120\" "
        "yWindow=\"-120\" "
        "windowWidth=\"29040\" windowHeight=\"15840\"/></bookViews><sheets><sheet name=\"Residents\" "
        "sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames><definedName name=\"_xlnm.Print_Titles\" "
        "localSheetId=\"0\">Residents!$3:$3</definedName></definedNames><calcPr "
        "calcId=\"191029\"/></workbook>";
    // Targets are relative to the folder of the workbook part, so styles.xml means xl/styles.xml.
    parts["xl/_rels/workbook.xml.rels"] =
        QByteArray(Declaration) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId4\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        QByteArray(Declaration) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "printerSettings\" Target=\"../printerSettings/printerSettings1.bin\"/></Relationships>";
    // Gives the sheet's printer settings relationship a part to point to; the content is 220 zero
    // bytes.
    parts["xl/printerSettings/printerSettings1.bin"] = QByteArray(220, '\0');
    parts["xl/worksheets/sheet1.xml"] = sheet.part(lastRow);
    parts["xl/styles.xml"] = stylesPart();
    // Must stay behind the last text() call, or the table would lack strings the cells refer to.
    parts["xl/sharedStrings.xml"] = strings.part();
    return parts;
}

SpreadsheetWorkbook writeWorkbook(int residents)
{
    // Static, so the folder and its files last until the process ends and book.path stays usable
    // after the return.
    static QTemporaryDir dir; // openpyxl reads the file while the run lasts
    SpreadsheetWorkbook book;
    book.residents = residents;
    book.path = dir.filePath(QStringLiteral("residents-%1.xlsx").arg(residents));
    const std::map<QString, QByteArray> parts = packageParts(residents);
    {
        // The block destroys the archive object before the file is opened again for reading.
        QuaZip zip(book.path);
        if (!zip.open(QuaZip::mdCreate))
            throw std::runtime_error("the benchmark workbook could not be created");
        // The content types first, as the program writes them.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QuaZipFile entry(&zip);
            // A short write counts as a failure too, so a truncated part doesn't pass unnoticed.
            if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || entry.write(bytes) != bytes.size())
                throw std::runtime_error("the benchmark workbook could not be written");
            entry.close();
        };
        write(QStringLiteral("[Content_Types].xml"), parts.at(QStringLiteral("[Content_Types].xml")));
        // The map is sorted by name and holds the content types as well, so they are skipped here
        // to avoid a second entry of that name.
        for (const auto& [name, bytes] : parts) {
            if (name != QLatin1String("[Content_Types].xml"))
                write(name, bytes);
        }
        zip.close();
        // close() writes the archive's directory and returns nothing, so its failure shows only in
        // the error code read afterwards.
        if (zip.getZipError() != UNZ_OK)
            throw std::runtime_error("the benchmark workbook could not be closed");
    }
    QFile file(book.path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the benchmark workbook could not be read back");
    // Read from the finished file, so the bytes in memory are the ones found under book.path.
    book.bytes = file.readAll();
    return book;
}

} // namespace

// The first call for a size builds the workbook, later ones return the same object, and the
// reference holds until the process shuts down.
const SpreadsheetWorkbook& residentWorkbook(int residents)
{
    static std::map<int, std::unique_ptr<SpreadsheetWorkbook>> books;
    auto& book = books[residents];
    // If writeWorkbook() throws, the entry stays null and the next call for that size tries again.
    if (!book)
        book = std::make_unique<SpreadsheetWorkbook>(writeWorkbook(residents));
    return *book;
}

} // namespace bench
