import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.Ui

// A white text field with its label above; multi-line when given more than one line.
ColumnLayout {
    id: root

    property string label
    property string hint
    property int lines: 1
    property int inputHints: Qt.ImhNone
    readonly property alias input: input
    property alias text: input.text

    signal edited(string text)

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: root.label
        color: AppPalette.ink
        font.pixelSize: 13
        font.weight: Font.Bold
        elide: Text.ElideRight
    }

    TextArea {
        id: input
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        implicitHeight: root.lines > 1 ? 28 + root.lines * 20 : 48
        placeholderText: root.hint
        placeholderTextColor: AppPalette.hint
        wrapMode: root.lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
        verticalAlignment: root.lines > 1 ? TextEdit.AlignTop : TextEdit.AlignVCenter
        inputMethodHints: root.inputHints
        font.pixelSize: 14
        color: AppPalette.ink
        leftPadding: 14
        rightPadding: 14
        topPadding: root.lines > 1 ? 12 : 14
        bottomPadding: root.lines > 1 ? 12 : 14
        Material.accent: AppPalette.brandBlue
        onTextChanged: root.edited(text)

        background: Rectangle {
            radius: 12
            color: "white"
            border.width: 1
            border.color: input.activeFocus ? AppPalette.brandBlue : AppPalette.line
        }
    }
}
