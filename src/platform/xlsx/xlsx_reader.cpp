#include "platform/xlsx/xlsx_reader.h"

#include "platform/app_error.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include <cmath>

namespace {

// Excel's own bounds of a sheet.
constexpr qint64 MaxRows = 1'048'576;
constexpr qint64 MaxColumns = 16'384;
// The last day a date serial can name (9999-12-31).
constexpr double MaxDateSerial = 2'958'465.0;

const QByteArray OldFormatSignature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

AppError notWorkbook()
{
    return AppError::generic(QStringLiteral("The file is not an Excel workbook (.xlsx)."));
}

AppError oldFormat()
{
    // Password-protected workbooks are kept in the same container as the old format.
    return AppError::generic(
        QStringLiteral("The file is an Excel 97-2003 workbook (.xls) or a password-protected "
                       "workbook; save it as an Excel workbook (.xlsx) and import that file."));
}

AppError damaged()
{
    return AppError::generic(
        QStringLiteral("The workbook file is damaged or incomplete and cannot be read."));
}

AppError documentType()
{
    return AppError::generic(
        QStringLiteral("The workbook file contains a document type declaration, which is not accepted."));
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KB").arg(bytes / 1024);
}

// What the reader may still spend: unpacked bytes and cells.
struct Budget {
    qint64 bytesLeft;
    qint64 cellsLeft;
    qint64 maxBytes;
    qint64 maxCells;

    void spendCells(qint64 count)
    {
        cellsLeft -= count;
        if (cellsLeft < 0)
            throw AppError::generic(
                QStringLiteral("The workbook has too many cells to import (over %1).").arg(maxCells));
    }
};

// The workbook's zip container.
class Package {
public:
    Package(const QByteArray& bytes, Budget& budget) : m_buffer(), m_zip(&m_buffer), m_budget(budget)
    {
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        // It began as a zip: one that cannot be opened was cut short or damaged.
        if (!m_zip.open(QuaZip::mdUnzip))
            throw damaged();
        const QStringList names = m_zip.getFileNameList();
        for (const QString& name : names)
            m_names.insert(name.toLower(), name);
    }

    bool has(const QString& part) const { return m_names.contains(part.toLower()); }

    // The part's bytes, unpacked; none when the package lacks it.
    std::optional<QByteArray> read(const QString& part)
    {
        const auto found = m_names.constFind(part.toLower());
        if (found == m_names.constEnd())
            return std::nullopt;
        if (!m_zip.setCurrentFile(*found, QuaZip::csSensitive))
            throw damaged();
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw damaged();
        // The sizes in the zip's headers are the sender's word: count what really comes out.
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 got = file.read(chunk, sizeof chunk);
            if (got < 0)
                throw damaged();
            if (got == 0)
                break;
            if (got > m_budget.bytesLeft)
                throw AppError::generic(
                    QStringLiteral("The workbook is too large to import (over %1 unpacked).")
                        .arg(sizeText(m_budget.maxBytes)));
            m_budget.bytesLeft -= got;
            out.append(chunk, got);
        }
        file.close();
        // A wrong checksum shows only at the close.
        if (file.getZipError() != UNZ_OK)
            throw damaged();
        return out;
    }

private:
    QBuffer m_buffer;
    QuaZip m_zip;
    Budget& m_budget;
    QHash<QString, QString> m_names; // lower-cased part name to its name in the zip
};

// A reader that refuses document type declarations and turns every XML fault into damaged().
class Xml {
public:
    explicit Xml(const QByteArray& bytes) : m_reader(bytes) {}

    // The next start element (its local name), or false at the end of the document.
    bool nextStart()
    {
        while (next()) {
            if (m_reader.isStartElement())
                return true;
        }
        return false;
    }

    // The next token; false at the end of the document.
    bool next()
    {
        m_attributesRead = false;
        const auto token = m_reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            throw documentType();
        if (m_reader.hasError())
            throw damaged();
        return token != QXmlStreamReader::EndDocument;
    }

