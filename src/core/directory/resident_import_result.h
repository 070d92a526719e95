#pragma once

#include "core/directory/resident.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What a resident spreadsheet gives for one apartment.
struct ApartmentImportMetadata {
    QString unitType = QStringLiteral("Other"); // as written in the sheet; "Other" when blank
    std::optional<qint64> squareFootage;        // none when the sheet gives no number

    bool operator==(const ApartmentImportMetadata&) const = default;
};

// What reading one cell of the sheet gave: a value, no value (blank, or a placeholder such as
// "n/a"), or a text that could not be read whole, which is left empty and counted.
template <typename T> struct CellReading {
    std::optional<T> value = {};
    bool unreadable = false;

    bool operator==(const CellReading&) const = default;
};

// The residents and apartment data read from the first sheet of a resident spreadsheet.
// Nothing of it is stored yet.
struct ResidentImportResult {
    QList<Resident> residents; // one per accepted row, in sheet order
    QString sheetName;
    int skippedRows = 0; // rows after the header row that gave no resident, blank rows included
    // Footages and move dates that could not be read whole: each was left empty.
    int unreadableValues = 0;
    // Apartment number to its data, in the order the apartments first appear in the sheet; a
    // later row of the same apartment replaced the data in place.
    QList<std::pair<QString, ApartmentImportMetadata>> apartmentMetadata;

    // The number of distinct apartment numbers among the residents.
    int apartmentCount() const;
    std::optional<ApartmentImportMetadata> metadataOf(const QString& apartmentNumber) const;
};
