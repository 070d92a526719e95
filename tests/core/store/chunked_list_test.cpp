// The chunked list a stored list keeps its ids, positions and texts in: it reads as the plain list
// the same changes make, and a change in the middle of a long list moves the entries of one chunk.

#include "core/store/chunked_list.h"

#include <gtest/gtest.h>

#include <random>

namespace {

template <typename T, qsizetype N> QList<T> entries(const ChunkedList<T, N>& list)
{
    QList<T> seen;
    list.forEach([&](const T& value) { seen.append(value); });
    return seen;
}

// An entry that counts how often it is moved or copied.
struct Moved {
    int value = 0;
    static inline int moves = 0;

    Moved() = default;
    explicit Moved(int v) : value(v) {}
    Moved(const Moved& other) : value(other.value) { ++moves; }
    Moved(Moved&& other) noexcept : value(other.value) { ++moves; }
    Moved& operator=(const Moved& other)
    {
        value = other.value;
        ++moves;
        return *this;
    }
    Moved& operator=(Moved&& other) noexcept
    {
        value = other.value;
        ++moves;
        return *this;
    }
    bool operator<(const Moved& other) const { return value < other.value; }
};

} // namespace

// Insertions and removals anywhere (chunks split when full and go when empty), reads by index,
// writes by index and the search of an ascending list all give what a plain list gives.
TEST(ChunkedList, ReadsAsThePlainListTheSameChangesMake)
{
    std::mt19937 random(7);
    ChunkedList<int, 4> list;
    QList<int> plain;
    for (int step = 0; step < 4000; ++step) {
        const int kind = int(random() % 10);
        if (kind < 5 || plain.isEmpty()) {
            const qsizetype at = qsizetype(random() % (plain.size() + 1));
            list.insert(at, step);
            plain.insert(at, step);
        } else if (kind < 8 || plain.size() > 60) {
            const qsizetype at = qsizetype(random() % plain.size());
            list.removeAt(at);
            plain.removeAt(at);
        } else if (kind < 9) {
            list.append(-step);
            plain.append(-step);
        } else {
            const qsizetype at = qsizetype(random() % plain.size());
            list[at] = step * 3;
            plain[at] = step * 3;
        }
        ASSERT_EQ(list.size(), plain.size()) << "step " << step;
        if (!plain.isEmpty()) {
            const qsizetype at = qsizetype(random() % plain.size());
            ASSERT_EQ(list[at], plain[at]) << "step " << step;
            ASSERT_EQ(list.front(), plain.front());
            ASSERT_EQ(list.back(), plain.back());
        }
    }
    EXPECT_EQ(list.toList(), plain);
    EXPECT_EQ(entries(list), plain);

    // Given whole, then searched as an ascending list, below, between, on and past its entries.
    QList<int> ascending;
    for (int i = 0; i < 37; ++i)
        ascending.append(i * 10);
    list = ascending;
    EXPECT_EQ(list.toList(), ascending);
    for (const int value : {-5, 0, 5, 10, 95, 100, 355, 360, 361, 1000})
        EXPECT_EQ(list.lowerBound(value),
                  std::lower_bound(ascending.cbegin(), ascending.cend(), value) - ascending.cbegin())
            << value;
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.lowerBound(3), 0);
}

// An entry inserted into, and one removed from, the middle of 100,000 moves no more entries
// than a chunk holds (a plain list moves the 50,000 after it).
TEST(ChunkedList, AChangeInTheMiddleOfALongListMovesOneChunk)
{
    ChunkedList<Moved> list;
    QList<int> plain;
    for (int i = 0; i < 100'000; ++i) {
        list.append(Moved(2 * i));
        plain.append(2 * i);
    }
    for (int round = 0; round < 3; ++round) {
        Moved::moves = 0;
        list.insert(50'000 + round, Moved(-round));
        EXPECT_LE(Moved::moves, 2 * 1024 + 1) << "round " << round;
        Moved::moves = 0;
        list.removeAt(40'000 + round);
        EXPECT_LE(Moved::moves, 2 * 1024) << "round " << round;
        plain.insert(50'000 + round, -round);
        plain.removeAt(40'000 + round);
    }
    QList<int> values;
    list.forEach([&](const Moved& m) { values.append(m.value); });
    EXPECT_EQ(values, plain);
}
