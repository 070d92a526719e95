#include "core/directory/resident_spreadsheet_import.h"

#include "core/app_error.h"
#include "platform/xlsx/xlsx_reader.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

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

// "850" or "850.5" (ASCII digits, one optional fraction) split into its whole and fraction digits;
// none for any other text.
std::optional<std::pair<QStringView, QStringView>> plainDecimal(const QString& text)
{
    const auto digits = [](QStringView part) {
        return !part.isEmpty() &&
               std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = QStringView(text).left(point < 0 ? text.size() : point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(text).mid(point + 1);
    if (!digits(whole) || (point >= 0 && !digits(fraction)))
        return std::nullopt;
    return std::pair{whole, fraction};
}

// Blank, or a text a sheet puts where it has no value; compared lower-cased.
bool isPlaceholderValue(const QString& trimmed)
{
    static const QSet<QString> placeholders = {u"-"_qs, u"n/a"_qs, u"na"_qs, u"none"_qs, u"unknown"_qs};
    // None is longer than "unknown": a longer text is not lower-cased to be looked up.
    return trimmed.isEmpty() || (trimmed.size() <= 7 && placeholders.contains(trimmed.toLower()));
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
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9#][A-Za-z0-9 .#/_-]*$"));
    if (text.size() > 32 || isPlaceholderValue(text))
        return false;
    // The common case checked by hand; anything else as the pattern says.
    const auto alnum = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    const auto allowed = [&](char16_t c) {
        return alnum(c) || c == u' ' || c == u'.' || c == u'#' || c == u'/' || c == u'_' || c == u'-';
    };
    const char16_t first = text.front().unicode();
    if ((alnum(first) || first == u'#') &&
        std::all_of(text.begin() + 1, text.end(), [&](QChar c) { return allowed(c.unicode()); }))
        return true;
    return pattern.match(text).hasMatch();
}

CellReading<qint64> ResidentSpreadsheetImport::readSquareFootage(const QString& text)
{
    // A fraction of three digits after one to three digits ("1.250") may be a thousands
    // separator as well as a decimal point: neither reading is sure, so it is not read.
    static const QRegularExpression footage(
        QStringLiteral("^(\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.(\\d+))?"
                       "\\s*(?:sq\\.?\\s*(?:ft|feet)\\.?|sqft|sf|ft2|ft\u00B2|square\\s+(?:feet|foot))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    if (isPlaceholderValue(t))
        return {};
    // Plain digits with an optional fraction, as a number cell reads, are split without the pattern.
    QString whole;
    QStringView fraction;
    bool grouped = false;                     // written with thousands separators
    std::optional<QRegularExpressionMatch> m; // only when the text is no plain number
    if (const std::optional<std::pair<QStringView, QStringView>> plain = plainDecimal(t)) {
        whole = plain->first.toString();
        fraction = plain->second;
    } else {
        m = footage.match(t);
        if (!m->hasMatch())
            return {.unreadable = true};
        whole = m->captured(1);
        grouped = whole.contains(u',');
        whole.remove(u',');
        fraction = m->capturedView(2);
    }
    if (fraction.size() == 3 && !grouped && whole.size() <= 3)
        return {.unreadable = true};
    // More digits than any footage has: not a footage.
    if (whole.size() > 15)
        return {.unreadable = true};
    qint64 value = whole.toLongLong();
    if (!fraction.isEmpty() && fraction[0] >= u'5')
        ++value;
    return {.value = value};
}

CellReading<QString> ResidentSpreadsheetImport::readDate(const QString& text, bool date1904)
{
    const QString t = text.trimmed();
    if (isPlaceholderValue(t))
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    // Dots are left out: "05.03.2024" is day.month.year where it is written so.
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})([/-])(\\d{1,2})\\2(\\d{4})$"));
    // Four digits or fewer are a year or a count far more often than a date before 1927; the
    // workbook reader gives cells styled as dates in ISO form already.
    static const QRegularExpression serial(QStringLiteral("^\\d{5}(?:\\.\\d+)?$"));
    const auto date = [](int year, int month, int day) -> CellReading<QString> {
        if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
            return {.unreadable = true};
        return {.value = QDate(year, month, day).toString(Qt::ISODate)};
    };
    // "yyyy-MM-dd" as the workbook reader gives a date cell, read without the patterns.
    if (t.size() == 10 && t[4] == u'-' && t[7] == u'-') {
        const auto number = [&](qsizetype from, qsizetype length) {
            int value = 0;
            for (qsizetype i = from; i < from + length; ++i) {
                const char16_t c = t[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const int year = number(0, 4);
        const int month = number(5, 2);
        const int day = number(8, 2);
        // Already the form a valid date is written in.
        if (year >= 1000 && QDate::isValid(year, month, day))
            return {.value = t};
        if (year >= 0 && month >= 0 && day >= 0)
            return date(year, month, day);
    }
    if (const auto m = iso.match(t); m.hasMatch())
        return date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = us.match(t); m.hasMatch())
        return date(m.captured(4).toInt(), m.captured(1).toInt(), m.captured(3).toInt());
    if (serial.match(t).hasMatch()) {
        const qint64 days = static_cast<qint64>(std::floor(t.toDouble()));
        const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        return {.value = epoch.addDays(days).toString(Qt::ISODate)};
    }
    return {.unreadable = true};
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
    metadataIndex.reserve(rows.size() - headerRow - 1);
    for (qsizetype i = headerRow + 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        const QString name = cellAt(row, at[Name]);
        const QString apartment = cellAt(row, at[Apartment]);
        const QString unitType = cellAt(row, at[UnitType]);
        const CellReading<qint64> footageRead = readSquareFootage(cellAt(row, at[SquareFootage]));
        const std::optional<qint64>& footage = footageRead.value;
        result.unreadableValues += footageRead.unreadable ? 1 : 0;

        // Recorded before the row is judged: a row without a resident still describes its unit.
        if (!apartment.isEmpty() && (!unitType.isEmpty() || footage))
            putMetadata(result, metadataIndex, apartment,
                        {unitType.isEmpty() ? QStringLiteral("Other") : unitType, footage});

        if (!isApartmentNumber(apartment) || name.isEmpty()) {
            ++result.skippedRows;
            continue;
        }
        Resident r;
        r.id = QStringLiteral("%1_%2_%3").arg(apartment, QString::number(i), QString::number(nameHash(name)));
        r.apartmentNumber = apartment;
        r.name = name;
        r.phone = cellAt(row, at[Phone]);
        r.email = cellAt(row, at[Email]);
        r.keyTag = cellAt(row, at[KeyTag]);
        r.language = cellAt(row, at[Language]);
        r.adaEmergency = cellAt(row, at[AdaEmergency]);
        r.status = Resident::Occupied;
        for (const auto& [field, date] :
             {std::pair{MoveIn, &r.moveInDate}, std::pair{MoveOut, &r.moveOutDate}}) {
            const CellReading<QString> read = readDate(cellAt(row, at[field]), sheet->date1904);
            *date = read.value.value_or(QString());
            result.unreadableValues += read.unreadable ? 1 : 0;
        }
        result.residents.append(std::move(r));
    }
    if (result.residents.isEmpty())
        throw AppError::generic(NoResidentsMessage);
    return result;
}

QList<Resident> ResidentSpreadsheetImport::mergeInto(QList<Resident> existing,
                                                     const QList<Resident>& imported)
{
    Merge merge = mergeChanges(existing, imported);
    for (auto& [at, resident] : merge.replaced)
        existing[at] = std::move(resident);
    existing.append(std::move(merge.appended));
    return existing;
}

namespace {

// The hash of a text compared trimmed and lower-cased, made without a copy of the text while it
// is ASCII (an apartment number almost always is).
size_t keyHash(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    QVarLengthArray<char16_t, 32> lowered;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return qHash(trimmed.toString().toLower());
        lowered.append(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
    return qHash(QStringView(lowered.constData(), lowered.size()));
}

} // namespace

ResidentSpreadsheetImport::Merge ResidentSpreadsheetImport::mergeChanges(const QList<Resident>& existing,
                                                                         const QList<Resident>& imported,
                                                                         const IndexOfId& indexOf)
{
    const auto key = [](const QString& s) { return s.trimmed().toLower(); };
    const qsizetype stored = existing.size();
    Merge merge;
    // The directory as merged so far: an index below `stored` is a stored resident (replaced or
    // not), above it an appended one. A merge keeps a resident's identifier and apartment, so
    // the indexes hold whatever is merged.
    QHash<qsizetype, Resident> replaced;
    const auto current = [&](qsizetype at) -> const Resident& {
        if (at >= stored)
            return merge.appended[at - stored];
        const auto it = replaced.constFind(at);
        return it != replaced.constEnd() ? *it : existing[at];
    };
    // Only the identifiers and apartments the sheet names are looked up: those alone are indexed,
    // so that a sheet of a few residents does not index the whole directory.
    QSet<QString> named;
    QSet<size_t> apartments;
    named.reserve(imported.size());
    apartments.reserve(imported.size());
    for (const Resident& in : imported) {
        named.insert(in.id);
        apartments.insert(keyHash(in.apartmentNumber));
    }
    // The first resident with each identifier, and the residents by their apartment's hash in
    // order (the apartment itself compared on use): the stored ones, then those appended.
    QHash<QString, qsizetype> byId;
    QHash<size_t, QList<qsizetype>> byApartment;
    QHash<QString, qsizetype> appendedById;
    QHash<size_t, QList<qsizetype>> appendedByApartment;
    // The directory is walked once, and only when a lookup needs it: the identifiers when the
    // caller cannot find them by its index, the apartments when a sheet row's identifier is
    // not in the directory.
    bool walked = false;
    const auto walk = [&] {
        walked = true;
        for (qsizetype at = 0; at < stored; ++at) {
            const Resident& r = existing[at];
            if (named.contains(r.id) && !byId.contains(r.id))
                byId.insert(r.id, at);
            if (const size_t apartment = keyHash(r.apartmentNumber); apartments.contains(apartment))
                byApartment[apartment].append(at);
        }
    };
    if (indexOf) {
        for (const QString& id : std::as_const(named)) {
            const std::optional<qsizetype> at = indexOf(id);
            if (!at || *at >= stored || (*at >= 0 && existing[*at].id != id)) {
                byId.clear();
                walk();
                break;
            }
            if (*at >= 0)
                byId.insert(id, *at);
        }
    } else {
        walk();
    }
    const auto index = [&](qsizetype at, const Resident& r) {
        if (!byId.contains(r.id) && !appendedById.contains(r.id))
            appendedById.insert(r.id, at);
        if (const size_t apartment = keyHash(r.apartmentNumber); apartments.contains(apartment))
            appendedByApartment[apartment].append(at);
    };

    for (const Resident& in : imported) {
        const QString email = key(in.email);
        const QString name = key(in.name);
        qsizetype found = byId.value(in.id, appendedById.value(in.id, -1));
        const bool sameRow = found >= 0;
        if (!sameRow) {
            if (!walked)
                walk();
            const size_t hash = keyHash(in.apartmentNumber);
            const QString number = key(in.apartmentNumber);
            for (const auto* places : {&byApartment, &appendedByApartment}) {
                const auto apartment = places->constFind(hash);
                if (apartment == places->constEnd())
                    continue;
                for (const qsizetype at : *apartment) {
                    const Resident& r = current(at);
                    if (key(r.apartmentNumber) != number)
                        continue;
                    if ((!email.isEmpty() && key(r.email) == email) || key(r.name) == name) {
                        found = at;
                        break;
                    }
                }
                if (found >= 0)
                    break;
            }
        }
        if (found < 0) {
            index(stored + merge.appended.size(), in);
            merge.appended.append(in);
            continue;
        }
        const auto pick = [](const QString& imported, const QString& kept) {
            return imported.trimmed().isEmpty() ? kept : imported;
        };
        const Resident& was = current(found);
        Resident merged = was;
        // The sheet's dates fill only what the directory lacks: a date kept here may have been
        // corrected by hand since the last import.
        if (merged.moveInDate.trimmed().isEmpty())
            merged.moveInDate = in.moveInDate;
        if (merged.moveOutDate.trimmed().isEmpty())
            merged.moveOutDate = in.moveOutDate;
        if (!sameRow) {
            merged.apartmentNumber = in.apartmentNumber;
            merged.name = in.name;
        }
        merged.phone = pick(in.phone, was.phone);
        merged.email = pick(in.email, was.email);
        merged.keyTag = pick(in.keyTag, was.keyTag);
        merged.language = pick(in.language, was.language);
        merged.adaEmergency = pick(in.adaEmergency, was.adaEmergency);
        merged.photoPath.clear();
        if (found >= stored)
            merge.appended[found - stored] = std::move(merged);
        else
            replaced.insert(found, std::move(merged));
    }
    merge.replaced.reserve(replaced.size());
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        merge.replaced.append({it.key(), std::move(it.value())});
    std::sort(merge.replaced.begin(), merge.replaced.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return merge;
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
