import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A titled card of the editor: the tinted icon, the title and subtitle, and its content under
// them (the content's implicitHeight sets the card's height).
KitCard {
    id: root

    property string icon
    property string title
    property string subtitle
    property color tint: AppPalette.brandBlue
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            IconTile {
                tileSize: 38
                radius: 12
                iconSize: 20
                icon: root.icon
                accent: root.tint
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.title
                    color: AppPalette.ink
                    font.pixelSize: 16
                    font.weight: Font.Black
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: root.subtitle
                    color: AppPalette.slate
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
