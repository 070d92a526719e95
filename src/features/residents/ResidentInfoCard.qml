import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A titled card of the profile: an information icon in the accent colour, the title, and the
// rows given as children.
KitCard {
    id: card

    property string title
    property color accent: AppPalette.brandBlue
    default property alias rows: rowColumn.data

    implicitHeight: layout.implicitHeight + 40

    ColumnLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 12
            IconTile {
                objectName: "infoCardTile"
                icon: "info_outline"
                accent: card.accent
                tileSize: 36
                iconSize: 20
                radius: 10
            }
            Text {
                textFormat: Text.PlainText
                objectName: "infoCardTitle"
                Layout.fillWidth: true
                text: card.title
                color: AppPalette.ink
                font.pixelSize: 19
                font.weight: Font.Black
            }
        }
        ColumnLayout {
            id: rowColumn
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
