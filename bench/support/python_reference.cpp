/*
 * Keeps a Python child process running and trades single lines with it over its standard input and
 * output.
 */
#include "python_reference.h"

#include <QFileInfo>

#include <stdexcept>

PythonReference::PythonReference(const QStringList& arguments)
{
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    m_python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_python.start(python, arguments);
    if (!m_python.waitForStarted())
        throw std::runtime_error("python3 could not be started");
}

PythonReference::~PythonReference()
{
    // The script sees the end of its input and can finish by itself; the wait gives it up to ten
    // seconds.
    m_python.closeWriteChannel();
    m_python.waitForFinished(10'000);
}

QByteArrayList PythonReference::ask(const QByteArray& request, int fields, int timeoutMs)
{
    m_python.write(request + '\n');
    while (!m_python.canReadLine()) {
        // The limit holds for each wait, so an answer arriving in pieces may take longer in all.
        if (!m_python.waitForReadyRead(timeoutMs))
            return {};
    }
    const QByteArrayList answer = m_python.readLine().trimmed().split(' ');
    return answer.size() == fields ? answer : QByteArrayList();
}
