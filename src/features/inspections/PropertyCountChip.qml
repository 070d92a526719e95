import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One count of the common-area page: the number over its label, in the chip's colour on a
// light tint of it.
Rectangle {
    id: root

    property string label
    property int value
    property color accent

    implicitWidth: Math.max(92, column.implicitWidth + 24)
    implicitHeight: column.implicitHeight + 16
    radius: 10
    color: AppPalette.tint(root.accent)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 0
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Value"
            Layout.alignment: Qt.AlignHCenter
            text: root.value
            color: root.accent
            font.pixelSize: 20
            font.weight: Font.Black
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: root.label
            color: root.accent
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
    }
}
