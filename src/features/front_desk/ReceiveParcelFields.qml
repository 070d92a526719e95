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

    FieldLabel { text: AppText.fdResidentLabel }
    ComboBox {
        objectName: "residentCombo"
        Layout.fillWidth: true
        model: root.form.residentOptions
        currentIndex: root.form.residentIndex
        displayText: currentIndex < 0 ? "" : currentText
        onActivated: (index) => root.form.selectResident(index)
    }

    FieldLabel { text: AppText.fdBarcodeLabel }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        TextField {
            id: barcode
            objectName: "barcodeField"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            placeholderText: AppText.fdBarcodeHint
            leftPadding: 40
            text: root.form.barcode
            EnterKey.type: Qt.EnterKeyDone
            onTextEdited: root.form.editBarcode(text)
            onAccepted: root.form.submitBarcode()
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                name: "qr_code"
                size: 20
                color: AppPalette.slate
            }
        }
        AppButton {
            objectName: "cameraScanButton"
            Layout.preferredHeight: 56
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
        rowSpacing: 4
        FieldLabel { text: AppText.fdDeliveredBy }
        FieldLabel {
            Layout.fillWidth: true
            text: AppText.fdPreferenceLabel
            elide: Text.ElideRight
        }
        ComboBox {
            objectName: "carrierCombo"
            Layout.fillWidth: true
            model: root.form.carriers
            currentIndex: Math.max(0, find(root.form.carrier))
            onActivated: root.form.carrier = currentText
        }
        ComboBox {
            objectName: "preferenceCombo"
            Layout.fillWidth: true
            model: root.form.preferences
            currentIndex: Math.max(0, find(root.form.preference))
            onActivated: root.form.preference = currentText
        }
    }

    FieldLabel { text: AppText.fdReceivedByLabel }
    TextField {
        objectName: "receivedByField"
        Layout.fillWidth: true
        text: root.form.receivedBy
        onTextEdited: root.form.receivedBy = text
    }

    FieldLabel { text: AppText.fdDescriptionLabel }
    TextArea {
        objectName: "descriptionField"
        Layout.fillWidth: true
        Layout.preferredHeight: 72
        placeholderText: AppText.fdDescriptionHint
        wrapMode: TextEdit.Wrap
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
