/*
 * Puts a handler in front of Qt's current message handler, copies matching messages into a shared
 * list and passes every message on. The list and the previous handler live at file scope because
 * Qt takes a plain function without an object. The mutex guards the list, as messages may come
 * from any thread.
 */
#include "support/log_capture.h"

#include <QLoggingCategory>
#include <QMutex>

namespace {

QMutex mutex;
QStringList* captured = nullptr;
QtMessageHandler previous = nullptr;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex);
    captured = new QStringList;
    QLoggingCategory::setFilterRules(QStringLiteral("korvalinde.*=true"));
    previous = qInstallMessageHandler(&LogCapture::handle);
    m_previous = previous;
}

LogCapture::~LogCapture()
{
    // The old handler returns before the list is deleted; a call still under way then finds a null
    // list and records nothing.
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
    QMutexLocker lock(&mutex);
    delete captured;
    captured = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured ? *captured : QStringList();
}

bool LogCapture::contains(const QString& text) const
{
    for (const QString& line : lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&mutex);
        if (captured && context.category && QByteArray(context.category).startsWith("korvalinde."))
            captured->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    }
    // Called outside the lock, so a handler that logs in turn does not deadlock on the mutex.
    if (previous)
        previous(type, context, message);
}
