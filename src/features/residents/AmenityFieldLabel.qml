import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// The small label over a field of the amenity dialogs.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    color: AppPalette.slate
    font.pixelSize: 13
    font.weight: Font.DemiBold
}
