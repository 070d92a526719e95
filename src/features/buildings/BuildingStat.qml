import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One total of the buildings page: the value large in its colour, the label small below it.
Rectangle {
    id: root

    property string label
    property string value
    property color accent: AppPalette.brandBlue

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: "white"
    border.width: 1
    border.color: AppPalette.alpha(accent, 0.3)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        spacing: 2

        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Value"
            text: root.value
            color: root.accent
            font.pixelSize: 21
            font.weight: Font.Black
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Label"
            text: root.label
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
    }
}
