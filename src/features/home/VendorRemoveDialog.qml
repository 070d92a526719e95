import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// "Remove vendor?": REMOVE hands the vendor to the panel; cancelling or dismissing keeps it.
AppDialog {
    id: root
    objectName: "vendorRemoveDialog"

    property VendorContactsState panelState: null
    property var vendor: ({})

    function openFor(row) {
        vendor = row
        open()
    }

    maxWidth: 400
    title: AppText.vdRemoveTitle
    padding: 22

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Text {
            objectName: "vendorRemoveQuestion"
            Layout.fillWidth: true
            text: root.panelState ? root.panelState.removeQuestion(root.vendor) : ""
            color: AppPalette.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "vendorRemoveCancel"
                dense: true
                kind: "text"
                text: AppText.cancelCaps
                onClicked: root.close()
            }
            AppButton {
                objectName: "vendorRemoveConfirm"
                dense: true
                brand: AppPalette.failureRed
                text: AppText.removeCaps
                onClicked: {
                    const row = root.vendor
                    root.close()
                    root.panelState.remove(row)
                }
            }
        }
    }
}
