import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tooltip that shows a text from a person, a file or a server: the style's own tooltip guesses
// the format and would draw markup. A fixed text of ours may ask for another `textFormat`.
ToolTip {
    id: control

    property int textFormat: Text.PlainText

    contentItem: Text {
        text: control.text
        textFormat: control.textFormat
        font: control.font
        wrapMode: Text.Wrap
        color: control.Material.foreground
    }
}
