#include "core/keyed_rows_model.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Rows named by their own text; `value` tells a row's value apart from its key.
struct Row {
    QString key;
    int value = 0;
};

class Model : public KeyedRowsModel {
public:
    using KeyedRowsModel::KeyedRowsModel;
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows[index.row()];
        return role == Qt::DisplayRole ? QVariant(row.key) : QVariant(row.value);
    }
    void show(const QStringList& keys, int value = 0)
    {
        QList<Row> next;
        for (const QString& key : keys)
            next.append({key, value});
        changeRows(m_rows, std::move(next), [](const Row& row) { return row.key; });
    }

private:
    QList<Row> m_rows;
};

// What a view knows of the model: its rows as the model's signals told them, each read when told.
struct View {
    QStringList rows;
    QList<int> values;
    int resets = 0;
    int removals = 0;
    int insertions = 0;
    int changedUpTo = -1;

    explicit View(Model& model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model] {
            ++resets;
            rows.clear();
            values.clear();
            for (int i = 0; i < model.rowCount(); ++i) {
                rows << model.index(i).data().toString();
                values << model.index(i).data(Qt::UserRole).toInt();
            }
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             ++removals;
                             rows.remove(first, last - first + 1);
                             values.remove(first, last - first + 1);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this, &model](const QModelIndex&, int first, int last) {
                             ++insertions;
                             for (int i = first; i <= last; ++i) {
                                 rows.insert(i, model.index(i).data().toString());
                                 values.insert(i, model.index(i).data(Qt::UserRole).toInt());
                             }
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this, &model](const QModelIndex& first, const QModelIndex& last) {
                             for (int i = first.row(); i <= last.row(); ++i)
                                 values[i] = model.index(i).data(Qt::UserRole).toInt();
                             changedUpTo = last.row();
                         });
    }
};

QStringList keys(const char* spaced)
{
    return QString::fromLatin1(spaced).split(' ', Qt::SkipEmptyParts);
}

} // namespace

// A search narrowing or widening the list, a first list and an empty one: the rows go and come one
// run at a time, the rows kept are never taken down, and every row reads its new value.
TEST(KeyedRowsModelTest, RowsGoAndComeAsRunsAndTheKeptOnesStay)
{
    const struct {
        const char* what;
        const char* before;
        const char* after;
        int removals;
        int insertions;
    } cases[] = {
        {"narrowed", "a b c d e f", "b e", 3, 0},
        {"widened", "b e", "a b c d e f", 0, 3},
        {"narrowed and widened at once", "a b c d", "b d e f", 2, 1},
        {"from nothing", "", "a b c", 0, 1},
        {"to nothing", "a b c", "", 1, 0},
        {"none in common", "a b", "c d", 1, 1},
        {"the same", "a b c", "a b c", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        model.show(keys(c.before), 1);
        View view(model);
        view.rows = keys(c.before);
        view.values = QList<int>(view.rows.size(), 1);
        model.show(keys(c.after), 2);
        EXPECT_EQ(view.resets, 0);
        EXPECT_EQ(view.removals, c.removals);
        EXPECT_EQ(view.insertions, c.insertions);
        EXPECT_EQ(view.rows, keys(c.after));
        EXPECT_EQ(view.values, QList<int>(view.rows.size(), 2)) << "the kept rows read their new values";
        EXPECT_EQ(view.changedUpTo, view.rows.isEmpty() ? -1 : int(view.rows.size() - 1));
    }
}

// Kept rows in another order, or two rows with one key: the list changes as a new one.
TEST(KeyedRowsModelTest, ReorderedOrTwiceKeyedRowsChangeAsANewList)
{
    for (const auto& [before, after] : {std::pair{"a b c", "c b a"}, std::pair{"a b", "a a b"}}) {
        SCOPED_TRACE(after);
        Model model;
        model.show(keys(before));
        View view(model);
        model.show(keys(after), 3);
        EXPECT_EQ(view.resets, 1);
        EXPECT_EQ(view.rows, keys(after));
        EXPECT_EQ(view.values, QList<int>(view.rows.size(), 3));
    }
}
