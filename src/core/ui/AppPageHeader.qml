import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A page's icon tile, title and subtitle.
RowLayout {
    id: root

    property string title
    property string subtitle
    property string icon
    property color color: AppPalette.brandBlue

    spacing: 14

    IconTile {
        objectName: "headerTile"
        Layout.alignment: Qt.AlignVCenter
        tileSize: 44
        radius: 14
        icon: root.icon
        accent: root.color
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 4

        DataText {
            objectName: "headerTitle"
            Layout.fillWidth: true
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 24
            font.weight: Font.Black
            font.letterSpacing: -0.4
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        DataText {
            objectName: "headerSubtitle"
            Layout.fillWidth: true
            text: root.subtitle
            color: AppPalette.slate
            font.pixelSize: 14
            lineHeight: 1.35
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
