import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde

// Shown while the start-up gate prepares the cloud runtime.
Rectangle {
    objectName: "bootScreen"
    color: "#F5F8FC"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: true
        }
        Label {
            objectName: "bootLine"
            Layout.alignment: Qt.AlignHCenter
            text: AppText.preparingWorkspace
            color: "#64748B"
            font.pixelSize: 15
        }
    }
}
