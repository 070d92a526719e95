import QtQuick
import Korvalinde.Ui

// A small rounded label in a colour of its own.
Rectangle {
    id: root

    property string text
    property color accent: AppPalette.brandBlue

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: AppPalette.tint(root.accent)
    border.width: 1
    border.color: AppPalette.alpha(root.accent, 0.35)

    DataText {
        id: label
        objectName: root.objectName + "Text"
        anchors.centerIn: parent
        text: root.text
        color: root.accent
        font.pixelSize: 11
        font.weight: Font.Black
    }
}
