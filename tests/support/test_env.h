#pragma once

#include "core/app_context.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// Installs a fresh application home (AppContext) in a temporary folder for the life of the
// object: its own preferences file, documents folder, a manual clock and none of the state an
// earlier test left. The home goes with the object.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    AppContext& context() { return AppContext::current(); }
    Environment& env() { return Environment::current(); }
    ManualClock& clock() { return *m_clock; }
    QString dir() const { return m_dir.path(); }
    // Settings of the test that every home it installs gets (a keychain, the sign-in pauses):
    // applied to the current home at once and again after restart() and installUnwritable().
    void onEveryHome(std::function<void(AppContext&)> configure);
    // Drops the home with its open preferences store, keeping the folder, then installs a new
    // one on the same folder: what a restart of the application sees.
    void restart();
    // Installs, in place of the current home, one whose preferences can store nothing (its
    // data folder lies below a plain file), to show how failed writes are met.
    void installUnwritable();

private:
    void installFresh();
    void install(Environment::Parts parts);
    QTemporaryDir m_dir;
    ManualClock* m_clock = nullptr;
    std::vector<std::function<void(AppContext&)>> m_configure;
};
