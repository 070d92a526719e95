import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One headline figure of the analytics page: a round badge with the icon, the value in the
// accent colour and the label under it. Always 210 wide, so rows of tiles wrap evenly.
KitCard {
    id: root

    property string label
    property string value
    property color accent: AppPalette.steelBlue
    property string icon

    width: 210
    implicitWidth: 210
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: AppPalette.tint(root.accent)
            MaterialIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 22
                color: root.accent
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Value"
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: root.value
            color: root.accent
            font.pixelSize: 26
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: 2
            text: root.label
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.5
            wrapMode: Text.Wrap
        }
    }
}
