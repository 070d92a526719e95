/*
 * Feeds the apartment cards from groups whose residents are positions in a list the model borrows.
 * The owner calls setGroups after each new list or search, and data() resolves the positions when
 * a row is drawn. Expansion is kept apart from the rows, keyed by apartment number, so it outlives
 * a reset.
 */
#include "features/residents/resident_apartments_model.h"

ResidentApartmentsModel::ResidentApartmentsModel(QObject* parent) : QAbstractListModel(parent) {}

int ResidentApartmentsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant ResidentApartmentsModel::data(const QModelIndex& index, int role) const
{
    // Before the first setGroups there is no list to resolve positions in, so nothing is returned.
    if (!index.isValid() || index.row() >= m_groups.size() || !m_residents)
        return {};
    const ApartmentGroup& group = m_groups[index.row()];
    switch (role) {
    case ApartmentNumberRole:
        return group.apartmentNumber;
    case ResidentCountRole:
        return int(group.residents.size());
    case BadgeRole:
        return apartmentBadge(group.apartmentNumber);
    case ExpandedRole:
        return m_expanded.contains(group.apartmentNumber);
    case ResidentsRole: {
        QVariantList rows;
        rows.reserve(group.residents.size());
        // The position counts in the whole list, not in the filtered rows, and goes out as "index"
        // so that a row can be traced back to its resident.
        for (int position : group.residents) {
            const Resident& r = (*m_residents)[position];
            rows.append(QVariantMap{{QStringLiteral("name"), r.name},
                                    {QStringLiteral("line"), residentContactLine(r)},
                                    {QStringLiteral("pending"), m_pending.contains(r.id)},
                                    {QStringLiteral("index"), position}});
        }
        return rows;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ResidentApartmentsModel::roleNames() const
{
    return {{ApartmentNumberRole, "apartmentNumber"},
            {ResidentCountRole, "residentCount"},
            {ResidentsRole, "residents"},
            {BadgeRole, "badge"},
            {ExpandedRole, "expanded"}};
}

void ResidentApartmentsModel::setGroups(const QList<Resident>* residents, QList<ApartmentGroup> groups,
                                        QSet<QString> pending)
{
    const int before = rowCount();
    beginResetModel();
    // Only the pointer is kept: the list must outlive its use here, and the positions in the
    // groups must belong to its present contents.
    m_residents = residents;
    m_groups = std::move(groups);
    m_pending = std::move(pending);
    endResetModel();
    if (before != rowCount())
        emit countChanged();
}

void ResidentApartmentsModel::toggleExpanded(int row)
{
    if (row >= 0 && row < m_groups.size())
        setExpanded(row, !m_expanded.contains(m_groups[row].apartmentNumber));
}

void ResidentApartmentsModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_groups.size())
        return;
    const QString& number = m_groups[row].apartmentNumber;
    // An unchanged state ends here, so views get no needless dataChanged.
    if (m_expanded.contains(number) == expanded)
        return;
    if (expanded)
        m_expanded.insert(number);
    else
        m_expanded.remove(number);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {ExpandedRole});
}
