import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One parcel: the carrier's box, three lines of text and its actions. Narrower than 650, the
// actions move below the text and align left.
KitCard {
    id: root

    required property string parcelId
    required property string carrier
    required property color carrierAccent
    required property string title
    required property string residentLine
    required property string detailLine
    required property string status
    required property string notificationStatus
    required property color notificationColor
    required property bool hasReceipt
    required property bool noSignature
    required property bool canPickUp

    signal pickUpRequested(string id)
    signal receiptRequested(string id)

    readonly property bool compact: width < 650

    objectName: "parcelRow-" + parcelId
    implicitHeight: grid.implicitHeight + 28
    radius: 16

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: 14
        columns: root.compact ? 2 : 3
        columnSpacing: root.compact ? 12 : 16
        rowSpacing: 10

        CarrierParcelIcon {
            objectName: "parcelIcon-" + root.parcelId
            carrier: root.carrier
            accent: root.carrierAccent
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                DataText {
                    objectName: "parcelTitle-" + root.parcelId
                    text: root.title
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.Black
                }
                ParcelChip {
                    objectName: "parcelCarrier-" + root.parcelId
                    text: root.carrier.toUpperCase()
                    accent: root.carrierAccent
                }
            }
            DataText {
                objectName: "parcelResident-" + root.parcelId
                Layout.fillWidth: true
                text: root.residentLine
                color: AppPalette.ink
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            DataText {
                objectName: "parcelDetail-" + root.parcelId
                Layout.fillWidth: true
                text: root.detailLine
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }

        ColumnLayout {
            Layout.columnSpan: root.compact ? 2 : 1
            Layout.alignment: root.compact ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignVCenter)
            spacing: 6

            AppButton {
                objectName: "parcelViewReceipt-" + root.parcelId
                Layout.alignment: root.compact ? Qt.AlignLeft : Qt.AlignRight
                visible: root.hasReceipt
                kind: "text"
                iconName: "edit"
                text: AppText.fdViewReceipt
                onClicked: root.receiptRequested(root.parcelId)
            }
            Text {
                objectName: "parcelNoSignature-" + root.parcelId
                Layout.alignment: root.compact ? Qt.AlignLeft : Qt.AlignRight
                visible: root.noSignature
                text: AppText.fdNoSignature
                color: AppPalette.slate
                font.pixelSize: 11
            }
            RowLayout {
                Layout.alignment: root.compact ? Qt.AlignLeft : Qt.AlignRight
                spacing: 6
                ParcelChip {
                    objectName: "parcelNotification-" + root.parcelId
                    text: root.notificationStatus
                    accent: root.notificationColor
                }
                ParcelChip {
                    objectName: "parcelStatus-" + root.parcelId
                    text: root.status
                    accent: AppPalette.slate
                }
            }
            AppButton {
                objectName: "parcelSignPickUp-" + root.parcelId
                Layout.alignment: root.compact ? Qt.AlignLeft : Qt.AlignRight
                visible: root.canPickUp
                dense: true
                iconName: "touch_app"
                text: AppText.fdSignPickUp
                onClicked: root.pickUpRequested(root.parcelId)
            }
        }
    }
}
