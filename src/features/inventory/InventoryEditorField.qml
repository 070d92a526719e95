import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One text of the item editor: a field (lines 1) or a growing text area, showing `value` and
// telling each edit.
Item {
    id: root

    property string label
    property string iconName
    property string value
    property int lines: 1
    property int maxLines: 1
    property bool decimal: false

    signal edited(string text)

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitHeight: area.implicitHeight

    AppTextArea {
        id: area
        objectName: root.objectName + "Input"
        anchors.left: parent.left
        anchors.right: parent.right
        label: root.label
        iconName: root.iconName
        lines: Math.min(root.maxLines, Math.max(root.lines, lineCount))
        text: root.value
        inputMethodHints: root.decimal ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
        onTextChanged: {
            if (text !== root.value)
                root.edited(text)
        }
    }
}
