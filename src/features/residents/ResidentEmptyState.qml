import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// Shown instead of the list when no apartment is listed: with no residents it invites the import;
// when the search leaves none it says so, and an import would not help.
Item {
    id: root
    objectName: "residentEmptyState"

    // "No resident matches …", or empty while there are no residents at all.
    property string noMatchLine: ""
    readonly property bool noMatch: noMatchLine !== ""

    signal importRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 460)
        spacing: 12

        IconTile {
            Layout.alignment: Qt.AlignHCenter
            icon: root.noMatch ? "search" : "people_alt"
            tileSize: 72
            iconSize: 38
            radius: 22
        }
        Text {
            objectName: "residentEmptyTitle"
            Layout.fillWidth: true
            text: root.noMatch ? root.noMatchLine : AppText.residentDirectoryReady
            textFormat: Text.PlainText
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: root.noMatch ? AppText.residentNoMatchHint : AppText.residentDirectoryReadyHint
            color: AppPalette.slate
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "emptyImportButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            visible: !root.noMatch
            text: AppText.importResidentExcel
            iconName: "upload_file"
            onClicked: root.importRequested()
        }
    }
}
