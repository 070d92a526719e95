import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A 300-pixel tile that opens a module: icon tile, bold title, two lines of subtitle. A tap
// anywhere on it opens the module.
KitCard {
    id: root

    property string title
    property string subtitle
    property string icon
    property color color: AppPalette.brandBlue

    signal activated()

    width: 300
    implicitHeight: row.implicitHeight + 36

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, touch.pressed ? 0.1 : touch.containsMouse ? 0.05 : 0)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        IconTile {
            Layout.alignment: Qt.AlignTop
            tileSize: 44
            radius: 14
            icon: root.icon
            accent: root.color
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.subtitle
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    MouseArea {
        id: touch
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
