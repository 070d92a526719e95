import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// A filled white text input: rounded, a thin border that turns brand blue and thicker while
// focused, a leading icon, and a label that rests inside the field and moves onto its border
// once the field is focused or holds text. The hint shows while focused and empty. Put a
// control at the end with `trailing`.
TextField {
    id: field

    property string label
    property string iconName
    property string hint
    property Item trailing: null

    readonly property bool raised: activeFocus || text.length > 0

    implicitHeight: 56
    leftPadding: iconName !== "" ? 48 : 16
    rightPadding: trailing ? 52 : 16
    topPadding: 16
    bottomPadding: 16
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 16
    color: AppPalette.ink
    selectionColor: AppPalette.alpha(AppPalette.brandBlue, 0.3)
    selectedTextColor: AppPalette.ink
    passwordCharacter: "•"
    placeholderText: ""
    Material.accent: AppPalette.brandBlue

    background: Rectangle {
        implicitWidth: 280
        implicitHeight: 56
        radius: 14
        color: "white"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppPalette.brandBlue : AppPalette.line
    }

    MaterialIcon {
        visible: field.iconName !== ""
        name: field.iconName
        size: 22
        color: field.activeFocus ? AppPalette.brandBlue : AppPalette.slate
        x: 14
        anchors.verticalCenter: parent.verticalCenter
    }

    // The label: over the text while there is none, on the border above it otherwise.
    Rectangle {
        x: field.raised ? 12 : field.leftPadding - 4
        y: field.raised ? -height / 2 : (field.height - height) / 2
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
            font.pixelSize: field.raised ? 12 : 16
            font.weight: Font.DemiBold
        }
    }

    Text {
        visible: field.activeFocus && field.text.length === 0 && field.hint !== ""
        x: field.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: field.width - field.leftPadding - field.rightPadding
        elide: Text.ElideRight
        text: field.hint
        color: AppPalette.hint
        font.pixelSize: 16
    }

    Binding { target: field.trailing; property: "parent"; value: trailingSlot; when: field.trailing !== null }
    Item {
        id: trailingSlot
        visible: field.trailing !== null
        width: field.trailing ? field.trailing.implicitWidth : 0
        height: field.trailing ? field.trailing.implicitHeight : 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
    }
}
