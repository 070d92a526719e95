#pragma once

#include "platform/files/file_picker.h"

#include <QList>

#include <optional>

// A file dialog that answers at once: with the path it was given, or as cancelled. It keeps
// the requests it was shown.
class FakeFilePicker : public FilePicker {
public:
    explicit FakeFilePicker(std::optional<QString> answer) : m_answer(std::move(answer)) {}

    QCoro::Task<std::optional<QString>> pickOpenFile(OpenFileRequest request) override
    {
        m_requests.append(std::move(request));
        co_return m_answer;
    }

    const QList<OpenFileRequest>& requests() const { return m_requests; }

private:
    std::optional<QString> m_answer;
    QList<OpenFileRequest> m_requests;
};
