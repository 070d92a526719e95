#pragma once

#include "platform/timers.h"

#include <cstdint>
#include <map>
#include <memory>

// Timers on a virtual time line: nothing fires until advance() moves the time past it.
// Callbacks fire in time order, each at its own due time.
class ManualTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay,
                                            std::function<void()> callback) override;
    std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                          std::function<void()> callback) override;

    // Moves the time forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return m_now; }
    // Timers not cancelled and not yet fired (periodic ones count while they run).
    int activeCount() const { return int(m_timers.size()); }
    // Timers made so far.
    int createdCount() const { return m_created; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for a single shot
        std::function<void()> callback;
    };
    class Handle;

    std::uint64_t add(Entry entry);

    std::chrono::milliseconds m_now{0};
    std::map<std::uint64_t, Entry> m_timers; // by id
    std::uint64_t m_nextId = 1;
    int m_created = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