    // The text of the current element up to its end, child elements' text included; skipping
    // the phonetic runs ("rPh") that only spell out a reading.
    QString text()
    {
        QString out;
        int depth = 1;
        int skipDepth = 0;
        while (depth > 0) {
            if (!next())
                throw damaged();
            if (m_reader.isStartElement()) {
                ++depth;
                if (!skipDepth && m_reader.name() == u"rPh")
                    skipDepth = depth;
            } else if (m_reader.isEndElement()) {
                if (skipDepth == depth)
                    skipDepth = 0;
                --depth;
            } else if (m_reader.isCharacters() && !skipDepth) {
                out.append(m_reader.text());
            }
        }
        return out;
    }

    // Skips the current element.
    void skip()
    {
        int depth = 1;
        while (depth > 0) {
            if (!next())
                throw damaged();
            if (m_reader.isStartElement())
                ++depth;
            else if (m_reader.isEndElement())
                --depth;
        }
    }

    QStringView name() const { return m_reader.name(); }
    bool isEnd() const { return m_reader.isEndElement(); }
    // Valid until the next token.
    QStringView attribute(QLatin1StringView name) { return attributes().value(name); }
    // The reader hands out a copy of the attributes at each call: one per element here.
    const QXmlStreamAttributes& attributes()
    {
        if (!m_attributesRead) {
            m_attributes = m_reader.attributes();
            m_attributesRead = true;
        }
        return m_attributes;
    }
    // The relationship id of an element: an attribute named "id" in a namespace.
    QString relationshipId() const
    {
        for (const QXmlStreamAttribute& a : m_reader.attributes()) { // once per sheet: no cache
            if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                return a.value().toString();
        }
        return {};
    }

private:
    QXmlStreamReader m_reader;
    QXmlStreamAttributes m_attributes;
    bool m_attributesRead = false;
};

// The text as written, with the "_xHHHH_" escapes of characters XML cannot hold undone.
QString unescape(QString text)
{
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

struct Relationship {
    QString type;
    QString target; // the part's name in the package
};

// A part's relationships by id, targets resolved against the part's folder.
QHash<QString, Relationship> readRelationships(Package& package, const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString fileName = part.mid(slash + 1);
    const QString relsPart = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
                             fileName + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    const std::optional<QByteArray> bytes = package.read(relsPart);
    if (!bytes)
        return out;
    Xml xml(*bytes);
    while (xml.nextStart()) {
        if (xml.name() != u"Relationship" || xml.attribute(QLatin1StringView("TargetMode")) == u"External")
            continue;
        const QString target = xml.attribute(QLatin1StringView("Target")).toString();
        QString resolved =
            target.startsWith(u'/') ? target.mid(1) : (folder.isEmpty() ? target : folder + u'/' + target);
        resolved = QDir::cleanPath(resolved);
        while (resolved.startsWith(QStringLiteral("../")))
            resolved = resolved.mid(3);
        out.insert(xml.attribute(QLatin1StringView("Id")).toString(),
                   {xml.attribute(QLatin1StringView("Type")).toString(), resolved});
    }
    return out;
}

std::optional<Relationship> firstOfType(const QHash<QString, Relationship>& rels, QStringView typeEnd)
{
    for (const Relationship& r : rels) {
        if (r.type.endsWith(typeEnd))
            return r;
    }
    return std::nullopt;
}

QList<QString> readSharedStrings(Package& package, const QString& part, Budget& budget)
{
    QList<QString> strings;
    const std::optional<QByteArray> bytes = package.read(part);
    if (!bytes)
        return strings;
    Xml xml(*bytes);
    while (xml.nextStart()) {
        if (xml.name() == u"si") {
            budget.spendCells(1);
            strings.append(unescape(xml.text()));
        }
    }
    return strings;
}

// Whether a number format shows a date or time: a d, m, y, h or s outside quoted text,
// escaped characters and bracketed sections. Elapsed-time sections ([h]) count as times.
enum class DateKind { None, Date, Time };

DateKind classifyFormat(const QString& code)
{
    bool date = false;
    bool time = false;
    bool monthOrMinute = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i].toLower();
        if (ch == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" ||
                inner == u"ss")
                time = true;
            i = end;
        } else if (ch == u'd' || ch == u'y') {
            date = true;
        } else if (ch == u'h' || ch == u's') {
            time = true;
        } else if (ch == u'm') {
            monthOrMinute = true;
        } else if (ch == u';') {
            break; // the first section decides
        }
    }
    if (date || (monthOrMinute && !time))
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

