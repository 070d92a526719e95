#pragma once

#include "platform/files/file_picker.h"

#include <QList>

#include <memory>
#include <optional>

// A file dialog that answers at once: with the path (or paths) it was given, or as cancelled
// (the save dialog with its own answer when one was set). It keeps the requests it was shown.
class FakeFilePicker : public FilePicker {
public:
    explicit FakeFilePicker(std::optional<QString> answer) : m_answer(std::move(answer))
    {
        if (m_answer)
            m_answers = QStringList{*m_answer};
    }
    // A dialog for several files answering with these paths (none: cancelled).
    static std::unique_ptr<FakeFilePicker> several(std::optional<QStringList> answers)
    {
        auto picker = std::make_unique<FakeFilePicker>(std::nullopt);
        picker->m_answers = std::move(answers);
        if (picker->m_answers && !picker->m_answers->isEmpty())
            picker->m_answer = picker->m_answers->first();
        return picker;
    }

    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) override
    {
        m_requests.append(std::move(request));
        co_return std::optional<QString>(m_answer);
    }
    QCoro::Task<std::optional<QStringList>> pickOpenFiles(OpenFileRequest request) override
    {
        m_requests.append(std::move(request));
        ++m_multiple;
        co_return std::optional<QStringList>(m_answers);
    }

    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request) override
    {
        m_saveRequests.append(std::move(request));
        co_return m_saveAnswer.value_or(m_answer);
    }

    void answerSave(std::optional<QString> answer) { m_saveAnswer = std::move(answer); }

    const QList<OpenFileRequest>& requests() const { return m_requests; }
    const QList<SaveFileRequest>& saveRequests() const { return m_saveRequests; }
    // How many requests asked for several files.
    int multipleRequests() const { return m_multiple; }

private:
    std::optional<QString> m_answer;
    std::optional<QStringList> m_answers;
    std::optional<std::optional<QString>> m_saveAnswer;
    QList<OpenFileRequest> m_requests;
    QList<SaveFileRequest> m_saveRequests;
    int m_multiple = 0;
};
