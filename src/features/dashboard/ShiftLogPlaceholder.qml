import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Where the front desk activity log goes: its title and a line until the log itself is built.
KitCard {
    id: root
    objectName: "shiftLogPlaceholder"

    implicitHeight: layout.implicitHeight + 40

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14
        IconTile {
            icon: "event_note"
            radius: 14
            accent: AppPalette.steelBlue
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: AppText.dashShiftLogTitle
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: AppText.dashShiftLogPending
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
