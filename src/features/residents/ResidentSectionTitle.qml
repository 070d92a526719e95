import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// The opening line of a section of the edit dialog: a tinted square with the icon, the title.
RowLayout {
    id: root

    property string icon
    property string title
    property color accent: AppPalette.brandBlue

    Layout.fillWidth: true
    Layout.topMargin: 4
    spacing: 10

    IconTile {
        icon: root.icon
        accent: root.accent
        tileSize: 32
        iconSize: 18
        radius: 9
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.title
        color: AppPalette.ink
        font.pixelSize: 15
        font.weight: Font.Black
    }
}
