import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Stands in for the handover, receipt and camera scanner dialogs until they are installed: it
// carries the parcel it was opened for and closes with no result.
AppDialog {
    id: root

    property var parcel: ({})
    property string line

    signal dismissed()

    function openWith(parcel, line) {
        root.parcel = parcel
        root.line = line
        root.open()
    }

    maxWidth: 480
    onRejected: root.dismissed()

    contentItem: ColumnLayout {
        spacing: 8
        DataText {
            objectName: root.objectName + "Parcel"
            Layout.fillWidth: true
            visible: (root.parcel.id ?? "") !== ""
            text: (root.parcel.carrier ?? "") + " • " + (root.parcel.barcode ?? "") + " • "
                  + AppText.fdApt + (root.parcel.apartmentNumber ?? "") + " • " + (root.parcel.residentName ?? "")
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        DataText {
            objectName: root.objectName + "Line"
            Layout.fillWidth: true
            text: root.line
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        AppButton {
            objectName: root.objectName + "Close"
            kind: "text"
            text: AppText.closeCaps
            onClicked: root.reject()
        }
    }
}
