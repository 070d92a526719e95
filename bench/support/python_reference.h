#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QStringList>

// A reference written in Python, as one process for a benchmark's run: it does its setting up
// once, then does its work each time it is asked with a line, and answers with a line of fields,
// the first the milliseconds the work took. Debian's interpreter runs it, where the python3-*
// packages install.
class PythonReference {
public:
    explicit PythonReference(const QStringList& arguments);
    ~PythonReference();
    PythonReference(const PythonReference&) = delete;
    PythonReference& operator=(const PythonReference&) = delete;

    // The answer's fields to `request` (one line); empty when the process failed, did not answer
    // in time, or answered with another count of fields.
    QByteArrayList ask(const QByteArray& request, int fields, int timeoutMs);

private:
    QProcess m_python;
};
