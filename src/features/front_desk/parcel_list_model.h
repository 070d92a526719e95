#pragma once

#include "core/front_desk/package_record.h"
#include "core/keyed_rows_model.h"

#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The parcels shown under the front desk's filter and search, one row each, with what a row
// displays worked out here. A change of the filter or search removes and inserts rows.
class ParcelListModel : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the front desk page's state.")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        CarrierRole,
        CarrierAccentRole,
        ParcelTypeRole,
        TitleRole,
        ResidentLineRole,
        DetailLineRole,
        StatusRole,
        NotificationStatusRole,
        NotificationColorRole,
        HasReceiptRole,
        NoSignatureRole,
        CanPickUpRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `parked`: ids the cloud refused for good; such a parcel is not there to be signed for.
    void show(QList<PackageRecord> shown, QSet<QString> parked = {});
    // One parcel more, in the first row.
    void prepend(PackageRecord parcel);
    const QList<PackageRecord>& shown() const { return m_shown; }

private:
    QList<PackageRecord> m_shown;
    QSet<QString> m_parked;
};
