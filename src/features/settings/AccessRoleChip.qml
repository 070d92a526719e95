import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One of the user access card's four fixed role tiles: icon, name and what the level reaches.
Rectangle {
    id: root

    property string icon
    property string name
    property string description
    property color accent: AppPalette.brandBlue

    implicitWidth: 240
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: AppPalette.alpha(root.accent, 0.06)
    border.width: 1
    border.color: AppPalette.alpha(root.accent, 0.22)

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 10
        IconTile {
            Layout.alignment: Qt.AlignTop
            icon: root.icon
            accent: root.accent
            tileSize: 36
            iconSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.name
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.description
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
