import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A text field of the incident form with the message of its check under it. Multi-line fields
// grow with their text between their fewest and most visible lines.
ColumnLayout {
    id: root

    property alias field: input
    property alias text: input.text
    property string label
    property string iconName
    property string error
    property int minLines: 1
    property int maxLines: 1

    signal edited(string text)

    spacing: 4

    AppTextArea {
        id: input
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        label: root.label
        iconName: root.iconName
        lines: root.minLines
        implicitHeight: root.maxLines > 1
                        ? Math.max(28 + root.minLines * 22,
                                   Math.min(28 + root.maxLines * 22, input.contentHeight + input.topPadding + input.bottomPadding))
                        : 56
        onTextChanged: root.edited(text)
    }

    Text {
        textFormat: Text.PlainText
        objectName: root.objectName + "Error"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        visible: root.error !== ""
        text: root.error
        color: AppPalette.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
