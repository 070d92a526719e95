import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One notification: parcel icon, title with a red dot while unread, body and footer line.
// Unread tiles are tinted blue; a tap marks the notification read.
Rectangle {
    id: root
    objectName: "portalTile_" + tile.id

    required property var tile

    signal tapped()

    implicitHeight: row.implicitHeight + 28
    radius: 14
    color: tile.unread ? AppPalette.paleBlue : "white"
    border.width: 1
    border.color: tile.unread ? AppPalette.brandBlue : AppPalette.line

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        IconTile {
            Layout.alignment: Qt.AlignTop
            icon: "inventory_2"
            tileSize: 40
            iconSize: 22
            radius: 12
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                DataText {
                    objectName: "portalTileTitle"
                    Layout.fillWidth: true
                    text: root.tile.title
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "portalTileDot"
                    visible: root.tile.unread
                    implicitWidth: 10
                    implicitHeight: 10
                    radius: 5
                    color: AppPalette.danger
                }
            }
            DataText {
                objectName: "portalTileBody"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.tile.body
                color: AppPalette.ink
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                DataText {
                    objectName: "portalTileFooter"
                    text: root.tile.footer
                    color: AppPalette.slate
                    font.pixelSize: 12
                }
                DataText {
                    Layout.fillWidth: true
                    text: root.tile.source
                    color: AppPalette.hint
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
    }

    MouseArea {
        objectName: "portalTileTouch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
