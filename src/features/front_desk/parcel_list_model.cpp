/*
 * Turns a list of parcel records into rows for a QML view, working out the texts, colours and
 * yes/no flags of a row when the view asks for a role. Records come in through show(), which
 * replaces the list together with the set of refused ids, or through prepend(), which adds one
 * record at the top. No display text is stored: data() builds it from the record and the strings
 * current at that moment.
 */
#include "parcel_list_model.h"

#include "front_desk_presentation.h"

#include "core/localization/app_strings.h"

int ParcelListModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat, so a valid parent, which would be one of its rows, has no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

namespace {

// A stored value in the language of the screen; a value this build does not know stays as stored.
QString shownValue(const QString& stored, const QList<std::pair<QString, QString>>& known)
{
    // The first pair with the stored value wins. A status missing from the pairs runs through the
    // loop and comes back unchanged.
    for (const auto& [value, shown] : known) {
        if (stored == value)
            return shown;
    }
    return stored;
}

} // namespace

QVariant ParcelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const PackageRecord& p = m_shown[index.row()];
    const AppStrings s = stringsOf();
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
        return p.carrier + QStringLiteral(" • ") +
               shownValue(p.parcelType, {{PackageRecord::Parcel, s.fdParcel()}});
    case ResidentLineRole:
        return s.fdApt() + p.apartmentNumber + QStringLiteral(" • ") + p.residentName;
    case DetailLineRole:
        return (p.barcode.isEmpty() ? s.fdNoBarcode() : p.barcode) + s.fdReceivedOn() +
               FrontDeskPresentation::formatDate(p.receivedAt, s);
    case StatusRole:
        return shownValue(p.status, {{PackageRecord::Received, s.parcelReceived()},
                                     {PackageRecord::PickedUp, s.fdPickedUp()},
                                     {PackageRecord::Returned, s.fdReturned()}});
    case NotificationStatusRole:
        return shownValue(p.notificationStatus, {{PackageRecord::Pending, s.fdNoticePending()},
                                                 {PackageRecord::Sent, s.fdNoticeSent()},
                                                 {PackageRecord::NotSent, s.fdNoticeNotSent()}});
    case NotificationColorRole:
        return FrontDeskPresentation::notificationColor(p.notificationStatus);
    case HasReceiptRole:
        return !p.signedReceiptId.isEmpty();
    case NoSignatureRole:
        // True for a parcel handed over without a receipt id; one still waiting gives false.
        return p.status == PackageRecord::PickedUp && p.signedReceiptId.isEmpty();
    case CanPickUpRole:
        // A refused id blocks the pickup even though the status still reads Received.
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

void ParcelListModel::show(QList<PackageRecord> shown, QSet<QString> parked)
{
    // Stored before the rows change, so a view that reads canPickUp during the row signals gets
    // the new set.
    m_parked = std::move(parked);
    changeRows(m_shown, std::move(shown), [](const PackageRecord& p) { return p.id; });
}

void ParcelListModel::prepend(PackageRecord parcel)
{
    // First and last row are both 0: one new row ahead of the others. The list changes between the
    // begin and end calls, as Qt requires, so views stay in step.
    beginInsertRows({}, 0, 0);
    m_shown.prepend(std::move(parcel));
    endInsertRows();
}
