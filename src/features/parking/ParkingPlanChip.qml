import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A space's status chip: filled with the status colour, white-bordered, with the space's label
// and its lock toggle; " · AVAILABLE" on a free space unless compact.
Rectangle {
    id: root

    // A row of ParkingPlanPanelState.planChips.
    property var chip: ({})
    property bool compact: false
    property bool busy: false

    signal lockToggled()

    implicitHeight: compact ? 24 : 42
    radius: height / 2
    color: root.chip.color
    border.color: "white"
    border.width: compact ? 1.5 : 2

    // The shadow, tinted with the chip's colour.
    Rectangle {
        z: -1
        x: 0
        y: root.compact ? 2 : 3
        width: root.width
        height: root.height
        radius: root.radius
        color: AppPalette.alpha(root.chip.color, 0.3)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.compact ? 7 : 12
        anchors.rightMargin: 2
        spacing: root.compact ? 2 : 4

        MaterialIcon {
            visible: root.chip.accessible === true
            name: "accessible_rounded"
            size: root.compact ? 12 : 17
            color: "white"
        }
        DataText {
            objectName: "chipText"
            Layout.fillWidth: true
            text: root.chip.label + (root.compact ? "" : root.chip.availableSuffix)
            color: "white"
            font.pixelSize: root.compact ? 9 : 11
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        AppIconButton {
            objectName: "chipLock"
            size: root.compact ? 20 : 32
            iconSize: root.compact ? 11 : 16
            iconColor: "white"
            enabled: !root.busy
            iconName: root.chip.locked ? "lock_rounded" : "lock_open_rounded"
            tip: root.chip.lockTip
            onClicked: root.lockToggled()
        }
    }
}
