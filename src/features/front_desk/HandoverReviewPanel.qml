import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// The signature under review: who signed, the picture, and what the staff member checks.
ColumnLayout {
    id: root

    required property ParcelHandoverDialogState handover

    spacing: 8

    DataText {
        objectName: "handoverReviewName"
        Layout.fillWidth: true
        text: AppText.hoRecipient + root.handover.recipientName
        color: AppPalette.ink
        font.pixelSize: 15
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    Rectangle {
        Layout.preferredWidth: Math.min(600, root.width)
        Layout.preferredHeight: 190
        color: "white"
        border.width: 1
        border.color: AppPalette.blueLine
        Image {
            objectName: "handoverReviewSignature"
            anchors.fill: parent
            anchors.margins: 1
            source: root.handover.signatureSource
            fillMode: Image.PreserveAspectFit
        }
    }
    CheckBox {
        objectName: "handoverReviewAcknowledge"
        visible: !root.handover.acknowledged
        text: AppText.hoAcknowledge
        enabled: !root.handover.busy
        checked: root.handover.acknowledged
        onToggled: root.handover.acknowledged = checked
    }
    Text {
        Layout.fillWidth: true
        text: AppText.hoStaffVerify
        color: AppPalette.slate
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    AppButton {
        objectName: "handoverSignAgain"
        visible: !root.handover.sessionSigned
        kind: "outlined"
        dense: true
        iconName: "restart_alt"
        text: AppText.hoSignAgain
        enabled: !root.handover.busy
        onClicked: root.handover.signAgain()
    }
}
