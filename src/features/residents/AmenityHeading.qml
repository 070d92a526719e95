import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A section heading of the amenity page.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    color: AppPalette.slate
    font.pixelSize: 13
    font.weight: Font.Black
    font.letterSpacing: 1.1
}
