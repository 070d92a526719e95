import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// Shown instead of the list when no apartment is listed: no residents, or none matches.
Item {
    id: root
    objectName: "residentEmptyState"

    signal importRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 460)
        spacing: 12

        IconTile {
            Layout.alignment: Qt.AlignHCenter
            icon: "people_alt"
            tileSize: 72
            iconSize: 38
            radius: 22
        }
        Text {
            Layout.fillWidth: true
            text: AppText.residentDirectoryReady
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: AppText.residentDirectoryReadyHint
            color: AppPalette.slate
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "emptyImportButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: AppText.importResidentExcel
            iconName: "upload_file"
            onClicked: root.importRequested()
        }
    }
}
