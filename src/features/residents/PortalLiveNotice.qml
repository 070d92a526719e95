import QtQuick
import Korvalinde.Ui

// The floating announcement of a new notification: a parcel icon and the text.
Rectangle {
    id: root

    readonly property string message: noticeText.text

    function show(message, durationMs) {
        noticeText.text = message
        hideTimer.interval = durationMs
        hideTimer.restart()
        root.opacity = 1
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, Math.max(320, noticeText.implicitWidth + 84))
    height: Math.max(52, noticeText.implicitHeight + 28)
    radius: 12
    color: AppPalette.noticeInk
    opacity: 0
    visible: opacity > 0
    z: 100
    Behavior on opacity { NumberAnimation { duration: 150 } }

    MaterialIcon {
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        name: "inventory_2"
        size: 22
        color: "white"
    }

    Text {
        textFormat: Text.PlainText
        id: noticeText
        objectName: root.objectName + "Text"
        anchors.fill: parent
        anchors.leftMargin: 52
        anchors.rightMargin: 20
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    Timer {
        id: hideTimer
        onTriggered: root.opacity = 0
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.opacity = 0
    }
}
