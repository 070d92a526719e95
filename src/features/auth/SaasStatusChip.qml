import QtQuick
import Korvalinde.Ui
import Korvalinde.Auth
import Korvalinde.App

// The shell's small cloud state chip: connected, or local mode.
Rectangle {
    id: root

    readonly property bool ready: CloudStatus.cloudReady
    readonly property color tone: ready ? AppPalette.green : AppPalette.slate

    objectName: "saasStatusChip"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: 10
    color: Qt.rgba(tone.r, tone.g, tone.b, 18 / 255)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 45 / 255)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.ready ? "cloud_done" : "cloud_off"
            size: 15
            color: root.tone
        }
        Text {
            objectName: "saasStatusText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.ready ? AppText.cloudConnectedChip : AppText.localModeChip
            color: root.tone
            font.pixelSize: 10
            font.weight: Font.Black
            font.letterSpacing: 0.4
        }
    }
}
