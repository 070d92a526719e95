import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// The app bar of the saved-inspection pages: back, the title, and the page's commands at the
// right (the children given to it).
ToolBar {
    id: root

    property string title
    property string backObjectName: "savedInspectionBack"
    default property alias commands: commandRow.data

    signal backRequested()

    background: Rectangle {
        color: "white"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppPalette.line
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 4
        ToolButton {
            objectName: root.backObjectName
            contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: AppPalette.ink }
            onClicked: root.backRequested()
        }
        DataText {
            objectName: "savedInspectionTitle"
            Layout.fillWidth: true
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Row {
            id: commandRow
            spacing: 8
        }
    }
}
