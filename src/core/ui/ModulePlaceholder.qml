import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// The frame of a module page whose module is not part of this build yet: its title, one line
// about what the module holds, and room for the controls the shell relies on.
Item {
    id: root

    property string title
    property string line
    default property alias extras: extrasColumn.data

    KitCard {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        implicitHeight: content.implicitHeight + 48
        height: implicitHeight

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 8

            Text {
                textFormat: Text.PlainText
                objectName: "placeholderTitle"
                visible: root.title !== ""
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 22
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }

            Text {
                textFormat: Text.PlainText
                objectName: "placeholderLine"
                Layout.fillWidth: true
                text: root.line
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                id: extrasColumn
                Layout.fillWidth: true
                Layout.topMargin: children.length > 0 ? 8 : 0
                spacing: 10
            }
        }
    }
}
