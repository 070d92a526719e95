import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// The Topaz pad's part of the capture area: set-up help, start and capture.
ColumnLayout {
    id: root

    required property ParcelHandoverDialogState handover

    spacing: 8

    Text {
        Layout.fillWidth: true
        text: AppText.hoTopazLine
        color: AppPalette.ink
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        AppButton {
            objectName: "handoverTopazSetup"
            kind: "text"
            dense: true
            iconName: "open_in_new"
            text: AppText.hoTopazSetup
            onClicked: root.handover.openTopazSetup()
        }
        AppButton {
            objectName: "handoverTopazStart"
            kind: "outlined"
            dense: true
            iconName: "power_settings_new"
            text: AppText.hoTopazStart
            enabled: !root.handover.busy
            onClicked: root.handover.startTopaz()
        }
        AppButton {
            objectName: "handoverTopazCapture"
            visible: root.handover.topazStarted
            dense: true
            iconName: "draw"
            text: AppText.hoTopazCapture
            enabled: !root.handover.busy
            onClicked: root.handover.captureTopaz()
        }
    }
}
