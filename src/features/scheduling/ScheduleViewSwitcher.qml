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
                // The chip's roles: value, label and selected (a name the chip has itself).
                required property var model
                required property int index
                objectName: "workGroupChip" + index
                text: chip.model.label
                selected: chip.model.selected
                onClicked: root.pageState.workGroup = chip.model.value
            }
        }
    }
}
