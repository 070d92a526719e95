import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// A white text input of the resident screens: rounded, a border that turns brand blue while
// focused, a leading icon and a label that rests inside the field and moves onto its border
// once the field is focused or holds text. Multi-line when given more than one line.
TextArea {
    id: field

    property string label
    property string iconName
    property string hint
    property int lines: 1
    // A control at the right end (a clear button, a drop-down arrow).
    property Item trailing: null
    // Where Enter moves the focus in a single-line field.
    property Item nextField: null

    readonly property bool raised: activeFocus || text.length > 0

    implicitHeight: lines > 1 ? Math.max(56, 28 + lines * 22) : 56
    leftPadding: iconName !== "" ? 48 : 16
    rightPadding: trailing ? 52 : 16
    topPadding: lines > 1 ? 18 : 16
    bottomPadding: lines > 1 ? 14 : 16
    verticalAlignment: lines > 1 ? TextEdit.AlignTop : TextEdit.AlignVCenter
    wrapMode: lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
    font.pixelSize: 15
    color: AppPalette.ink
    selectionColor: AppPalette.alpha(AppPalette.brandBlue, 0.3)
    selectedTextColor: AppPalette.ink
    placeholderText: ""
    Material.accent: AppPalette.brandBlue

    Keys.onReturnPressed: (event) => field.enterPressed(event)
    Keys.onEnterPressed: (event) => field.enterPressed(event)

    function enterPressed(event) {
        if (lines > 1) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (nextField)
            nextField.forceActiveFocus()
    }

    background: Rectangle {
        implicitWidth: 240
        implicitHeight: field.implicitHeight
        radius: 14
        color: field.readOnly ? AppPalette.faint : "white"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppPalette.brandBlue : AppPalette.line
    }

    MaterialIcon {
        visible: field.iconName !== ""
        name: field.iconName
        size: 22
        color: field.activeFocus ? AppPalette.brandBlue : AppPalette.slate
        x: 14
        y: field.lines > 1 ? 16 : (field.height - height) / 2
    }

    // The label: over the text while there is none, on the border above it otherwise.
    Rectangle {
        x: field.raised ? 12 : field.leftPadding - 4
        y: field.raised ? -height / 2 : (field.lines > 1 ? 17 : (field.height - height) / 2)
        width: labelText.implicitWidth + 8
        height: labelText.implicitHeight
        color: field.raised ? "white" : "transparent"
        visible: field.label !== ""
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on x { NumberAnimation { duration: 120 } }

        Text {
            id: labelText
            x: 4
            text: field.label
            color: field.activeFocus ? AppPalette.brandBlue : AppPalette.slate
            font.pixelSize: field.raised ? 12 : 15
            font.weight: Font.DemiBold
        }
    }

    Text {
        visible: field.text.length === 0 && field.hint !== "" && (field.activeFocus || field.label === "")
        x: field.leftPadding
        y: field.topPadding
        height: field.lines > 1 ? implicitHeight : field.height - field.topPadding - field.bottomPadding
        verticalAlignment: Text.AlignVCenter
        width: field.width - field.leftPadding - field.rightPadding
        elide: Text.ElideRight
        text: field.hint
        color: AppPalette.hint
        font.pixelSize: 15
    }

    Binding { target: field.trailing; property: "parent"; value: trailingSlot; when: field.trailing !== null }
    Item {
        id: trailingSlot
        z: 2
        visible: field.trailing !== null
        width: field.trailing ? field.trailing.implicitWidth : 0
        height: field.trailing ? field.trailing.implicitHeight : 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
    }
}
