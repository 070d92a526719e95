/*
 * Turns rows of text into the bytes of a spreadsheet file, without a spreadsheet or zip library.
 * workbook() collects the distinct cell texts, writes the sheet with indexes into them and passes
 * the XML parts to zip(), which compresses each part and adds the checksums and directory a reader
 * needs. Nothing is written to disk; the caller gets a byte array. Failures are not reported, and
 * the sizes are cast to the 16- and 32-bit fields of the format, so it suits small tables.
 */
#pragma once

// A small .xlsx workbook made in the test: one sheet of text cells (shared strings), packed as
// a standard zip with deflated parts, as spreadsheet programs write it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <array>

namespace test_workbook {

// The CRC-32 that zip uses, one table lookup per byte. Empty data gives 0, as the start value and
// the final inversion cancel out.
inline quint32 crc32(const QByteArray& data)
{
    // Built once, on the first call. Entry 128, for example, is shifted right seven times down to
    // 1, and the eighth step turns it into 0xEDB88320.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Raw deflate data: qCompress's zlib stream without its length prefix, header and checksum.
inline QByteArray deflateRaw(const QByteArray& data)
{
    // Qt puts a 4-byte length before the zlib stream, which has a 2-byte header and a 4-byte
    // checksum at its end. Of 30 bytes, mid(6, 20) keeps the deflate data between them; zip
    // entries hold only that.
    const QByteArray z = qCompress(data, 6);
    return z.mid(4 + 2, z.size() - 4 - 2 - 4);
}

// Zip numbers are little-endian on every machine, so the bytes are converted and not copied from
// memory.
inline void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Writes the entries one after another and builds the central directory alongside, because the
// directory repeats each entry's sizes and checksum and adds its position. The directory follows
// the last entry, and the end record closes the file.
inline QByteArray zip(const QList<std::pair<QByteArray, QByteArray>>& files)
{
    QByteArray out;
    QByteArray central;
    for (const auto& [name, content] : files) {
        const QByteArray packed = deflateRaw(content);
        // Taken over the unpacked content, since readers check it after unpacking.
        const quint32 crc = crc32(content);
        // Must be read before the header is written, so that it points at the entry's first byte;
        // for the first file it is 0.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        // No flags: checksum and sizes stand in this header and do not follow the data, which is
        // why the content is packed beforehand.
        put16(out, 0);
        // Method 8 is deflate and must agree with what deflateRaw() returns.
        put16(out, 8);
        put16(out, 0);
        // A fixed date, day 1 plus month 1 shifted by 5 bits, 1 + 32 = 0x21, with year 0 meaning
        // 1980. The file thus does not depend on the time of the run.
        put16(out, 0x21);
        put32(out, crc);
        // Packed size first, then unpacked size; the directory entry below keeps the same order.
        put32(out, quint32(packed.size()));
        put32(out, quint32(content.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(packed);

        // The directory entry has its own signature and two version fields instead of one; from
        // there to the name length it must match the local header.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, 8);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(packed.size()));
        put32(central, quint32(content.size()));
        put16(central, quint16(name.size()));
        put16(central, 0);
        // Comment length, disk number and attributes are all zero here, but the fields have fixed
        // places and cannot be left out.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(name);
    }
    // Read before the directory is appended, as the end record must give the place where it
    // starts.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive; they are equal in a
    // file of one part.
    put16(out, quint16(files.size()));
    put16(out, quint16(files.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Quotes are escaped too, so the result fits the sheet name's attribute as well as cell text: R&D
// becomes R&amp;D.
inline QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Column letters have no zero digit, hence the n - 1 in each step. Index 0 gives A and 25 gives Z;
// 26 starts with n = 27, gives A, goes on with n = 1 and gives A again: AA.
inline QString column(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// One sheet named sheetName holding the rows (every cell a string).
inline QByteArray workbook(const QString& sheetName, const QList<QStringList>& rows)
{
    QStringList strings;
    QByteArray sheetRows;
    for (int r = 0; r < rows.size(); ++r) {
        sheetRows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].isEmpty())
                continue;
            // A text used twice is stored once, and both cells carry the same index.
            qsizetype at = strings.indexOf(rows[r][c]);
            if (at < 0) {
                at = strings.size();
                strings.append(rows[r][c]);
            }
            // The type "s" marks the value as an index into the shared strings. With r = 1 and c =
            // 1 the cell is B2; as the reference comes from the loop counters, a skipped empty
            // cell does not move its neighbours.
            sheetRows += "<c r=\"" + column(c).toLatin1() + QByteArray::number(r + 1) + "\" t=\"s\"><v>" +
                         QByteArray::number(at) + "</v></c>";
        }
        sheetRows += "</row>";
    }
    QByteArray shared = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                        QByteArray::number(strings.size()) + "\" uniqueCount=\"" +
                        QByteArray::number(strings.size()) + "\">";
    // Written in list order, because a cell finds its text by position alone. The space attribute
    // keeps blanks at the ends of a text.
    for (const QString& s : strings)
        shared += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
    shared += "</sst>";

    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The parts refer to each other by path and id: the sheet's rId1 must be found in the
    // workbook's relationships, and the targets there are relative to xl/. Renaming a part means
    // changing its content type entry and its relationship too.
    return zip({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + main +
             "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"" + escaped(sheetName) +
             "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + main +
             "\"><sheetData>" + sheetRows + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", shared},
    });
}

} // namespace test_workbook
