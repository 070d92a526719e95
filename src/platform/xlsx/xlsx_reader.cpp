#include "platform/xlsx/xlsx_reader.h"

#include "platform/app_error.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QThread>

#include <expat.h>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Excel's own bounds of a sheet.
constexpr qint64 MaxRows = 1'048'576;
constexpr qint64 MaxColumns = 16'384;
// The last day a date serial can name (9999-12-31).
constexpr double MaxDateSerial = 2'958'465.0;

// The unpacked bytes handed to the XML parser at a time.
constexpr int ParseChunk = 64 * 1024;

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

// What the reader may still spend: unpacked bytes and cells. Both are spent from two threads (the
// shared strings are read beside the sheet).
struct Budget {
    std::atomic<qint64> bytesLeft;
    std::atomic<qint64> cellsLeft;
    qint64 maxBytes;
    qint64 maxCells;

    void spendBytes(qint64 count)
    {
        if (bytesLeft.fetch_sub(count) - count < 0)
            throw AppError::generic(QStringLiteral("The workbook is too large to import (over %1 unpacked).")
                                        .arg(sizeText(maxBytes)));
    }
    void spendCells(qint64 count)
    {
        if (cellsLeft.fetch_sub(count) - count < 0)
            throw AppError::generic(
                QStringLiteral("The workbook has too many cells to import (over %1).").arg(maxCells));
    }
};

// One XML part read with expat. Elements reach the handlers by their local names. A document type
// declaration is refused and every other fault of the XML ends as damaged(). Handlers may throw:
// the parse stops and parse() throws it, so no exception crosses expat's own frames.
class XmlPart {
public:
    // How names are read. Resolved: namespaces are resolved, and a namespaced attribute arrives as
    // "namespace\x01local". AsWritten: names come as written, and an element's local name is what
    // follows its "prefix:"; for the large parts, which are read by local names and unprefixed
    // attributes alone and so skip expat's work of resolving every name.
    enum class Names { Resolved, AsWritten };

    explicit XmlPart(Names names = Names::Resolved) : m_names(names) {}
    virtual ~XmlPart() = default;

    // Parses what `fill` puts straight into the parser's own buffer (fill(buffer, room) answers
    // how many bytes it put there, 0 at the end), so no copy of the part is made. The first buffer
    // has room for `expected` bytes and one more: a part of that size is parsed whole, in one final
    // call (expat then keeps no line count along the way); a longer one goes on a chunk at a time.
    // Once the XML fails, `fill` is still called to the end, into a scratch buffer: the faults of
    // the bytes come before those of the XML, as when the whole part was read first. Answers the
    // XML's fault, none when the part parsed.
    std::exception_ptr parse(qint64 expected, const std::function<qint64(char* buffer, int room)>& fill)
    {
        begin();
        bool parsing = true;
        std::unique_ptr<char[]> scratch;
        int room = static_cast<int>(
            std::clamp<qint64>(expected + 1, ParseChunk, std::numeric_limits<int>::max() - ParseChunk));
        for (bool ended = false; !ended;) {
            char* buffer = nullptr;
            if (parsing) {
                buffer = static_cast<char*>(XML_GetBuffer(m_parser.get(), room));
                if (!buffer)
                    throw std::bad_alloc();
            } else {
                if (!scratch)
                    scratch = std::make_unique<char[]>(ParseChunk);
                buffer = scratch.get();
                room = ParseChunk;
            }
            int filled = 0;
            while (filled < room) {
                const qint64 got = fill(buffer + filled, room - filled);
                if (got == 0) {
                    ended = true;
                    break;
                }
                filled += static_cast<int>(got);
            }
            if (parsing && !settle(XML_ParseBuffer(m_parser.get(), filled, ended)))
                parsing = false;
            room = ParseChunk;
        }
        m_parser.reset();
        return m_failure;
    }

