import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// The fields of the receive dialog, top to bottom.
ColumnLayout {
    id: root

    required property ReceiveParcelDialogState form
    readonly property alias barcodeField: barcode

    spacing: 8

    Text {
        objectName: "receiveItemType"
        text: AppText.fdItemType
        color: AppPalette.ink
        font.pixelSize: 14
        font.weight: Font.Bold
    }

    AppDropdown {
        id: resident
        objectName: "residentCombo"
        Layout.fillWidth: true
        label: AppText.fdResidentLabel
        items: root.form.residentOptions
        value: root.form.residentIndex < 0 ? "" : root.form.residentOptions[root.form.residentIndex]
        // By position: two residents may read alike.
        onChosen: root.form.selectResident(resident.box.currentIndex)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        AppTextField {
            id: barcode
            objectName: "barcodeField"
            Layout.fillWidth: true
            labelAbove: true
            label: AppText.fdBarcodeLabel
            iconName: "qr_code"
            hint: AppText.fdBarcodeHint
            text: root.form.barcode
            EnterKey.type: Qt.EnterKeyDone
            onTextEdited: root.form.editBarcode(text)
            onAccepted: root.form.submitBarcode()
        }
        AppButton {
            objectName: "cameraScanButton"
            Layout.alignment: Qt.AlignBottom
            Layout.preferredHeight: barcode.frameHeight
            kind: "outlined"
            iconName: "photo_camera"
            text: AppText.fdCamera
            busy: root.form.busy
            onClicked: root.form.scan()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        MaterialIcon {
            name: "usb"
            size: 18
            color: AppPalette.teal
        }
        DataText {
            objectName: "scannerLine"
            Layout.fillWidth: true
            text: root.form.scannerText
            color: AppPalette.slate
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "focusBarcodeButton"
            kind: "text"
            iconName: "keyboard"
            text: AppText.fdFocus
            focusPolicy: Qt.NoFocus
            onClicked: {
                barcode.forceActiveFocus()
                barcode.selectAll()
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: root.width < 480 ? 1 : 2
        columnSpacing: 12
        rowSpacing: 8
        AppDropdown {
            objectName: "carrierCombo"
            Layout.fillWidth: true
            label: AppText.fdDeliveredBy
            items: root.form.carriers
            value: root.form.carrier
            onChosen: (value) => root.form.carrier = value
        }
        AppDropdown {
            objectName: "preferenceCombo"
            Layout.fillWidth: true
            label: AppText.fdPreferenceLabel
            items: root.form.preferences
            value: root.form.preference
            onChosen: (value) => root.form.preference = value
        }
    }

    AppTextField {
        objectName: "receivedByField"
        Layout.fillWidth: true
        labelAbove: true
        label: AppText.fdReceivedByLabel
        text: root.form.receivedBy
        onTextEdited: root.form.receivedBy = text
    }

    AppTextArea {
        objectName: "descriptionField"
        Layout.fillWidth: true
        labelAbove: true
        label: AppText.fdDescriptionLabel
        hint: AppText.fdDescriptionHint
        lines: 3
        text: root.form.description
        onTextChanged: root.form.description = text
    }

    Rectangle {
        objectName: "residentContactCard"
        Layout.fillWidth: true
        visible: root.form.hasResident
        implicitHeight: contact.implicitHeight + 20
        radius: 10
        color: AppPalette.paleTeal
        border.color: AppPalette.successLine
        DataText {
            id: contact
            objectName: "residentContact"
            anchors.fill: parent
            anchors.margins: 10
            text: root.form.contactText
            color: AppPalette.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
