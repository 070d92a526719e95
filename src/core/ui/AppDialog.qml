import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Korvalinde.Ui

// The application's modal dialog: over the whole window, centred, as wide as it asks up to the
// window less `edge`; Escape or a press beside it closes it unless the dialog says otherwise. The
// title often names a record: drawn as plain text unless `titleFormat` asks otherwise.
Dialog {
    id: dialog

    property real maxWidth: 440
    property real edge: 32
    property real radius: 2
    property int titleFormat: Text.PlainText

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, parent ? parent.width - edge : maxWidth)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // The style's header, with the title's format ours to choose.
    header: Label {
        text: dialog.title
        textFormat: dialog.titleFormat
        visible: dialog.title !== ""
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        background: PaddedRectangle {
            radius: 2
            color: dialog.Material.dialogColor
            bottomPadding: -2
            clip: true
        }
    }

    // The shadow is a layer of its own: where layer effects cannot be drawn (software
    // rendering) only the shadow is lost, not the dialog's face.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: dialog.radius
            color: dialog.Material.dialogColor
            layer.enabled: true
            layer.effect: ElevationEffect { elevation: 24 }
        }
        Rectangle {
            anchors.fill: parent
            radius: dialog.radius
            color: dialog.Material.dialogColor
        }
    }
}
