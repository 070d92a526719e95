import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// One single-choice filter chip; choosing it again keeps it chosen. Its label is drawn as plain
// text unless `textFormat` asks otherwise for a fixed text of ours.
AbstractButton {
    id: control

    property bool selected: false
    property int textFormat: Text.PlainText

    implicitWidth: implicitBackgroundWidth
    implicitHeight: 36
    hoverEnabled: true

    contentItem: Item {}

    background: Rectangle {
        // The row's width and the room around it; an id for the row would keep the style from
        // deferring this assignment.
        implicitWidth: children[0].implicitWidth + (control.selected ? 24 : 28)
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
                textFormat: control.textFormat
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                color: control.selected ? AppPalette.brandBlue : AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }
}
