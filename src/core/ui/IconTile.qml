import QtQuick
import Korvalinde.Ui

// The rounded square behind an accent icon: the accent tint fill, the icon at full strength.
Rectangle {
    id: root

    property string icon
    property color accent: AppPalette.brandBlue
    property real tileSize: 44
    property real iconSize: 24

    implicitWidth: tileSize
    implicitHeight: tileSize
    color: AppPalette.tint(accent)

    MaterialIcon {
        objectName: "tileIcon"
        anchors.centerIn: parent
        name: root.icon
        size: root.iconSize
        color: root.accent
    }
}
