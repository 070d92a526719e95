#pragma once

#include "platform/app_error.h"
#include "platform/links/link_opener.h"

#include <QList>
#include <QUrl>

// A link opener that keeps every link it was given and answers as told: opened, not opened
// (nothing registered for it) or failing with an error.
class RecordingLinkOpener : public LinkOpener {
public:
    enum class Answer { Opened, NotOpened, Fails };

    bool open(const QUrl& url) override
    {
        m_links.append(url);
        if (m_answer == Answer::Fails)
            throw AppError::generic(QStringLiteral("The link handler crashed."));
        return m_answer == Answer::Opened;
    }

    void answer(Answer answer) { m_answer = answer; }
    const QList<QUrl>& links() const { return m_links; }

private:
    Answer m_answer = Answer::Opened;
    QList<QUrl> m_links;
};
