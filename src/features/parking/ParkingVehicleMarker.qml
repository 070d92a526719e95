import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// An assigned space's label on the drawing: the vehicle's colour with a car, the space and the
// plate, bordered in the status colour, with its lock toggle.
Rectangle {
    id: root

    // A row of ParkingPlanPanelState.planLabels for an assigned space.
    property var chip: ({})
    property bool busy: false

    signal lockToggled()

    implicitHeight: 34
    radius: 9
    color: "white"
    border.color: root.chip.color
    border.width: 1.2

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 1
        spacing: 4

        Rectangle {
            objectName: "vehicleSwatch"
            implicitWidth: 25
            implicitHeight: 25
            radius: 6
            color: root.chip.swatch
            MaterialIcon {
                objectName: "vehicleIcon"
                anchors.centerIn: parent
                name: "directions_car_rounded"
                size: 16
                color: root.chip.darkIcon ? AppPalette.ink : "white"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            DataText {
                Layout.fillWidth: true
                text: root.chip.spaceLine
                color: AppPalette.slate
                font.pixelSize: 8
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            DataText {
                objectName: "plateText"
                Layout.fillWidth: true
                text: root.chip.plateLine
                color: AppPalette.ink
                font.pixelSize: 9
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        AppIconButton {
            objectName: "vehicleLock"
            size: 22
            iconSize: 13
            iconColor: AppPalette.slate
            enabled: !root.busy
            iconName: root.chip.locked ? "lock_rounded" : "lock_open_rounded"
            tip: root.chip.vehicleLockTip
            onClicked: root.lockToggled()
        }
    }
}