    // The same for text held whole, given in pieces: begin() a parser (of text in `encoding`, or in
    // the one its declaration names), then feed() it the pieces in order, the last one `final`.
    // feed() answers false once the XML failed, failure() tells why.
    void begin(const char* encoding = nullptr)
    {
        m_parser.reset(m_names == Names::Resolved ? XML_ParserCreateNS(encoding, NamespaceSeparator)
                                                  : XML_ParserCreate(encoding));
        if (!m_parser)
            throw std::bad_alloc();
        m_failure = nullptr;
        XML_SetUserData(m_parser.get(), this);
        XML_SetElementHandler(m_parser.get(), &XmlPart::onStart, &XmlPart::onEnd);
        XML_SetCharacterDataHandler(m_parser.get(), &XmlPart::onText);
        XML_SetStartDoctypeDeclHandler(m_parser.get(), &XmlPart::onDocumentType);
    }
    bool feed(std::string_view text, bool final)
    {
        for (;;) {
            const size_t size = std::min<size_t>(text.size(), size_t{1} << 30); // expat counts in int
            const bool last = size == text.size();
            if (!settle(XML_Parse(m_parser.get(), text.data(), static_cast<int>(size), final && last)))
                return false;
            if (last)
                return true;
            text.remove_prefix(size);
        }
    }
    std::exception_ptr failure() const { return m_failure; }

protected:
    static constexpr char NamespaceSeparator = '\x01';
    using Attributes = const XML_Char**;

    virtual void start(std::string_view name, Attributes attributes) = 0;
    virtual void end(std::string_view /*name*/) {}
    virtual void text(std::string_view /*text*/) {}

    // An attribute without a namespace; empty when the element lacks it.
    static std::string_view attribute(Attributes attributes, std::string_view name)
    {
        for (; *attributes; attributes += 2) {
            if (name == attributes[0])
                return attributes[1];
        }
        return {};
    }
    static QString attributeText(Attributes attributes, std::string_view name)
    {
        const std::string_view value = attribute(attributes, name);
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }

private:
    std::string_view localName(const XML_Char* name) const
    {
        const char* separator = std::strrchr(name, m_names == Names::Resolved ? NamespaceSeparator : ':');
        return separator ? separator + 1 : name;
    }
    void fail(std::exception_ptr failure)
    {
        m_failure = std::move(failure);
        XML_StopParser(m_parser.get(), XML_FALSE);
    }
    // False once the parse failed, its fault kept.
    bool settle(XML_Status status)
    {
        if (status != XML_STATUS_OK && !m_failure)
            m_failure = std::make_exception_ptr(damaged());
        return !m_failure;
    }
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<XmlPart*>(data);
        if (self->m_failure)
            return;
        try {
            self->start(self->localName(name), attributes);
        } catch (...) {
            self->fail(std::current_exception());
        }
    }
    static void XMLCALL onEnd(void* data, const XML_Char* name)
    {
        auto* self = static_cast<XmlPart*>(data);
        if (self->m_failure)
            return;
        try {
            self->end(self->localName(name));
        } catch (...) {
            self->fail(std::current_exception());
        }
    }
    static void XMLCALL onText(void* data, const XML_Char* text, int length)
    {
        auto* self = static_cast<XmlPart*>(data);
        if (self->m_failure)
            return;
        try {
            self->text(std::string_view(text, static_cast<size_t>(length)));
        } catch (...) {
            self->fail(std::current_exception());
        }
    }
    static void XMLCALL onDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* self = static_cast<XmlPart*>(data);
        if (!self->m_failure)
            self->fail(std::make_exception_ptr(documentType()));
    }

    Names m_names;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> m_parser{nullptr,
                                                                                           &XML_ParserFree};
    std::exception_ptr m_failure;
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

    // The part unpacked into `reader` as it comes out of the zip; false when the package lacks it.
    // The unpacking's faults (a size over the budget, a wrong checksum) come first, then the XML's.
    bool parse(const QString& part, XmlPart& reader)
    {
        std::exception_ptr failure;
        const bool found =
            unpack(part, [&](qint64 expected, const auto& read) { failure = reader.parse(expected, read); });
        if (failure)
            std::rethrow_exception(failure);
        return found;
    }

    // The part unpacked whole into `out`; false when the package lacks it.
    bool read(const QString& part, QByteArray& out)
    {
        return unpack(part, [&](qint64 expected, const auto& read) {
            // One byte more than stated, so that a part as long as its header says ends in one buffer.
            out = QByteArray(std::max<qint64>(expected + 1, ParseChunk), Qt::Uninitialized);
            qsizetype filled = 0;
            for (;;) {
                if (filled == out.size()) // grown within what the budget still allows
                    out.resize(out.size() +
                               std::clamp<qint64>(m_budget.bytesLeft.load() + 1, 1,
                                                  std::max<qsizetype>(out.size() / 2, ParseChunk)));
                const qint64 got = read(out.data() + filled,
                                        static_cast<int>(std::min<qsizetype>(out.size() - filled, 1 << 30)));
                if (got == 0)
                    break;
                filled += got;
            }
            out.truncate(filled);
        });
    }

