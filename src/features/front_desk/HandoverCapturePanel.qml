pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// The capture area of the handover dialog: the three ways to sign and the chosen one's panel.
ColumnLayout {
    id: root

    required property ParcelHandoverDialogState handover
    readonly property string method: root.handover.inputMethod

    spacing: 10

    RowLayout {
        spacing: 8
        Repeater {
            model: root.handover.inputMethods
            delegate: AppButton {
                id: chip
                required property var modelData
                objectName: "handoverMethod-" + chip.modelData.key
                dense: true
                kind: root.method === chip.modelData.key ? "filled" : "outlined"
                iconName: root.method === chip.modelData.key ? "check" : ""
                text: chip.modelData.label
                enabled: !root.handover.busy
                onClicked: root.handover.chooseMethod(chip.modelData.key)
            }
        }
    }

    // A tablet or phone: the signing link as a QR code; the signature comes through the poll.
    ColumnLayout {
        objectName: "handoverTabletPanel"
        Layout.fillWidth: true
        visible: root.method === "tablet"
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: AppText.hoTabletLine
            color: AppPalette.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Image {
            objectName: "handoverQrCode"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 220
            Layout.preferredHeight: 220
            source: root.handover.qrSource
            fillMode: Image.PreserveAspectFit
            smooth: false
        }
        AppButton {
            objectName: "handoverCopyLink"
            Layout.alignment: Qt.AlignHCenter
            kind: "outlined"
            dense: true
            iconName: "content_copy"
            text: AppText.hoCopyLink
            onClicked: root.handover.copyLink()
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: AppText.hoWaiting
            color: AppPalette.slate
            font.pixelSize: 13
        }
    }

    // This screen or a Topaz pad: the recipient's name, the pad, the acknowledgement.
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.method !== "tablet"
        spacing: 8
        AppTextField {
            objectName: "handoverName"
            Layout.fillWidth: true
            label: AppText.hoNameLabel
            iconName: "person"
            maximumLength: 120
            enabled: !root.handover.busy
            text: root.handover.recipientName
            onTextEdited: root.handover.recipientName = text
        }
        Rectangle {
            objectName: "handoverPadFrame"
            Layout.fillWidth: true
            Layout.preferredHeight: width / 3
            visible: root.method === "touch"
            color: "white"
            border.width: 1
            border.color: AppPalette.slate
            SignatureCanvas {
                objectName: "handoverCanvas"
                anchors.fill: parent
                anchors.margins: 1
                controller: root.handover.signature
            }
        }
        AppButton {
            objectName: "handoverClearSignature"
            visible: root.method === "touch"
            kind: "text"
            iconName: "backspace"
            text: AppText.hoClearSignature
            enabled: !root.handover.busy
            onClicked: root.handover.clearSignature()
        }
        HandoverTopazPanel {
            Layout.fillWidth: true
            visible: root.method === "topaz"
            handover: root.handover
        }
        CheckBox {
            objectName: "handoverAcknowledge"
            text: AppText.hoAcknowledge
            enabled: !root.handover.busy
            checked: root.handover.acknowledged
            onToggled: root.handover.acknowledged = checked
        }
    }
}
