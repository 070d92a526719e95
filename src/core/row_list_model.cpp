/*
 * Holds a snapshot of the page's rows and serves it to QML by role number. Role numbers are set
 * once in the constructor, while the rows are replaced as a whole on each reading.
 */
#include "core/row_list_model.h"

RowListModel::RowListModel(const QByteArrayList& roles, Read read, QObject* parent)
    : QAbstractListModel(parent), m_read(std::move(read))
{
    // Two roles of one name leave QML to pick either, differently from run to run.
    m_rowIsKey = roles.contains(QByteArrayLiteral("row"));
    m_roles.insert(RowRole, QByteArrayLiteral("row"));
    for (int i = 0; i < roles.size(); ++i) {
        // Numbers follow the position in `roles`: for "a", "row", "b" they are RowRole + 1 for "a"
        // and RowRole + 3 for "b". The gap does no harm.
        if (roles.at(i) != QByteArrayLiteral("row"))
            m_roles.insert(RowRole + 1 + i, roles.at(i));
    }
    // Calls `read` at once, so it must be callable and its page ready by now.
    reread();
}

int RowListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || !m_roles.contains(role))
        return {};
    if (role == RowRole && !m_rowIsKey)
        return m_rows.at(index.row());
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.value(role)));
}

QVariantMap RowListModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap();
}

QVariantList RowListModel::column(const QByteArray& role) const
{
    QVariantList values;
    // A row without the key adds an invalid value, so positions still match the rows.
    for (const QVariantMap& row : m_rows)
        values.append(row.value(QString::fromLatin1(role)));
    return values;
}

void RowListModel::reread()
{
    // Read before the reset begins, so `read` runs while views still see a consistent old list.
    const QVariantList read = m_read();
    beginResetModel();
    m_rows.clear();
    for (const QVariant& row : read)
        m_rows.append(row.toMap());
    endResetModel();
    // Emitted after the reset, so bindings that run now get the new rows.
    emit countChanged();
}
