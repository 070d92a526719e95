#pragma once

#include <QStringList>

#include <chrono>

// Before main returns, every thread the process started is stopped and gone: the handlers that
// run after main (OpenSSL's clean-up, the destructors of statics) must not meet a thread still
// running, even one only in its own thread-local clean-up. Qt's threads are detached: a QThread
// waited for, or the pool's threads once it is done, may still be running that clean-up, so
// the end is seen in the process's own list of threads.
class OrderlyExit {
public:
    // Waits for the work on the global thread pool and ends its threads. Run before what that
    // work may use (the application's home) goes; the application object's end does it too.
    static void finishPoolWork();

    // Run once the application object is gone: finishes the pool's work, then waits until this
    // is the process's only thread, up to the bound. The threads still running then, each as
    // "name (id)"; empty when none. Qt's bus thread ("QDBusConnection") is not waited for: no
    // call ends it before Qt's own exit handler does, and it runs none of our work.
    static QStringList awaitOtherThreads(std::chrono::milliseconds bound = std::chrono::seconds(60));

    // The other threads of the process now, as above.
    static QStringList otherThreads();
};
