import QtQuick
import Korvalinde.Ui

// A small label tinted with its colour and written in it.
Rectangle {
    id: root

    property string text
    property color tone: AppPalette.brandBlue

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 26
    radius: 13
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "pillText"
        anchors.centerIn: parent
        text: root.text
        color: root.tone
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
