import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The editor's fixed header: the tool icon, "New Service Request" or "Edit Service Request",
// its line and the close button.
Rectangle {
    id: root

    property bool editing: false

    signal closeRequested()

    implicitHeight: row.implicitHeight + 40
    color: "white"
    radius: 24

    Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: AppPalette.line }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        IconTile {
            icon: "handyman"
            accent: "white"
            color: AppPalette.brandBlue
            radius: 14
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "workOrderDialogTitle"
                Layout.fillWidth: true
                text: root.editing ? AppText.srDialogEdit : AppText.srDialogNew
                color: AppPalette.ink
                font.pixelSize: 20
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: AppText.srDialogLine
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "workOrderDialogClose"
            ToolTip.visible: hovered
            ToolTip.text: AppText.closeLabel
            contentItem: MaterialIcon { name: "close"; size: 22; color: AppPalette.slate }
            onClicked: root.closeRequested()
        }
    }
}
