import QtQuick
import Korvalinde.Ui

// A count or status as a pill: the text in its colour, small and heavy, on the colour's tint.
Rectangle {
    id: root

    property string text
    property color colour: AppPalette.slate

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: AppPalette.alpha(root.colour, 0.12)

    DataText {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.colour
        font.pixelSize: 11
        font.weight: Font.Black
        font.letterSpacing: 0.3
    }
}
