// Resident spreadsheet import: a workbook of 5,000 residents as a spreadsheet program saves it
// (support/spreadsheet_workbook.h: every cell with its reference, style and type, numbers and date
// serials, texts in the shared string table, blank rows left out, a merged title, several cell
// formats), read from its bytes into residents and apartment data; and the workbook reader alone.
// Each beside Python's openpyxl reading the same file in read-only mode (every row's values), one
// read of each per iteration; `ratio` is ours / openpyxl's. Needs Debian's python3-openpyxl.

#include "against_reference.h"
#include "core/directory/resident_directory_service.h"
#include "platform/xlsx/xlsx_reader.h"
#include "python_reference.h"
#include "spreadsheet_workbook.h"

#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int Residents = 5000;

const bench::SpreadsheetWorkbook& book()
{
    return bench::residentWorkbook(Residents);
}

// One Python process for the run: it loads openpyxl and the file's bytes once, then reads the
// workbook each time it is asked and answers the milliseconds that took.
class OpenpyxlReader {
public:
    OpenpyxlReader()
        : m_python({QStringLiteral("-c"), QString::fromLatin1(R"(
import io, sys, time
import openpyxl
data = open(sys.argv[1], "rb").read()
while sys.stdin.readline():
    start = time.perf_counter()
    book = openpyxl.load_workbook(io.BytesIO(data), read_only=True)
    rows = [list(row) for row in book.worksheets[0].iter_rows(values_only=True)]
    book.close()
    print("%.4f %d" % ((time.perf_counter() - start) * 1000, len(rows)), flush=True)
)"),
                    book().path})
    {
    }

    // Milliseconds of one read; negative when openpyxl failed.
    double readMs()
    {
        const QByteArrayList answer = m_python.ask("read", 2, 60'000);
        if (answer.isEmpty() || answer[1].toInt() < Residents)
            return -1;
        return answer[0].toDouble();
    }

private:
    PythonReference m_python;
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
    const QByteArray& bytes = book().bytes;
    bench::againstReference(
        state, "openpyxl",
        [&] {
            return bench::elapsedMs([&] {
                const ResidentImportResult result = ResidentDirectoryService::importBytes(bytes);
                if (result.residents.size() != Residents)
                    state.SkipWithError("not every resident was read");
                benchmark::DoNotOptimize(result);
            });
        },
        [&] { return openpyxlMs(state); });
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ImportWorkbookAgainstOpenpyxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ReadFirstSheetAgainstOpenpyxl(benchmark::State& state)
{
    const QByteArray& bytes = book().bytes;
    bench::againstReference(
        state, "openpyxl",
        [&] {
            return bench::elapsedMs([&] { benchmark::DoNotOptimize(XlsxReader::readFirstSheet(bytes)); });
        },
        [&] { return openpyxlMs(state); });
}
BENCHMARK(BM_ReadFirstSheetAgainstOpenpyxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
