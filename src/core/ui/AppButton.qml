import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// The app's buttons: "filled" (brand fill, white text), "outlined" (brand text, thin border) or
// "text". The label is drawn as plain text unless `textFormat` asks otherwise for a fixed text of
// ours. An optional leading icon; while busy a small ring takes the icon's place, or the whole
// label's when ringOnly is set. `dense` gives the smaller size used inside cards and dialogs.
Button {
    id: control

    property string kind: "filled"
    property string iconName
    property bool busy: false
    property bool ringOnly: false
    property bool dense: false
    property int textFormat: Text.PlainText

    property color brand: AppPalette.brandBlue
    property color outline: AppPalette.blueLine
    readonly property color foreground: kind === "filled" ? "white"
                                      : enabled ? brand : AppPalette.alpha(AppPalette.ink, 0.38)

    implicitHeight: kind === "text" ? 40 : dense ? 44 : 46
    topInset: 0
    bottomInset: 0
    leftPadding: kind === "text" ? 12 : dense ? 18 : 20
    rightPadding: kind === "text" ? 12 : dense ? 18 : 20
    font.pixelSize: dense ? 13 : 14
    font.weight: Font.ExtraBold
    font.letterSpacing: 0.4
    // The labels are written as they should read.
    font.capitalization: Font.MixedCase
    hoverEnabled: true

    contentItem: Item {
        // The row's size; an id for it would keep the style from deferring this assignment.
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: 8

            // Made only while busy: most buttons never show it.
            Loader {
                active: control.busy
                visible: active
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                // The ring takes its colour from here.
                Material.accent: control.kind === "filled" ? "white" : control.brand
                sourceComponent: BusyIndicator {
                    objectName: "buttonRing"
                    running: true
                    padding: 0
                }
            }
            MaterialIcon {
                visible: !control.busy && control.iconName !== ""
                name: control.iconName
                size: 18
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: control.textFormat
                visible: !(control.busy && control.ringOnly)
                text: control.text
                font: control.font
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitHeight: control.implicitHeight
        radius: 12
        color: {
            if (control.kind !== "filled")
                return control.down ? AppPalette.alpha(control.brand, 0.12)
                     : control.hovered && control.enabled ? AppPalette.alpha(control.brand, 0.06)
                     : "transparent"
            // A busy button keeps its colour, dimmed, so its white ring stays visible.
            if (!control.enabled)
                return control.busy ? AppPalette.alpha(control.brand, 0.6) : AppPalette.disabledFill
            return control.down ? Qt.darker(control.brand, 1.15) : control.hovered ? Qt.darker(control.brand, 1.07)
                                                                                   : control.brand
        }
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: control.enabled ? control.outline : AppPalette.line
    }
}
