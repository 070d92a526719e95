import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// A drop-down of the incident form with its label on the border and an icon before it. A
// choice that gives no value keeps the one before.
Rectangle {
    id: root

    property string label
    property string iconName
    property var choices: []
    property string value

    signal chosen(string value)

    implicitHeight: 56
    implicitWidth: 240
    radius: 14
    color: "white"
    border.width: combo.activeFocus ? 2 : 1
    border.color: combo.activeFocus ? AppPalette.brandBlue : AppPalette.line

    Rectangle {
        x: 12
        y: -height / 2
        width: labelText.implicitWidth + 8
        height: labelText.implicitHeight
        color: "white"
        Text {
            id: labelText
            x: 4
            text: root.label
            color: AppPalette.slate
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    MaterialIcon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: root.iconName
        size: 22
        color: AppPalette.slate
    }

    ComboBox {
        id: combo
        objectName: root.objectName + "Combo"
        anchors.fill: parent
        anchors.leftMargin: 40
        flat: true
        model: root.choices
        currentIndex: root.choices.indexOf(root.value)
        font.pixelSize: 15
        onActivated: (index) => {
            const picked = index >= 0 && index < root.choices.length ? root.choices[index] : ""
            if (picked !== "")
                root.chosen(picked)
        }
        background: Item {}
    }
}
