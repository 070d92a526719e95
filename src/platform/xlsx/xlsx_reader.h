#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The first sheet of an XLSX workbook, as text. Numbers read as their shortest decimal form
// (101.0 reads "101"), cells styled as dates as "yyyy-MM-dd" (with "THH:mm:ss" when the value
// holds a time of day), booleans as "TRUE"/"FALSE", strings as written.
struct XlsxSheet {
    QString name;
    // Row index 0 is the sheet's first row (A1's row), whether or not the file holds it; each
    // row lists its cells by column from column A, "" where the file holds no value.
    QList<QStringList> rows;
    // Date serials of this workbook count from 1904-01-01 instead of 1899-12-30.
    bool date1904 = false;
};

// A reader of untrusted workbook files: every size is capped, document type declarations are
// refused, and every file it cannot read ends as one AppError sentence, never a crash.
class XlsxReader {
public:
    struct Limits {
        qint64 maxFileBytes = 64LL * 1024 * 1024;          // the file as given
        qint64 maxUncompressedBytes = 256LL * 1024 * 1024; // all the parts read, unpacked
        qint64 maxCells = 2'000'000;                       // cells and shared strings, rows padded
    };

    // The workbook's first sheet in workbook order; none when the workbook lists no sheet.
    // Throws AppError for a file that is not a readable XLSX workbook (an .xls file, a damaged
    // or truncated file, one over the limits).
    static std::optional<XlsxSheet> readFirstSheet(const QByteArray& bytes, const Limits& limits);
    static std::optional<XlsxSheet> readFirstSheet(const QByteArray& bytes)
    {
        return readFirstSheet(bytes, Limits{});
    }
};
