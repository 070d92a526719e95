import QtQuick
import Korvalinde.Ui

// The frame of AppTextField and AppTextArea: white, grey while read-only or disabled, its border
// brand blue while focused (and thicker, unless the label stands above).
Rectangle {
    property bool focused: false
    property bool above: false
    property bool dimmed: false

    implicitWidth: 240
    radius: above ? 12 : 14
    color: dimmed ? AppPalette.faint : "white"
    border.width: focused && !above ? 2 : 1
    border.color: focused ? AppPalette.brandBlue : AppPalette.line
}
