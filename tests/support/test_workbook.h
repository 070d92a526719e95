#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>

// Workbooks made in the tests, written by an independent XLSX writer (libxlsxwriter, run as a
// program of its own: see tests/workbook_writer).
namespace test_workbook {

struct Blank {};      // a cell with a style and no value
struct NumberAsDate { // a number with a date format
    QDate date;
};
struct FormulaNumber { // a formula with its computed number
    QString formula;
    double result;
};
struct FormulaText { // a formula with its computed text
    QString formula;
    QString result;
};
struct Boolean {
    bool value;
};
struct Empty {}; // nothing written

using Cell =
    std::variant<Empty, QString, double, NumberAsDate, QDateTime, Blank, FormulaNumber, FormulaText, Boolean>;
using Row = QList<Cell>;

struct Sheet {
    QString name;
    QList<Row> rows; // from A1
};

struct Options {
    bool inlineStrings = false; // strings written in the cells instead of the shared table
};

// The bytes of a workbook holding these sheets, in this order.
QByteArray make(const QList<Sheet>& sheets, const Options& options = {});
// One sheet named "Residents" whose cells are all text.
QByteArray ofText(const QList<QStringList>& rows);

// A zip file holding these parts as given (no checks), for files no XLSX writer would make.
QByteArray zip(const QList<std::pair<QString, QByteArray>>& parts);

// One part of a zip file (a workbook's "xl/worksheets/sheet1.xml"); empty when it has none.
QByteArray part(const QByteArray& zipBytes, const QString& name);
// The names of its parts.
QStringList partNames(const QByteArray& zipBytes);

// The smallest parts of a workbook whose first sheet has this sheetData content.
QList<std::pair<QString, QByteArray>> minimalParts(const QByteArray& sheetXml,
                                                   const QByteArray& sharedStringsXml = {});

} // namespace test_workbook
