import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.Ui

// A filled drop-down field with its label above (" *" when required). Items are texts or
// {value, label} maps; the current value is shown only when it is among them, else the hint.
// Disabled, it changes nothing and turns grey.
ColumnLayout {
    id: root

    property string label
    property bool required: false
    property string icon
    property string hint
    property string value
    property var items: []
    property var itemLabel: (item) => (typeof item === "string" ? item : item.label)
    property bool enabledField: true
    readonly property alias box: box

    signal chosen(string value)

    function valueOf(item) { return typeof item === "string" ? item : item.value }
    function indexOfValue(v) {
        for (let i = 0; i < items.length; ++i) {
            if (valueOf(items[i]) === v)
                return i
        }
        return -1
    }

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: root.label + (root.required ? " *" : "")
        color: AppPalette.ink
        font.pixelSize: 13
        font.weight: Font.Bold
        elide: Text.ElideRight
    }

    ComboBox {
        id: box
        objectName: root.objectName + "Box"
        Layout.fillWidth: true
        implicitHeight: 48
        enabled: root.enabledField
        model: root.items.map((item) => root.itemLabel(item))
        currentIndex: root.indexOfValue(root.value)
        displayText: currentIndex >= 0 ? currentText : root.hint
        leftPadding: root.icon !== "" ? 44 : 14
        font.pixelSize: 14
        Material.accent: AppPalette.brandBlue
        onActivated: (index) => root.chosen(root.valueOf(root.items[index]))

        background: Rectangle {
            radius: 12
            color: root.enabledField ? "white" : AppPalette.hoverFill
            border.width: 1
            border.color: box.activeFocus ? AppPalette.brandBlue : AppPalette.line
            MaterialIcon {
                visible: root.icon !== ""
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: 20
                color: AppPalette.slate
            }
        }
        contentItem: DataText {
            text: box.displayText
            color: box.currentIndex >= 0 ? AppPalette.ink : AppPalette.hint
            font: box.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
