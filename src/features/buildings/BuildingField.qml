import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// A white text input of the directory screens: a label above it, an optional leading icon, a
// hint while empty and an optional unit suffix at its end.
Column {
    id: root

    property string label
    property string iconName
    property string hint
    property string suffix
    property alias text: input.text
    property alias input: input
    property bool numeric: false

    signal edited(string text)
    signal accepted()

    spacing: 6

    Text {
        visible: root.label !== ""
        text: root.label
        color: AppPalette.slate
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    TextField {
        id: input
        objectName: root.objectName !== "" ? root.objectName + "Input" : ""
        width: root.width
        implicitHeight: 48
        leftPadding: root.iconName !== "" ? 44 : 14
        rightPadding: root.suffix !== "" ? suffixText.implicitWidth + 24 : 14
        topPadding: 12
        bottomPadding: 12
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 15
        color: AppPalette.ink
        placeholderText: root.hint
        placeholderTextColor: AppPalette.hint
        inputMethodHints: root.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        Material.accent: AppPalette.brandBlue
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()

        background: Rectangle {
            implicitWidth: 240
            implicitHeight: 48
            radius: 12
            color: input.enabled ? "white" : AppPalette.faint
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? AppPalette.brandBlue : AppPalette.line
        }

        MaterialIcon {
            visible: root.iconName !== ""
            name: root.iconName
            size: 20
            color: input.activeFocus ? AppPalette.brandBlue : AppPalette.slate
            x: 13
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            id: suffixText
            visible: root.suffix !== ""
            text: root.suffix
            color: AppPalette.slate
            font.pixelSize: 14
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
