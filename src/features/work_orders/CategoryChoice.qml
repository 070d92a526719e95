import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A category tile: the category's icon and name, tinted and bordered in its colour when
// selected.
Rectangle {
    id: root

    property string name
    property string icon
    property color accent
    property bool selected: false

    signal tapped()

    implicitWidth: 300
    implicitHeight: 60
    radius: 14
    color: selected ? AppPalette.alpha(accent, 0.10) : "white"
    border.width: selected ? 2 : 1
    border.color: selected ? accent : AppPalette.line

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        IconTile {
            tileSize: 36
            radius: 10
            iconSize: 20
            icon: root.icon
            accent: root.accent
        }
        DataText {
            Layout.fillWidth: true
            text: root.name
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: root.selected ? Font.Black : Font.Bold
            elide: Text.ElideRight
        }
    }

    MouseArea {
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
