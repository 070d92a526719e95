import QtQuick
import Korvalinde.Ui

// A short message at the bottom of its parent for a few seconds, one at a time.
Rectangle {
    id: root

    function show(message) {
        noticeText.text = message
        hideTimer.restart()
        root.opacity = 1
    }

    objectName: "residentNotice"
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, Math.max(280, noticeText.implicitWidth + 40))
    height: noticeText.implicitHeight + 28
    radius: 8
    color: AppPalette.noticeInk
    opacity: 0
    visible: opacity > 0
    z: 100
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Text {
        id: noticeText
        objectName: "residentNoticeText"
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    Timer {
        id: hideTimer
        interval: 5000
        onTriggered: root.opacity = 0
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.opacity = 0
    }
}
