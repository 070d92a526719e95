import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One company member of the picker: a radio mark, the name and the access level; highlighted
// when chosen.
Rectangle {
    id: root

    property string name
    property string roleLabel
    property bool selected: false

    signal tapped()

    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: selected ? AppPalette.paleBlue : "transparent"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        MaterialIcon {
            name: root.selected ? "radio_button_checked" : "radio_button_unchecked"
            size: 22
            color: root.selected ? AppPalette.brandBlue : AppPalette.slate
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: root.objectName + "Name"
                Layout.fillWidth: true
                text: root.name
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.roleLabel
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
    }

    MouseArea {
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
