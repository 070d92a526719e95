#pragma once

#include <QByteArray>
#include <QString>

namespace bench {

// A resident directory as a spreadsheet program saves it, its parts written here and zipped with
// QuaZip: a merged title row, a blank row left out, the header row, then `residents` rows in the
// import's columns (Unit, Resident Name, Phone, Email, Key Tag, Language, ADA / Emergency, Unit
// Type, Square Feet, Move-In Date), a blank row left out after every 500. Every cell carries its
// `r`, `s` and `t`; units and footage are numbers, move-in dates serials with a date format, the
// texts in the shared string table but for the key tags (formulas with their text). A styles part
// with several cell formats.
struct SpreadsheetWorkbook {
    QString path; // the file, in a folder that lives as long as the run
    QByteArray bytes;
    int residents = 0;
};

// Written once per run; the same file every call.
const SpreadsheetWorkbook& residentWorkbook(int residents);

} // namespace bench
