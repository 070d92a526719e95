import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// The incident screens' bar: back, title and an optional action at the right.
ToolBar {
    id: root

    property string title
    property string backName
    property Item action: null

    signal back()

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

    Binding { target: root.action; property: "parent"; value: actionSlot; when: root.action !== null }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 4
        ToolButton {
            objectName: root.backName
            contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: AppPalette.ink }
            onClicked: root.back()
        }
        DataText {
            objectName: root.backName + "Title"
            Layout.fillWidth: true
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Item {
            id: actionSlot
            implicitWidth: root.action ? root.action.implicitWidth : 0
            implicitHeight: root.action ? root.action.implicitHeight : 0
        }
    }
}
