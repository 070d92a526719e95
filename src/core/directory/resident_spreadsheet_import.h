#pragma once

#include "core/directory/resident_import_result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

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
    // A footage text read whole: a number ("850", "1,250" with "," between groups of three, a
    // fraction that rounds it: "850.5" gives 851) and an optional unit ("sq ft", "sq. ft.",
    // "sqft", "sf", "ft2", "square feet"). Blank or a placeholder ("-", "n/a", "none") is no
    // value; any other text ("1 250 sq ft", "1.250", "12 x 20") is unreadable.
    static CellReading<qint64> readSquareFootage(const QString& text);
    // A move-in or move-out date as "yyyy-MM-dd": ISO (a time after it is ignored), US
    // month/day/year with a four-digit year ("3/5/2024", "3-5-2024") or a spreadsheet date
    // serial of five digits (1927 to 2173). Blank or a placeholder is no value; anything else
    // ("2019", "05.03.2024", "1/2/69", an impossible day) is unreadable.
    static CellReading<QString> readDate(const QString& text, bool date1904 = false);

    // Merges imported residents into a directory. An imported resident replaces the first one
    // (those merged before it included) of the same apartment with the same e-mail, when it has
    // one, or the same name (all compared trimmed and lower-cased). The replacement keeps the
    // found one's identifier, status, dates, notes and photo data and, where the import's are
    // blank, its contact values; its photo path is emptied so the next push uploads the photo
    // again. Others are appended. Two identical imported rows so end as one resident.
    //
    // An imported resident whose identifier the directory already holds is that resident, found
    // first: the identifier names the sheet row and the name it had, so the row is the one
    // imported before and a name that differs was corrected here since. It keeps the
    // directory's name and apartment and takes the rest as above.
    static QList<Resident> mergeInto(QList<Resident> existing, const QList<Resident>& imported);
    // What mergeInto() changes in the directory, found by identifier and apartment rather than
    // by a walk of the directory for each imported resident: the residents it replaces, by their
    // index in `existing` (ascending), and those it appends, in order.
    struct Merge {
        QList<std::pair<qsizetype, Resident>> replaced;
        QList<Resident> appended;
    };
    // `indexOf`, when given, finds a resident of `existing` by identifier without a walk of it
    // (-1: none has it; none: not known, the directory is then walked).
    using IndexOfId = std::function<std::optional<qsizetype>(const QString& id)>;
    static Merge mergeChanges(const QList<Resident>& existing, const QList<Resident>& imported,
                              const IndexOfId& indexOf = {});
};
