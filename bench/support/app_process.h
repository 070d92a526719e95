// The application (or the yardstick window) started as a user starts it, in a home of its own
// under a temporary folder, and read line by line from its standard error: what the start-up
// benchmarks share.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <vector>

namespace bench {

// The process's resident memory in MB; 0 when it cannot be read.
double residentMb(qint64 pid);

// A first start's environment under `dir` (app_launch.h), with the start-up's milestones logged.
QProcessEnvironment freshEnvironment(const QString& dir);
// The application's data and documents folders in such an environment.
QString appDataUnder(const QString& dir);
QString documentsUnder(const QString& dir);

// The processor time the process has used, all its threads together, in the kernel's ticks (10 ms):
// on a loaded machine a program waiting for a processor is slower in wall time, not in this.
double processorMs(qint64 pid);
// The machine's load average over the last minute.
double loadAverage();

// The median; 0 for none.
double median(std::vector<double> values);

// Reads a program's standard error until a line appears. With STARTUP_BENCH_LOG set to a file,
// what is read goes there too, each read marked with the milliseconds since `clock` started.
class ProgramLines {
public:
    ProgramLines(QProcess& process, const QElapsedTimer& clock);

    // The milliseconds since `clock` started at which the text was read; none after the
    // deadline (milliseconds of `clock`).
    std::optional<double> waitFor(const QByteArray& text, qint64 deadlineMs = 60000);
    // The next whole line that starts with `prefix`, and when it was read; none after the deadline.
    struct Line {
        QByteArray text;
        double atMs = 0;
    };
    std::optional<Line> nextLine(const QByteArray& prefix, qint64 deadlineMs);

private:
    bool readMore(qint64 deadlineMs);

    QProcess& m_process;
    const QElapsedTimer& m_clock;
    QByteArray m_pending;
    double m_readAt = 0;
    QFile m_log;
};

} // namespace bench
