#include "parcel_list_model.h"

#include "front_desk_presentation.h"

int ParcelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ParcelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const PackageRecord& p = m_shown[index.row()];
    switch (role) {
    case IdRole:
        return p.id;
    case CarrierRole:
        return p.carrier;
    case CarrierAccentRole:
        return FrontDeskPresentation::carrierAccent(p.carrier);
    case ParcelTypeRole:
        return p.parcelType;
    case TitleRole:
        return p.carrier + QStringLiteral(" • ") + p.parcelType;
    case ResidentLineRole:
        return QStringLiteral("Apt ") + p.apartmentNumber + QStringLiteral(" • ") + p.residentName;
    case DetailLineRole:
        return (p.barcode.isEmpty() ? QStringLiteral("No barcode") : p.barcode) +
               QStringLiteral(" • Received ") + FrontDeskPresentation::formatDate(p.receivedAt);
    case StatusRole:
        return p.status;
    case NotificationStatusRole:
        return p.notificationStatus;
    case NotificationColorRole:
        return FrontDeskPresentation::notificationColor(p.notificationStatus);
    case HasReceiptRole:
        return !p.signedReceiptId.isEmpty();
    case NoSignatureRole:
        return p.status == PackageRecord::PickedUp && p.signedReceiptId.isEmpty();
    case CanPickUpRole:
        return p.status == PackageRecord::Received && !m_parked.contains(p.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ParcelListModel::roleNames() const
{
    return {
        {IdRole, "parcelId"},
        {CarrierRole, "carrier"},
        {CarrierAccentRole, "carrierAccent"},
        {ParcelTypeRole, "parcelType"},
        {TitleRole, "title"},
        {ResidentLineRole, "residentLine"},
        {DetailLineRole, "detailLine"},
        {StatusRole, "status"},
        {NotificationStatusRole, "notificationStatus"},
        {NotificationColorRole, "notificationColor"},
        {HasReceiptRole, "hasReceipt"},
        {NoSignatureRole, "noSignature"},
        {CanPickUpRole, "canPickUp"},
    };
}

void ParcelListModel::reset(QList<PackageRecord> shown, QSet<QString> parked)
{
    beginResetModel();
    m_shown = std::move(shown);
    m_parked = std::move(parked);
    endResetModel();
}
