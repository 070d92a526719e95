#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// A list a page hands to QML: a model with roles, each row a map keyed by role name. The roles
// are fixed when the model is made, so a delegate declares each as a required property. The
// rows are read from the page through `read` whenever the page says they changed (reread(),
// connected to the page's signal), which resets the model as a new list would. Every model also
// has the role `row`, the whole map: a delegate that hands its row on as one value declares it,
// as the delegate's `model` is gone (null) while the delegate is taken down. Rows that carry a
// key `row` of their own (the record behind a presented line) name it among the roles, and the
// role `row` is then that key.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    // Told with every new reading, the same count too: a binding over the rows reads them again.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Read = std::function<QVariantList()>;

    RowListModel(const QByteArrayList& roles, Read read, QObject* parent);

    // A model owned by `page`, read again whenever the page emits `changed`.
    template <typename Page, typename Signal>
    static RowListModel* following(Page* page, Signal changed, const QByteArrayList& roles, Read read)
    {
        auto* model = new RowListModel(roles, std::move(read), page);
        QObject::connect(page, changed, model, &RowListModel::reread);
        return model;
    }

    static constexpr int RowRole = Qt::UserRole;

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    // Row `row` as a map of its roles; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // One role of every row, in order.
    QVariantList column(const QByteArray& role) const;
    const QList<QVariantMap>& rows() const { return m_rows; }

    // Reads the rows again from the page.
    void reread();

signals:
    void countChanged();

private:
    QHash<int, QByteArray> m_roles;
    Read m_read;
    QList<QVariantMap> m_rows;
    bool m_rowIsKey = false;
};
