#pragma once

#include <QList>

#include <algorithm>
#include <utility>

// A list kept in chunks of at most MaxChunk entries, so that an insertion or removal anywhere
// moves the entries of one chunk rather than every entry after it: a stored list's ids, positions
// and texts take a record saved into its middle at about the same cost at 100,000 records as at
// 1,000. Reaching an entry by index looks up its chunk among the chunks' starts.
template <typename T, qsizetype MaxChunk = 1024> class ChunkedList {
public:
    static_assert(MaxChunk >= 2);

    ChunkedList() = default;
    ChunkedList(const QList<T>& list) { assign(list); } // NOLINT: given where a QList was
    ChunkedList& operator=(const QList<T>& list)
    {
        assign(list);
        return *this;
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void reserve(qsizetype) {}
    void clear()
    {
        m_chunks.clear();
        m_starts.clear();
        m_size = 0;
    }

    const T& operator[](qsizetype i) const
    {
        const qsizetype c = chunkOf(i);
        return m_chunks[c][i - m_starts[c]];
    }
    T& operator[](qsizetype i)
    {
        const qsizetype c = chunkOf(i);
        return m_chunks[c][i - m_starts[c]];
    }
    const T& front() const { return m_chunks.front().front(); }
    const T& back() const { return m_chunks.back().back(); }

    void append(T value)
    {
        if (m_chunks.isEmpty() || m_chunks.back().size() >= MaxChunk) {
            m_starts.append(m_size);
            m_chunks.append(QList<T>());
            m_chunks.back().reserve(MaxChunk);
        }
        m_chunks.back().append(std::move(value));
        ++m_size;
    }

    void insert(qsizetype i, T value)
    {
        if (i == m_size) {
            append(std::move(value));
            return;
        }
        const qsizetype c = chunkOf(i);
        m_chunks[c].insert(i - m_starts[c], std::move(value));
        ++m_size;
        for (qsizetype k = c + 1; k < m_starts.size(); ++k)
            ++m_starts[k];
        if (m_chunks[c].size() > MaxChunk) {
            // Split in halves, so that the next insertions here move half a chunk at most.
            const qsizetype half = m_chunks[c].size() / 2;
            QList<T> tail(std::make_move_iterator(m_chunks[c].begin() + half),
                          std::make_move_iterator(m_chunks[c].end()));
            m_chunks[c].resize(half);
            m_chunks.insert(c + 1, std::move(tail));
            m_starts.insert(c + 1, m_starts[c] + half);
        }
    }

    void removeAt(qsizetype i)
    {
        const qsizetype c = chunkOf(i);
        m_chunks[c].removeAt(i - m_starts[c]);
        --m_size;
        for (qsizetype k = c + 1; k < m_starts.size(); ++k)
            --m_starts[k];
        if (m_chunks[c].isEmpty()) {
            m_chunks.removeAt(c);
            m_starts.removeAt(c);
        }
    }

    // The index of the first entry not less than `value`, the list being ascending.
    qsizetype lowerBound(const T& value) const
    {
        const auto chunk = std::lower_bound(m_chunks.cbegin(), m_chunks.cend(), value,
                                            [](const QList<T>& c, const T& v) { return c.back() < v; });
        if (chunk == m_chunks.cend())
            return m_size;
        const qsizetype c = chunk - m_chunks.cbegin();
        return m_starts[c] + (std::lower_bound(chunk->cbegin(), chunk->cend(), value) - chunk->cbegin());
    }

    // Each entry in order.
    template <typename F> void forEach(F&& f) const
    {
        for (const QList<T>& chunk : m_chunks) {
            for (const T& value : chunk)
                f(value);
        }
    }
    QList<T> toList() const
    {
        QList<T> list;
        list.reserve(m_size);
        for (const QList<T>& chunk : m_chunks)
            list.append(chunk);
        return list;
    }

private:
    void assign(const QList<T>& list)
    {
        clear();
        for (qsizetype from = 0; from < list.size(); from += MaxChunk) {
            m_starts.append(from);
            m_chunks.append(list.sliced(from, std::min(MaxChunk, list.size() - from)));
        }
        m_size = list.size();
    }
    qsizetype chunkOf(qsizetype i) const
    {
        return (std::upper_bound(m_starts.cbegin(), m_starts.cend(), i) - m_starts.cbegin()) - 1;
    }

    QList<QList<T>> m_chunks;
    QList<qsizetype> m_starts; // the index of each chunk's first entry
    qsizetype m_size = 0;
};
