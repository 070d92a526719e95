import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A location tile: a radio mark, an icon, a title and up to two lines; bordered and tinted in
// the accent colour when selected.
Rectangle {
    id: root

    property string icon
    property string title
    property string subtitle
    property bool selected: false
    property color accent: AppPalette.brandBlue

    signal tapped()

    implicitHeight: row.implicitHeight + 28
    radius: 16
    color: selected ? AppPalette.alpha(accent, 0.06) : "white"
    border.width: selected ? 2 : 1
    border.color: selected ? accent : AppPalette.line

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12
        MaterialIcon {
            objectName: root.objectName + "Radio"
            name: root.selected ? "radio_button_checked" : "radio_button_unchecked"
            size: 22
            color: root.selected ? root.accent : AppPalette.hint
        }
        MaterialIcon {
            name: root.icon
            size: 24
            color: root.selected ? root.accent : AppPalette.slate
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            DataText {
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
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
