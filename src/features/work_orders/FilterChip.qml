import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// One single-choice filter chip; choosing it again keeps it chosen.
AbstractButton {
    id: control

    property bool selected: false

    implicitWidth: label.implicitWidth + (selected ? 44 : 28)
    implicitHeight: 36
    hoverEnabled: true

    contentItem: Item {}

    // The label's id makes this assignment immediate; the style has nothing to defer to.
    background: Rectangle { // qmllint disable deferred-property-id
        radius: 18
        color: control.selected ? AppPalette.alpha(AppPalette.brandBlue, 0.12)
                                : control.hovered ? AppPalette.hoverFill : "white"
        border.width: 1
        border.color: control.selected ? AppPalette.brandBlue : AppPalette.line

        Row {
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                visible: control.selected
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 16
                color: AppPalette.brandBlue
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                color: control.selected ? AppPalette.brandBlue : AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }
}
