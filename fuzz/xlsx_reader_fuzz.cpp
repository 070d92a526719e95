// Feeds the workbook reader two kinds of input: a file as it is, and (input beginning with
// "#parts") the text of a workbook's parts separated by the byte 0x1E, packed into a zip here so
// that the mutations reach the XML readers instead of stopping at the zip's checksums.

#include "platform/app_error.h"
#include "platform/xlsx/xlsx_reader.h"

#include <QBuffer>
#include <QList>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <cstddef>
#include <cstdint>

namespace {

const char* const PartNames[] = {
    "_rels/.rels",          "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
    "xl/sharedStrings.xml", "xl/styles.xml",
};

QByteArray packParts(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('\x1e'); // a record separator never typed by hand
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(PartNames)); ++i) {
        QuaZipFile file(&zip);
        // Stored, not compressed: quicker, and the fuzzer sees the bytes it changed.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(PartNames[i])), nullptr, 0, 0,
                       0))
            return {};
        file.write(parts[i]);
        file.close();
    }
    zip.close();
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith("#parts\n"))
        input = packParts(input.mid(7));
    XlsxReader::Limits limits;
    limits.maxUncompressedBytes = 16 * 1024 * 1024;
    limits.maxCells = 200'000;
    try {
        XlsxReader::readFirstSheet(input, limits);
    } catch (const AppError&) {
        // A refused file: the expected end of most inputs.
    }
    return 0;
}
