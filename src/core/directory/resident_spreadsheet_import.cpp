#include "core/directory/resident_spreadsheet_import.h"

#include "core/app_error.h"
#include "platform/xlsx/xlsx_reader.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum Field {
    Name,
    Apartment,
    Phone,
    Email,
    KeyTag,
    Language,
    AdaEmergency,
    UnitType,
    SquareFootage,
    MoveIn,
    MoveOut,
    FieldCount
};

using Positions = std::array<qsizetype, FieldCount>;

// The normalised header names of each field; the ADA field is matched by what it contains.
const QSet<QString>& namesOf(Field field)
{
    static const std::array<QSet<QString>, FieldCount> names = [] {
        std::array<QSet<QString>, FieldCount> n;
        n[Name] = {u"residentname"_qs, u"residentsname"_qs, u"residentfullname"_qs, u"name"_qs,
                   u"fullname"_qs,     u"tenantname"_qs,    u"resident"_qs};
        n[Apartment] = {u"apartmentunitnumber"_qs, u"apartmentnumber"_qs, u"apartmentno"_qs, u"apartment"_qs,
                        u"aptnumber"_qs,           u"aptno"_qs,           u"apt"_qs,         u"unit"_qs,
                        u"unitnumber"_qs,          u"unitno"_qs,          u"unitid"_qs};
        n[Phone] = {u"phone"_qs,     u"phonenumber"_qs,  u"telephone"_qs,    u"telephonenumber"_qs,
                    u"tel"_qs,       u"mobile"_qs,       u"mobilenumber"_qs, u"cell"_qs,
                    u"cellphone"_qs, u"contactnumber"_qs};
        n[Email] = {u"email"_qs, u"emailaddress"_qs};
        n[KeyTag] = {u"keytag"_qs};
        n[Language] = {u"lenguage"_qs, u"language"_qs, u"preferredlanguage"_qs, u"languagepreference"_qs,
                       u"residentlanguage"_qs};
        n[UnitType] = {u"unittype"_qs, u"apartmenttype"_qs, u"bedroomtype"_qs};
        n[SquareFootage] = {u"squarefootage"_qs, u"squarefeet"_qs, u"sqft"_qs, u"sf"_qs};
        n[MoveIn] = {u"moveindate"_qs, u"movein"_qs};
        n[MoveOut] = {u"moveoutdate"_qs, u"moveout"_qs};
        return n;
    }();
    return names[field];
}

bool belongsTo(Field field, const QString& normalized)
{
    if (field == AdaEmergency)
        return normalized.contains(u"ada") || normalized.contains(u"emergency");
    return namesOf(field).contains(normalized);
}

QString cellAt(const QStringList& row, qsizetype position)
{
    if (position < 0 || position >= row.size())
        return {};
    return row[position].trimmed();
}

// The header row's index and the positions found up to it; none when no row completes both
// required columns.
std::optional<std::pair<qsizetype, Positions>> findHeader(const QList<QStringList>& rows)
{
    Positions positions;
    positions.fill(-1);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString normalized = ResidentSpreadsheetImport::normalizeHeader(row[c].trimmed());
            if (normalized.isEmpty())
                continue;
            for (int f = 0; f < FieldCount; ++f) {
                if (belongsTo(static_cast<Field>(f), normalized))
                    positions[f] = c;
            }
        }
        if (positions[Name] >= 0 && positions[Apartment] >= 0)
            return std::pair{r, positions};
    }
    return std::nullopt;
}

// The list keeps the order apartments first appear in; the index finds an apartment's entry.
void putMetadata(ResidentImportResult& result, QHash<QString, qsizetype>& index, const QString& apartment,
                 ApartmentImportMetadata metadata)
{
    const auto found = index.constFind(apartment);
    if (found != index.constEnd()) {
        result.apartmentMetadata[*found].second = std::move(metadata);
        return;
    }
    index.insert(apartment, result.apartmentMetadata.size());
    result.apartmentMetadata.append({apartment, std::move(metadata)});
}