// The date kind of each cell style (index in "cellXfs").
QList<DateKind> readStyles(Package& package, const QString& part)
{
    QList<DateKind> styles;
    const std::optional<QByteArray> bytes = package.read(part);
    if (!bytes)
        return styles;
    QHash<int, DateKind> formats;
    for (int id = 14; id <= 17; ++id)
        formats.insert(id, DateKind::Date);
    formats.insert(22, DateKind::Date);
    for (int id : {18, 19, 20, 21, 45, 46, 47})
        formats.insert(id, DateKind::Time);
    for (int id = 27; id <= 36; ++id)
        formats.insert(id, DateKind::Date);
    for (int id = 50; id <= 58; ++id)
        formats.insert(id, DateKind::Date);

    Xml xml(*bytes);
    bool inCellXfs = false;
    while (xml.next()) {
        if (xml.isEnd()) {
            if (xml.name() == u"cellXfs")
                inCellXfs = false;
            continue;
        }
        if (xml.name() == u"numFmt") {
            formats.insert(xml.attribute(QLatin1StringView("numFmtId")).toInt(),
                           classifyFormat(xml.attribute(QLatin1StringView("formatCode")).toString()));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            if (styles.size() >= 65'536)
                throw damaged();
            styles.append(
                formats.value(xml.attribute(QLatin1StringView("numFmtId")).toInt(), DateKind::None));
        }
    }
    return styles;
}

QString numberText(double value)
{
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString dateText(double serial, DateKind kind, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > MaxDateSerial)
        return numberText(serial);
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 millis = std::llround((serial - static_cast<double>(days)) * 86'400'000.0);
    if (millis >= 86'400'000) {
        ++days;
        millis -= 86'400'000;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(millis / 1000 * 1000));
    if (kind == DateKind::Time && days == 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61 || days == 0)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        return numberText(serial); // 1900-02-29, a day that never was
    else
        date = QDate(1899, 12, 31).addDays(days);
    if (millis == 0 && kind == DateKind::Date)
        return date.toString(Qt::ISODate);
    return date.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
}

// "BC12" to column 54 and row 11 (both from 0); false when it is no cell reference.
bool parseReference(QStringView ref, qint64& column, qint64& row)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (col > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    qint64 r = 0;
    const qsizetype digitsFrom = i;
    while (i < ref.size() && ref[i] >= u'0' && ref[i] <= u'9') {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > MaxRows)
            return false;
        ++i;
    }
    if (i != ref.size() || i == digitsFrom || r == 0)
        return false;
    column = col - 1;
    row = r - 1;
    return true;
}

struct SheetContext {
    const QList<QString>& sharedStrings;
    const QList<DateKind>& styles;
    bool date1904;
};

QString cellText(const QString& type, const QString& value, int style, const SheetContext& context)
{
    if (type == u"s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= context.sharedStrings.size())
            throw damaged();
        return context.sharedStrings[index];
    }
    if (type == u"b")
        return value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"str" || type == u"inlineStr" || type == u"e" || type == u"d")
        return unescape(value);
    // A number.
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value;
    const DateKind kind =
        style >= 0 && style < context.styles.size() ? context.styles[style] : DateKind::None;
    if (kind != DateKind::None)
        return dateText(number, kind, context.date1904);
    return numberText(number);
}

