// The tour of every module at 10,000 records per store against the same tour on an empty home,
// the two started in turn in the same run. The application runs as startup_tour: signed in as
// the local administrator, every module opened in turn until drawn with its reads done, then the
// dashboard again. The large home holds 10,000 residents, work orders, parcels and apartment
// inspections of 61 checklist items (TOUR_RECORDS sets another number), written by the stores
// as the application keeps them. Each step is timed from its start (the sign-in asked, the
// previous page drawn) until its page is drawn, with the program's resident memory then; each
// run's ratios are the large home's step against the empty home's, and the counters are their
// medians. Every start is a first start of a fresh copy of its home (fresh cache folders); the
// order of the two alternates; five runs, or TOUR_RUNS. TOUR_BEFORE names another build's startup_tour (an
// earlier version) to tour the same homes with in each run too, its tours between this build's, so that both
// see the same load of the machine; its figures are counted as `before_...`. A table goes to standard error.
// Needs a display:
//   xvfb-run -a build/bench/tour_bench

#include "app_launch.h"
#include "app_process.h"
#include "sample_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

struct Step {
    QByteArray name;
    double ms = 0;
    double mb = 0;
};

// The steps of one tour by `program` over a copy of the home in `seeded` (an empty home when
// none is named).
std::optional<std::vector<Step>> tourOnce(const QString& program, const QString& seeded)
{
    QTemporaryDir dir;
    if (seeded.isEmpty())
        chooseLocalMode(dir.path());
    else if (QProcess::execute(QStringLiteral("cp"),
                               {QStringLiteral("-a"), seeded + QStringLiteral("/."), dir.path()}) != 0)
        return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(bench::freshEnvironment(dir.path()));
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return std::nullopt;
    bench::ProgramLines lines(process, clock);
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
    std::vector<Step> steps;
    const auto fail = [&] {
        stop();
        return std::nullopt;
    };
    if (!lines.waitFor("sign-in page shown"))
        return fail();
    double from = double(clock.nsecsElapsed()) / 1e6;
    process.write("sign-in\n");
    const auto shell = lines.waitFor("shell shown", clock.elapsed() + 60000);
    if (!shell)
        return fail();
    steps.push_back({"shell", *shell - from, bench::residentMb(process.processId())});
    from = double(clock.nsecsElapsed()) / 1e6;
    process.write("tour\n");
    const qint64 deadline = clock.elapsed() + 300000;
    for (;;) {
        const auto line = lines.nextLine("", deadline);
        if (!line)
            return fail();
        if (line->text.startsWith("dashboard again"))
            break;
        if (!line->text.startsWith("module "))
            continue;
        const QList<QByteArray> parts = line->text.split(' ');
        if (parts.size() < 3)
            return fail();
        const QByteArray name = parts[1] == "dashboard" ? QByteArray("dashboard_again") : parts[1];
        steps.push_back({name, line->atMs - from, parts[2].toDouble()});
        from = line->atMs;
    }
    stop();
    return steps;
}

struct Figures {
    std::vector<double> ms, emptyMs, ratio, mb, emptyMb, mbRatio;
};

// The figures of one program's tours, step by step in the order the tour takes them.
struct Tours {
    QString program;
    QByteArray prefix; // of its counters
    std::vector<QByteArray> order;
    std::map<QByteArray, Figures> figures;

    // One run: a tour of the large home and one of the empty home, in the order given.
    double runOnce(const QString& seeded, bool emptyFirst)
    {
        std::optional<std::vector<Step>> empty = emptyFirst ? tourOnce(program, {}) : std::nullopt;
        const std::optional<std::vector<Step>> large = tourOnce(program, seeded);
        if (!emptyFirst)
            empty = tourOnce(program, {});
        if (!empty || !large || empty->size() != large->size())
            return -1;
        double total = 0;
        for (size_t i = 0; i < large->size(); ++i) {
            const Step& l = (*large)[i];
            const Step& e = (*empty)[i];
            if (!figures.count(l.name))
                order.push_back(l.name);
            Figures& f = figures[l.name];
            f.ms.push_back(l.ms);
            f.emptyMs.push_back(e.ms);
            f.ratio.push_back(l.ms / e.ms);
            f.mb.push_back(l.mb);
            f.emptyMb.push_back(e.mb);
            f.mbRatio.push_back(l.mb / e.mb);
            total += l.ms;
        }
        return total;
    }

    void report(benchmark::State& state) const
    {
        std::fprintf(stderr, "%s\n%-22s %10s %10s %7s %9s %9s %7s\n", program.toUtf8().constData(), "step",
                     "large ms", "empty ms", "ratio", "large MB", "empty MB", "ratio");
        for (const QByteArray& name : order) {
            const Figures& f = figures.at(name);
            const std::string key = (prefix + name).toStdString();
            state.counters[key + "_ratio"] = bench::median(f.ratio);
            state.counters[key + "_memory_ratio"] = bench::median(f.mbRatio);
            std::fprintf(stderr, "%-22s %10.0f %10.0f %7.2f %9.0f %9.0f %7.2f\n", name.constData(),
                         bench::median(f.ms), bench::median(f.emptyMs), bench::median(f.ratio),
                         bench::median(f.mb), bench::median(f.emptyMb), bench::median(f.mbRatio));
        }
    }
};

void TourAtRecordsAgainstEmptyHome(benchmark::State& state)
{
    const int records =
        qEnvironmentVariableIsSet("TOUR_RECORDS") ? qEnvironmentVariableIntValue("TOUR_RECORDS") : 10000;
    QTemporaryDir seeded;
    chooseLocalMode(seeded.path());
    bench::seedLocalHome(bench::appDataUnder(seeded.path()), bench::documentsUnder(seeded.path()), records);
    Tours ours{QStringLiteral(TOUR_PATH), {}, {}, {}};
    std::optional<Tours> before;
    if (const QString program = qEnvironmentVariable("TOUR_BEFORE"); !program.isEmpty())
        before = Tours{program, "before_", {}, {}};
    int run = 0;
    for (auto _ : state) {
        const bool emptyFirst = run++ % 2 == 0;
        if (before && before->runOnce(seeded.path(), emptyFirst) < 0) {
            state.SkipWithError("an earlier version's tour did not reach its end");
            return;
        }
        const double total = ours.runOnce(seeded.path(), emptyFirst);
        if (total < 0) {
            state.SkipWithError("a tour did not reach its end (is there a display?)");
            return;
        }
        state.SetIterationTime(total / 1000.0);
    }
    if (before)
        before->report(state);
    ours.report(state);
}
// Five runs, or TOUR_RUNS.
BENCHMARK(TourAtRecordsAgainstEmptyHome)
    ->UseManualTime()
    ->Iterations(qEnvironmentVariableIsSet("TOUR_RUNS") ? qEnvironmentVariableIntValue("TOUR_RUNS") : 5)
    ->Unit(benchmark::kMillisecond);

} // namespace
