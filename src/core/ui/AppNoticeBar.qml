import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// A short message at the bottom of its parent for a given time, one at a time. A duration below
// zero shows work under way (a document being saved): with a ring, until the next message; an
// empty message hides the bar. Its text item is named after the bar (`<objectName>Text`) unless
// textObjectName says otherwise. Messages often carry a server's words: drawn as plain text unless
// `textFormat` asks otherwise.
Rectangle {
    id: root

    readonly property string message: noticeText.text
    property string textObjectName: objectName + "Text"
    property int defaultDurationMs: 4000
    property bool dismissOnClick: true
    property int textFormat: Text.PlainText

    // Work under way is shown.
    readonly property bool inProgress: ring.visible

    function show(message, durationMs) {
        if (message === "") {
            hide()
            return
        }
        noticeText.text = message
        ring.visible = durationMs < 0
        if (durationMs < 0) {
            hideTimer.stop()
        } else {
            hideTimer.interval = durationMs > 0 ? durationMs : root.defaultDurationMs
            hideTimer.restart()
        }
        root.opacity = 1
    }

    function hide() {
        hideTimer.stop()
        ring.visible = false
        root.opacity = 0
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, Math.max(280, noticeText.implicitWidth + 40 + (ring.visible ? ring.width + 12 : 0)))
    height: noticeText.implicitHeight + 28
    radius: 8
    color: AppPalette.noticeInk
    opacity: 0
    visible: opacity > 0
    z: 100
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Text {
        textFormat: root.textFormat
        id: noticeText
        objectName: root.textObjectName
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: ring.visible ? 20 + ring.width + 12 : 20
        anchors.rightMargin: 20
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    BusyIndicator {
        id: ring
        objectName: root.objectName + "Progress"
        visible: false
        running: visible
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        padding: 0
        Material.accent: "white"
    }

    Timer {
        id: hideTimer
        onTriggered: root.opacity = 0
    }

    MouseArea {
        enabled: root.dismissOnClick
        anchors.fill: parent
        onClicked: root.hide()
    }
}
