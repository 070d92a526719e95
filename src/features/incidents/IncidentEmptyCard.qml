import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// What an apartment without reports shows, with the way to its first report.
KitCard {
    id: root

    signal createRequested()

    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 10

        IconTile {
            Layout.alignment: Qt.AlignHCenter
            icon: "report_gmailerrorred"
            accent: AppPalette.rose
            tileSize: 56
            iconSize: 30
            radius: 16
        }
        Text {
            objectName: "incidentsEmptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: AppText.incidentEmptyTitle
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Black
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: AppText.incidentEmptyText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "createIncidentButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            iconName: "add"
            text: AppText.incidentCreateButton
            onClicked: root.createRequested()
        }
    }
}
