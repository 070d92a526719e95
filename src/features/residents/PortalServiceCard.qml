import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The way to the resident's own service requests.
KitCard {
    id: root

    signal openRequested()

    implicitHeight: row.implicitHeight + 40

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        IconTile {
            Layout.alignment: Qt.AlignVCenter
            icon: "build"
            radius: 14
            accent: AppPalette.amber
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: AppText.portalMaintenanceTitle
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: AppText.portalMaintenanceLine
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: root.objectName + "Button"
            Layout.alignment: Qt.AlignVCenter
            dense: true
            iconName: "add"
            text: AppText.portalServiceRequestButton
            onClicked: root.openRequested()
        }
    }
}