private:
    // Calls use(expected, read) with the part open: read(buffer, room) unpacks at most `room` more
    // bytes into `buffer` and answers how many, 0 at the end.
    template <typename Use> bool unpack(const QString& part, const Use& use)
    {
        const auto found = m_names.constFind(part.toLower());
        if (found == m_names.constEnd())
            return false;
        if (!m_zip.setCurrentFile(*found, QuaZip::csSensitive))
            throw damaged();
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw damaged();
        // The sizes in the zip's headers are the sender's word: count what really comes out. The
        // stated size only sizes the first buffer, within what the budget allows.
        const qint64 expected =
            std::clamp<qint64>(file.usize(), 0, std::max<qint64>(m_budget.bytesLeft.load(), 0));
        const std::function<qint64(char*, int)> read = [&](char* buffer, int room) -> qint64 {
            const qint64 got = file.read(buffer, room);
            if (got < 0)
                throw damaged();
            m_budget.spendBytes(got);
            return got;
        };
        use(expected, read);
        file.close();
        // A wrong checksum shows only at the close.
        if (file.getZipError() != UNZ_OK)
            throw damaged();
        return true;
    }

    QBuffer m_buffer;
    QuaZip m_zip;
    Budget& m_budget;
    QHash<QString, QString> m_names; // lower-cased part name to its name in the zip
};

// The text of an element and its children, the phonetic runs ("rPh") that only spell out a
// reading left out. begin() at the element's start, then every start, end and text inside it.
class ElementText {
public:
    void begin()
    {
        m_text.clear();
        m_depth = 1;
        m_phoneticDepth = 0;
    }
    void start(std::string_view name)
    {
        ++m_depth;
        if (!m_phoneticDepth && name == "rPh")
            m_phoneticDepth = m_depth;
    }
    // True at the element's own end.
    bool end()
    {
        if (m_phoneticDepth == m_depth)
            m_phoneticDepth = 0;
        return --m_depth == 0;
    }
    void text(std::string_view text)
    {
        if (!m_phoneticDepth)
            m_text.append(text);
    }
    bool active() const { return m_depth > 0; }
    const std::string& value() const { return m_text; }

private:
    std::string m_text;
    int m_depth = 0;
    int m_phoneticDepth = 0;
};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
    class Reader final : public XmlPart {
    public:
        explicit Reader(const QString& folder) : m_folder(folder) {}
        QHash<QString, Relationship> out;

    private:
        void start(std::string_view name, Attributes attributes) override
        {
            if (name != "Relationship" || attribute(attributes, "TargetMode") == "External")
                return;
            const QString target = attributeText(attributes, "Target");
            QString resolved = target.startsWith(u'/')
                                   ? target.mid(1)
                                   : (m_folder.isEmpty() ? target : m_folder + u'/' + target);
            resolved = QDir::cleanPath(resolved);
            while (resolved.startsWith(QStringLiteral("../")))
                resolved = resolved.mid(3);
            out.insert(attributeText(attributes, "Id"), {attributeText(attributes, "Type"), resolved});
        }
        const QString& m_folder;
    };
    Reader reader(folder);
    package.parse(relsPart, reader);
    return reader.out;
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
    class Reader final : public XmlPart {
    public:
        explicit Reader(Budget& budget) : XmlPart(Names::AsWritten), m_budget(budget) {}
        QList<QString> strings;

    private:
        void start(std::string_view name, Attributes) override
        {
            if (m_item.active()) {
                m_item.start(name);
            } else if (name == "si") {
                m_budget.spendCells(1);
                m_item.begin();
            }
        }
        void end(std::string_view) override
        {
            if (m_item.active() && m_item.end())
                strings.append(unescape(fromUtf8(m_item.value())));
        }
        void text(std::string_view text) override
        {
            if (m_item.active())
                m_item.text(text);
        }
        Budget& m_budget;
        ElementText m_item;
    };
    Reader reader(budget);
    package.parse(part, reader);
    return reader.strings;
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
    if (!package.has(part))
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

    class Reader final : public XmlPart {
    public:
        Reader(QHash<int, DateKind>& formats, QList<DateKind>& styles) : m_formats(formats), m_styles(styles)
        {
        }

    private:
        void start(std::string_view name, Attributes attributes) override
        {
            if (name == "numFmt") {
                m_formats.insert(attributeText(attributes, "numFmtId").toInt(),
                                 classifyFormat(attributeText(attributes, "formatCode")));
            } else if (name == "cellXfs") {
                m_inCellXfs = true;
            } else if (m_inCellXfs && name == "xf") {
                if (m_styles.size() >= 65'536)
                    throw damaged();
                m_styles.append(
                    m_formats.value(attributeText(attributes, "numFmtId").toInt(), DateKind::None));
            }
        }
        void end(std::string_view name) override
        {
            if (name == "cellXfs")
                m_inCellXfs = false;
        }
        QHash<int, DateKind>& m_formats;
        QList<DateKind>& m_styles;
        bool m_inCellXfs = false;
    };
    Reader reader(formats, styles);
    package.parse(part, reader);
    return styles;
}

