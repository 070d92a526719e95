#pragma once

#include "core/directory/resident_import_result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct XlsxSheet;

// Turns the first sheet of a resident spreadsheet into residents and apartment data: finds the
// header row by its column names, then reads every row below it. Pure: stores nothing.
class ResidentSpreadsheetImport {
public:
    ResidentSpreadsheetImport() = delete;

    // The workbook file's bytes. Throws AppError with the reader's sentence for a file that is
    // not a readable workbook, or one of the sentences below.
    static ResidentImportResult fromBytes(const QByteArray& bytes);
    // A sheet already read; none: the workbook had no sheet.
    static ResidentImportResult fromSheet(const std::optional<XlsxSheet>& sheet);

    static inline const QString NoSheetMessage = QStringLiteral("The workbook contains no readable sheets.");
    static inline const QString EmptySheetMessage = QStringLiteral("The selected worksheet is empty.");
    static inline const QString NoHeaderMessage =
        QStringLiteral("Could not find resident name and apartment/unit columns. Use headers such as Name or "
                       "Resident Name, and Apartment # or Unit.");
    static inline const QString NoResidentsMessage =
        QStringLiteral("No resident records were found after the directory header.");

    // The 30-bit hash of a name's UTF-16 code units that imported identifiers end with ("abc"
    // gives 756227931); never 0.
    static quint32 nameHash(const QString& name);
    // A header cell lower-cased with everything but a-z and 0-9 removed ("Apartment #" gives
    // "apartment").
    static QString normalizeHeader(const QString& header);
    // Whether a cell is taken as an apartment number: 1 to 32 characters, none of the
    // placeholder values, letters, digits and a few separators.
    static bool isApartmentNumber(const QString& text);
    // The leading number of a footage text, rounded ("850.5" gives 851, "1,250 sq ft" 1250).
    static std::optional<qint64> readSquareFootage(const QString& text);
    // A move-in or move-out date as "yyyy-MM-dd" when it reads as one (ISO, US month/day/year,
    // a spreadsheet date serial); otherwise the text as it is.
    static QString normalizeDate(const QString& text, bool date1904 = false);

    // Merges imported residents into a directory. An imported resident replaces the first one
    // (those merged before it included) of the same apartment with the same e-mail, when it has
    // one, or the same name (all compared trimmed and lower-cased). The replacement keeps the
    // found one's identifier, status, dates, notes and photo data and, where the import's are
    // blank, its contact values; its photo path is emptied so the next push uploads the photo
    // again. Others are appended. Two identical imported rows so end as one resident.
    static QList<Resident> mergeInto(QList<Resident> existing, const QList<Resident>& imported);
};
