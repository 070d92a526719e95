#pragma once

#include <cstddef>
#include <functional>

// Gives the memory the heap holds freed back to the system. The trim walks every free block of
// every heap and hands each page back, a walk of a tenth of a second and more once a large page
// was left: it runs on a worker, so the window's thread goes on drawing the next page meanwhile.
// A heap holding little freed is left as it is: its walk and the faults of taking the pages back
// again cost more than it gives.
namespace HeapReturn {

struct Allocator {
    std::function<std::size_t()> freeBytes; // what the heaps hold freed
    std::function<void()> trim;             // gives it back
};

// The C library's; nothing to give back without one it knows.
Allocator system();

// Less held freed is not worth a trim.
inline constexpr std::size_t WorthBytes = std::size_t(16) << 20;

// A trim on a worker when the heaps hold at least WorthBytes freed. One runs at a time; asks
// while it runs make one more run after it.
void request(Allocator allocator = system());

// Less freed since the last trim is not worth a second one.
inline constexpr std::size_t FollowUpBytes = std::size_t(2) << 20;

// A trim on a worker when the heaps hold at least FollowUpBytes more freed than the last trim left:
// for what is let go a while after a trim already asked for (a window's drawing of a page left).
void requestFollowUp(Allocator allocator = system());

} // namespace HeapReturn
