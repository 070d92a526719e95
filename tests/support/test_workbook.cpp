/*
 * Turns sheets described in C++ into XLSX bytes and also packs, lists and reads the parts of zip
 * files. make() writes the sheets as JSON to the standard input of a separate writer program and
 * reads back the file it leaves; ofText() is a shorter way into it. zip(), part() and partNames()
 * work on bytes in memory through QuaZip, and minimalParts() supplies hand-written parts in the
 * form zip() takes.
 */
#include "support/test_workbook.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <stdexcept>

namespace test_workbook {

namespace {

// Joins the call operators of several lambdas in one object, so std::visit picks the lambda by the
// type the cell holds.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the compiler deduce the lambda types, which have no names to write out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Text and numbers become bare JSON values and Empty becomes null; the other kinds become objects
// whose keys tell them apart. FormulaNumber{"A1+A2", 3} becomes {"formula":"A1+A2","number":3}.
// The writer program reads this form, so a new kind of cell needs a change on both sides.
QJsonValue describe(const Cell& cell)
{
    return std::visit(Overloaded{
                          [](const Empty&) { return QJsonValue(); },
                          [](const QString& text) { return QJsonValue(text); },
                          [](double number) { return QJsonValue(number); },
                          [](const NumberAsDate& d) {
                              return QJsonValue(QJsonObject{{"date", d.date.toString(Qt::ISODate)}});
                          },
                          [](const QDateTime& dt) {
                              return QJsonValue(QJsonObject{{"dateTime", dt.toString(Qt::ISODate)}});
                          },
                          [](const Blank&) {
                              // An object rather than null keeps a styled cell without a value
                              // distinct from Empty.
                              return QJsonValue(QJsonObject{{"blank", true}});
                          },
                          [](const FormulaNumber& f) {
                              return QJsonValue(QJsonObject{{"formula", f.formula}, {"number", f.result}});
                          },
                          [](const FormulaText& f) {
                              return QJsonValue(QJsonObject{{"formula", f.formula}, {"text", f.result}});
                          },
                          [](const Boolean& b) {
                              return QJsonValue(QJsonObject{{"bool", b.value}});
                          },
                      },
                      cell);
}

} // namespace

QByteArray make(const QList<Sheet>& sheets, const Options& options)
{
    QJsonArray sheetList;
    for (const Sheet& sheet : sheets) {
        QJsonArray rows;
        for (const Row& row : sheet.rows) {
            QJsonArray cells;
            // Empty cells are appended too, because a cell's place in the array is its column:
            // "a", Empty, 5 becomes ["a", null, 5].
            for (const Cell& cell : row)
                cells.append(describe(cell));
            rows.append(cells);
        }
        sheetList.append(QJsonObject{{"name", sheet.name}, {"rows", rows}});
    }
    const QByteArray description =
        QJsonDocument(QJsonObject{{"inlineStrings", options.inlineStrings}, {"sheets", sheetList}}).toJson();

    // The folder is deleted with this object, so the workbook is read into memory before
    // returning.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QProcess writer;
    writer.start(QStringLiteral(WORKBOOK_WRITER), {path});
    if (!writer.waitForStarted())
        throw std::runtime_error("the workbook writer did not start");
    writer.write(description);
    // Marks the end of the input; a writer that reads to the end would otherwise wait for more
    // until the time limit below.
    writer.closeWriteChannel();
    if (!writer.waitForFinished(30'000) || writer.exitStatus() != QProcess::NormalExit ||
        writer.exitCode() != 0)
        throw std::runtime_error("the workbook writer failed");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the written workbook could not be read back");
    return file.readAll();
}

QByteArray ofText(const QList<QStringList>& rows)
{
    Sheet sheet{QStringLiteral("Residents"), {}};
    for (const QStringList& texts : rows) {
        Row row;
        for (const QString& text : texts) {
            // An empty text still takes its place in the row, so in "A", "", "B" the last one
            // stays in the third column.
            if (text.isEmpty())
                row.append(Empty{});
            else
                row.append(text);
        }
        sheet.rows.append(row);
    }
    return make({sheet});
}

QByteArray part(const QByteArray& zipBytes, const QString& name)
{
    // QBuffer needs a non-const array. The copy shares its data with the original, so it costs
    // little.
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip archive(&buffer);
    // Bytes that are no zip, a name that is not there and a part of no length all give the same
    // empty result.
    if (!archive.open(QuaZip::mdUnzip) || !archive.setCurrentFile(name))
        return {};
    QuaZipFile file(&archive);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList partNames(const QByteArray& zipBytes)
{
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip archive(&buffer);
    // Bytes that cannot be opened as a zip give an empty list, not an exception.
    if (!archive.open(QuaZip::mdUnzip))
        return {};
    return archive.getFileNameList();
}

QByteArray zip(const QList<std::pair<QString, QByteArray>>& parts)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The archive lives in a scope of its own, so it is finished with the buffer before the
        // bytes are taken.
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdCreate))
            throw std::runtime_error("the zip could not be started");
        for (const auto& [name, bytes] : parts) {
            QuaZipFile file(&archive);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
                throw std::runtime_error("a zip entry could not be started");
            file.write(bytes);
            // A zip is written one entry after the other, so each must be closed before the next
            // is opened.
            file.close();
        }
        // Closing writes the zip's central directory; bytes taken earlier would not be a readable
        // archive.
        archive.close();
    }
    return buffer.data();
}

// Both arguments are stored unchanged as whole parts, so sheetXml has to bring its own root
// element. The names and relationship targets below must agree, since a reader goes from
// _rels/.rels to the workbook and from there to the sheet.
QList<std::pair<QString, QByteArray>> minimalParts(const QByteArray& sheetXml,
                                                   const QByteArray& sharedStringsXml)
{
    QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {QStringLiteral("_rels/.rels"),
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {QStringLiteral("xl/workbook.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
    // Without shared strings the part is left out altogether, not added empty.
    if (!sharedStringsXml.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml});
    return parts;
}

} // namespace test_workbook
