import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A dialog title of the inventory: an icon (the scanner's unless told) and the words.
Item {
    id: root

    property string text
    property string iconName: "document_scanner"

    implicitHeight: row.implicitHeight + 32
    implicitWidth: row.implicitWidth + 48

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 10
        MaterialIcon {
            visible: root.iconName !== ""
            name: root.iconName
            color: AppPalette.brandBlue
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
}
