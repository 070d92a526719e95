import QtQuick
import Korvalinde.Ui

// A page's sentences for the records the cloud refused for good, each named with the reason.
// Plain text: the names are shown as typed. Hidden while there is none.
Text {
    visible: text !== ""
    textFormat: Text.PlainText
    color: AppPalette.failureRed
    font.pixelSize: 14
    wrapMode: Text.Wrap
}