QString numberText(double value)
{
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Digits of `value`, `width` of them, written backwards from `end`.
void putDigits(char16_t* end, int value, int width)
{
    for (int i = 0; i < width; ++i) {
        *--end = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
}

// "yyyy-MM-dd" of a date in the years 1899 to 9999.
void putDate(char16_t* out, const QDate& date)
{
    putDigits(out + 4, date.year(), 4);
    out[4] = u'-';
    putDigits(out + 7, date.month(), 2);
    out[7] = u'-';
    putDigits(out + 10, date.day(), 2);
}

// "HH:mm:ss" of a time of day in seconds.
void putTime(char16_t* out, int seconds)
{
    putDigits(out + 2, seconds / 3600, 2);
    out[2] = u':';
    putDigits(out + 5, seconds / 60 % 60, 2);
    out[5] = u':';
    putDigits(out + 8, seconds % 60, 2);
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
    const int seconds = static_cast<int>(millis / 1000);
    if (kind == DateKind::Time && days == 0) {
        QString out(8, Qt::Uninitialized);
        putTime(reinterpret_cast<char16_t*>(out.data()), seconds);
        return out;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61 || days == 0)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        return numberText(serial); // 1900-02-29, a day that never was
    else
        date = QDate(1899, 12, 31).addDays(days);
    const bool withTime = millis != 0 || kind != DateKind::Date;
    if (date.year() > 9999) { // past 9999 only in the 1904 system: what Qt writes of such a date
        const QString day = date.toString(Qt::ISODate);
        if (!withTime)
            return day;
        QString time(8, Qt::Uninitialized);
        putTime(reinterpret_cast<char16_t*>(time.data()), seconds);
        return day + u'T' + time;
    }
    QString out(withTime ? 19 : 10, Qt::Uninitialized);
    auto* chars = reinterpret_cast<char16_t*>(out.data());
    putDate(chars, date);
    if (withTime) {
        chars[10] = u'T';
        putTime(chars + 11, seconds);
    }
    return out;
}

// "BC12" to column 54 and row 11 (both from 0); false when it is no cell reference.
bool parseReference(std::string_view ref, qint64& column, qint64& row)
{
    size_t i = 0;
    qint64 col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        col = col * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        if (col > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    qint64 r = 0;
    const size_t digitsFrom = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + (ref[i] - '0');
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

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Plain decimal digits with an optional sign, fraction and exponent, as writers store numbers:
// read here directly; anything else goes through Qt's reading of numbers.
bool plainNumber(std::string_view text)
{
    const size_t digitFrom = !text.empty() && text.front() == '-' ? 1 : 0;
    return text.size() > digitFrom && text[digitFrom] >= '0' && text[digitFrom] <= '9' &&
           text.back() >= '0' && text.back() <= '9';
}

std::optional<double> toNumber(std::string_view text)
{
    text = trimmed(text);
    if (plainNumber(text)) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
    }
    bool ok = false;
    const double value = fromUtf8(text).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> toInt(std::string_view text)
{
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        return value;
    bool ok = false;
    value = fromUtf8(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

struct SheetContext {
    const QList<DateKind>& styles;
    bool date1904;
};

// A cell that names a shared string, filled in once the shared strings are read.
struct SharedCell {
    qint64 row;
    qint64 column;
    int index;
};

// What a cell's "t" says its value is.
enum class CellType { Number, Shared, Boolean, Text };

CellType cellType(std::string_view t)
{
    if (t == "s")
        return CellType::Shared;
    if (t == "b")
        return CellType::Boolean;
    if (t == "str" || t == "inlineStr" || t == "e" || t == "d")
        return CellType::Text;
    return CellType::Number;
}

QString cellText(CellType type, std::string_view value, int style, const SheetContext& context)
{
    switch (type) {
    case CellType::Shared: // filled in by readRows once the shared strings are read
        return {};
    case CellType::Boolean:
        return trimmed(value) == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Text:
        return unescape(fromUtf8(value));
    case CellType::Number:
        break;
    }
    const std::optional<double> number = toNumber(value);
    if (!number || !std::isfinite(*number))
        return fromUtf8(value);
    const DateKind kind =
        style >= 0 && style < context.styles.size() ? context.styles[style] : DateKind::None;
    if (kind != DateKind::None)
        return dateText(*number, kind, context.date1904);
    return numberText(*number);
}

// The cells of "sheetData": each row's cells by column. A cell's value is its child "v", or the
// inline string "is"; other children (a formula "f") only explain it.
class SheetRows final : public XmlPart {
public:
    // What was read: `rows[i]` is the sheet's row `first + i`.
    struct Rows {
        qint64 first = 0;
        QList<QStringList> rows;
        std::vector<SharedCell> sharedCells; // in the order of the text
    };

    // The cells are taken from `budget` `cellBlock` at a time (1: as they are needed).
    SheetRows(const SheetContext& context, Budget& budget, qint64 cellBlock = 1)
        : XmlPart(Names::AsWritten), m_context(context), m_budget(budget), m_cellBlock(cellBlock)
    {
    }

    // From here on, reads a piece of the rows: from a row's start, every row with its number, none
    // before the piece's first. A row that breaks that ends the parse as damaged().
    void beginPiece()
    {
        m_out = Rows();
        m_out.first = -1; // the piece's first row, once read
        m_piece = true;
        m_row = -1;
    }
    // Inside "sheetData", between its rows.
    bool betweenRows() const { return m_inSheetData && m_cellDepth == 0 && m_depth == m_sheetDataDepth; }
    Rows take() { return std::move(m_out); }

private:
    void start(std::string_view name, Attributes attributes) override
    {
        ++m_depth;
        if (m_cellDepth > 0) {
            ++m_cellDepth;
            if (m_value.active())
                m_value.start(name);
            else if (m_cellDepth == 2 && (name == "v" || name == "is")) {
                m_value.begin();
                m_hasValue = true;
            }
            return;
        }
        if (name == "sheetData") {
            m_inSheetData = true;
            m_sheetDataDepth = m_depth;
            return;
        }
        if (!m_inSheetData)
            return;
        if (name == "row")
            startRow(attributes);
        else if (name == "c")
            startCell(attributes);
    }

    void end(std::string_view name) override
    {
        --m_depth;
        if (m_cellDepth > 0) {
            if (m_value.active())
                m_value.end();
            if (--m_cellDepth == 0)
                endCell();
            return;
        }
        if (name == "sheetData")
            m_inSheetData = false;
    }

    void text(std::string_view text) override
    {
        if (m_value.active())
            m_value.text(text);
    }

    void startRow(Attributes attributes)
    {
        const std::string_view r = attribute(attributes, "r");
        if (r.empty()) {
            if (m_piece) // its number follows from rows outside the piece
                throw damaged();
            ++m_row;
        } else {
            qint64 number = 0;
            const auto [end, error] = std::from_chars(r.data(), r.data() + r.size(), number);
            if (error != std::errc() || end != r.data() + r.size()) {
                bool ok = false;
                number = fromUtf8(r).toLongLong(&ok);
                if (!ok)
                    throw damaged();
            }
            if (number < 1 || number > MaxRows)
                throw damaged();
            m_row = number - 1;
        }
        if (m_row >= MaxRows)
            throw damaged();
        if (m_out.first < 0)
            m_out.first = m_row;
        else if (m_row < m_out.first)
            throw damaged(); // a row of an earlier piece
        const qint64 index = m_row - m_out.first;
        if (index >= m_out.rows.size()) {
            spendCells(index + 1 - m_out.rows.size());
            m_out.rows.resize(index + 1);
        }
        m_column = -1;
    }

    void startCell(Attributes attributes)
    {
        if (m_row < 0)
            throw damaged();
        std::string_view ref;
        m_type = CellType::Number;
        m_style = -1;
        for (; *attributes; attributes += 2) {
            const char* name = attributes[0];
            if (name[0] == '\0' || name[1] != '\0')
                continue;
            const std::string_view value = attributes[1];
            if (name[0] == 'r')
                ref = value;
            else if (name[0] == 't')
                m_type = cellType(value);
            else if (name[0] == 's')
                m_style = toInt(value).value_or(0);
        }
        if (ref.empty()) {
            ++m_column;
        } else {
            qint64 refRow = 0;
            if (!parseReference(ref, m_column, refRow) || refRow != m_row)
                throw damaged();
        }
        if (m_column >= MaxColumns)
            throw damaged();
        m_cellDepth = 1;
        m_hasValue = false;
    }

    void endCell()
    {
        QStringList& row = m_out.rows[m_row - m_out.first];
        if (m_column >= row.size()) {
            spendCells(m_column + 1 - row.size());
            row.resize(m_column + 1);
        }
        if (!m_hasValue)
            return;
        if (m_type == CellType::Shared) {
            const std::optional<int> index = toInt(m_value.value());
            if (!index || *index < 0)
                throw damaged();
            m_out.sharedCells.push_back({m_row, m_column, *index});
        } else {
            row[m_column] = cellText(m_type, m_value.value(), m_style, m_context);
        }
    }

    void spendCells(qint64 count)
    {
        if (count > m_cellsTaken) {
            const qint64 take = std::max(count - m_cellsTaken, m_cellBlock);
            m_budget.spendCells(take);
            m_cellsTaken += take;
        }
        m_cellsTaken -= count;
    }

    const SheetContext& m_context;
    Budget& m_budget;
    const qint64 m_cellBlock;
    qint64 m_cellsTaken = 0; // taken from the budget, not yet spent
    Rows m_out;
    bool m_piece = false;
    bool m_inSheetData = false;
    int m_depth = 0; // of elements
    int m_sheetDataDepth = 0;
    qint64 m_row = -1;
    qint64 m_column = -1;
    // Within a cell: 1 at the cell's own level, 2 in its children, and so on.
    int m_cellDepth = 0;
    CellType m_type = CellType::Number;
    int m_style = -1;
    bool m_hasValue = false;
    ElementText m_value;
};

// A sheet's text of this size or more is read in pieces side by side, one a core beside the shared
// strings' thread (two on two cores), at most this many: more pieces cost more than they win.
constexpr qsizetype PieceBytes = 256 * 1024;
constexpr int MaxPieces = 6;

// The start of a tag named `name`: "<name" followed by a space, "/" or ">".
bool tagAt(std::string_view text, size_t at, std::string_view name)
{
    if (text.compare(at + 1, name.size(), name) != 0 || text[at] != '<' ||
        at + 1 + name.size() >= text.size())
        return false;
    const char next = text[at + 1 + name.size()];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
}

// Where a sheet's text can be cut into `pieces` pieces read apart: before a "<row" start tag near
// each piece's middle. None when a "<row" could be something else than a row's start tag: when the
// text holds a comment, a CDATA section or a processing instruction (after the XML declaration),
// or is in another encoding than UTF-8. Everywhere else a "<" starts a tag.
std::vector<size_t> cutsOf(std::string_view xml, int pieces)
{
    size_t from = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (xml.substr(from).starts_with("<?xml")) {
        const size_t declarationEnd = xml.find("?>", from);
        if (declarationEnd == std::string_view::npos)
            return {};
        std::string_view declaration = xml.substr(from, declarationEnd - from);
        if (const size_t encoding = declaration.find("encoding"); encoding != std::string_view::npos) {
            declaration.remove_prefix(encoding + 8);
            const auto skipSpace = [&] {
                while (!declaration.empty() && (declaration.front() == ' ' || declaration.front() == '\t' ||
                                                declaration.front() == '\r' || declaration.front() == '\n'))
                    declaration.remove_prefix(1);
            };
            skipSpace();
            if (!declaration.starts_with('='))
                return {};
            declaration.remove_prefix(1);
            skipSpace();
            if (declaration.size() < 7 || (declaration[0] != '"' && declaration[0] != '\'') ||
                declaration[6] != declaration[0] ||
                QByteArrayView(declaration.substr(1, 5)).compare("UTF-8", Qt::CaseInsensitive) != 0)
                return {};
        }
        from = declarationEnd + 2;
    } else if (!xml.substr(from).starts_with('<')) {
        return {};
    }
    // "<!" and "<?" found through their rarer second character.
    for (const char marker : {'!', '?'}) {
        for (const char* at = xml.data() + from;
             (at = static_cast<const char*>(std::memchr(at, marker, xml.data() + xml.size() - at))); ++at) {
            if (at[-1] == '<')
                return {};
        }
    }
    std::vector<size_t> cuts;
    for (int i = 0; i < pieces; ++i) {
        size_t at =
            from + (xml.size() - from) * static_cast<size_t>(2 * i + 1) / static_cast<size_t>(2 * pieces);
        while ((at = xml.find("<row", at)) != std::string_view::npos && !tagAt(xml, at, "row"))
            ++at;
        if (at == std::string_view::npos)
            break;
        if (cuts.empty() || at > cuts.back())
            cuts.push_back(at);
    }
    return cuts;
}

// The rows of a sheet's text read in pieces on threads of their own; none when the text cannot be
// cut, or a piece cannot be read on its own (it is then read whole, which tells its faults in their
// order). The pieces between the cuts are read each inside a "sheetData" of its own, so each is
// whole rows; the text before the first cut and after the last go through one parser, which so
// reads the text as when read whole, less the pieces between.
std::optional<SheetRows::Rows> readInPieces(std::string_view xml, const SheetContext& context, Budget& budget)
{
    // One core is left to the shared strings, except on two: a piece beside them there still pays.
    const int cores = QThread::idealThreadCount();
    const auto pieces = static_cast<int>(std::min<qsizetype>(
        std::clamp(cores - 1, std::min(cores, 2), MaxPieces), std::ssize(xml) / PieceBytes));
    if (pieces < 2)
        return std::nullopt;
    const std::vector<size_t> cuts = cutsOf(xml, pieces);
    if (cuts.size() < 2)
        return std::nullopt;
    // Counted apart, so that a reading given up has spent none of the budget; taken in blocks, so
    // that the pieces seldom wait on one another.
    constexpr qint64 CellBlock = 4096;
    Budget cells{0, budget.cellsLeft.load(), 0, budget.maxCells};
    std::vector<std::future<std::optional<SheetRows::Rows>>> between;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        between.push_back(
            std::async(std::launch::async, [&, piece = xml.substr(cuts[i], cuts[i + 1] - cuts[i])] {
                SheetRows reader(context, cells, CellBlock);
                reader.begin("UTF-8");
                reader.beginPiece();
                std::optional<SheetRows::Rows> rows;
                if (reader.feed("<sheetData>", false) && reader.feed(piece, false) &&
                    reader.feed("</sheetData>", true))
                    rows = reader.take();
                return rows;
            }));
    }
    std::vector<SheetRows::Rows> parts;
    bool read = false;
    {
        SheetRows reader(context, cells, CellBlock);
        reader.begin();
        if (reader.feed(xml.substr(0, cuts.front()), false) && reader.betweenRows()) {
            parts.push_back(reader.take());
            reader.beginPiece();
            read = reader.feed(xml.substr(cuts.back()), true);
        }
        for (auto& piece : between) {
            std::optional<SheetRows::Rows> rows = piece.get();
            read = read && rows;
            if (rows)
                parts.push_back(*std::move(rows));
        }
        if (!read)
            return std::nullopt;
        parts.push_back(reader.take());
    }
    SheetRows::Rows out = std::move(parts.front());
    for (auto part = parts.begin() + 1; part != parts.end(); ++part) {
        if (part->first < out.rows.size()) // rows out of order across pieces
            return std::nullopt;
        out.rows.reserve(part->first + part->rows.size());
        out.rows.resize(part->first);
        for (QStringList& row : part->rows)
            out.rows.append(std::move(row));
        out.sharedCells.insert(out.sharedCells.end(), part->sharedCells.begin(), part->sharedCells.end());
    }
    // What reading it whole would have spent: every row and every cell up to each row's last.
    qint64 spent = out.rows.size();
    for (const QStringList& row : std::as_const(out.rows))
        spent += row.size();
    budget.spendCells(spent);
    return out;
}

// The sheet's rows, each shared string cell filled in from `sharedStrings`, read meanwhile on
// another thread (the sheet is the larger part, the shared strings the next): the sheet's
// faults come after the shared strings', as when one was read after the other.
QList<QStringList> readRows(Package& package, const QString& part, const SheetContext& context,
                            std::future<QList<QString>>& sharedStrings, Budget& budget)
{
    SheetRows::Rows rows;
    std::exception_ptr failure;
    try {
        QByteArray xml;
        if (package.read(part, xml)) {
            const std::string_view text(xml.constData(), static_cast<size_t>(xml.size()));
            if (std::optional<SheetRows::Rows> pieces = readInPieces(text, context, budget)) {
                rows = *std::move(pieces);
            } else {
                SheetRows reader(context, budget);
                reader.begin();
                if (!reader.feed(text, true))
                    std::rethrow_exception(reader.failure());
                rows = reader.take();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const QList<QString> strings = sharedStrings.get();
    if (failure)
        std::rethrow_exception(failure);
    for (const SharedCell& cell : rows.sharedCells) {
        if (cell.index >= strings.size())
            throw damaged();
        rows.rows[cell.row][cell.column] = strings[cell.index];
    }
    return std::move(rows.rows);
}

// The sheets in workbook order, and the date system.
class WorkbookPart final : public XmlPart {
public:
    struct Sheet {
        QString name;
        QString relationshipId;
    };
    QList<Sheet> sheets;
    bool date1904 = false;

private:
    void start(std::string_view name, Attributes attributes) override
    {
        if (!m_rootSeen) {
            m_rootSeen = true;
            if (name != "workbook")
                throw notWorkbook();
        }
        if (name == "workbookPr") {
            const std::string_view flag = attribute(attributes, "date1904");
            date1904 = flag == "1" || flag == "true";
        } else if (name == "sheet") {
            sheets.append({attributeText(attributes, "name"), relationshipId(attributes)});
        }
    }

    // The relationship id of an element: an attribute named "id" in a namespace.
    static QString relationshipId(Attributes attributes)
    {
        for (; *attributes; attributes += 2) {
            const char* separator = std::strrchr(attributes[0], NamespaceSeparator);
            if (separator && std::string_view(separator + 1) == "id")
                return QString::fromUtf8(attributes[1]);
        }
        return {};
    }

    bool m_rootSeen = false;
};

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
    WorkbookPart parts;
    if (!package.parse(workbookPart, parts))
        throw notWorkbook();
    const QList<WorkbookPart::Sheet>& sheets = parts.sheets;
    const bool date1904 = parts.date1904;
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
    // Unpacked and read on a thread of their own, from a zip reader of their own over the same bytes.
    std::future<QList<QString>> sharedStrings =
        std::async(std::launch::async, [&bytes, part = sharedPart ? sharedPart->target : QString(), &budget] {
            if (part.isEmpty())
                return QList<QString>();
            Package own(bytes, budget);
            return readSharedStrings(own, part, budget);
        });
    std::optional<QList<DateKind>> styles;
    try {
        styles = stylesPart ? readStyles(package, stylesPart->target) : QList<DateKind>();
    } catch (...) {
        sharedStrings.get(); // its fault comes first
        throw;
    }
    sheet.rows = readRows(package, target->target, {*styles, date1904}, sharedStrings, budget);
    return sheet;
}
