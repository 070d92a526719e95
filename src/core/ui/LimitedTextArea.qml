import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A text area holding at most `limit` characters, with its counter below.
ColumnLayout {
    id: root

    property alias text: field.text
    property alias label: field.label
    property alias lines: field.lines
    property int limit: 100
    readonly property alias input: field

    spacing: 2

    AppTextArea {
        id: field
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        onTextChanged: {
            if (field.text.length > root.limit) {
                const at = field.cursorPosition
                field.text = field.text.substring(0, root.limit)
                field.cursorPosition = Math.min(at, root.limit)
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: root.objectName + "Counter"
        Layout.alignment: Qt.AlignRight
        text: field.text.length + "/" + root.limit
        color: AppPalette.slate
        font.pixelSize: 12
    }
}
