pragma ComponentBehavior: Bound
import QtQuick
import Korvalinde.Ui
import Korvalinde.Scheduling

// The work-group filter of the board: all staff, porters, maintenance technicians or concierges.
KitCard {
    id: root

    required property MaintenanceSchedulePageState pageState

    implicitHeight: chips.implicitHeight + 24

    Flow {
        id: chips
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8
        Repeater {
            model: root.pageState.workGroupChips
            delegate: FilterChip {
                id: chip
                required property var modelData
                required property int index
                objectName: "workGroupChip" + index
                text: chip.modelData.label
                selected: chip.modelData.selected
                onClicked: root.pageState.workGroup = chip.modelData.value
            }
        }
    }
}
