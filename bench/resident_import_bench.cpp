// Resident spreadsheet import: a workbook of 5,000 residents in ten columns (text, numbers and
// dates, strings in the shared table as office writers keep them), read from its bytes into
// residents and apartment data; and the workbook reader alone. Each beside Python's openpyxl
// reading the same bytes in read-only mode (every row's values), one read of each per iteration;
// `ratio` is ours / openpyxl's. Needs Debian's python3-openpyxl.

#include "against_reference.h"
#include "core/directory/resident_directory_service.h"
#include "platform/xlsx/xlsx_reader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int Residents = 5000;

// Where the workbook was written, for openpyxl.
QString& workbookPath()
{
    static QString path;
    return path;
}

// Written by the tests' independent writer (libxlsxwriter), a program of its own.
QByteArray workbook()
{
    const QStringList headers = {"Unit",     "Resident Name",   "Phone",     "Email",       "Key Tag",
                                 "Language", "ADA / Emergency", "Unit Type", "Square Feet", "Move-In Date"};
    const char* types[] = {"Studio", "1 Bedroom", "2 Bedroom 1 Bathroom", "Penthouse"};
    QJsonArray rows;
    rows.append(QJsonArray{QStringLiteral("Maple Court resident directory")});
    rows.append(QJsonArray::fromStringList(headers));
    for (int i = 0; i < Residents; ++i) {
        const QDate moveIn(2015 + i % 10, 1 + i % 12, 1 + i % 28);
        rows.append(QJsonArray{
            100 * (2 + i / 40) + i % 40,
            QStringLiteral("Resident Number %1").arg(i),
            QStringLiteral("(555) 555-%1").arg(1000 + i % 9000),
            QStringLiteral("resident%1@example.com").arg(i),
            QStringLiteral("K-%1").arg(i),
            i % 3 ? QStringLiteral("English") : QStringLiteral("Spanish"),
            i % 25 == 0 ? QJsonValue(QStringLiteral("Wheelchair; contact daughter 555-0100")) : QJsonValue(),
            QString::fromLatin1(types[i % 4]),
            450 + (i % 40) * 12.5,
            QJsonObject{{"date", moveIn.toString(Qt::ISODate)}},
        });
    }
    const QJsonObject description{{"sheets", QJsonArray{QJsonObject{{"name", "Residents"}, {"rows", rows}}}}};

    static QTemporaryDir dir; // openpyxl reads the file
    const QString path = dir.filePath(QStringLiteral("residents.xlsx"));
    QProcess writer;
    writer.start(QStringLiteral(WORKBOOK_WRITER), {path});
    writer.waitForStarted();
    writer.write(QJsonDocument(description).toJson(QJsonDocument::Compact));
    writer.closeWriteChannel();
    if (!writer.waitForFinished(60'000) || writer.exitCode() != 0)
        throw std::runtime_error("the benchmark workbook could not be written");
    workbookPath() = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the benchmark workbook could not be read back");
    return file.readAll();
}

const QByteArray& bytes()
{
    static const QByteArray book = workbook();
    return book;
}

// One Python process for the run: it loads openpyxl and the file's bytes once, then reads the
// workbook each time it is asked and answers the milliseconds that took.
class OpenpyxlReader {
public:
    OpenpyxlReader()
    {
        static const char* script = R"(
import io, sys, time
import openpyxl
data = open(sys.argv[1], "rb").read()
while sys.stdin.readline():
    start = time.perf_counter()
    book = openpyxl.load_workbook(io.BytesIO(data), read_only=True)
    rows = [list(row) for row in book.worksheets[0].iter_rows(values_only=True)]
    book.close()
    print("%.4f %d" % ((time.perf_counter() - start) * 1000, len(rows)), flush=True)
)";
        bytes();
        // Debian's interpreter, where python3-openpyxl installs.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        m_python.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), workbookPath()});
        if (!m_python.waitForStarted())
            throw std::runtime_error("python3 could not be started");
    }
    ~OpenpyxlReader()
    {
        m_python.closeWriteChannel();
        m_python.waitForFinished(10'000);
    }

    // Milliseconds of one read; negative when openpyxl failed.
    double readMs()
    {
        m_python.write("read\n");
        while (!m_python.canReadLine()) {
            if (!m_python.waitForReadyRead(60'000))
                return -1;
        }
        const QList<QByteArray> answer = m_python.readLine().trimmed().split(' ');
        if (answer.size() != 2 || answer[1].toInt() < Residents)
            return -1;
        return answer[0].toDouble();
    }

private:
    QProcess m_python;
};

double openpyxlMs(benchmark::State& s)
{
    static OpenpyxlReader reader;
    const double ms = reader.readMs();
    if (ms < 0)
        s.SkipWithError("openpyxl could not read the workbook (is python3-openpyxl installed?)");
    return ms;
}

void BM_ImportWorkbookAgainstOpenpyxl(benchmark::State& state)
{
    const QByteArray& book = bytes();
    bench::againstReference(
        state, "openpyxl",
        [&] {
            return bench::elapsedMs([&] {
                const ResidentImportResult result = ResidentDirectoryService::importBytes(book);
                if (result.residents.size() != Residents)
                    state.SkipWithError("not every resident was read");
                benchmark::DoNotOptimize(result);
            });
        },
        [&] { return openpyxlMs(state); });
    state.counters["file_kb"] = static_cast<double>(book.size()) / 1024.0;
}
BENCHMARK(BM_ImportWorkbookAgainstOpenpyxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReadFirstSheetAgainstOpenpyxl(benchmark::State& state)
{
    const QByteArray& book = bytes();
    bench::againstReference(
        state, "openpyxl",
        [&] { return bench::elapsedMs([&] { benchmark::DoNotOptimize(XlsxReader::readFirstSheet(book)); }); },
        [&] { return openpyxlMs(state); });
}
BENCHMARK(BM_ReadFirstSheetAgainstOpenpyxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
