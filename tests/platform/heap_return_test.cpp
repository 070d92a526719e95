#include "platform/heap_return.h"

#include "support/event_wait.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The fields are atomic because the pool thread writes them while the test's thread reads them.
// The Heap must outlive the trims, since the allocator's functions capture its address.
struct Heap {
    std::atomic<std::size_t> freed = 0;
    std::atomic_int trims = 0;
    std::atomic<QThread*> trimmedOn = nullptr;
    QSemaphore* hold = nullptr; // a trim waits for one release of it

    HeapReturn::Allocator allocator()
    {
        return {[this] { return freed.load(); },
                [this] {
                    // Recorded before the wait on hold, so a test can see that a trim has started
                    // while it is still blocked.
                    trimmedOn = QThread::currentThread();
                    if (hold)
                        hold->acquire();
                    ++trims;
                }};
    }
};

} // namespace

TEST(HeapReturnTest, TrimsOnAWorkerOnlyWhenEnoughIsHeldFreed)
{
    const struct {
        std::size_t freed;
        // One byte below WorthBytes gives no trim; exactly WorthBytes gives one.
        int trims;
    } cases[] = {{0, 0}, {HeapReturn::WorthBytes - 1, 0}, {HeapReturn::WorthBytes, 1}, {1u << 30, 1}};
    for (const auto& c : cases) {
        Heap heap;
        heap.freed = c.freed;
        HeapReturn::request(heap.allocator());
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(heap.trims, c.trims) << c.freed;
        if (c.trims > 0) {
            EXPECT_NE(heap.trimmedOn.load(), QThread::currentThread());
        }
    }
}

TEST(HeapReturnTest, AsksWhileATrimRunsMakeOneMoreAfterIt)
{
    QSemaphore hold;
    Heap heap;
    heap.freed = HeapReturn::WorthBytes;
    heap.hold = &hold;
    HeapReturn::request(heap.allocator());
    // The three asks below must arrive while the first trim is blocked, otherwise they would not
    // be asks made during a trim.
    ASSERT_TRUE(waitUntil([&] { return heap.trimmedOn.load() != nullptr; }));
    for (int i = 0; i < 3; ++i)
        HeapReturn::request(heap.allocator());
    // One release for the running trim and one for the single trim that the three asks merge into:
    // 1 + 1 = 2. With fewer releases the wait below would never end.
    hold.release(2);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(heap.trims, 2);
}

// A follow-up trims only for what was freed since the last trim: the blocks a trim gave the pages
// of stay counted as freed, and walking the heaps again for them gives nothing back.
TEST(HeapReturnTest, AFollowUpTrimsOnlyForWhatWasFreedSinceTheLastTrim)
{
    const struct {
        std::size_t freedSince;
        int trims;
    } cases[] = {{0, 0}, {HeapReturn::FollowUpBytes - 1, 0}, {HeapReturn::FollowUpBytes, 1}};
    for (const auto& c : cases) {
        Heap heap;
        // The 64 MiB above the threshold stay counted as freed after the first trim, so a
        // follow-up that looked at the total alone would trim even with nothing newly freed.
        heap.freed = HeapReturn::WorthBytes + (std::size_t(64) << 20);
        HeapReturn::request(heap.allocator());
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_EQ(heap.trims, 1);
        heap.freed += c.freedSince;
        HeapReturn::requestFollowUp(heap.allocator());
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(heap.trims - 1, c.trims) << c.freedSince;
    }
}
