import QtQuick
import Korvalinde.Ui

// The label above a field of the receive dialog.
Text {
    color: AppPalette.slate
    font.pixelSize: 12
    font.weight: Font.DemiBold
    topPadding: 6
}
