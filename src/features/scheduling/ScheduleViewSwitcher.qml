import QtQuick
import Korvalinde.App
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
                required property var modelData
                required property int index
                objectName: "workGroupChip" + index
                text: modelData.label
                selected: modelData.selected
                onClicked: root.pageState.workGroup = modelData.value
            }
        }
    }
}
