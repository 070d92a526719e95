#pragma once

#include "platform/lifecycle/app_lifecycle.h"

// A lifecycle that tests move between foreground and background.
class FakeAppLifecycle final : public AppLifecycle {
public:
    bool isForeground() const override { return m_foreground; }
    void setForeground(bool foreground)
    {
        if (foreground == m_foreground)
            return;
        m_foreground = foreground;
        emit foregroundChanged(foreground);
    }

private:
    bool m_foreground = true;
};
