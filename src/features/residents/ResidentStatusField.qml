import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The occupancy status: a drop-down of the two choices with an icon for the chosen one. A stored
// status that is neither stays until the user picks one, with no choice shown.
Rectangle {
    id: root
    objectName: "statusField"

    required property ResidentEditDialogState form

    implicitHeight: 56
    implicitWidth: 240
    radius: 14
    color: "white"
    border.width: combo.activeFocus ? 2 : 1
    border.color: combo.activeFocus ? AppPalette.brandBlue : AppPalette.line

    Rectangle {
        x: 12
        y: -height / 2
        width: statusLabel.implicitWidth + 8
        height: statusLabel.implicitHeight
        color: "white"
        Text {
            id: statusLabel
            x: 4
            text: AppText.occupancyStatus
            color: AppPalette.slate
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    MaterialIcon {
        objectName: "statusIcon"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: root.form.occupied ? "check_circle_outline" : "house"
        size: 22
        color: root.form.occupied ? AppPalette.statusTeal : AppPalette.statusGrey
    }

    ComboBox {
        id: combo
        objectName: "statusCombo"
        anchors.fill: parent
        anchors.leftMargin: 40
        flat: true
        model: root.form.statusChoices
        currentIndex: root.form.statusIndex
        displayText: currentIndex >= 0 ? currentText : root.form.status
        font.pixelSize: 15
        onActivated: (index) => root.form.chooseStatus(index)
        background: Item {}
    }
}
