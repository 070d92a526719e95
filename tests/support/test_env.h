#pragma once

#include "platform/clock.h"
#include "platform/environment.h"

#include <QTemporaryDir>

#include <memory>

// Installs a fresh environment in a temporary folder for the life of the object:
// its own preferences file, documents folder and a manual clock.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    Environment& env() { return Environment::current(); }
    ManualClock& clock() { return *m_clock; }
    QString dir() const { return m_dir.path(); }
    // Drops the open preferences store and environment, keeping the folder, then installs a
    // new one on the same folder: what a restart of the application sees.
    void restart();
    // Installs, in place of the current one, an environment whose preferences can store
    // nothing (its data folder lies below a plain file), to show how failed writes are met.
    void installUnwritable();

private:
    void installFresh();
    QTemporaryDir m_dir;
    ManualClock* m_clock = nullptr;
};
