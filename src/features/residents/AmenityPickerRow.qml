import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A read-only row that shows a value and opens a picker when tapped.
Rectangle {
    id: root

    property string text
    property string iconName

    signal tapped()

    implicitHeight: 48
    radius: 12
    color: "white"
    border.width: 1
    border.color: area.containsMouse ? AppPalette.brandBlue : AppPalette.line

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        DataText {
            objectName: root.objectName + "Text"
            Layout.fillWidth: true
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 15
        }
        MaterialIcon {
            name: root.iconName
            color: AppPalette.brandBlue
        }
    }
    MouseArea {
        id: area
        objectName: root.objectName + "Tap"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
