/*
 * Keeps each timer as an entry in a map, and advance() repeatedly fires the earliest one due. The
 * handle given to the caller holds only the entry's id, so cancelling or destroying it erases the
 * entry.
 */
#include "support/manual_timers.h"

#include <algorithm>

class ManualTimerFactory::Handle final : public TimerHandle {
public:
    Handle(ManualTimerFactory* factory, std::uint64_t id)
        : m_factory(factory), m_id(id), m_alive(factory->m_alive)
    {
    }
    ~Handle() override { cancel(); }
    void cancel() override
    {
        // The weak pointer expires with the factory, so a handle that outlives it does not touch
        // the map.
        if (!m_alive.expired())
            m_factory->m_timers.erase(m_id);
    }
    bool isActive() const override { return !m_alive.expired() && m_factory->m_timers.count(m_id) > 0; }

private:
    ManualTimerFactory* m_factory;
    std::uint64_t m_id;
    std::weak_ptr<bool> m_alive;
};

std::uint64_t ManualTimerFactory::add(Entry entry)
{
    ++m_created;
    const std::uint64_t id = m_nextId++;
    m_timers.emplace(id, std::move(entry));
    return id;
}

std::unique_ptr<TimerHandle> ManualTimerFactory::singleShot(std::chrono::milliseconds delay,
                                                            std::function<void()> callback)
{
    const auto id = add({m_now + delay, std::chrono::milliseconds(0), std::move(callback)});
    return std::make_unique<Handle>(this, id);
}

std::unique_ptr<TimerHandle> ManualTimerFactory::periodic(std::chrono::milliseconds interval,
                                                          std::function<void()> callback)
{
    const auto id = add({m_now + interval, interval, std::move(callback)});
    return std::make_unique<Handle>(this, id);
}

void ManualTimerFactory::advance(std::chrono::milliseconds by)
{
    // With a periodic timer of 10 ms made at 0, advance(25) fires it at 10 and 20, then leaves the
    // time at 25 and the next due time at 30.
    const auto end = m_now + by;
    for (;;) {
        // Among equal due times the lowest id wins, so the timer made first fires first.
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const auto& a, const auto& b) {
            return a.second.due < b.second.due;
        });
        if (next == m_timers.end() || next->second.due > end)
            break;
        m_now = next->second.due;
        // Copied, and the entry updated before the call, because the callback may cancel its own
        // timer and erase the entry.
        std::function<void()> callback = next->second.callback;
        if (next->second.interval.count() > 0)
            next->second.due += next->second.interval;
        else
            m_timers.erase(next);
        callback(); // may add or cancel timers
    }
    m_now = end;
}
