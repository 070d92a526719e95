/*
 * Sets up a measured program's environment, reads its memory and processor time from /proc, and
 * follows its standard error. ProgramLines gathers each read in one pending buffer; waitFor and
 * nextLine search it before reading more, and a match drops everything up to its end, so texts
 * must be awaited in the order they are printed.
 */
#include "app_process.h"

#include "app_launch.h"

#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace bench {

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0;
}

QProcessEnvironment freshEnvironment(const QString& dir)
{
    // The leading :: picks the global function; without it this one would call itself without end.
    QProcessEnvironment env = ::freshEnvironment(dir);
    // The graphics driver keeps its shader cache in the cache folder, as it does by default, so that
    // a later start in the same folders finds what an earlier one compiled.
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR",
                             "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE"})
        env.remove(QString::fromLatin1(name));
    const QString rules = env.value(QStringLiteral("QT_LOGGING_RULES"));
    // Rules already set stay in front, since Qt lets the last matching rule win.
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               (rules.isEmpty() ? QString() : rules + QLatin1Char(';')) +
                   QStringLiteral("korvalinde.startup.milestones.info=true"));
    return env;
}

QString appDataUnder(const QString& dir)
{
    return QFileInfo(preferencesFileIn(dir)).path();
}

QString documentsUnder(const QString& dir)
{
    return dir + QStringLiteral("/HOME/Documents");
}

double processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The command may itself hold spaces and parentheses, so fields are counted from the last
    // parenthesis; state is then index 0, and utime, the 14th, index 11.
    const QByteArray line = stat.readAll();
    // After the command's closing parenthesis: state is the 3rd field, utime the 14th, stime the 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // At 100 ticks a second, 30 + 12 ticks are 420 ms.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').constFirst().toDouble() : 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

ProgramLines::ProgramLines(QProcess& process, const QElapsedTimer& clock) : m_process(process), m_clock(clock)
{
    if (const QString path = qEnvironmentVariable("STARTUP_BENCH_LOG"); !path.isEmpty()) {
        m_log.setFileName(path);
        if (m_log.open(QIODevice::Append))
            m_log.write("--- " + m_process.program().toUtf8() + '\n');
    }
}

bool ProgramLines::readMore(qint64 deadlineMs)
{
    // The deadline is a point on the clock, not a duration: at 45000 with a deadline of 60000,
    // 15000 ms are left.
    const qint64 left = deadlineMs - m_clock.elapsed();
    // This waits on the process's current read channel, so the caller has to set that to standard
    // error first.
    if (left <= 0 || !m_process.waitForReadyRead(int(left)))
        return false;
    const QByteArray read = m_process.readAllStandardError();
    // Appending lets a text split over two reads still match; everything in one read shares one
    // time.
    m_pending += read;
    m_readAt = double(m_clock.nsecsElapsed()) / 1e6;
    if (m_log.isOpen())
        m_log.write(QByteArray::number(m_readAt, 'f', 0) + " | " + read);
    return true;
}

std::optional<double> ProgramLines::waitFor(const QByteArray& text, qint64 deadlineMs)
{
    for (;;) {
        const qsizetype at = m_pending.indexOf(text);
        if (at >= 0) {
            m_pending.remove(0, at + text.size());
            return m_readAt;
        }
        if (!readMore(deadlineMs))
            return std::nullopt;
    }
}

std::optional<ProgramLines::Line> ProgramLines::nextLine(const QByteArray& prefix, qint64 deadlineMs)
{
    for (;;) {
        // Each round scans from the start: lines without the prefix stay until a match removes
        // them, and a line without its newline waits for the rest.
        qsizetype from = 0;
        while (from < m_pending.size()) {
            const qsizetype end = m_pending.indexOf('\n', from);
            if (end < 0)
                break;
            const QByteArray line = m_pending.mid(from, end - from);
            from = end + 1;
            if (line.startsWith(prefix)) {
                m_pending.remove(0, from);
                return Line{line, m_readAt};
            }
        }
        if (!readMore(deadlineMs))
            return std::nullopt;
    }
}

} // namespace bench
