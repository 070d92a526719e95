import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One numbered step of the set-up introduction.
RowLayout {
    id: root

    property int number
    property string text

    spacing: 12

    Rectangle {
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        radius: 9
        color: Qt.rgba(1, 1, 1, 0.16)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.22)

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.number
            color: "white"
            font.pixelSize: 13
            font.weight: Font.Black
        }
    }

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.text
        color: AppPalette.frostText
        font.pixelSize: 12
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
}
