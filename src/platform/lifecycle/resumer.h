#pragma once

#include <coroutine>
#include <memory>

class Environment;

// Resumes suspended coroutines on a later turn of the event loop of the thread that made it, for
// as long as it lives. A resumption still queued when it goes is dropped: its coroutine stays
// suspended for good. What owns awaited work (the application's home, a database worker)
// owns the resumer that brings its callers back, so no caller runs on into an owner that is gone
// (the caller's frame is then never freed: destroying it would run its clean-up into that owner).
class Resumer {
    struct Shared;

public:
    // Where resumptions are asked for, from any thread, even once the resumer is gone (it then
    // does nothing): what a worker thread holds while the owner may go.
    class Link {
    public:
        void resumeLater(std::coroutine_handle<> waiting) const;

    private:
        friend class Resumer;
        explicit Link(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    Resumer();
    // On the thread that made it.
    ~Resumer();
    Resumer(const Resumer&) = delete;
    Resumer& operator=(const Resumer&) = delete;

    Link link() const { return Link(m_shared); }
    void resumeLater(std::coroutine_handle<> waiting) const { link().resumeLater(waiting); }

    // The installed home's resumer (its environment's), or the process's while none is installed.
    static Link home();
    // Drops the environment's resumer, with the resumptions still queued to it, as the home goes.
    static void homeGone(const Environment* environment);

private:
    std::shared_ptr<Shared> m_shared;
};
