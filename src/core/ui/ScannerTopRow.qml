import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// The scanner's top row: title and explanation on the left, the round close button on the right.
Item {
    id: root

    property string title
    property string subtitle
    property string cancelTip

    signal cancelRequested()

    implicitHeight: Math.max(texts.implicitHeight, closeButton.height)

    Column {
        id: texts
        anchors { left: parent.left; right: closeButton.left; rightMargin: 12 }
        spacing: 4

        Text {
            textFormat: Text.PlainText
            objectName: "scannerTitle"
            width: parent.width
            text: root.title
            color: "white"
            font.pixelSize: 24
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "scannerSubtitle"
            width: parent.width
            text: root.subtitle
            color: "white"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    RoundButton {
        id: closeButton
        objectName: "scannerClose"
        anchors { top: parent.top; right: parent.right }
        width: 44
        height: 44
        padding: 0
        flat: true
        background: Rectangle { radius: 22; color: Qt.rgba(0, 0, 0, 0.6) }
        contentItem: Item {
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 22; color: "white" }
        }
        onClicked: root.cancelRequested()
        DataToolTip {
            text: root.cancelTip
            visible: closeButton.hovered
        }
    }
}
