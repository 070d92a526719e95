import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Auth
import Korvalinde.App

// The settings page's card on the cloud workspace state.
KitCard {
    id: root

    readonly property bool ready: CloudStatus.cloudReady
    readonly property color tone: ready ? AppPalette.green : AppPalette.slate

    objectName: "saasBootstrapCard"
    implicitWidth: 480
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: root.ready ? "cloud_done" : "cloud_off"
            color: root.tone
        }
        Text {
            objectName: "saasBootstrapText"
            Layout.fillWidth: true
            text: root.ready
                  ? AppText.saasCloudConnected
                  : CloudStatus.configured
                    ? AppText.saasCloudInitFailed
                    : AppText.saasLocalMode
            color: root.tone
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
}
