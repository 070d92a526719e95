#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A page's list model whose rows change as rows, not as a new list: a search or filter narrowing
// or widening the list removes and inserts the rows that go and come, and the rows kept are told
// that their values may have changed. A view over it keeps its other items (the search field in its
// header, the rows still shown, where it stands); a reset would take down and rebuild every row
// and send the view to its top with every key typed. Each row has a key of its own (a record's
// id); two rows with one key, or kept rows in another order, change as a new list.
class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `rows` to `next`, telling the views each step. `keyOf(row)` names a row.
    template <typename Row, typename KeyOf> void changeRows(QList<Row>& rows, QList<Row> next, KeyOf keyOf)
    {
        if (rows.isEmpty()) {
            // Nothing shown yet (a page's first list): every row comes at once, the list taken as
            // it is, neither indexed nor moved row by row.
            if (next.isEmpty())
                return;
            beginInsertRows({}, 0, int(next.size() - 1));
            rows = std::move(next);
            endInsertRows();
            emit dataChanged(index(0), index(int(rows.size() - 1)));
            return;
        }
        QSet<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (const Row& row : next)
            nextKeys.insert(keyOf(row));
        QSet<QString> keys;
        keys.reserve(rows.size());
        for (const Row& row : rows)
            keys.insert(keyOf(row));
        if (nextKeys.size() != next.size() || keys.size() != rows.size()) {
            resetRows(rows, std::move(next));
            return;
        }
        // The rows gone, a run at a time from the end.
        for (qsizetype i = rows.size() - 1; i >= 0;) {
            if (nextKeys.contains(keyOf(rows[i]))) {
                --i;
                continue;
            }
            const qsizetype last = i;
            while (i >= 0 && !nextKeys.contains(keyOf(rows[i])))
                --i;
            beginRemoveRows({}, int(i + 1), int(last));
            rows.remove(i + 1, last - i);
            endRemoveRows();
        }
        // The rows kept must stand in the order they take in `next`.
        QHash<QString, qsizetype> place;
        place.reserve(next.size());
        for (qsizetype i = 0; i < next.size(); ++i)
            place.insert(keyOf(next[i]), i);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (place.value(keyOf(rows[i - 1])) > place.value(keyOf(rows[i]))) {
                resetRows(rows, std::move(next));
                return;
            }
        }
        // The rows come, a run at a time; the kept ones take their new values.
        qsizetype at = 0;
        for (qsizetype i = 0; i < next.size();) {
            if (at < rows.size() && keyOf(rows[at]) == keyOf(next[i])) {
                rows[at++] = std::move(next[i++]);
                continue;
            }
            qsizetype end = i;
            const QString stop = at < rows.size() ? keyOf(rows[at]) : QString();
            while (end < next.size() && (at >= rows.size() || keyOf(next[end]) != stop))
                ++end;
            beginInsertRows({}, int(at), int(at + end - i - 1));
            // The run's places made at once: the rows after it move once, not once for each row.
            rows.insert(at, end - i, Row());
            for (qsizetype k = i; k < end; ++k)
                rows[at++] = std::move(next[k]);
            endInsertRows();
            i = end;
        }
        if (!rows.isEmpty())
            emit dataChanged(index(0), index(int(rows.size() - 1)));
    }

private:
    template <typename Row> void resetRows(QList<Row>& rows, QList<Row> next)
    {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
    }
};
