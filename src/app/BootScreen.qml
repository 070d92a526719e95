import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.App

// Shown while the start-up gate prepares the cloud runtime.
Item {
    objectName: "bootScreen"

    GradientPanel {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18
        BrandMark {
            objectName: "bootBrandMark"
            Layout.alignment: Qt.AlignHCenter
            size: 70
        }
        Label {
            objectName: "bootTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Korvalinde"
            color: AppPalette.ink
            font.pixelSize: 24
            font.weight: Font.Black
        }
        ProgressBar {
            objectName: "bootProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            indeterminate: true
        }
        Label {
            objectName: "bootLine"
            Layout.alignment: Qt.AlignHCenter
            text: AppText.preparingWorkspace
            color: AppPalette.slate
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
}
