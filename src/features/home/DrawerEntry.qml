import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// One dense entry of the navigation drawer.
ItemDelegate {
    id: root

    property string label
    property string iconName
    property color iconColor: AppPalette.ink
    property string trailingIcon

    implicitHeight: 44
    Accessible.name: label

    contentItem: RowLayout {
        spacing: 14

        MaterialIcon {
            name: root.iconName
            size: 22
            color: root.iconColor
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.label
            color: root.highlighted ? AppPalette.brandBlue : AppPalette.ink
            font.pixelSize: 14
            font.weight: root.highlighted ? Font.Bold : Font.Medium
            elide: Text.ElideRight
        }
        MaterialIcon {
            visible: root.trailingIcon !== ""
            name: root.trailingIcon
            size: 18
            color: AppPalette.slate
        }
    }
}
