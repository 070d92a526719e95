#include "platform/heap_return.h"

#include "support/event_wait.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Heap {
    std::atomic<std::size_t> freed = 0;
    std::atomic_int trims = 0;
    std::atomic<QThread*> trimmedOn = nullptr;
    QSemaphore* hold = nullptr; // a trim waits for one release of it

    HeapReturn::Allocator allocator()
    {
        return {[this] { return freed.load(); },
                [this] {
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
    ASSERT_TRUE(waitUntil([&] { return heap.trimmedOn.load() != nullptr; }));
    for (int i = 0; i < 3; ++i)
        HeapReturn::request(heap.allocator());
    hold.release(2);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(heap.trims, 2);
}

#ifdef __GLIBC__
// The system's heaps count what they hold freed and still resident: blocks a trim gave the pages
// of back stay in the heaps' lists, and counting them would make every later ask walk the heaps
// again for nothing. Freed again once used again, the same blocks count anew.
TEST(HeapReturnTest, TheSystemHeapCountsOnlyFreedMemoryStillResident)
{
    const HeapReturn::Allocator heap = HeapReturn::system();
    constexpr int Blocks = 1024;
    constexpr std::size_t Block = 48 * 1024; // in the heap, below the size given its own mapping
    std::vector<char*> large;
    std::vector<void*> kept; // between the large blocks, so the freed ones stay apart
    const auto fillAndFree = [&] {
        for (int i = 0; i < Blocks; ++i) {
            large.push_back(static_cast<char*>(std::malloc(Block)));
            std::memset(large.back(), 1, Block);
            kept.push_back(std::malloc(64));
        }
        for (char* block : large)
            std::free(block);
        large.clear();
    };
    fillAndFree();
    EXPECT_GE(heap.freeBytes(), HeapReturn::WorthBytes);
    heap.trim();
    EXPECT_LT(heap.freeBytes(), HeapReturn::WorthBytes);
    fillAndFree();
    EXPECT_GE(heap.freeBytes(), HeapReturn::WorthBytes);
    heap.trim();
    for (void* block : kept)
        std::free(block);
}
#endif
