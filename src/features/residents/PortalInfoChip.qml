import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A label chip: an icon and a text, no action.
Rectangle {
    id: root

    property string icon
    property string text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: 17
    color: AppPalette.paleBlue
    border.width: 1
    border.color: AppPalette.line

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon {
            name: root.icon
            size: 18
            color: AppPalette.brandBlue
        }
        Text {
            textFormat: Text.PlainText
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
