#include "core/page_state.h"

#include "core/pdf/document_file_writer.h"
#include "platform/environment.h"

#include <QDir>

Q_LOGGING_CATEGORY(lcPageWork, "korvalinde.page")

PageState::PageState(QObject* parent) : QObject(parent) {}

void PageState::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void PageState::showNotice(const QString& text, int ms)
{
    emit notice(text, ms);
}

void PageState::holdBusy()
{
    const bool was = busy();
    m_held = true;
    if (!was)
        emit busyChanged();
}

void PageState::releaseBusy()
{
    const bool was = busy();
    m_held = false;
    if (was != busy())
        emit busyChanged();
}

void PageState::startRunning()
{
    const bool was = busy();
    ++m_running;
    if (!was)
        emit busyChanged();
}

void PageState::stopRunning()
{
    const bool was = busy();
    if (m_running > 0)
        --m_running;
    if (was != busy())
        emit busyChanged();
}

void PageState::keepRunningAsHeld()
{
    m_held = true;
    stopRunning();
}

void PageState::logFailure(const char* page, const QString& text)
{
    qCWarning(lcPageWork).noquote() << page << QStringLiteral("work failed:") << text;
}

QCoro::Task<std::optional<QString>> PageState::askAndWritePdf(QString title, QString suggestedName,
                                                              QByteArray bytes)
{
    SaveFileRequest request;
    request.title = title;
    request.suggestedName = suggestedName;
    request.extensions = {QStringLiteral("pdf")};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickSaveFile(request);
    if (!path || path->trimmed().isEmpty())
        co_return std::nullopt;
    const QString written = co_await writeDocumentFileInBackground(*path, bytes);
    co_return QDir::toNativeSeparators(written);
}
