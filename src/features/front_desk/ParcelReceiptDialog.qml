import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// "Signed parcel receipt": the receipt the server keeps for one handed-over parcel, and its PDF.
// Made for one use: the page creates it with the parcel's id and drops it when it closes; a
// click outside closes it.
AppDialog {
    id: root
    objectName: "receiptDialog"

    readonly property alias dialogState: receipt

    function openFor(packageId) {
        receipt.packageId = packageId
        receipt.load()
        root.open()
    }

    maxWidth: 650 + 48
    edge: 24
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 24)
    padding: 24
    errorItem: receiptErrorText
    topPadding: 12
    onClosed: receipt.close()

    ParcelReceiptDialogState {
        id: receipt
    }

    header: Text {
        objectName: "receiptTitle"
        leftPadding: 24
        topPadding: 22
        text: AppText.rcTitle
        color: AppPalette.ink
        font.pixelSize: 20
        font.weight: Font.Black
    }

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ScrollView { // qmllint disable deferred-property-id
        objectName: "receiptScroller"
        implicitWidth: 650
        implicitHeight: body.implicitHeight
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 12

            BusyIndicator {
                objectName: "receiptLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: receipt.busy && !receipt.hasReceipt
                running: visible
            }
            TextEdit {
                objectName: "receiptSummary"
                Layout.fillWidth: true
                visible: receipt.hasReceipt
                text: receipt.summary
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: AppPalette.ink
                font.pixelSize: 14
            }
            DataText {
                objectName: "receiptConsent"
                Layout.fillWidth: true
                visible: receipt.hasReceipt
                text: receipt.consentText
                wrapMode: Text.Wrap
                color: AppPalette.slate
                font.pixelSize: 13
            }
            Image {
                objectName: "receiptSignature"
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                visible: receipt.hasReceipt && receipt.signatureSource !== ""
                source: receipt.signatureSource
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
            }
            TextEdit {
                objectName: "receiptId"
                Layout.fillWidth: true
                visible: receipt.hasReceipt
                text: receipt.receiptIdLine
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: AppPalette.ink
                font.pixelSize: 13
            }
            DataText {
                objectName: "receiptPickup"
                Layout.fillWidth: true
                visible: receipt.hasReceipt
                text: receipt.pickupLine
                wrapMode: Text.Wrap
                color: AppPalette.ink
                font.pixelSize: 13
            }
            DataText {
                objectName: "receiptPickupError"
                Layout.fillWidth: true
                visible: receipt.hasReceipt && receipt.pickupError !== ""
                text: receipt.pickupError
                wrapMode: Text.Wrap
                color: AppPalette.danger
                font.pixelSize: 13
            }
            AppButton {
                objectName: "receiptRefresh"
                visible: receipt.hasReceipt
                kind: "outlined"
                iconName: "refresh"
                text: AppText.refreshEmailStatus
                onClicked: receipt.load()
            }
            DataText {
                id: receiptErrorText
                objectName: "receiptError"
                Layout.fillWidth: true
                visible: receipt.error !== ""
                text: receipt.error
                wrapMode: Text.Wrap
                color: AppPalette.danger
                font.pixelSize: 13
            }
        }
    }

    footer: DialogButtonBox {
        AppButton {
            objectName: "receiptClose"
            kind: "text"
            text: AppText.closeCaps
            onClicked: root.close()
        }
        AppButton {
            objectName: "receiptSave"
            visible: receipt.hasReceipt
            enabled: !receipt.busy
            busy: receipt.busy
            iconName: "download"
            text: AppText.rcSave
            onClicked: receipt.save()
        }
    }
}
