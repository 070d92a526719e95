#pragma once

#include "features/residents/resident_directory_logic.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The directory page's apartment cards: one row per apartment group, in apartment order, each
// with its residents' display rows. The page's list view makes delegates only for the rows in
// view, so a directory of thousands of residents costs the rows on screen.
class ResidentApartmentsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the directory page's state.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        ApartmentNumberRole = Qt::UserRole + 1,
        ResidentCountRole,
        ResidentsRole, // list of {name, line, pending, index}
        BadgeRole,     // 0 to 3
        ExpandedRole,
    };

    explicit ResidentApartmentsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; expanded apartments stay expanded.
    void setGroups(const QList<Resident>* residents, QList<ApartmentGroup> groups, QSet<QString> pending);
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    const QList<ApartmentGroup>& groups() const { return m_groups; }

signals:
    void countChanged();

private:
    const QList<Resident>* m_residents = nullptr;
    QList<ApartmentGroup> m_groups;
    QSet<QString> m_pending;
    QSet<QString> m_expanded;
};
