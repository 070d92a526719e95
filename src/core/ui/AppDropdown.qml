pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.Ui

// The application's drop-down field, its label above (" *" when required) or, with `labelAbove`
// off, on the border of a taller field. Items are texts or {value, label} maps, or a page's list
// model with those roles (read anew whenever it changes); the current value
// is shown only when it is among them, else the hint. Disabled, it changes nothing and turns grey.
// Items with a `swatch` colour show a small dot of it before their text, in the list and the field.
ColumnLayout {
    id: root

    property string label
    property bool required: false
    property string icon
    property color iconColor: AppPalette.slate
    property bool labelAbove: true
    // The label above the frame: ink and bold, or quieter where the form's other labels are.
    property color labelColor: AppPalette.ink
    property int labelWeight: Font.Bold
    property string hint
    property string value
    property var items: []
    // The items as a list: a list model's rows, read again with each change of its count, which
    // it tells with every new reading.
    readonly property var entries: root.items && root.items.get !== undefined ? root.rowsOf(root.items)
                                                                              : root.items
    property var itemLabel: (item) => (typeof item === "string" ? item : item.label)
    property bool enabledField: true
    // False for a filter: its choice is no input a dialog would lose.
    property bool countsAsInput: true
    readonly property alias box: box

    signal chosen(string value)

    function valueOf(item) { return typeof item === "string" ? item : item.value }
    function rowsOf(model) {
        const rows = []
        for (let i = 0; i < model.count; ++i)
            rows.push(model.get(i))
        return rows
    }
    function swatchAt(i) {
        const item = i >= 0 && i < entries.length ? entries[i] : null
        return item !== null && typeof item !== "string" && item.swatch !== undefined ? item.swatch : null
    }
    // Values compare as text, as `chosen` gives them: a number 2 is the value "2".
    function indexOfValue(v) {
        for (let i = 0; i < entries.length; ++i) {
            if (String(valueOf(entries[i])) === v)
                return i
        }
        return -1
    }

    spacing: 6

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: root.labelAbove && root.label !== ""
        text: root.label + (root.required ? " *" : "")
        color: root.labelColor
        font.pixelSize: 13
        font.weight: root.labelWeight
        elide: Text.ElideRight
    }

    ComboBox {
        id: box
        objectName: root.objectName + "Box"
        Layout.fillWidth: true
        implicitHeight: root.labelAbove ? 48 : 56
        // The field with its label on the border fills its height, as the text fields do.
        topInset: root.labelAbove ? 6 : 0
        bottomInset: root.labelAbove ? 6 : 0
        enabled: root.enabledField
        model: root.entries.map((item) => root.itemLabel(item))
        currentIndex: root.indexOfValue(root.value)
        displayText: currentIndex >= 0 ? currentText : root.hint
        leftPadding: root.icon !== "" ? (root.labelAbove ? 44 : 52) : 14
        font.pixelSize: root.labelAbove ? 14 : 15
        Material.accent: AppPalette.brandBlue
        onActivated: (index) => root.chosen(root.valueOf(root.entries[index]))

        // The style's arrow is a small picture. Drawn without mipmaps it goes into the scene graph's
        // shared atlas, a window-sized texture (8 MB in software rendering) kept for the process,
        // which no other picture on the screens needs.
        Binding {
            target: box.indicator
            property: "mipmap"
            value: true
        }

        // The rows draw their texts as typed: names come from people and files.
        delegate: MenuItem {
            id: row
            required property int index
            required property string modelData
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: box.highlightedIndex === row.index
            hoverEnabled: box.hoverEnabled
            contentItem: DataText {
                text: row.modelData
                font: box.font
                color: box.currentIndex === row.index ? AppPalette.brandBlue : AppPalette.ink
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                leftPadding: root.swatchAt(row.index) !== null ? 24 : 0
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.swatchAt(row.index) !== null
                    width: 14
                    height: 14
                    radius: 7
                    color: root.swatchAt(row.index) ?? "transparent"
                    border.width: 1
                    border.color: AppPalette.line
                }
            }
        }

        background: Rectangle {
            radius: root.labelAbove ? 12 : 14
            color: root.enabledField ? "white" : AppPalette.hoverFill
            border.width: box.activeFocus && !root.labelAbove ? 2 : 1
            border.color: box.activeFocus ? AppPalette.brandBlue : AppPalette.line
            MaterialIcon {
                objectName: root.objectName + "Icon"
                visible: root.icon !== ""
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: root.labelAbove ? 20 : 22
                color: root.iconColor
            }
            // The label on the border.
            Label {
                textFormat: Text.PlainText
                visible: !root.labelAbove && root.label !== ""
                x: 12
                y: -height / 2
                leftPadding: 4
                rightPadding: 4
                text: root.label + (root.required ? " *" : "")
                color: AppPalette.slate
                font.pixelSize: 12
                font.weight: Font.DemiBold
                background: Rectangle { color: "white" }
            }
        }
        contentItem: DataText {
            text: box.displayText
            color: box.currentIndex >= 0 ? AppPalette.ink : AppPalette.hint
            font: box.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            leftPadding: root.swatchAt(box.currentIndex) !== null ? 24 : 0
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.swatchAt(box.currentIndex) !== null
                width: 14
                height: 14
                radius: 7
                color: root.swatchAt(box.currentIndex) ?? "transparent"
                border.width: 1
                border.color: AppPalette.line
            }
        }
    }
}
