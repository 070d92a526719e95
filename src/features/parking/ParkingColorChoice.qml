import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Vehicle color": the nine colours in order, each a dot of its swatch and its name; nothing
// shown while the colour is "".
AppDropdown {
    id: root

    // The page's vehicleColors: value, label, swatch.
    property var colors: []
    property string color

    Layout.fillWidth: true
    label: AppText.parkColorField
    items: root.colors
    value: root.color
    onChosen: (v) => root.color = v
}
