/*
 * Measures how much memory the heaps hold freed and trims them on a pool thread when the amount
 * passes a threshold. Both kinds of request go through ask(), which either starts a run or leaves
 * its flags for the run in progress. That run repeats with the merged flags until none are left.
 * The shared state is read and written under one mutex, which is not held while measuring or
 * trimming, so a caller does not wait for a heap walk.
 */
#include "platform/heap_return.h"

#include <QThreadPool>

#include <mutex>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Asked {
    bool plain = false;    // WorthBytes held freed
    bool followUp = false; // FollowUpBytes freed since the last trim
};

struct Turns {
    std::mutex mutex;
    bool running = false;
    Asked again;
    // Zero until the first trim, so a follow-up before it needs only FollowUpBytes freed.
    std::size_t freeAfterTrim = 0; // what the heaps held freed after the last trim
};

Turns& turns()
{
    static Turns t;
    return t;
}

void runTurns(HeapReturn::Allocator allocator, Asked asked)
{
    for (;;) {
        if (allocator.freeBytes && allocator.trim) {
            const std::size_t freed = allocator.freeBytes();
            std::size_t after = 0;
            {
                const std::lock_guard lock(turns().mutex);
                after = turns().freeAfterTrim;
            }
            // With 5 MiB left by the last trim, a follow-up trims from 7 MiB and a plain ask from
            // 16 MiB.
            if ((asked.plain && freed >= HeapReturn::WorthBytes) ||
                (asked.followUp && freed >= after + HeapReturn::FollowUpBytes)) {
                allocator.trim();
                // A trim leaves the blocks it gave the pages of counted as freed.
                const std::size_t left = allocator.freeBytes();
                const std::lock_guard lock(turns().mutex);
                turns().freeAfterTrim = left;
            }
        }
        const std::lock_guard lock(turns().mutex);
        // Checked and cleared under one lock: an ask arriving meanwhile is either seen here or
        // starts a new run.
        if (!turns().again.plain && !turns().again.followUp) {
            turns().running = false;
            return;
        }
        asked = std::exchange(turns().again, Asked{});
    }
}

void ask(HeapReturn::Allocator allocator, Asked asked)
{
    {
        const std::lock_guard lock(turns().mutex);
        if (turns().running) {
            turns().again.plain |= asked.plain;
            turns().again.followUp |= asked.followUp;
            return;
        }
        turns().running = true;
    }
    QThreadPool::globalInstance()->start(
        [allocator = std::move(allocator), asked] { runTurns(allocator, asked); });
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
    ask(std::move(allocator), {.plain = true});
}

void HeapReturn::requestFollowUp(Allocator allocator)
{
    ask(std::move(allocator), {.followUp = true});
}
