#pragma once

#include "platform/files/file_picker.h"

#include <QList>

#include <optional>

// A file dialog that answers at once: with the path it was given, or as cancelled (the save
// dialog with its own answer when one was set). It keeps the requests it was shown.
class FakeFilePicker : public FilePicker {
public:
    explicit FakeFilePicker(std::optional<QString> answer) : m_answer(std::move(answer)) {}

    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) override
    {
        m_requests.append(std::move(request));
        co_return m_answer;
    }

    QCoro::Task<std::optional<QString>> pickSaveFile(SaveFileRequest request) override
    {
        m_saveRequests.append(std::move(request));
        co_return m_saveAnswer.value_or(m_answer);
    }

    void answerSave(std::optional<QString> answer) { m_saveAnswer = std::move(answer); }

    const QList<OpenFileRequest>& requests() const { return m_requests; }
    const QList<SaveFileRequest>& saveRequests() const { return m_saveRequests; }

private:
    std::optional<QString> m_answer;
    std::optional<std::optional<QString>> m_saveAnswer;
    QList<OpenFileRequest> m_requests;
    QList<SaveFileRequest> m_saveRequests;
};