QList<QStringList> readRows(const QByteArray& bytes, const SheetContext& context, Budget& budget)
{
    QList<QStringList> rows;
    Xml xml(bytes);
    qint64 rowIndex = -1;
    qint64 column = -1;
    bool inSheetData = false;
    const auto ensureRow = [&](qint64 index) {
        if (index >= rows.size()) {
            budget.spendCells(index + 1 - rows.size());
            rows.resize(index + 1);
        }
    };
    while (xml.next()) {
        if (xml.isEnd()) {
            if (xml.name() == u"sheetData")
                inSheetData = false;
            continue;
        }
        if (xml.name() == u"sheetData") {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == u"row") {
            const QStringView r = xml.attribute(QLatin1StringView("r"));
            if (r.isEmpty()) {
                ++rowIndex;
            } else {
                bool ok = false;
                const qint64 number = r.toLongLong(&ok);
                if (!ok || number < 1 || number > MaxRows)
                    throw damaged();
                rowIndex = number - 1;
            }
            if (rowIndex >= MaxRows)
                throw damaged();
            ensureRow(rowIndex);
            column = -1;
        } else if (xml.name() == u"c") {
            if (rowIndex < 0)
                throw damaged();
            // One pass over the attributes: a sheet has a cell element per value.
            QStringView ref;
            QString type;
            int style = -1;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                const QStringView name = a.name();
                if (name.size() != 1 || !a.namespaceUri().isEmpty())
                    continue;
                if (name[0] == u'r')
                    ref = a.value();
                else if (name[0] == u't')
                    type = a.value().toString();
                else if (name[0] == u's')
                    style = a.value().toInt();
            }
            if (ref.isEmpty()) {
                ++column;
            } else {
                qint64 refRow = 0;
                if (!parseReference(ref, column, refRow) || refRow != rowIndex)
                    throw damaged();
            }
            if (column >= MaxColumns)
                throw damaged();
            // The value: "v", or the inline string "is"; a formula "f" only explains it.
            QString value;
            bool hasValue = false;
            while (xml.next()) {
                if (xml.isEnd() && xml.name() == u"c")
                    break;
                if (xml.isEnd())
                    continue;
                if (xml.name() == u"v" || xml.name() == u"is") {
                    value = xml.text();
                    hasValue = true;
                } else if (!xml.name().isEmpty()) {
                    xml.skip();
                }
            }
            QStringList& row = rows[rowIndex];
            if (column >= row.size()) {
                budget.spendCells(column + 1 - row.size());
                row.resize(column + 1);
            }
            if (hasValue)
                row[column] = cellText(type, value, style, context);
        }
    }
    return rows;
}

} // namespace

std::optional<XlsxSheet> XlsxReader::readFirstSheet(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.startsWith(OldFormatSignature))
        throw oldFormat();
    if (bytes.size() > limits.maxFileBytes)
        throw AppError::generic(QStringLiteral("The workbook file is too large to import (over %1).")
                                    .arg(sizeText(limits.maxFileBytes)));
    // Every zip begins with a local file header (or, when empty, the end record).
    if (!bytes.startsWith("PK\x03\x04") && !bytes.startsWith("PK\x05\x06"))
        throw notWorkbook();

    Budget budget{limits.maxUncompressedBytes, limits.maxCells, limits.maxUncompressedBytes, limits.maxCells};
    Package package(bytes, budget);

    const auto rootRels = readRelationships(package, QString());
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (const auto office = firstOfType(rootRels, u"/officeDocument"))
        workbookPart = office->target;
    const std::optional<QByteArray> workbook = package.read(workbookPart);
    if (!workbook)
        throw notWorkbook();

    // The sheets in workbook order, and the date system.
    struct SheetEntry {
        QString name;
        QString relationshipId;
    };
    QList<SheetEntry> sheets;
    bool date1904 = false;
    {
        Xml xml(*workbook);
        if (!xml.nextStart() || xml.name() != u"workbook")
            throw notWorkbook();
        while (xml.nextStart()) {
            if (xml.name() == u"workbookPr") {
                const QStringView flag = xml.attribute(QLatin1StringView("date1904"));
                date1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet") {
                sheets.append({xml.attribute(QLatin1StringView("name")).toString(), xml.relationshipId()});
            }
        }
    }
    if (sheets.isEmpty())
        return std::nullopt;

    const auto workbookRels = readRelationships(package, workbookPart);
    XlsxSheet sheet;
    sheet.name = sheets.first().name;
    sheet.date1904 = date1904;
    const auto target = workbookRels.constFind(sheets.first().relationshipId);
    if (target == workbookRels.constEnd() || !package.has(target->target))
        return std::nullopt; // listed but not there: no sheet that can be read
    if (!target->type.endsWith(u"/worksheet"))
        return sheet; // a chart or dialog sheet: no cells

    const auto sharedPart = firstOfType(workbookRels, u"/sharedStrings");
    const auto stylesPart = firstOfType(workbookRels, u"/styles");
    const QList<QString> sharedStrings =
        sharedPart ? readSharedStrings(package, sharedPart->target, budget) : QList<QString>();
    const QList<DateKind> styles = stylesPart ? readStyles(package, stylesPart->target) : QList<DateKind>();
    const std::optional<QByteArray> sheetBytes = package.read(target->target);
    sheet.rows = readRows(*sheetBytes, {sharedStrings, styles, date1904}, budget);
    return sheet;
}
