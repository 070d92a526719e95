import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde

// A filled white text input: rounded, a thin border that turns brand blue and thicker while
// focused, a leading icon, and a label that rests inside the field and moves onto its border
// once the field is focused or holds text. The hint shows while focused and empty. Put a
// control at the end with `trailing`.
TextField {
    id: field

    property string label
    property string iconName
    property string hint
    property Component trailing: null

    readonly property bool raised: activeFocus || text.length > 0

    implicitHeight: 56
    leftPadding: iconName !== "" ? 48 : 16
    rightPadding: trailing ? 52 : 16
    topPadding: 16
    bottomPadding: 16
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 16
    color: "#13243A"
    selectionColor: Qt.rgba(0x14 / 255, 0x6C / 255, 0xBE / 255, 0.3)
    selectedTextColor: "#13243A"
    passwordCharacter: "•"
    placeholderText: ""
    Material.accent: "#146CBE"

    background: Rectangle {
        implicitWidth: 280
        implicitHeight: 56
        radius: 14
        color: "white"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? "#146CBE" : "#DCE5F0"
    }

    MaterialIcon {
        visible: field.iconName !== ""
        name: field.iconName
        size: 22
        color: field.activeFocus ? "#146CBE" : "#64748B"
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
            color: field.activeFocus ? "#146CBE" : "#64748B"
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
        color: "#8A99AA"
        font.pixelSize: 16
    }

    Loader {
        active: field.trailing !== null
        sourceComponent: field.trailing
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
    }
}
