import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// The content of a profile section whose module is not available yet: one grey sentence.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    color: AppPalette.slate
    font.pixelSize: 14
    wrapMode: Text.Wrap
}
