#include "platform/heap_return.h"

#include <QThreadPool>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Turns {
    std::mutex mutex;
    bool running = false;
    bool again = false;
};

Turns& turns()
{
    static Turns t;
    return t;
}

void runTurns(HeapReturn::Allocator allocator)
{
    for (;;) {
        if (allocator.freeBytes && allocator.trim && allocator.freeBytes() >= HeapReturn::WorthBytes)
            allocator.trim();
        const std::lock_guard lock(turns().mutex);
        if (!turns().again) {
            turns().running = false;
            return;
        }
        turns().again = false;
    }
}

} // namespace

HeapReturn::Allocator HeapReturn::system()
{
#ifdef __GLIBC__
    return {[] {
                const struct mallinfo2 info = mallinfo2();
                return info.fordblks;
            },
            [] { malloc_trim(0); }};
#else
    return {};
#endif
}

void HeapReturn::request(Allocator allocator)
{
    {
        const std::lock_guard lock(turns().mutex);
        if (turns().running) {
            turns().again = true;
            return;
        }
        turns().running = true;
    }
    QThreadPool::globalInstance()->start([allocator = std::move(allocator)] { runTurns(allocator); });
}
