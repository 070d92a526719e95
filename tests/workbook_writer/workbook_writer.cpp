// Writes the workbook that a JSON description on standard input asks for, with libxlsxwriter, to
// the path given as the one argument. A program of its own: libxlsxwriter's zip library and
// QuaZip's export the same symbol names, so the two cannot share a process.
//
// {"inlineStrings": false, "sheets": [{"name": "Residents", "rows": [[cell, ...], ...]}]}
// A cell: null (nothing written), a string, a number, or an object: {"date": "2024-03-05"},
// {"dateTime": "2023-01-02T14:30:00"}, {"blank": true}, {"formula": "=1+1", "number": 2},
// {"formula": "=A1", "text": "ab"}, {"bool": true}.

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// Turns a Qt date and time into the library's struct in its field order: year, month, day, hour,
// minute, second. "2023-01-02T14:30:00" becomes {2023, 1, 2, 14, 30, 0.0}.
lxw_datetime toLxw(const QDateTime& dt)
{
    // The seconds field is a double, and braces refuse a narrowing int, hence the cast.
    // Milliseconds are dropped.
    return {dt.date().year(), dt.date().month(),  dt.date().day(),
            dt.time().hour(), dt.time().minute(), static_cast<double>(dt.time().second())};
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a wrong call or unreadable input, 1 when the workbook cannot be made or
    // saved, 0 on success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook_writer OUTPUT.xlsx < description.json\n");
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    // Text that is not a JSON object gives an empty object here, so the loop below finds no
    // sheets.
    const QJsonObject description = QJsonDocument::fromJson(input.readAll()).object();
    const QByteArray tmp = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    lxw_workbook_options options{};
    // Constant memory mode makes the library write strings into the sheet itself instead of the
    // shared string table. It also needs rows written in ascending order, which the loops below
    // keep to.
    options.constant_memory =
        description.value(QStringLiteral("inlineStrings")).toBool() ? LXW_TRUE : LXW_FALSE;
    // The option field is a plain char*, hence the cast. The pointer refers into `tmp`, a named
    // local that outlives the call.
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(argv[1], &options);
    if (!book)
        return 1;
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "mm/dd/yyyy");
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm");
    lxw_format* blankFormat = workbook_add_format(book);
    format_set_bold(blankFormat);

    for (const QJsonValue& sheetValue : description.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject sheet = sheetValue.toObject();
        lxw_worksheet* ws =
            workbook_add_worksheet(book, sheet.value(QStringLiteral("name")).toString().toUtf8().constData());
        const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        // The position in the arrays is the cell address: rows[2][1] lands in B3.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                const QJsonValue cell = cells[c];
                // A JSON null matches no branch, so it leaves its cell unwritten but still takes
                // up its column.
                if (cell.isString()) {
                    worksheet_write_string(ws, row, col, cell.toString().toUtf8().constData(), nullptr);
                } else if (cell.isDouble()) {
                    worksheet_write_number(ws, row, col, cell.toDouble(), nullptr);
                } else if (cell.isObject()) {
                    const QJsonObject o = cell.toObject();
                    // The first key found decides the kind of cell. For formulas it is the result
                    // key, `number` or `text`, that selects the branch.
                    if (o.contains(QStringLiteral("date"))) {
                        lxw_datetime d = toLxw(QDateTime(
                            QDate::fromString(o.value(QStringLiteral("date")).toString(), Qt::ISODate),
                            QTime(0, 0)));
                        worksheet_write_datetime(ws, row, col, &d, dateFormat);
                    } else if (o.contains(QStringLiteral("dateTime"))) {
                        lxw_datetime d = toLxw(QDateTime::fromString(
                            o.value(QStringLiteral("dateTime")).toString(), Qt::ISODate));
                        worksheet_write_datetime(ws, row, col, &d, dateTimeFormat);
                    } else if (o.contains(QStringLiteral("blank"))) {
                        // The library ignores a blank cell that has no format, so the bold format
                        // is what gets this one written.
                        worksheet_write_blank(ws, row, col, blankFormat);
                    } else if (o.contains(QStringLiteral("number"))) {
                        // The library does not calculate formulas. The given result is stored
                        // beside the formula, for readers that do not recalculate.
                        worksheet_write_formula_num(
                            ws, row, col, o.value(QStringLiteral("formula")).toString().toUtf8().constData(),
                            nullptr, o.value(QStringLiteral("number")).toDouble());
                    } else if (o.contains(QStringLiteral("text"))) {
                        worksheet_write_formula_str(
                            ws, row, col, o.value(QStringLiteral("formula")).toString().toUtf8().constData(),
                            nullptr, o.value(QStringLiteral("text")).toString().toUtf8().constData());
                    } else if (o.contains(QStringLiteral("bool"))) {
                        worksheet_write_boolean(ws, row, col, o.value(QStringLiteral("bool")).toBool(),
                                                nullptr);
                    }
                }
            }
        }
    }
    // Closing is what writes the file, and it frees the book with its sheets and formats, so
    // failures to save show up here.
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
