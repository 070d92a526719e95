// Resident spreadsheet import: a workbook of 5,000 residents in ten columns (text, numbers and
// dates, strings in the shared table as office writers keep them), read from its bytes into
// residents and apartment data; and the workbook reader alone.

#include "core/directory/resident_directory_service.h"
#include "platform/xlsx/xlsx_reader.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int Residents = 5000;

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

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("residents.xlsx"));
    QProcess writer;
    writer.start(QStringLiteral(WORKBOOK_WRITER), {path});
    writer.waitForStarted();
    writer.write(QJsonDocument(description).toJson(QJsonDocument::Compact));
    writer.closeWriteChannel();
    if (!writer.waitForFinished(60'000) || writer.exitCode() != 0)
        throw std::runtime_error("the benchmark workbook could not be written");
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

void BM_ImportWorkbook(benchmark::State& state)
{
    const QByteArray& book = bytes();
    for (auto _ : state) {
        const ResidentImportResult result = ResidentDirectoryService::importBytes(book);
        if (result.residents.size() != Residents)
            state.SkipWithError("not every resident was read");
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_kb"] = static_cast<double>(book.size()) / 1024.0;
    state.counters["rows_per_s"] =
        benchmark::Counter(Residents, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportWorkbook)->Unit(benchmark::kMillisecond);

void BM_ReadFirstSheet(benchmark::State& state)
{
    const QByteArray& book = bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(XlsxReader::readFirstSheet(book));
}
BENCHMARK(BM_ReadFirstSheet)->Unit(benchmark::kMillisecond);

} // namespace
