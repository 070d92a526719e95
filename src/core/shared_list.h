#pragma once

#include <QList>

#include <algorithm>

// Steps over a list that may share its records with others (a store's list, held by the page
// that shows it): a list left as it is stays shared, so that a page showing thousands of records
// neither copies them nor lets go of the store's own list.

// Sorts the list stably by `less`; a list in that order already is left untouched (not copied).
template <typename T, typename Less> void stableSortShared(QList<T>& list, Less less)
{
    if (std::is_sorted(list.cbegin(), list.cend(), less))
        return;
    std::stable_sort(list.begin(), list.end(), less);
}

// The entries for which `keep(entry, index)` holds, in order: the list itself (shared) when every
// entry is kept. (The entries are read through the const list: a non-const index into a shared
// list copies it whole.)
template <typename T, typename Keep> QList<T> keptEntries(const QList<T>& list, Keep keep)
{
    qsizetype first = 0;
    while (first < list.size() && keep(list[first], first))
        ++first;
    if (first == list.size())
        return list;
    QList<T> kept;
    kept.reserve(list.size());
    kept.append(list.cbegin(), list.cbegin() + first);
    for (qsizetype i = first + 1; i < list.size(); ++i) {
        if (keep(list[i], i))
            kept.append(list[i]);
    }
    return kept;
}
