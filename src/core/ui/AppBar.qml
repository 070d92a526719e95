import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// A page's white app bar with its rule at the bottom: back, the title on one line, and the
// page's commands at the right (the children given to it).
ToolBar {
    id: root

    property string title
    // The object names of the back button and of the title, for tests and tools.
    property string backName
    property string titleName
    property string backTip
    property bool showBack: true
    property int titleSize: 18
    property int titleWeight: Font.Bold
    property real leadingMargin: 0
    property real trailingMargin: 12
    default property alias commands: commandRow.data

    signal back()

    spacing: 4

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
        anchors.leftMargin: root.leadingMargin
        anchors.rightMargin: root.trailingMargin
        spacing: root.spacing
        ToolButton {
            id: backButton
            objectName: root.backName
            visible: root.showBack
            contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: AppPalette.ink }
            onClicked: root.back()
            DataToolTip {
                text: root.backTip
                visible: backButton.hovered && root.backTip !== ""
            }
        }
        DataText {
            objectName: root.titleName
            Layout.fillWidth: true
            Layout.minimumHeight: 48
            verticalAlignment: Text.AlignVCenter
            text: root.title
            color: AppPalette.ink
            font.pixelSize: root.titleSize
            font.weight: root.titleWeight
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        RowLayout {
            id: commandRow
            spacing: 8
        }
    }
}
