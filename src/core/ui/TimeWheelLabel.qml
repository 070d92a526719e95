import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// One value of a time picker wheel: fades with its distance from the wheel's middle.
Text {
    textFormat: Text.PlainText
    id: label

    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: AppPalette.ink
    font.pixelSize: 22
    font.weight: Font.Bold
    opacity: 1.0 - Math.min(Math.abs(Tumbler.displacement) / 2, 0.7)
}
