import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// An issue tile with a check mark when selected.
Rectangle {
    id: root

    property string text
    property bool selected: false

    signal tapped()

    implicitWidth: 205
    implicitHeight: 52
    radius: 14
    color: selected ? AppPalette.paleBlue : "white"
    border.width: selected ? 2 : 1
    border.color: selected ? AppPalette.brandBlue : AppPalette.line

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        MaterialIcon {
            objectName: root.objectName + "Check"
            visible: root.selected
            name: "check_circle"
            size: 20
            color: AppPalette.brandBlue
        }
    }

    MouseArea {
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
