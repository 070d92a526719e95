#include "platform/heap_return.h"

#include <QThreadPool>

#include <cstdlib>
#include <mutex>

#ifdef __GLIBC__
#include <cstdio>
#include <cstring>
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

#ifdef __GLIBC__
// The process's resident anonymous memory, in bytes (none when it cannot be read).
std::size_t residentAnonymousBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "RssAnon:", 8) == 0) {
            kb = std::strtoull(line + 8, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return std::size_t(kb) * 1024;
}

// The resident anonymous memory beyond what the heaps hand out: their freed blocks whose pages
// are resident, and the pages that are no heap's (scripts' heaps, stacks, the renderer's buffers).
std::size_t residentBeyondUse()
{
    const struct mallinfo2 info = mallinfo2();
    const std::size_t used = info.uordblks + info.hblkhd;
    const std::size_t resident = residentAnonymousBytes();
    return resident > used ? resident - used : 0;
}

// What stayed beyond use after the last trim: the pages a trim cannot give back.
struct AfterTrim {
    std::mutex mutex;
    std::size_t beyondUse = 0;
};

AfterTrim& afterTrim()
{
    static AfterTrim a;
    return a;
}
#endif

} // namespace

HeapReturn::Allocator HeapReturn::system()
{
#ifdef __GLIBC__
    // The heaps' own count of freed bytes keeps the blocks a trim gave the pages of back: it stays
    // as high after a trim, and every later ask would walk the heaps again for nothing. What was
    // freed since is what grew beyond use since the last trim.
    return {[] {
                const std::size_t beyond = residentBeyondUse();
                const std::lock_guard lock(afterTrim().mutex);
                return beyond > afterTrim().beyondUse ? beyond - afterTrim().beyondUse : 0;
            },
            [] {
                malloc_trim(0);
                const std::size_t beyond = residentBeyondUse();
                const std::lock_guard lock(afterTrim().mutex);
                afterTrim().beyondUse = beyond;
            }};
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
