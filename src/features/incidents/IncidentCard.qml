import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Incidents

// One report in the list: its type, when and where, the start of its description, its status.
// A tap opens its details.
KitCard {
    id: root

    // The report's row of the page state: type, when, location, description, status, statusKind.
    property var report: ({})

    signal opened()

    implicitHeight: layout.implicitHeight + 32

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 18
        anchors.rightMargin: 12
        spacing: 14

        IconTile {
            Layout.alignment: Qt.AlignTop
            icon: "report"
            accent: chip.accent
            tileSize: 42
            iconSize: 22
            radius: 12
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            DataText {
                objectName: "incidentCardType"
                Layout.fillWidth: true
                text: root.report.type
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            DataText {
                objectName: "incidentCardWhen"
                Layout.fillWidth: true
                text: root.report.when + " • " + root.report.location
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            DataText {
                objectName: "incidentCardDescription"
                Layout.fillWidth: true
                visible: root.report.description !== ""
                text: root.report.description
                color: AppPalette.ink
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        IncidentStatusChip {
            id: chip
            objectName: "incidentCardStatus"
            Layout.alignment: Qt.AlignVCenter
            status: root.report.status
            kind: root.report.statusKind
        }

        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron_right"
            color: AppPalette.slate
        }
    }

    MouseArea {
        objectName: "incidentCardTouch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.opened()
    }
}
