import QtQuick
import Korvalinde.Ui

// A short message at the bottom of its parent for a given time, one at a time.
Rectangle {
    id: root

    readonly property string message: noticeText.text

    function show(text, durationMs) {
        noticeText.text = text
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        hideTimer.restart()
        root.opacity = 1
    }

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
        objectName: root.objectName + "Text"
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
        onTriggered: root.opacity = 0
    }
}
