import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One completed inspection on the hub.
Item {
    id: root

    property string title
    property string subtitle

    signal tapped()

    implicitHeight: row.implicitHeight + 16

    TapHandler { onTapped: root.tapped() }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 19
            color: AppPalette.doneFill
            MaterialIcon { anchors.centerIn: parent; name: "check"; size: 20; color: AppPalette.doneGreen }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            DataText {
                Layout.fillWidth: true
                text: root.subtitle
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        HistoryChip {
            text: AppText.completedInspectionChip
            colour: AppPalette.doneGreen
            color: AppPalette.doneFill
        }
    }
}