bool validDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

QString isoDate(int year, int month, int day)
{
    return QDate(year, month, day).toString(Qt::ISODate);
}

} // namespace

QString ResidentSpreadsheetImport::normalizeHeader(const QString& header)
{
    QString out;
    out.reserve(header.size());
    for (const QChar ch : header) {
        const QChar lower = ch.toLower();
        const char16_t u = lower.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out.append(lower);
    }
    return out;
}

quint32 ResidentSpreadsheetImport::nameHash(const QString& name)
{
    quint32 h = 0;
    for (const QChar ch : name) {
        h += ch.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

bool ResidentSpreadsheetImport::isApartmentNumber(const QString& text)
{
    static const QSet<QString> excluded = {u"-"_qs, u"n/a"_qs, u"na"_qs, u"none"_qs, u"unknown"_qs};
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9#][A-Za-z0-9 .#/_-]*$"));
    if (text.isEmpty() || text.size() > 32)
        return false;
    if (excluded.contains(text.toLower()))
        return false;
    return pattern.match(text).hasMatch();
}

std::optional<qint64> ResidentSpreadsheetImport::readSquareFootage(const QString& text)
{
    // The first run of digits, with "," between groups of three, then an optional fraction that
    // rounds it: "850.5" is 851, never 8505.
    const qsizetype n = text.size();
    const auto digitAt = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    qsizetype i = 0;
    while (i < n && !digitAt(i))
        ++i;
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    int digits = 0;
    while (i < n) {
        if (digitAt(i)) {
            // More digits than any footage has: not a footage.
            if (++digits > 15)
                return std::nullopt;
            value = value * 10 + (text[i].unicode() - u'0');
            ++i;
        } else if (text[i] == u',' && digitAt(i + 1) && digitAt(i + 2) && digitAt(i + 3) && !digitAt(i + 4)) {
            ++i;
        } else {
            break;
        }
    }
    if (i + 1 < n && text[i] == u'.' && digitAt(i + 1) && text[i + 1] >= u'5')
        ++value;
    return value;
}

QString ResidentSpreadsheetImport::normalizeDate(const QString& text, bool date1904)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return text;
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression serial(QStringLiteral("^\\d{1,7}(?:\\.\\d+)?$"));
    if (const auto m = iso.match(t); m.hasMatch()) {
        const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
        return validDate(y, mo, d) ? isoDate(y, mo, d) : text;
    }
    if (const auto m = us.match(t); m.hasMatch()) {
        int y = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            y += y < 70 ? 2000 : 1900;
        const int mo = m.captured(1).toInt(), d = m.captured(2).toInt();
        return validDate(y, mo, d) ? isoDate(y, mo, d) : text;
    }
    if (serial.match(t).hasMatch()) {
        const qint64 days = static_cast<qint64>(std::floor(t.toDouble()));
        // Serials run to 9999-12-31; in the 1900 system serial 60 is the day that never was
        // (1900-02-29) and the ones before it count from 1899-12-31.
        if (date1904) {
            if (days <= 2957003)
                return QDate(1904, 1, 1).addDays(days).toString(Qt::ISODate);
        } else if (days >= 1 && days <= 2958465 && days != 60) {
            const QDate epoch = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
            return epoch.addDays(days).toString(Qt::ISODate);
        }
    }
    return text;
}

ResidentImportResult ResidentSpreadsheetImport::fromBytes(const QByteArray& bytes)
{
    return fromSheet(XlsxReader::readFirstSheet(bytes));
}

ResidentImportResult ResidentSpreadsheetImport::fromSheet(const std::optional<XlsxSheet>& sheet)
{
    if (!sheet)
        throw AppError::generic(NoSheetMessage);
    const QList<QStringList>& rows = sheet->rows;
    if (rows.isEmpty())
        throw AppError::generic(EmptySheetMessage);
    const auto header = findHeader(rows);
    if (!header)
        throw AppError::generic(NoHeaderMessage);
    const auto& [headerRow, at] = *header;

    ResidentImportResult result;
    result.sheetName = sheet->name;
    result.residents.reserve(rows.size() - headerRow - 1);
    QHash<QString, qsizetype> metadataIndex;
    for (qsizetype i = headerRow + 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        const QString name = cellAt(row, at[Name]);
        const QString apartment = cellAt(row, at[Apartment]);
        const QString unitType = cellAt(row, at[UnitType]);
        const std::optional<qint64> footage = readSquareFootage(cellAt(row, at[SquareFootage]));

        // Recorded before the row is judged: a row without a resident still describes its unit.
        if (!apartment.isEmpty() && (!unitType.isEmpty() || footage))
            putMetadata(result, metadataIndex, apartment,
                        {unitType.isEmpty() ? QStringLiteral("Other") : unitType, footage});

        if (!isApartmentNumber(apartment) || name.isEmpty()) {
            ++result.skippedRows;
            continue;
        }
        Resident r;
        r.id = QStringLiteral("%1_%2_%3").arg(apartment).arg(i).arg(nameHash(name));
        r.apartmentNumber = apartment;
        r.name = name;
        r.phone = cellAt(row, at[Phone]);
        r.email = cellAt(row, at[Email]);
        r.keyTag = cellAt(row, at[KeyTag]);
        r.language = cellAt(row, at[Language]);
        r.adaEmergency = cellAt(row, at[AdaEmergency]);
        r.status = Resident::Occupied;
        r.moveInDate = normalizeDate(cellAt(row, at[MoveIn]), sheet->date1904);
        r.moveOutDate = normalizeDate(cellAt(row, at[MoveOut]), sheet->date1904);
        result.residents.append(std::move(r));
    }
    if (result.residents.isEmpty())
        throw AppError::generic(NoResidentsMessage);
    return result;
}

QList<Resident> ResidentSpreadsheetImport::mergeInto(QList<Resident> existing,
                                                     const QList<Resident>& imported)
{
    const auto key = [](const QString& s) { return s.trimmed().toLower(); };
    for (const Resident& in : imported) {
        const QString apartment = key(in.apartmentNumber);
        const QString email = key(in.email);
        const QString name = key(in.name);
        auto found = std::find_if(existing.begin(), existing.end(), [&](const Resident& r) {
            if (key(r.apartmentNumber) != apartment)
                return false;
            return (!email.isEmpty() && key(r.email) == email) || key(r.name) == name;
        });
        if (found == existing.end()) {
            existing.append(in);
            continue;
        }
        const auto pick = [](const QString& imported, const QString& kept) {
            return imported.trimmed().isEmpty() ? kept : imported;
        };
        Resident merged = *found;
        // The sheet's dates fill only what the directory lacks: a date kept here may have been
        // corrected by hand since the last import.
        if (merged.moveInDate.trimmed().isEmpty())
            merged.moveInDate = in.moveInDate;
        if (merged.moveOutDate.trimmed().isEmpty())
            merged.moveOutDate = in.moveOutDate;
        merged.apartmentNumber = in.apartmentNumber;
        merged.name = in.name;
        merged.phone = pick(in.phone, found->phone);
        merged.email = pick(in.email, found->email);
        merged.keyTag = pick(in.keyTag, found->keyTag);
        merged.language = pick(in.language, found->language);
        merged.adaEmergency = pick(in.adaEmergency, found->adaEmergency);
        merged.photoPath.clear();
        *found = std::move(merged);
    }
    return existing;
}

int ResidentImportResult::apartmentCount() const
{
    QSet<QString> numbers;
    for (const Resident& r : residents)
        numbers.insert(r.apartmentNumber);
    return static_cast<int>(numbers.size());
}

std::optional<ApartmentImportMetadata> ResidentImportResult::metadataOf(const QString& apartmentNumber) const
{
    for (const auto& [number, metadata] : apartmentMetadata) {
        if (number == apartmentNumber)
            return metadata;
    }
    return std::nullopt;
}
