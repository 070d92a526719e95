import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// The directory screens' buttons: "filled" (accent ground, white text), "outlined" (accent text,
// light border) or "text", with an optional leading icon.
Button {
    id: control

    property string kind: "filled"
    property string iconName
    property color accent: AppPalette.brandBlue

    readonly property color foreground: !enabled ? AppPalette.alpha(AppPalette.ink, 0.38)
                                      : kind === "filled" ? "white" : accent

    implicitHeight: kind === "text" ? 40 : 44
    topInset: 0
    bottomInset: 0
    leftPadding: kind === "text" ? 12 : 18
    rightPadding: kind === "text" ? 12 : 18
    font.pixelSize: 13
    font.weight: Font.ExtraBold
    font.letterSpacing: 0.4
    font.capitalization: Font.MixedCase
    hoverEnabled: true

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            MaterialIcon {
                visible: control.iconName !== ""
                name: control.iconName
                size: 18
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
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
                return control.down ? AppPalette.alpha(control.accent, 0.12)
                     : control.hovered && control.enabled ? AppPalette.alpha(control.accent, 0.06) : "transparent"
            if (!control.enabled)
                return AppPalette.disabledFill
            return control.down ? Qt.darker(control.accent, 1.15)
                 : control.hovered ? Qt.darker(control.accent, 1.07) : control.accent
        }
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: control.enabled ? AppPalette.alpha(control.accent, 0.45) : AppPalette.line
    }
}
